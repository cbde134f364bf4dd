// The three log files and the growth of the game history. Each line is
// appended by opening, writing and closing the file, so it is on disk when
// the call returns and the logs grow across runs.
#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"
#include "rules/rules.h"

int mode = CONSOLE_MODE;
int white = HUMAN;
int black = ENGINE;
int post = 0;
int hlistsize = 100;
move *historik = nullptr;

static void append_line(const char *name, const char *format, const char *text) {
  FILE *f = std::fopen(name, "a");
  if (f == nullptr) {
    std::fprintf(stderr, "Could not open %s\n", name);
    return;
  }
  std::fprintf(f, format, text);
  std::fclose(f);
}

void infolog(const char *text) { append_line("log.info", "%s\n", text); }

void testsuitelog(const char *text) { append_line("log.testsuite", "%s", text); }

void resultlog(int result, int color_to_move, int white_role, int black_role) {
  char line[100];
  switch (result) {
    case CHECKMATE: {
      // The side to move is the mated side.
      bool engine_mated = (color_to_move == WHITE && white_role == ENGINE) ||
                          (color_to_move == BLACK && black_role == ENGINE);
      std::snprintf(line, sizeof line, engine_mated ? "%s lost." : "%s won.", "Korvalis");
      break;
    }
    case STALEMATE:
      std::snprintf(line, sizeof line, "1/2-1/2 {Stalemate}");
      break;
    case FIFTY_MOVE_RULE:
      std::snprintf(line, sizeof line, "1/2-1/2 {50 move rule}");
      break;
    case INSUFFICIENT_MATERIAL:
      std::snprintf(line, sizeof line, "1/2-1/2 {Insufficient material}");
      break;
    case REPETITION:
      std::snprintf(line, sizeof line, "1/2-1/2 {Draw by repetition}\n");
      break;
    default:
      return;
  }
  append_line("log.result", "%s\n", line);
}

int change_list_size(move **holder, int new_size) {
  void *grown = std::realloc(*holder, sizeof(move) * (static_cast<size_t>(new_size) + 1));
  if (grown == nullptr) {
    std::perror("Realloc failed");
    std::exit(1);
  }
  *holder = static_cast<move *>(grown);
  return new_size;
}
