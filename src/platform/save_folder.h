#pragma once
#include <filesystem>

#include "platform/save_dialog.h"

namespace quillstack {

// The stand-in for the save dialog where no user answers it (the loopback server, the driven
// window): the proposed name in the save folder, with a number added when that name is taken.
SaveDialog save_folder_dialog(const std::filesystem::path& folder);

}  // namespace quillstack
