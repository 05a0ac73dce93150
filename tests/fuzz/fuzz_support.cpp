#include "fuzz_support.h"

#include <cstdlib>

#include "json/value.h"
#include "util/text.h"

namespace quillstack::fuzz {

void check_answer(const Answer& answer) {
  if (first_invalid_utf8(answer.text)) std::abort();
  if (answer.status == Answer::Status::Ok) {
    // A success is one JSON text.
    try {
      (void)Json::parse(answer.text);
    } catch (const Json::exception&) {
      std::abort();
    }
  }
}

}  // namespace quillstack::fuzz
