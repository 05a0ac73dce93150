#pragma once
#include <string>
#include <string_view>
#include <type_traits>

#include "json/reader.h"
#include "platform/save_dialog.h"
#include "util/result.h"

namespace quillstack {

struct SaveFileInput {
  std::string content;
  std::string default_name;
  std::string file_type;
};

const RecordSpec<SaveFileInput>& record_spec(std::type_identity<SaveFileInput>);

// The save dialog's one filter for a file type (exact, case-sensitive match).
struct SaveFilter {
  std::string_view name;
  std::string_view extension;
};
SaveFilter save_filter_for(std::string_view file_type);

// Shows the save dialog and writes `content` to the chosen file. Answers true when written,
// false when the dialog was cancelled. The old contents of a replaced file survive a failure.
Result<bool> save_file(const SaveDialog& dialog, const SaveFileInput& input);

}  // namespace quillstack
