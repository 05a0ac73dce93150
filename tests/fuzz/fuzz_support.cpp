/*
 * Turns disagreements into crashes a fuzzer can notice: each check returns silently when its
 * property holds and calls abort when it doesn't. Answers are tested for form alone, while the
 * quick paths are tested against the exact ones, through the router with its database and directly
 * on the text.
 */
#include "fuzz_support.h"

#include <cstdlib>

#include "commands/migration.h"
#include "commands/settings.h"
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

namespace {

// The stored value of the setting a set_setting call names, as get_setting answers it.
std::string stored_setting(Database& db, const Invocation& call) {
  // Other calls give an empty string both times, so the comparison in answer_both_ways then rests
  // on status and text.
  if (call.command != "set_setting") return "";
  try {
    const JsonValue args = parse_json(call.body);
    const JsonValue* key = args.is_object() ? args.find("key") : nullptr;
    if (!key || key->kind != JsonValue::Kind::String) return "";
    auto text = get_setting_text(db, key->text);
    return text.ok() ? text.value() : "failed: " + text.error();
  } catch (const JsonParseError&) {
    return "";
  }
}

}  // namespace

Answer answer_both_ways(const CommandContext& context, const Invocation& call) {
  Answer answer = route_command(context, call);
  if (call.bytes_payload || !command_routes().find_quick(call.command)) return answer;
  // Read this before the exact run, which writes the same key again and would hide what the quick
  // run stored.
  const std::string stored = stored_setting(*context.db, call);
  const Answer exact = route_command_exact(context, call);
  if (exact.status != answer.status || exact.text != answer.text ||
      stored_setting(*context.db, call) != stored) {
    std::abort();
  }
  return answer;
}

void check_quick_readers(std::string_view text) {
  // An empty result means the quick reader declined, which is allowed; only text it accepts is
  // checked.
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
      // Wider than the catch above, because read_value can reject well-formed JSON that the quick
      // reader took.
      std::abort();
    }
  }
}

}  // namespace quillstack::fuzz
