// The opening book: which entries fit the game, the missing file, entries
// the book cannot play, and the shipped book itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/board.h"
#include "driver/driver.h"
#include "notation/book.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "support/files.h"
#include "support/positions.h"

namespace {

namespace fs = std::filesystem;

const fs::path REPOSITORY = fs::path(__FILE__).parent_path().parent_path().parent_path();

void write_book(const std::vector<std::string> &entries) {
  std::ofstream out("openings.bok");
  for (const std::string &e : entries) out << e << "\n";
}

void ensure_history() {
  if (historik == nullptr) hlistsize = change_list_size(&historik, 100);
}

// The position after the given coordinate moves from the start, with the
// moves in the game history.
board game_after(const std::vector<const char *> &moves) {
  ensure_history();
  board b{};
  set_fen_board(&b, START_FEN);
  set_book_game_start(&b);
  for (const char *text : moves) {
    move m{};
    EXPECT_EQ(str2move(text, &b, &m), 1) << text;
    EXPECT_EQ(legal_move(m, &b), 1) << text;
    historik[b.move_number] = m;
    board next;
    makemove(&b, &next, m, 0);
    next.move_number = b.move_number + 1;
    b = next;
  }
  return b;
}

// Asks the book n times; the texts of the moves it gave, with counts.
std::map<std::string, int> ask(const board &b, int n, int *refusals) {
  std::map<std::string, int> seen;
  *refusals = 0;
  for (int i = 0; i < n; i++) {
    int use_book = 1;
    move m{};
    int result = bookmove(&use_book, &b, &m);
    EXPECT_EQ(result, use_book);
    if (result == 0) {
      (*refusals)++;
      continue;
    }
    EXPECT_EQ(legal_move(m, &b), 1);
    char text[6];
    move2str(b.color_to_move, m, text);
    seen[text]++;
  }
  return seen;
}

using counts = std::map<std::string, int>;

using Book = in_own_directory;

std::set<std::string> keys(const counts &c) {
  std::set<std::string> k;
  for (const auto &[text, n] : c) k.insert(text);
  return k;
}

TEST_F(Book, FirstMoveComesFromEveryEntry) {
  write_book({"e2e4e7e5", "d2d4d7d5", "e2e4c7c5"});
  int refusals = 0;
  counts seen = ask(game_after({}), 600, &refusals);
  EXPECT_EQ(refusals, 0);
  EXPECT_EQ(keys(seen), (std::set<std::string>{"d2d4", "e2e4"}));
  // Two entries of three begin with e2e4. Only the entries read take part:
  // the last is not counted again for each of the 3141 missing ones.
  EXPECT_GT(seen["e2e4"], 320);
  EXPECT_GT(seen["d2d4"], 120);
}

TEST_F(Book, CrlfLineEndsAndOtherWhiteSpaceSeparateEntries) {
  {
    std::ofstream out("openings.bok", std::ios::binary);
    out << "e2e4e7e5\r\n\r\n  d2d4d7d5\t\r\nc2c4e7e5\r";
  }
  int refusals = 0;
  counts seen = ask(game_after({}), 300, &refusals);
  EXPECT_EQ(refusals, 0);
  EXPECT_EQ(keys(seen), (std::set<std::string>{"c2c4", "d2d4", "e2e4"}));
  seen = ask(game_after({"c2c4"}), 10, &refusals);
  EXPECT_EQ(keys(seen), (std::set<std::string>{"e7e5"}));
}

TEST_F(Book, OnlyEntriesContinuingTheGameFit) {
  write_book({"e2e4e7e5g1f3", "d2d4d7d5", "e2e4c7c5", "e2e4", "e2e3e7e5", "c2c4e7e5"});
  int refusals = 0;
  counts seen = ask(game_after({"e2e4"}), 300, &refusals);
  EXPECT_EQ(refusals, 0);
  EXPECT_EQ(keys(seen), (std::set<std::string>{"c7c5", "e7e5"}));

  seen = ask(game_after({"e2e4", "e7e5"}), 20, &refusals);
  EXPECT_EQ(refusals, 0);
  EXPECT_EQ(keys(seen), (std::set<std::string>{"g1f3"}));
}

TEST_F(Book, NoFittingEntrySwitchesTheBookOff) {
  // An entry exactly as long as the game does not fit.
  write_book({"e2e4", "d2d4d7d5"});
  const std::vector<std::vector<const char *>> games = {{"e2e4"}, {"g1f3"}, {"d2d4", "d7d5"}};
  for (const auto &game : games) {
    board b = game_after(game);
    int use_book = 1;
    move m{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(bookmove(&use_book, &b, &m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(use_book, 0);
  }
}

TEST_F(Book, MissingFile) {
  std::remove("openings.bok");
  std::remove("log.info");
  board b = game_after({});
  int use_book = 1;
  move m{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(bookmove(&use_book, &b, &m), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open book file.\n");
  EXPECT_EQ(use_book, 0);
  std::ifstream log("log.info");
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line, "Could not open book file.");
}

// The working directory's book wins over the installed one, which stands in
// when the working directory has none; only with neither is the book
// reported missing.
TEST_F(Book, InstalledBookStandsInForAMissingOne) {
  fs::create_directory("installed");
  const struct {
    bool here;
    bool installed;
    const char *first_move;  // nullptr: no book
  } cases[] = {
      {true, true, "e2e4"},
      {true, false, "e2e4"},
      {false, true, "d2d4"},
      {false, false, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.here ? "here" : "-") + (c.installed ? " installed" : " -"));
    std::remove("openings.bok");
    std::remove("installed/openings.bok");
    std::remove("log.info");
    if (c.here) write_book({"e2e4e7e5"});
    if (c.installed) write_file("installed/openings.bok", "d2d4d7d5\n");
    installed_book = (fs::current_path() / "installed" / "openings.bok").string();
    board b = game_after({});
    int use_book = 1;
    move m{};
    testing::internal::CaptureStderr();
    int result = bookmove(&use_book, &b, &m);
    std::string err = testing::internal::GetCapturedStderr();
    if (c.first_move != nullptr) {
      EXPECT_EQ(result, 1);
      char text[6];
      move2str(WHITE, m, text);
      EXPECT_STREQ(text, c.first_move);
      EXPECT_EQ(err, "");
      EXPECT_FALSE(fs::exists("log.info"));
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(use_book, 0);
      EXPECT_EQ(err, "Could not open book file.\n");
      EXPECT_EQ(read_file("log.info"), "Could not open book file.\n");
    }
  }
  installed_book.clear();
}

// Only a regular file is a book: a directory, a FIFO (which would block at
// the first move) and a device that never ends are reported as a book that
// could not be opened.
TEST_F(Book, OnlyARegularFileIsABook) {
  const struct {
    const char *what;
    bool (*make)();
  } cases[] = {
      {"directory", [] { return fs::create_directory("openings.bok"); }},
      {"FIFO", [] { return mkfifo("openings.bok", 0600) == 0; }},
      {"/dev/zero", [] { return symlink("/dev/zero", "openings.bok") == 0; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("openings.bok");
    std::remove("log.info");
    ASSERT_TRUE(c.make());
    board b = game_after({});
    int use_book = 1;
    move m{};
    testing::internal::CaptureStderr();
    // Should the book wait for a writer or read on forever, the test ends
    // here instead of hanging.
    alarm(60);
    EXPECT_EQ(bookmove(&use_book, &b, &m), 0);
    alarm(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open book file.\n");
    EXPECT_EQ(use_book, 0);
    EXPECT_EQ(read_file("log.info"), "Could not open book file.\n");
  }
  fs::remove_all("openings.bok");
}

// A run of bytes without white space as long as the largest book file read
// costs the book no more memory than the file: the entry is passed over.
TEST_F(Book, AnEntryOfAnyLengthIsPassedOverInBoundedMemory) {
  constexpr long long LONG_ENTRY = MAX_BOOK_BYTES - 100;
  {
    std::ofstream out("openings.bok", std::ios::binary);
    out << "d2d4d7d5\r\n";
  }
  // A hole of zero bytes, then an entry that fits.
  fs::resize_file("openings.bok", static_cast<uintmax_t>(LONG_ENTRY));
  {
    std::ofstream out("openings.bok", std::ios::binary | std::ios::app);
    out << "\r\ne2e4e7e5\r\n";
  }
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  int refusals = 0;
  counts seen = ask(game_after({}), 1, &refusals);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(refusals, 0);
  EXPECT_TRUE(seen.count("d2d4") == 1 || seen.count("e2e4") == 1);
  // The peak memory of the process (in kilobytes) grew by far less than
  // four times the file's size.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 << 10);
}

// A file larger than any book (a 2 GB file of zero bytes cost 22 s at the
// first move) is refused as a book that could not be opened; a file of
// exactly the bound is still read.
TEST_F(Book, AFileFarLargerThanAnyBookIsRefused) {
  for (const long long size : {MAX_BOOK_BYTES, MAX_BOOK_BYTES + 1, 2LL << 30}) {
    SCOPED_TRACE(size);
    write_book({"e2e4e7e5"});
    fs::resize_file("openings.bok", static_cast<uintmax_t>(size));
    std::remove("log.info");
    board b = game_after({});
    int use_book = 1;
    move m{};
    testing::internal::CaptureStderr();
    const int result = bookmove(&use_book, &b, &m);
    const std::string err = testing::internal::GetCapturedStderr();
    if (size <= MAX_BOOK_BYTES) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(use_book, 0);
      EXPECT_EQ(err, "Could not open book file.\n");
      EXPECT_EQ(read_file("log.info"), "Could not open book file.\n");
    }
  }
}

// The game reads the book once and asks its copy; a book that changes in
// the middle of a game, and the book of the next game, are read again.
TEST_F(Book, TheCopyReadFollowsTheFile) {
  write_book({"e2e4e7e5"});
  board b = game_after({});
  int refusals = 0;
  EXPECT_EQ(keys(ask(b, 5, &refusals)), (std::set<std::string>{"e2e4"}));
  write_book({"d2d4d7d5", "d2d4g8f6"});
  EXPECT_EQ(keys(ask(b, 5, &refusals)), (std::set<std::string>{"d2d4"}));
  // Same size, other moves: the next game's set-up reads it again.
  write_book({"c2c4e7e5", "c2c4g8f6"});
  EXPECT_EQ(keys(ask(game_after({}), 5, &refusals)), (std::set<std::string>{"c2c4"}));
  // No book any more.
  std::remove("openings.bok");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ask(b, 1, &refusals).size(), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open book file.\n");
}

// An entry the book cannot play gives no move; the engine searches.
TEST_F(Book, UnplayableEntryGivesNoMove) {
  const std::vector<std::string> books[] = {
      {"e2e4e7e4"},      // illegal
      {"e2e4e7"},        // too short for a move
      {"e2e4z7e5"},      // no move text
      {"e2e4e1e2"},      // no black piece on e1
  };
  for (const auto &book : books) {
    SCOPED_TRACE(book[0]);
    write_book(book);
    board b = game_after({"e2e4"});
    int use_book = 1;
    move m{};
    EXPECT_EQ(bookmove(&use_book, &b, &m), 0);
    EXPECT_EQ(use_book, 0);
  }
}

TEST_F(Book, LongEntriesAreSkippedAndLaterOnesStillRead) {
  std::string long_entry;
  while (long_entry.size() < 200) long_entry += "g1f3g8f6f3g1f6g8";
  long_entry.resize(200);
  write_book({long_entry, "d2d4d7d5"});
  int refusals = 0;
  counts seen = ask(game_after({}), 30, &refusals);
  EXPECT_EQ(refusals, 0);
  EXPECT_EQ(keys(seen), (std::set<std::string>{"d2d4"}));

  // 199 characters still fit.
  long_entry.resize(196);
  write_book({long_entry});
  seen = ask(game_after({}), 5, &refusals);
  EXPECT_EQ(keys(seen), (std::set<std::string>{"g1f3"}));
}

TEST_F(Book, EntriesAfterTheLastAreNeverRead) {
  std::vector<std::string> book(BOOK_ENTRIES, "d2d4d7d5");
  book.push_back("e2e4e7e5");
  write_book(book);
  int refusals = 0;
  counts seen = ask(game_after({}), 30, &refusals);
  EXPECT_EQ(keys(seen), (std::set<std::string>{"d2d4"}));
}

TEST_F(Book, OnlyGamesFromTheStartPosition) {
  write_book({"e2e4e7e5", "d2d4d7d5"});
  const struct {
    const char *fen;
    int from_start;
  } cases[] = {
      {START_FEN, 1},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 3", 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kkq - 0 1", 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w Qkq - 0 1", 0},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fen);
    board b{};
    set_fen_board(&b, c.fen);
    set_book_game_start(&b);
    EXPECT_EQ(book_game_from_start, c.from_start);
    int use_book = 1;
    move m{};
    EXPECT_EQ(bookmove(&use_book, &b, &m), c.from_start);
    EXPECT_EQ(use_book, c.from_start);
  }
}

TEST_F(Book, PromotionInHistoryComparedByFourCharacters) {
  ensure_history();
  board b{};
  set_fen_board(&b, "Q3k3/8/8/8/8/8/8/4K3 b - - 0 1");
  b.move_number = 1;
  historik[0] = move{square[8], square[0], PAWN, NORMAL_MOVE | KNIGHT_PROMOTION, 0};
  book_game_from_start = 1;
  write_book({"a7a8e8d7", "a7a6e8f7"});
  int refusals = 0;
  counts seen = ask(b, 10, &refusals);
  EXPECT_EQ(keys(seen), (std::set<std::string>{"e8d7"}));
}

TEST(BookBuilding, MovetextToEntry) {
  const struct {
    const char *movetext;
    const char *entry;  // nullptr: no entry
  } cases[] = {
      {"1. e4 e5 2. Nf3", "e2e4e7e5g1f3"},
      {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6", "e2e4e7e5g1f3b8c6f1c4f8c5e1g1g8f6"},
      {"1. d4 d5 2. c4 dxc4 3. e4 b5 4. a4 c6 5. axb5 cxb5 6. Qf3",
       "d2d4d7d5c2c4d5c4e2e4b7b5a2a4c7c6a4b5c6b5d1f3"},
      {"1. e4 d5 2. e5 f5 3. exf6", "e2e4d7d5e4e5f7f5e5f6"},
      {"1. e4 e5 2. O-O", nullptr},
      {"1. e4 e5 2. Nf4", nullptr},
      {"1. e4 f5 2. exf5 g6 3. fxg6 Nf6 4. gxh7 Ng8 5. hxg8=Q", nullptr},
      {"", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.movetext);
    std::string entry;
    EXPECT_EQ(movetext_to_book_entry(c.movetext, &entry), c.entry != nullptr ? 1 : 0);
    if (c.entry != nullptr) {
      EXPECT_EQ(entry, c.entry);
    }
  }
}

std::vector<std::string> shipped_book() {
  std::ifstream in(REPOSITORY / "openings.bok");
  std::vector<std::string> entries;
  std::string line;
  while (std::getline(in, line)) entries.push_back(line);
  return entries;
}

// Every entry of the shipped book is a line of legal moves from the start
// position, one entry per line, and there are exactly as many as the book
// reads.
TEST(ShippedBook, EveryEntryReplaysLegally) {
  std::vector<std::string> entries = shipped_book();
  ASSERT_EQ(entries.size(), static_cast<size_t>(BOOK_ENTRIES));
  board start{};
  set_fen_board(&start, START_FEN);
  for (const std::string &entry : entries) {
    SCOPED_TRACE(entry);
    ASSERT_FALSE(entry.empty());
    ASSERT_LE(entry.size(), 199u);
    ASSERT_EQ(entry.size() % 4, 0u);
    ASSERT_EQ(entry.find_first_of(" \t\r"), std::string::npos);
    board b = start;
    for (size_t i = 0; i < entry.size(); i += 4) {
      std::string text = entry.substr(i, 4);
      move m{};
      ASSERT_EQ(str2move(text.c_str(), &b, &m), 1) << text;
      ASSERT_EQ(legal_move(m, &b), 1) << text;
      board next;
      makemove(&b, &next, m, 0);
      b = next;
    }
  }
}

// Building the book again from the opening lines gives the same file.
TEST(ShippedBook, RebuildingGivesTheSameBook) {
  std::vector<std::string> files;
  for (const char *name : {"a.tsv", "b.tsv", "c.tsv", "d.tsv", "e.tsv"})
    files.push_back((REPOSITORY / "data" / "openings" / name).string());
  int skipped = -1;
  std::vector<std::string> built = build_book(files, BOOK_ENTRIES, &skipped);
  EXPECT_EQ(skipped, 0);
  EXPECT_EQ(built, shipped_book());
}

}  // namespace
