#pragma once
#include <sys/types.h>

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

// A file's whole contents, written to a temporary file in the folder it is for and flushed to
// the disk, waiting to be moved to its name; removed again unless it is. The temporary name is
// hidden and short whatever the final name, so it fits wherever the final name does.
class PendingFile {
 public:
  PendingFile(const std::filesystem::path& folder, std::string_view final_name,
              std::string_view bytes, mode_t mode);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Moves the file to `target`, replacing what is there.
  void replace(const std::filesystem::path& target);
  // Moves the file to `target` only if nothing has that name, in one step, so that the name
  // never holds anything but the whole file; false (and still pending) when something does.
  bool place_new(const std::filesystem::path& target);

 private:
  void placed(const std::filesystem::path& target);
  std::string path_;
  bool placed_ = false;
};

// The permission bits a new file gets: 0666 less the process's umask.
mode_t new_file_mode();

// Writes `bytes` as the whole new contents of `path`. The bytes go to a temporary file in the
// same folder first, which is then renamed over the target, so a failed write leaves an
// existing file exactly as it was. A link at `path` is followed (its target is replaced)
// unless `follow_link` is false, when the link itself is replaced. Throws FileWriteError.
void write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                          bool follow_link = true);

}  // namespace quillstack
