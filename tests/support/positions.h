// Positions shared by the tests.
#pragma once

#include <fstream>
#include <string>
#include <vector>

// Supplies fixed FEN strings and a loader that rereads its CSV on every call.
inline constexpr const char *START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline constexpr const char *KIWIPETE_FEN =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The FENs of the real-game positions in tests/data/lichess_positions.csv.
inline std::vector<std::string> lichess_fens() {
  std::string path = __FILE__;
  // Starts from this header's path as compiled, so tests/support/positions.h gives
  // tests/support/../data/lichess_positions.csv.
  path = path.substr(0, path.rfind('/')) + "/../data/lichess_positions.csv";
  std::ifstream in(path);
  std::vector<std::string> fens;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    const size_t comma = line.find(',');
    // Splits at the first comma only; lines without one are skipped.
    if (comma != std::string::npos) fens.push_back(line.substr(comma + 1));
  }
  // Empty if the file could not be opened.
  return fens;
}
