// EPD records on arbitrary text: the position fields either leave the
// record as it was or give a consistent position; the operations, when they
// parse, are well formed; every "bm" and "am" operand goes through the SAN
// reader on that position. The operations part is also read on its own.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board.h"
#include "fuzz_support.h"
#include "notation/notation.h"
#include "rules/rules.h"

namespace {

void check_operations(const epd_operations &list) {
  if (list.operation_count < 1 || list.operation_count != static_cast<int>(list.operations.size()))
    std::abort();
  for (const epd_operation &op : list.operations) {
    if (op.opcode.empty() || op.opcode.size() > 15 || op.opcode[0] < 'a' || op.opcode[0] > 'z')
      std::abort();
    if (op.operand_count != static_cast<int>(op.operands.size())) std::abort();
    for (const std::string &operand : op.operands)
      if (operand.size() > 255) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_start_up();
  std::string text = fuzz_text(data, size);

  board b = fuzz_garbage_board();
  const board before = b;
  std::unique_ptr<epd_operations> list = set_epd_board(&b, text.c_str());
  if (std::memcmp(&before, &b, sizeof b) != 0) fuzz_check_board(&b, "set_epd_board");
  else if (list) std::abort();  // operations are only returned with a new position

  if (list) {
    check_operations(*list);
    for (const epd_operation &op : list->operations) {
      if (op.opcode != "bm" && op.opcode != "am") continue;
      for (const std::string &operand : op.operands) {
        std::vector<char> san(operand.begin(), operand.end());
        san.push_back('\0');
        move m{};
        if (san2move(san.data(), &b, &m) && !legal_move(m, &b)) std::abort();
      }
    }
    free_epd_operations(list);
    if (list) std::abort();
  }

  std::unique_ptr<epd_operations> alone = get_epd_operations(text.c_str());
  if (alone) {
    check_operations(*alone);
    free_epd_operations(alone);
  }
  return 0;
}
