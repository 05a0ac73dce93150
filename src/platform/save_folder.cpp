/*
 * Answers a save request without asking anyone: the proposed name is cut to its bare form and
 * reserved in one folder.
 */
#include "platform/save_folder.h"

#include "platform/file_names.h"

namespace quillstack {

SaveDialog save_folder_dialog(const std::filesystem::path& folder) {
  // The folder is captured by copy, because the returned function can outlive the caller's path.
  return [folder](const SaveDialogRequest& request) {
    const auto path = reserve_new_file(folder, bare_file_name(request.default_name));
    return SaveDialogChoice{SaveDialogChoice::Kind::Path, path.string()};
  };
}

}  // namespace quillstack
