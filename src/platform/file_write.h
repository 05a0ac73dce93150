#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillstack {

// A file could not be written; the text is the operating system's.
class FileWriteError : public std::runtime_error {
 public:
  explicit FileWriteError(const std::string& text) : std::runtime_error(text) {}
};

// The operating system's text for an error number, as every file failure is worded.
std::string os_error_text(int error_number);

// Writes `bytes` as the whole new contents of `path`. The bytes go to a temporary file in the
// same folder first, which is then renamed over the target, so a failed write leaves an
// existing file exactly as it was. A link at `path` is followed (its target is replaced)
// unless `follow_link` is false, when the link itself is replaced. Throws FileWriteError.
void write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                          bool follow_link = true);

}  // namespace quillstack
