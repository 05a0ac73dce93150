// Arbitrary bytes as the arguments of every command: the first byte picks the command, the
// rest is the body exactly as a caller would send it. The commands read by the quick reader are
// answered the exact way too, and the two answers compared.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

using namespace quillstack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static CommandContext context = [] {
    CommandContext c;
    c.db = &fuzz::fuzz_database();
    // The dialog is always cancelled: save_file reads its input but writes nothing.
    c.save_dialog = [](const SaveDialogRequest&) { return SaveDialogChoice{}; };
    return c;
  }();
  const std::string_view command = kCommandNames[data[0] % kCommandNames.size()];
  const bool bytes_payload = data[0] >= 0xF0;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzz::check_quick_readers(body);
  fuzz::check_answer(fuzz::answer_both_ways(context, Invocation{command, body, bytes_payload}));
  return 0;
}
