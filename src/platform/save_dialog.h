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
  // The dialog proposed this name as free in its folder, with no one to ask about replacing
  // a file: the write makes a new file, never replacing one that has appeared there since.
  bool new_file = false;
};

// Shows the dialog and waits for the user's choice; empty when no dialog is available.
using SaveDialog = std::function<SaveDialogChoice(const SaveDialogRequest&)>;

}  // namespace quillstack
