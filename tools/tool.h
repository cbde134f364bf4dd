// Developer commands of korvalis-tool, one function each.
#pragma once

int tool_perft(int argc, char **argv);
int tool_eval(int argc, char **argv);
int tool_bench(int argc, char **argv);
int tool_epdcheck(int argc, char **argv);
int tool_makebook(int argc, char **argv);
int tool_puzzles(int argc, char **argv);
int tool_suite(int argc, char **argv);
int tool_suitemerge(int argc, char **argv);
