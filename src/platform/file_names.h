#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace quillstack {

// A proposed file name reduced to a bare name: "/", "\" and control characters become "_",
// and a name that would still point elsewhere ("", ".", "..") becomes "_".
std::string bare_file_name(std::string_view proposed);

// Creates a new empty file in `folder` named `name`, or, when that exists, the name with
// " (1)", " (2)" ... before its extension; never touches an existing file. Creates the
// folder when missing. Answers the path of the file made. Throws FileWriteError.
std::filesystem::path reserve_new_file(const std::filesystem::path& folder,
                                       const std::string& name);

}  // namespace quillstack
