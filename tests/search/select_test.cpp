// The staged selectors: order of the stages, the moves each stage hands out,
// the hash and killer moves, and the drop of losing captures near the leaves.
#include <algorithm>
#include <set>
#include <utility>

#include "search_helpers.h"
#include "support/positions.h"

namespace {

struct handed {
  std::string text;
  int stage;  // the counter after the call
  int type;
};

struct node_inputs {
  int ref_result = NO_HASH_VALUE;
  move ref_move{};
  int tt_result = NO_HASH_VALUE;
  move tt_move{};
  killer_entry killer{};
};

// Calls get_next_move until it answers 0.
std::vector<handed> run_node_selector(board b, int iteration_depth, int depth, node_inputs in = {}) {
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  EXPECT_EQ(generate_moves(&b, list, &count), 0);
  std::vector<handed> out;
  move_selection sel{};
  move m{};
  while (get_next_move(&b, list, count, &in.ref_result, &in.ref_move, &in.tt_result, &in.tt_move, &in.killer, &m,
                       &sel, iteration_depth, depth)) {
    out.push_back({move_text(b, m), sel.stage, m.type});
    EXPECT_LE(out.size(), 300u);
    if (out.size() > 300) break;
  }
  EXPECT_GE(sel.stage, 10);
  return out;
}

std::vector<std::string> texts(const std::vector<handed> &h) {
  std::vector<std::string> t;
  for (const handed &x : h) t.push_back(x.text);
  return t;
}

int occurrences(const std::vector<handed> &h, const std::string &text) {
  int n = 0;
  for (const handed &x : h) n += x.text == text;
  return n;
}

int stage_of(const std::vector<handed> &h, const std::string &text) {
  for (const handed &x : h)
    if (x.text == text) return x.stage;
  return -1;
}

move squares_move(int from, int to) { return move{square[from], square[to], 0, 0, 0}; }

// Square index from a name such as "e4".
const char *const CAPTURE_ORDER = "6k1/8/8/2r1q3/3P4/8/8/4R1K1 w - - 0 1";
const char *const HANGING_ROOK = "7k/8/4b3/8/2R5/8/8/7K w - - 0 1";
const char *const DEFENDED_PAWN = "7k/8/4p3/3p4/8/8/8/3Q3K w - - 0 1";

}  // namespace

// The node selector hands out every pseudo-legal move exactly once (when no
// stage is dropped), whatever the hash and killer inputs.
TEST_F(SearchTest, NodeSelectorHandsOutEveryMoveOnce) {
  const char *fens[] = {START_FEN, KIWIPETE_FEN, CAPTURE_ORDER, HANGING_ROOK, DEFENDED_PAWN,
                        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"};
  for (const char *fen : fens) {
    board b = position(fen);
    std::multiset<std::string> expected;
    for (const move &m : all_moves(&b)) expected.insert(move_text(b, m));
    std::vector<move> moves = all_moves(&b);
    node_inputs in;
    // A killer and hash moves taken from the list itself.
    in.killer = killer_entry{moves.back().from_square, moves.back().to_square, 0};
    in.tt_result = HASH_MOVE_FOUND;
    in.tt_move = moves[moves.size() / 2];
    in.ref_result = HASH_MOVE_FOUND;
    in.ref_move = moves[moves.size() / 3];
    std::vector<std::string> got = texts(run_node_selector(b, 2, 2, in));
    EXPECT_EQ(std::multiset<std::string>(got.begin(), got.end()), expected) << fen;
  }
}

// Victims from the queen down, then list order: the pawn takes the queen
// before the rook does, and the pawn's capture of the rook comes after both.
TEST_F(SearchTest, MoreValuableVictimsFirstThenListOrder) {
  board b = position(CAPTURE_ORDER);
  std::vector<handed> h = run_node_selector(b, 2, 2);
  ASSERT_GE(h.size(), 3u);
  EXPECT_EQ(h[0].text, "d4e5");
  EXPECT_EQ(h[1].text, "e1e5");
  EXPECT_EQ(h[2].text, "d4c5");
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(h[i].stage, 2);
    EXPECT_EQ(h[i].type, CAPTURE);
  }
}

// A knight taking a bishop that it attacks twice and that is defended once
// comes out among the favoured equal captures; defended twice it waits for
// the remaining equal captures, after the killer. The rook's capture of the
// bishop is a capture of a less valuable piece.
TEST_F(SearchTest, EqualCaptureStageDependsOnTheCount) {
  struct {
    const char *fen;
    int knight_stage;
    int rook_stage;
  } cases[] = {
      {"7k/8/4p3/3b4/8/2N5/8/K2R4 w - - 0 1", 3, 4},
      {"7k/8/2p1p3/3b4/8/2N5/8/K2R4 w - - 0 1", 7, 9},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    std::vector<handed> h = run_node_selector(b, 2, 2);
    EXPECT_EQ(stage_of(h, "c3d5"), c.knight_stage) << c.fen;
    EXPECT_EQ(stage_of(h, "d1d5"), c.rook_stage) << c.fen;
  }
}

// A queen taking a pawn that is defended as often as it is attacked is
// handed out last, and not at all near the leaves of a deep iteration.
TEST_F(SearchTest, LosingCapturesComeLastAndAreDroppedNearTheLeaves) {
  board b = position(DEFENDED_PAWN);
  const size_t total = all_moves(&b).size();
  struct {
    int iteration_depth, depth;
    bool handed_out;
  } cases[] = {{2, 2, true}, {2, 1, true}, {3, 3, true}, {3, 2, false}, {5, 1, false}, {9, 3, true}};
  for (const auto &c : cases) {
    std::vector<handed> h = run_node_selector(b, c.iteration_depth, c.depth);
    if (c.handed_out) {
      ASSERT_EQ(h.size(), total);
      EXPECT_EQ(h.back().text, "d1d5");
      EXPECT_EQ(h.back().stage, 9);
    } else {
      EXPECT_EQ(h.size(), total - 1);
      EXPECT_EQ(stage_of(h, "d1d5"), -1);
    }
  }
}

// An undefended rook attacked by a bishop moves first, to the lowest square
// the opponent does not attack (c8 is covered by the bishop), ahead of the
// killer; the killer comes next and only once.
TEST_F(SearchTest, ThreatenedPieceMovesBeforeKillerAndKillerOnce) {
  board b = position(HANGING_ROOK);
  node_inputs in;
  in.killer = killer_entry{square[sq("h1")], square[sq("h2")], 0};
  std::vector<handed> h = run_node_selector(b, 2, 2, in);
  ASSERT_GE(h.size(), 3u);
  EXPECT_EQ(h[0].text, "c4c7");
  EXPECT_EQ(h[0].stage, 6);
  EXPECT_EQ(h[1].text, "h1h2");
  EXPECT_EQ(h[1].stage, 6);
  EXPECT_EQ(occurrences(h, "h1h2"), 1);
  EXPECT_GE(h[2].stage, 7);
}

// A threatened pawn that cannot move is covered: the rook goes to the first
// square (in ascending order) from which it bears on the pawn.
TEST_F(SearchTest, ThreatenedPieceThatCannotMoveIsCovered) {
  board b = position("6k1/8/5n2/4p3/4P3/8/8/R5K1 w - - 0 1");
  std::vector<handed> h = run_node_selector(b, 2, 2);
  ASSERT_FALSE(h.empty());
  EXPECT_EQ(h[0].text, "a1a4");
  EXPECT_EQ(h[0].stage, 6);
}

// Hash moves come first. The same move from both tables is handed out once
// and logs nothing; a stored move that is not in the list is skipped and
// logged.
TEST_F(SearchTest, HashMovesAndTheirLogLines) {
  board b = position(HANGING_ROOK);
  const move king_step = squares_move(sq("h1"), sq("h2"));
  const move missing = squares_move(sq("e5"), sq("e4"));
  struct {
    int ref_result;
    move ref;
    int tt_result;
    move tt;
    std::string first;
    int first_stage;
    std::vector<std::string> logged;
  } cases[] = {
      {HASH_MOVE_FOUND, king_step, HASH_MOVE_FOUND, king_step, "h1h2", 1, {}},
      {NO_HASH_VALUE, missing, HASH_MOVE_FOUND, king_step, "h1h2", 2, {}},
      {HASH_MOVE_FOUND, missing, HASH_MOVE_FOUND, king_step, "h1h2", 2, {"REF-HASHMOVE NOT FOUND."}},
      {HASH_MOVE_FOUND, king_step, HASH_MOVE_FOUND, missing, "h1h2", 1, {"TRANSP-HASHMOVE NOT FOUND."}},
      {HASH_MOVE_FOUND, missing, HASH_MOVE_FOUND, missing, "c4c7", 6, {"REF-HASHMOVE NOT FOUND."}},
      {NO_HASH_VALUE, king_step, NO_HASH_VALUE, king_step, "c4c7", 6, {}},
  };
  for (const auto &c : cases) {
    const size_t lines_before = info_lines().size();
    node_inputs in;
    in.ref_result = c.ref_result;
    in.ref_move = c.ref;
    in.tt_result = c.tt_result;
    in.tt_move = c.tt;
    std::vector<handed> h = run_node_selector(b, 2, 2, in);
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h[0].text, c.first);
    EXPECT_EQ(h[0].stage, c.first_stage);
    EXPECT_EQ(occurrences(h, "h1h2"), 1);
    std::vector<std::string> lines = info_lines();
    ASSERT_GE(lines.size(), lines_before);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(lines_before), lines.end()), c.logged);
  }
}

// What peek_next_move announces is exactly the move get_next_move hands
// out next. It announces from the stages that need no counting (the more
// valuable captures, the killer, the remaining equal captures, the quiet
// moves and the last stage), over these positions and real ones from each
// of them, with a killer from the list, at depths that keep and that drop
// the last stage.
TEST_F(SearchTest, PeekedMoveIsTheNextOneHandedOut) {
  std::vector<std::string> fens = {START_FEN, KIWIPETE_FEN, CAPTURE_ORDER, HANGING_ROOK, DEFENDED_PAWN};
  const std::vector<std::string> real = lichess_fens();
  fens.insert(fens.end(), real.begin(), real.begin() + 200);
  std::set<int> announcing;
  for (const std::string &fen : fens) {
    for (const int depth : {2, 4}) {
      board b = position(fen);
      const std::vector<move> moves = all_moves(&b);
      piece_moves list[MAX_PIECE_MOVES];
      int count = 0;
      ASSERT_EQ(generate_moves(&b, list, &count), 0);
      node_inputs in;
      if (!moves.empty()) in.killer = killer_entry{moves.back().from_square, moves.back().to_square, 0};
      move_selection sel{};
      move m{};
      for (;;) {
        move peeked{};
        const int stage = sel.stage;
        const int known = peek_next_move(&b, list, count, &sel, &in.killer, &peeked);
        if (!get_next_move(&b, list, count, &in.ref_result, &in.ref_move, &in.tt_result, &in.tt_move, &in.killer,
                           &m, &sel, 4, depth)) {
          EXPECT_EQ(known, 0) << fen;
          break;
        }
        if (!known) continue;
        announcing.insert(stage);
        EXPECT_EQ(peeked.from_square, m.from_square) << fen;
        EXPECT_EQ(peeked.to_square, m.to_square) << fen;
        EXPECT_EQ(peeked.piece, m.piece) << fen;
      }
    }
  }
  EXPECT_EQ(announcing, (std::set<int>{STAGE_MORE_VALUABLE_CAPTURES, STAGE_KILLER_MOVE, STAGE_REMAINING_EQUAL,
                                       STAGE_QUIET_MOVES, STAGE_REMAINING_MOVES}));
}

// The quiescence selector hands out only the captures of the first three
// capture stages: no pushes (not even promotions), no en passant, no
// unfavoured captures.
TEST_F(SearchTest, QuiescenceSelectorHandsOutGoodCapturesOnly) {
  struct {
    const char *fen;
    std::vector<std::string> moves;
  } cases[] = {
      // Capturing promotion only; the push to b8 and the en-passant capture stay.
      {"r3k3/1P6/8/3pP3/8/8/8/4K3 w - d6 0 1", {"b7a8q"}},
      {CAPTURE_ORDER, {"d4e5", "e1e5", "d4c5"}},
      {"7k/8/4p3/3b4/8/2N5/8/K2R4 w - - 0 1", {"c3d5", "d1d5"}},
      {"7k/8/2p1p3/3b4/8/2N5/8/K2R4 w - - 0 1", {}},
      {DEFENDED_PAWN, {}},
      {START_FEN, {}},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    piece_moves list[MAX_PIECE_MOVES];
    int count = 0;
    generate_moves(&b, list, &count);
    move_selection sel{};
    move m{};
    std::vector<std::string> got;
    while (get_next_quiet_move(&b, list, count, &m, &sel)) {
      got.push_back(move_text(b, m));
      EXPECT_TRUE(m.type & CAPTURE);
      if (m.piece == PAWN && (m.to_square & pawn_lastrow[b.color_to_move])) {
        EXPECT_EQ(m.type, CAPTURE | QUEEN_PROMOTION);
      }
    }
    EXPECT_EQ(got, c.moves) << c.fen;
    EXPECT_EQ(sel.stage, 3);
    EXPECT_EQ(get_next_quiet_move(&b, list, count, &m, &sel), 0);
  }
}

namespace {

// Runs the root selector over the whole list, marking each move searched.
std::vector<std::pair<std::string, int>> run_root_selector(board *b, std::vector<move> &moves) {
  std::vector<int> searched(moves.size(), 0);
  std::vector<std::pair<std::string, int>> out;
  int stage = 0;
  for (;;) {
    const int i = get_next_root_move(b, moves.data(), static_cast<int>(moves.size()), &stage, searched.data());
    if (i < 0) break;
    EXPECT_EQ(searched[i], 0);
    searched[i] = 1;
    out.push_back({move_text(*b, moves[i]), stage});
    if (out.size() > moves.size()) break;
  }
  EXPECT_EQ(stage, 7);
  return out;
}

}  // namespace

// At the root: captures of more valuable pieces in list order, then the
// other capture tests, a threatened piece, then the quiet moves by their
// previous value (ties in list order) and last the remaining captures by
// value.
TEST_F(SearchTest, RootSelectorOrder) {
  {
    board b = position(CAPTURE_ORDER);
    std::vector<move> moves = all_moves(&b);
    for (move &m : moves) {
      const std::string t = move_text(b, m);
      if (t == "g1h1" || t == "g1h2") m.value = 7;
      if (t == "e1d1") m.value = -5;
    }
    auto order = run_root_selector(&b, moves);
    ASSERT_EQ(order.size(), moves.size());
    // The pawn's captures in list order (c5 before e5), then the rook's.
    EXPECT_EQ(order[0], std::make_pair(std::string("d4c5"), 0));
    EXPECT_EQ(order[1], std::make_pair(std::string("d4e5"), 0));
    EXPECT_EQ(order[2], std::make_pair(std::string("e1e5"), 0));
    // The rook on e1 is attacked by the queen and undefended: the last move
    // in the list from e1 to a square Black does not attack.
    EXPECT_EQ(order[3], std::make_pair(std::string("e1f1"), 4));
    // Quiet moves by value; h2 stands before h1 in the list.
    EXPECT_EQ(order[4], std::make_pair(std::string("g1h2"), 5));
    EXPECT_EQ(order[5], std::make_pair(std::string("g1h1"), 5));
    EXPECT_EQ(order.back().first, "e1d1");
  }
  {
    // A capture that no capture stage accepts comes after every quiet move,
    // however high its value.
    board b = position(DEFENDED_PAWN);
    std::vector<move> moves = all_moves(&b);
    for (move &m : moves)
      if (move_text(b, m) == "d1d5") m.value = 100;
    auto order = run_root_selector(&b, moves);
    ASSERT_EQ(order.size(), moves.size());
    EXPECT_EQ(order.back(), std::make_pair(std::string("d1d5"), 6));
  }
}

// Every move comes once; on equal values the earlier one; then -1, and a
// call after the end prints "e".
TEST_F(SearchTest, RootSelectorEndsWithMinusOne) {
  board b = position(START_FEN);
  std::vector<move> moves = all_moves(&b);
  ASSERT_EQ(moves.size(), 20u);
  auto order = run_root_selector(&b, moves);
  ASSERT_EQ(order.size(), 20u);
  for (size_t i = 0; i < moves.size(); i++) EXPECT_EQ(order[i].first, move_text(b, moves[i]));

  std::vector<int> searched(moves.size(), 1);
  int stage = 6;
  EXPECT_EQ(get_next_root_move(&b, moves.data(), 20, &stage, searched.data()), -1);
  EXPECT_EQ(stage, 7);
  testing::internal::CaptureStdout();
  EXPECT_EQ(get_next_root_move(&b, moves.data(), 20, &stage, searched.data()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "e");
}

namespace {

// A node selector's moves over a whole node, as "text/stage/type" lines;
// with rescan set the scan position is reset before every call, so each
// stage scans the list from its start again. Between calls the killer
// record changes to another move of the list, as a deeper node of the same
// remaining depth may change it.
std::vector<std::string> node_sequence(board b, node_inputs in, int iteration_depth, int depth, bool rescan) {
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  EXPECT_EQ(generate_moves(&b, list, &count), 0);
  const std::vector<move> moves = all_moves(&b);
  std::vector<std::string> out;
  move_selection sel{};
  move m{};
  for (size_t call = 0; out.size() <= moves.size(); call++) {
    if (rescan) sel.entry = sel.kind = 0;
    if (!get_next_move(&b, list, count, &in.ref_result, &in.ref_move, &in.tt_result, &in.tt_move, &in.killer, &m,
                       &sel, iteration_depth, depth))
      break;
    out.push_back(move_text(b, m) + "/" + std::to_string(sel.stage) + "/" + std::to_string(m.type));
    if (call % 3 == 2) {
      const move &k = moves[(call * 7) % moves.size()];
      in.killer = killer_entry{k.from_square, k.to_square, 0};
    }
  }
  return out;
}

std::vector<std::string> quiescence_sequence(board b, bool rescan) {
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  generate_captures(&b, list, &count);
  std::vector<std::string> out;
  move_selection sel{};
  move m{};
  for (;;) {
    if (rescan) sel.entry = sel.kind = 0;
    if (!get_next_quiet_move(&b, list, count, &m, &sel)) break;
    out.push_back(move_text(b, m) + "/" + std::to_string(sel.stage));
    if (out.size() > 300) break;
  }
  return out;
}

}  // namespace

// The selectors resume each stage where the last call stopped: over real
// positions, with and without hash moves and a killer that changes, they
// hand out the same moves in the same order, at the same stages and with
// the same types, as when every call scans its stage from the start.
TEST_F(SearchTest, ResumedScansHandOutWhatFreshScansDo) {
  std::vector<std::string> fens = lichess_fens();
  ASSERT_GE(fens.size(), 1000u);
  // One entry with two moves of the same capture stage: a pawn taking two
  // queens, a knight two undefended knights, a rook two undefended pawns;
  // each twice, once with hash moves and once without.
  for (const char *fen : {"4k3/8/8/8/2q1q3/3P4/8/4K3 w - - 0 1", "4k3/8/2n1n3/8/3N4/8/8/4K3 w - - 0 1",
                          "4k3/8/3p4/8/3R1p2/8/8/6K1 w - - 0 1"}) {
    fens.insert(fens.begin(), fen);
    fens.insert(fens.begin(), fen);
  }
  for (size_t n = 0; n < fens.size(); n++) {
    board b = position(fens[n].c_str());
    std::vector<move> moves = all_moves(&b);
    if (moves.empty()) continue;
    node_inputs in;
    if (n % 2 == 1) {
      in.ref_result = HASH_MOVE_FOUND;
      in.ref_move = moves[n % moves.size()];
      in.tt_result = HASH_MOVE_FOUND;
      in.tt_move = moves[(n / 2) % moves.size()];
      in.killer = killer_entry{moves.back().from_square, moves.back().to_square, 0};
    }
    const int depth = 1 + static_cast<int>(n % 4);
    EXPECT_EQ(node_sequence(b, in, 4, depth, false), node_sequence(b, in, 4, depth, true)) << fens[n];
    EXPECT_EQ(quiescence_sequence(b, false), quiescence_sequence(b, true)) << fens[n];
  }
}
