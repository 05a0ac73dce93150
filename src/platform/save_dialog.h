#pragma once
#include <functional>
#include <string>
#include <vector>

namespace quillstack {

// A native save dialog: a proposed file name and one filter.
struct SaveDialogRequest {
  std::string default_name;
  std::string filter_name;
  std::vector<std::string> extensions;
};

struct SaveDialogChoice {
  enum class Kind { Cancelled, Path, Url };
  Kind kind = Kind::Cancelled;
  std::string value;
  // The dialog made this empty file itself just now: a link found at the path later was put
  // there by someone else, so the write replaces the link rather than following it.
  bool made_by_dialog = false;
};

// Shows the dialog and waits for the user's choice; empty when no dialog is available.
using SaveDialog = std::function<SaveDialogChoice(const SaveDialogRequest&)>;

}  // namespace quillstack
