// Arbitrary backup documents given to the restore, through the router as the page sends them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

using namespace quillstack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CommandContext context = [] {
    CommandContext c;
    c.db = &fuzz::fuzz_database();
    return c;
  }();
  std::string body = "{\"data\":";
  body.append(reinterpret_cast<const char*>(data), size);
  body += "}";
  fuzz::check_quick_readers(body);
  fuzz::check_answer(
      fuzz::answer_both_ways(context, Invocation{"import_from_localstorage", body, false}));
  return 0;
}
