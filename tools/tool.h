// Developer commands of korvalis-tool, one function each.
#pragma once

// Fills the precomputed tables and sets up the hash tables without the
// start-up lines of their sizes, and silences the search's reports: neither
// is part of a tool's output.
void start_tables_quietly();

int tool_perft(int argc, char **argv);
int tool_eval(int argc, char **argv);
int tool_bench(int argc, char **argv);
int tool_epdcheck(int argc, char **argv);
int tool_makebook(int argc, char **argv);
int tool_puzzles(int argc, char **argv);
int tool_suite(int argc, char **argv);
int tool_suitemerge(int argc, char **argv);
