#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/save_dialog.h"

namespace quillstack {

// A proposed file name reduced to a bare name: "/", "\" and control characters become "_",
// and a name that would still point elsewhere ("", ".", "..") becomes "_".
std::string bare_file_name(std::string_view proposed);

// Creates a new empty file in `folder` named `name`, or, when that exists, the name with
// " (1)", " (2)" ... before its extension; never touches an existing file. Creates the
// folder when missing. Answers the path of the file made. Throws FileWriteError.
std::filesystem::path reserve_new_file(const std::filesystem::path& folder,
                                       const std::string& name);

// A save dialog for a shell without a person to answer it: every request gets a new file in
// `folder` under the proposed name (reserve_new_file), never an existing one.
SaveDialog save_folder_dialog(const std::filesystem::path& folder);

}  // namespace quillstack
