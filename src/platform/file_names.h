#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/save_dialog.h"

namespace quillstack {

// The longest file name a folder takes, in bytes, as its file system tells; NAME_MAX (255 on
// Linux) where it does not say.
size_t file_name_limit(const std::filesystem::path& folder);

// `name` itself when it has at most `limit` bytes; else shortened to fit. What is cut is the end
// of the name's own part: the extension (".pdf") and the suffix the program puts before it (a
// final run of ASCII words joined by "_", as "_Directors" or "_Minute_Book_Summary") are kept.
// The cut falls between characters, never inside a UTF-8 sequence, and not between a character
// and the marks, joiners or modifiers that make one symbol with it.
// Blanks the cut leaves at the end of the name's own part go too.
std::string fit_file_name(std::string_view name, size_t limit);

// A proposed file name reduced to a bare name: "/", "\" and control characters become "_";
// the name's own part (before the program's suffix and the extension, as fit_file_name tells
// them) loses its leading dots, so that the file is not hidden, and the blanks at either end,
// and becomes "_" when nothing of it is left and no suffix follows (so "", "." and ".." never
// point elsewhere). A name too long for a file system (NAME_MAX bytes) is shortened by
// fit_file_name.
std::string bare_file_name(std::string_view proposed);

// Writes `bytes` as a new file in `folder` named `name`, or, when that exists, the name with
// " (1)", " (2)" ... before its extension, each shortened to what the folder takes. The file is
// written whole under a temporary name first and then given its name in one step that fails
// when the name is taken, so an existing file is never touched and the name never holds a part
// of the file, or an empty one. Creates the folder when missing. Answers the path written.
// Throws FileWriteError.
std::filesystem::path write_new_file(const std::filesystem::path& folder, const std::string& name,
                                     std::string_view bytes);

// The path write_new_file would take now: the first of those names that nothing in `folder`
// has. Creates the folder when missing. Throws FileWriteError.
std::filesystem::path free_file_name(const std::filesystem::path& folder, const std::string& name);

// Writes `bytes` to the path a save dialog chose. A path the user picked is replaced as a
// plain write would (write_file_replacing); a name a dialog proposed as free (`new_file`) gets
// a new file by write_new_file, so that a file put there since is never replaced. Answers the
// path written.
std::filesystem::path write_chosen_file(const std::filesystem::path& path, std::string_view bytes,
                                        bool new_file);

// A save dialog for a shell without a person to answer it: every request gets a new file in
// `folder` under the proposed name (free_file_name, then write_new_file), never an existing one.
SaveDialog save_folder_dialog(const std::filesystem::path& folder);

}  // namespace quillstack
