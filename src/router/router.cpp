/*
 * Turns one call into one answer. The command name must be in a fixed list and have a handler in a
 * table that is built on first use and then shared by later calls. Where a quick reader is
 * registered for the name, it gets the raw text first; if it declines, the text is parsed into a
 * JSON tree, from which the handler pulls its arguments by key. Refused arguments travel as
 * exceptions to one place that turns them into failure texts, and those texts leave as valid
 * UTF-8.
 */
#include "router/router.h"

#include <algorithm>

#include "util/text.h"

namespace quillstack {

// A name needs both an entry here and a registered handler; with either one absent the call is
// answered as not found. The size is repeated in the header's declaration, so a new command
// changes both.
const std::array<std::string_view, 56> kCommandNames = {
    "get_setting",
    "set_setting",
    "delete_setting",
    "get_all_settings",
    "list_audit_logs",
    "clear_audit_logs",
    "save_file",
    "list_corporations",
    "get_corporation",
    "create_corporation",
    "update_corporation",
    "delete_corporation",
    "list_directors",
    "create_director",
    "update_director",
    "delete_director",
    "list_officers",
    "create_officer",
    "update_officer",
    "delete_officer",
    "list_shareholdings",
    "create_shareholding",
    "update_shareholding",
    "delete_shareholding",
    "create_shareholding_with_ledger",
    "update_shareholding_with_ledger",
    "delete_shareholding_with_ledger",
    "list_share_transactions",
    "create_share_transaction",
    "update_share_transaction",
    "delete_share_transaction",
    "list_meetings",
    "create_meeting",
    "update_meeting",
    "delete_meeting",
    "list_resolutions",
    "create_resolution",
    "update_resolution",
    "delete_resolution",
    "list_compliance_items",
    "create_compliance_item",
    "update_compliance_item",
    "delete_compliance_item",
    "list_recurring_events",
    "create_recurring_event",
    "delete_recurring_event",
    "list_documents",
    "get_document",
    "create_document",
    "update_document",
    "delete_document",
    "verify_document",
    "get_document_versions",
    "export_backup",
    "import_from_localstorage",
    "check_migration_status",
};

namespace {
const JsonValue kNull{};
}

// The bytes payload is refused first, since such a call has no object to search. A body that is
// valid JSON but no object, such as [], counts as having no keys. A key that is present with null
// is returned, leaving its reader to accept or refuse it.
const JsonValue& CommandArgs::lookup(std::string_view key, bool) const {
  if (bytes_payload_) fail(key, bytes_text(key));
  const JsonValue* value = object_ && object_->is_object() ? object_->find(key) : nullptr;
  if (!value) {
    fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
  }
  return *value;
}

std::string CommandArgs::bytes_text(std::string_view key) const {
  return "command " + std::string(command_) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

// A get_setting call with the body {} ends up here and yields a text ending in "command
// get_setting missing required key key".
void CommandArgs::fail(std::string_view key, const std::string& reason) const {
  throw ArgumentError("invalid args `" + std::string(key) + "` for command `" +
                      std::string(command_) + "`: " + reason);
}

// Since emplace leaves an existing entry alone, the first handler stays when a name is added
// twice.
void RouteTable::add(std::string_view name, CommandHandler handler) {
  handlers_.emplace(std::string(name), std::move(handler));
}

void RouteTable::add_quick(std::string_view name, QuickHandler handler) {
  quick_handlers_.emplace(std::string(name), std::move(handler));
}

// The map's transparent comparison takes the string_view without building a string. The pointer
// stays good for as long as the table lives, because map entries do not move.
const CommandHandler* RouteTable::find(std::string_view name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

const QuickHandler* RouteTable::find_quick(std::string_view name) const {
  auto it = quick_handlers_.find(name);
  return it == quick_handlers_.end() ? nullptr : &it->second;
}

const RouteTable& command_routes() {
  static const RouteTable table = [] {
    RouteTable t;
    add_core_routes(t);
    add_file_routes(t);
    add_corporate_routes(t);
    add_share_registry_routes(t);
    add_governance_routes(t);
    add_document_routes(t);
    add_backup_routes(t);
    return t;
  }();
  return table;
}

namespace {

Answer answer_call(const CommandContext& context, const Invocation& call, bool quick_readers) {
  const bool known =
      std::find(kCommandNames.begin(), kCommandNames.end(), call.command) != kCommandNames.end();
  const CommandHandler* handler = known ? command_routes().find(call.command) : nullptr;
  if (!handler) {
    return {Answer::Status::NotFound, "Command " + std::string(call.command) + " not found"};
  }
  try {
    // Quick readers take JSON text only, so a bytes call goes straight on to CommandArgs, which
    // names the key it refuses. A nullopt falls through to the parse below.
    if (quick_readers && !call.bytes_payload) {
      if (const QuickHandler* quick = command_routes().find_quick(call.command)) {
        if (auto answered = (*quick)(context, call.body)) return std::move(*answered);
      }
    }
    JsonValue arguments;
    arguments.kind = JsonValue::Kind::Object;
    // A blank body keeps the empty object: a command without arguments still runs, and one with
    // required keys reports the first of them as missing.
    if (!call.bytes_payload && call.body.find_first_not_of(" \t\r\n") != std::string_view::npos) {
      arguments = parse_json(call.body);
    }
    // The reader only points at the local tree and the call's name, so a handler must not keep it
    // after returning.
    const CommandArgs args(call.command, call.bytes_payload ? nullptr : &arguments,
                           call.bytes_payload);
    return (*handler)(context, args);
  } catch (const ArgumentError& e) {
    return Answer::failed(e.what());
  } catch (const JsonParseError& e) {
    return Answer::failed(std::string("invalid JSON arguments: ") + e.what());
  } catch (const std::exception& e) {
    // A command that fails abnormally is still answered, with its text.
    return Answer::failed(e.what());
  } catch (...) {
    return Answer::failed("unexpected failure");
  }
}

Answer answer_valid(const CommandContext& context, const Invocation& call, bool quick_readers) {
  Answer answer = answer_call(context, call, quick_readers);
  // Failure texts may quote the caller's bytes (the name, a string value, the JSON reader's
  // excerpt); they are handed on as valid UTF-8 whatever was sent.
  if (answer.status != Answer::Status::Ok && first_invalid_utf8(answer.text)) {
    answer.text = utf8_lossy(answer.text);
  }
  return answer;
}

}  // namespace

Answer route_command(const CommandContext& context, const Invocation& call) {
  return answer_valid(context, call, true);
}

Answer route_command_exact(const CommandContext& context, const Invocation& call) {
  return answer_valid(context, call, false);
}

}  // namespace quillstack
