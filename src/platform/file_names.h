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

// Creates a new empty file in `folder` named `name`, or, when that exists, the name with
// " (1)", " (2)" ... before its extension, each shortened to what the folder takes; never
// touches an existing file. Creates the folder when missing. Answers the path of the file made.
// Throws FileWriteError.
std::filesystem::path reserve_new_file(const std::filesystem::path& folder,
                                       const std::string& name);

// Writes `bytes` to the path a save dialog chose (write_file_replacing). When the dialog made
// the file, a failed write removes it again, so no empty file is left under the chosen name.
void write_chosen_file(const std::filesystem::path& path, std::string_view bytes,
                       bool made_by_dialog);

// A save dialog for a shell without a person to answer it: every request gets a new file in
// `folder` under the proposed name (reserve_new_file), never an existing one.
SaveDialog save_folder_dialog(const std::filesystem::path& folder);

}  // namespace quillstack
