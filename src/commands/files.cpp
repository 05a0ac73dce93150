/*
 * Writes a text to a file the user picks. The file type decides the one filter shown in the save
 * dialog, and the path that comes back from the dialog is where the content goes. A cancelled
 * dialog ends in false, while a missing dialog or an unusable choice ends in an error.
 */
#include "commands/files.h"

#include "platform/file_names.h"
#include "platform/file_write.h"

namespace quillstack {

const RecordSpec<SaveFileInput>& record_spec(std::type_identity<SaveFileInput>) {
  static const RecordSpec<SaveFileInput> spec{
      "SaveFileInput",
      3,
      {
          field("content", &SaveFileInput::content),
          field("defaultName", &SaveFileInput::default_name),
          field("fileType", &SaveFileInput::file_type),
      }};
  return spec;
}

SaveFilter save_filter_for(std::string_view file_type) {
  if (file_type == "qsbak") return {"QuillStack Backup", "qsbak"};
  if (file_type == "html") return {"HTML Files", "html"};
  if (file_type == "json") return {"JSON Files", "json"};
  // Anything else lands here rather than failing, an empty type and "HTML" in capitals included.
  return {"Text Files", "txt"};
}

Result<bool> save_file(const SaveDialog& dialog, const SaveFileInput& input) {
  return guarded([&] {
    if (!dialog) throw CommandError("No save dialog is available");
    const SaveFilter filter = save_filter_for(input.file_type);
    const SaveDialogChoice choice = dialog(SaveDialogRequest{bare_file_name(input.default_name),
                                                             std::string(filter.name),
                                                             {std::string(filter.extension)}});
    switch (choice.kind) {
      case SaveDialogChoice::Kind::Cancelled:
        return false;
      case SaveDialogChoice::Kind::Url:
        // A URL is refused before anything is written, since the writer below takes a path.
        throw CommandError("Invalid path");
      case SaveDialogChoice::Kind::Path:
        break;
    }
    write_chosen_file(choice.value, input.content, choice.new_file);
    return true;
  });
}

}  // namespace quillstack
