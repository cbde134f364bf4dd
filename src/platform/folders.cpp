// The folders of a POSIX system where a program's files do not belong.
#include "platform/platform.h"

bool platform_system_folder(const std::string &path) {
  if (path == "/") return true;
  static const char *const system_folders[] = {"/usr", "/bin", "/sbin", "/lib", "/etc", "/opt", "/var/lib"};
  for (const std::string folder : system_folders)
    if (path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/'))
      return true;
  return false;
}
