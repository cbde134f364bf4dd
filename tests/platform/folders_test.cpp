// The system's own folders, where the program's logs do not belong.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

// Checks platform_system_folder against a table of paths: true for the root itself and for paths
// at or below a system tree, false for the others, the empty path among them.
TEST(SystemFolder, TheRootAndTheSystemTreesButNotTheirNeighbours) {
  // A match must end at a whole path component: "/var/lib/games" counts, but "/var/library" does
  // not, though it begins with the same characters. "/" counts only as itself, or "/games" would
  // be true too.
  const struct {
    const char *path;
    bool system;
  } cases[] = {
      {"/", true},           {"/usr", true},          {"/usr/games", true},      {"/usr/local/bin", true},
      {"/bin", true},        {"/sbin", true},         {"/lib", true},            {"/lib/x86_64-linux-gnu", true},
      {"/etc", true},        {"/etc/xboard", true},   {"/opt", true},            {"/opt/korvalis/bin", true},
      {"/var/lib", true},    {"/var/lib/games", true}, {"/data/games", false},   {"/scratch", false},
      {"/var", false},       {"/var/tmp", false},     {"/var/library", false},   {"/usrlocal", false},
      {"/optimal", false},   {"/binaries/x", false},  {"/libx", false},          {"/root", false},
      {"/games", false},      {"/data/usr", false},    {"", false},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports every wrong row, each named by its
  // path.
  for (const auto &c : cases) EXPECT_EQ(platform_system_folder(c.path), c.system) << c.path;
}

}  // namespace
