#pragma once
// The command router: the core's only entry from the interface. It matches a command name,
// reads the arguments by key and gives exactly one answer: JSON text or a failure text.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "db/database.h"
#include "json/reader.h"
#include "json/writer.h"
#include "platform/save_dialog.h"
#include "util/result.h"

namespace quillstack {

// One call as the shell delivers it.
struct Invocation {
  std::string_view command;
  std::string_view body;       // JSON text of the arguments ("" counts as {})
  bool bytes_payload = false;  // the call carried raw bytes instead of JSON
};

struct Answer {
  enum class Status { Ok, Failed, NotFound };
  Status status;
  std::string text;  // the JSON result, or the failure text

  static Answer ok(std::string json) { return {Status::Ok, std::move(json)}; }
  static Answer failed(std::string text) { return {Status::Failed, std::move(text)}; }
};

// What a command may reach of the shell: the database, and for save_file the save dialog.
struct CommandContext {
  Database* db = nullptr;
  SaveDialog save_dialog;
};

// The arguments of one call. Adapters read them into locals in the command's argument
// order (never inside a call expression, whose evaluation order is unspecified), so the
// first failing argument is the one reported.
class CommandArgs {
 public:
  CommandArgs(std::string_view command, const JsonValue* object, bool bytes_payload)
      : command_(command), object_(object), bytes_payload_(bytes_payload) {}

  template <class T>
  T required(std::string_view key) const {
    const JsonValue& value = lookup(key, true);
    return read_wrapped<T>(key, value);
  }

  // Optional arguments: absent and null are alike.
  template <class T>
  std::optional<T> optional(std::string_view key) const {
    if (bytes_payload_) fail(key, bytes_text(key));
    const JsonValue* value = object_ && object_->is_object() ? object_->find(key) : nullptr;
    if (!value || value->is_null()) return std::nullopt;
    return read_wrapped<T>(key, *value);
  }

 private:
  std::string_view command_;
  const JsonValue* object_;
  bool bytes_payload_;

  const JsonValue& lookup(std::string_view key, bool) const;
  std::string bytes_text(std::string_view key) const;
  [[noreturn]] void fail(std::string_view key, const std::string& reason) const;

  template <class T>
  T read_wrapped(std::string_view key, const JsonValue& value) const {
    try {
      return read_value<T>(value);
    } catch (const ReadError& e) {
      fail(key, e.what());
    }
  }
};

// Thrown by CommandArgs with the complete "invalid args" text.
class ArgumentError : public std::runtime_error {
 public:
  explicit ArgumentError(const std::string& text) : std::runtime_error(text) {}
};

using CommandHandler = std::function<Answer(const CommandContext&, const CommandArgs&)>;

// A command that may carry a large body (a restore, a large setting) may also read its
// arguments straight from the call's JSON text. It answers nullopt, having done nothing, when
// the text is not a well-formed call of the shape it reads; the call is then read the exact
// way, so every refusal keeps its wording and its order.
using QuickHandler =
    std::function<std::optional<Answer>(const CommandContext&, std::string_view body)>;

// The names of every command the interface may call.
extern const std::array<std::string_view, 56> kCommandNames;

class RouteTable {
 public:
  void add(std::string_view name, CommandHandler handler);
  void add_quick(std::string_view name, QuickHandler handler);
  const CommandHandler* find(std::string_view name) const;
  const QuickHandler* find_quick(std::string_view name) const;

 private:
  std::map<std::string, CommandHandler, std::less<>> handlers_;
  std::map<std::string, QuickHandler, std::less<>> quick_handlers_;
};

// The table with every command family's adapters.
const RouteTable& command_routes();

// Answers one call; a name that is not a command answers "Command {} not found".
Answer route_command(const CommandContext& context, const Invocation& call);

// Answers one call with its arguments read the exact way only, passing over the quick readers:
// whatever they take must be answered the same as here, to the byte (the tests compare).
Answer route_command_exact(const CommandContext& context, const Invocation& call);

template <class T>
Answer answer(const Result<T>& result) {
  if (!result.ok()) return Answer::failed(result.error());
  return Answer::ok(answer_text(result.value()));
}

// Registration of each family's adapters (one file per family).
void add_core_routes(RouteTable& table);
void add_file_routes(RouteTable& table);
void add_corporate_routes(RouteTable& table);
void add_share_registry_routes(RouteTable& table);
void add_governance_routes(RouteTable& table);
void add_document_routes(RouteTable& table);
void add_backup_routes(RouteTable& table);

}  // namespace quillstack
