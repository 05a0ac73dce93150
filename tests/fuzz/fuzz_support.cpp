#include "fuzz_support.h"

#include <cstdlib>

#include "commands/migration.h"
#include "json/scanner.h"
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

void check_quick_readers(std::string_view text) {
  if (auto stored = quick_canonical_text(text)) {
    try {
      if (*stored != dump_compact(to_json_document(parse_json(text)))) std::abort();
    } catch (const JsonParseError&) {
      std::abort();
    }
  }
  if (auto quick = quick_read_restore_call(text)) {
    try {
      const JsonValue call = parse_json(text);
      const JsonValue* data = call.find("data");
      if (!data) std::abort();
      if (dump_compact(to_json(*quick)) !=
          dump_compact(to_json(read_value<LocalStorageExport>(*data)))) {
        std::abort();
      }
    } catch (const std::exception&) {
      std::abort();
    }
  }
}

}  // namespace quillstack::fuzz
