// Shared pieces of the fuzz targets: one-time start-up of the engine's
// tables, input bytes as text, a few fixed positions, and a whole run of
// the command loop on a given standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "board/board.h"

// Fills the precomputed tables and the hash tables once per process and
// sends standard output to /dev/null (the targets print a lot; crash
// reports go to standard error).
void fuzz_start_up();

// The input as text: everything up to the first NUL byte (the readers take
// C strings, so nothing after a NUL can reach them).
std::string fuzz_text(const uint8_t *data, size_t size);

// Fixed positions for the move readers, each a FEN the setup accepts.
extern const char *const fuzz_positions[];
extern const int fuzz_position_count;

// The position of fuzz_positions[index % fuzz_position_count].
const board &fuzz_position(int index);

// A record no setup can produce (every byte 0xA5): a setup that refuses
// its text must leave it byte for byte as it is.
board fuzz_garbage_board();

// Stops the run with a report when the record is inconsistent.
void fuzz_check_board(const board *b, const char *where);

// Runs the command loop once with the bytes as its whole standard input,
// starting in the given mode, from the state of a fresh program: fresh
// hash tables and logs, the driver's globals and the clocks as at start-up.
// The clock is a fake one that advances a few milliseconds at every
// reading (starting just before the 32-bit wrap), and no search thinks
// longer than a capped amount of that time, so a run stays short while the
// time control still decides on every check.
void fuzz_command_loop(const uint8_t *data, size_t size, int start_mode);

// The entry point libFuzzer calls with each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
