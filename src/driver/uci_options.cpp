// The UCI options: one table declares each option once, and both the
// handshake's "option name ..." lines and "setoption" are read from it.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/loop.h"
#include "driver/uci.h"
#include "hash/hash.h"
#include "log/log.h"
#include "search/search.h"

namespace {

enum option_kind { OPTION_CHECK, OPTION_SPIN, OPTION_BUTTON };

struct uci_option_entry {
  const char *name;  // as the option line prints it; setoption ignores case
  option_kind kind;
  int default_value;  // a check 1 (true) or 0; a spin its number
  int min, max;       // a spin's range
  // A spin that takes its default alone, written as the option line prints
  // it, with the words that refuse any other value; nullptr for a spin that
  // takes its range.
  const char *only_default;
  // What setting the option does beyond keeping its value, called with the
  // new value while the option still holds the old one; false when the
  // value cannot be had and the old one stays. nullptr: nothing more.
  bool (*set)(int value);
};

bool set_hash(int mb);
bool clear_hash(int);
bool set_threads(int n);

constexpr uci_option_entry OPTIONS[OPTION_COUNT] = {
    {"OwnBook", OPTION_CHECK, 1, 0, 0, nullptr, nullptr},
    {"Hash", OPTION_SPIN, HASH_MB_DEFAULT, HASH_MB_MIN, HASH_MB_MAX, nullptr, set_hash},
    {"Clear Hash", OPTION_BUTTON, 0, 0, 0, nullptr, clear_hash},
    // Search threads: the main one and helpers beside it.
    {"Threads", OPTION_SPIN, 1, 1, MAX_SEARCH_THREADS, nullptr, set_threads},
    {"MultiPV", OPTION_SPIN, 1, 1, MAX_MULTIPV_LINES, nullptr, nullptr},
    {"Ponder", OPTION_CHECK, 0, 0, 0, nullptr, nullptr},
    // Milliseconds taken off the engine's clock.
    {"Move Overhead", OPTION_SPIN, 10, 0, 5000, nullptr, nullptr},
    // A level below the engine's own strength, on Stockfish's Elo scale.
    {"UCI_LimitStrength", OPTION_CHECK, 0, 0, 0, nullptr, nullptr},
    {"UCI_Elo", OPTION_SPIN, STRENGTH_ELO_DEFAULT, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX, nullptr, nullptr},
};

// The values the options have now.
int option_values[OPTION_COUNT];

// The option Hash: new tables at once when the size changes, so that the
// next search finds them ready; a size the system cannot give leaves the
// tables as they are.
bool set_hash(int mb) {
  const int current = option_values[OPTION_HASH];
  if (mb == current) return true;
  if (!resize_hashtables(transp_entries_for_mb(mb))) {
    std::printf("info string Hash: no memory for %d MB, the tables stay at %d MB\n", mb, current);
    return false;
  }
  return true;
}

// The option Threads: the helper threads are started (or ended) now, not
// at the next search. When the system gives fewer threads than asked for,
// the option holds the number it gave.
bool set_threads(int n) {
  const int current = option_values[OPTION_THREADS];
  const int got = set_search_threads(n);
  if (got == n) return true;
  if (got == current)
    std::printf("info string Threads: the system gives no more threads, Threads stays at %d\n", current);
  else
    std::printf("info string Threads: the system gave %d of the %d threads asked for\n", got, n);
  option_values[OPTION_THREADS] = got;
  return false;
}

bool clear_hash(int) {
  empty_hashtables();
  return true;
}

// Reads value as a value of the option into *number; otherwise says why it
// is refused and returns false.
bool read_option_value(const uci_option_entry &o, const std::string &value, int *number) {
  if (o.kind == OPTION_BUTTON) {
    // A value, if any, is of no account for a button.
    *number = 0;
    return true;
  }
  if (o.kind == OPTION_CHECK) {
    const std::string v = lower_case(value);
    if (v == "true" || v == "false") {
      *number = v == "true" ? 1 : 0;
      return true;
    }
    std::printf("info string %s takes true or false, not: %s\n", o.name, shown_text(value).c_str());
    return false;
  }
  if (o.only_default != nullptr) {
    if (value == std::to_string(o.default_value)) {
      *number = o.default_value;
      return true;
    }
    std::printf("info string %s %s, not: %s\n", o.name, o.only_default, shown_text(value).c_str());
    return false;
  }
  long long n = 0;
  const char *end = read_number(value.c_str(), &n);
  if (end != nullptr && *end == '\0' && n >= o.min && n <= o.max) {
    *number = static_cast<int>(n);
    return true;
  }
  std::printf("info string %s takes a number from %d to %d, not: %s\n", o.name, o.min, o.max,
              shown_text(value).c_str());
  return false;
}

}  // namespace

int uci_option(uci_option_id id) { return option_values[id]; }

void reset_uci_options() {
  for (int i = 0; i < OPTION_COUNT; i++) option_values[i] = OPTIONS[i].default_value;
}

void print_uci_options() {
  for (const uci_option_entry &o : OPTIONS) {
    if (o.kind == OPTION_CHECK)
      std::printf("option name %s type check default %s\n", o.name, o.default_value ? "true" : "false");
    else if (o.kind == OPTION_SPIN)
      std::printf("option name %s type spin default %d min %d max %d\n", o.name, o.default_value, o.min, o.max);
    else
      std::printf("option name %s type button\n", o.name);
  }
}

void uci_setoption(const std::vector<std::string> &words) {
  std::string name, value;
  size_t i = 1;
  if (i < words.size() && words[i] == "name") i++;
  for (; i < words.size() && words[i] != "value"; i++) name += (name.empty() ? "" : " ") + words[i];
  if (i < words.size()) i++;
  for (; i < words.size(); i++) value += (value.empty() ? "" : " ") + words[i];
  const std::string option = lower_case(name);
  for (int id = 0; id < OPTION_COUNT; id++) {
    const uci_option_entry &o = OPTIONS[id];
    if (option != lower_case(o.name)) continue;
    int number = 0;
    if (read_option_value(o, value, &number) && (o.set == nullptr || o.set(number))) option_values[id] = number;
    return;
  }
  std::printf("info string unknown option: %s\n", shown_text(name).c_str());
}
