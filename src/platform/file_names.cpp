#include "platform/file_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_write.h"

namespace quillstack {
namespace fs = std::filesystem;

std::string bare_file_name(std::string_view proposed) {
  std::string out;
  out.reserve(proposed.size());
  for (size_t i = 0; i < proposed.size(); ++i) {
    const auto c = static_cast<unsigned char>(proposed[i]);
    // C1 control characters, U+0080 to U+009F, are two bytes in UTF-8: C2 80 .. C2 9F.
    if (c == 0xC2 && i + 1 < proposed.size()) {
      const auto next = static_cast<unsigned char>(proposed[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        out += '_';
        ++i;
        continue;
      }
    }
    out += (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) ? '_' : static_cast<char>(c);
  }
  if (out.empty() || out == "." || out == "..") return "_";
  return out;
}

fs::path reserve_new_file(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw FileWriteError(os_error_text(ec.value()));

  const size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : "";
  for (int n = 0; n < 10000; ++n) {
    const std::string candidate = n == 0 ? name : stem + " (" + std::to_string(n) + ")" + extension;
    const fs::path path = folder / candidate;
    // O_EXCL makes the choice and the claim one step, so no file is ever replaced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) throw FileWriteError(os_error_text(errno));
  }
  throw FileWriteError(os_error_text(EEXIST));
}

SaveDialog save_folder_dialog(const fs::path& folder) {
  return [folder](const SaveDialogRequest& request) {
    const auto path = reserve_new_file(folder, bare_file_name(request.default_name));
    return SaveDialogChoice{SaveDialogChoice::Kind::Path, path.string(), true};
  };
}

}  // namespace quillstack
