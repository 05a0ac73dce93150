#include "platform/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_names.h"

namespace quillstack {
namespace fs = std::filesystem;

std::string os_error_text(int error_number) {
  return std::generic_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

namespace {

[[noreturn]] void fail_with_errno() { throw FileWriteError(os_error_text(errno)); }

// Closes and removes the temporary file unless it has been renamed into place.
class TempFile {
 public:
  // Created exclusively, never through a link, readable by the owner only; every later
  // step goes through the handle, so nothing put at the path afterwards is written to.
  explicit TempFile(std::string path) : path_(std::move(path)) {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) fail_with_errno();
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  void close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail_with_errno();
  }
  void committed() { committed_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void write_file_replacing(const fs::path& requested, std::string_view bytes, bool follow_link) {
  // Writing through a link replaces the file it names, as an ordinary write would.
  std::error_code ec;
  fs::path target = requested;
  if (follow_link && fs::is_symlink(fs::symlink_status(requested, ec))) {
    const fs::path resolved = fs::canonical(requested, ec);
    if (!ec) target = resolved;
  }

  struct stat existing {};
  const bool exists =
      (follow_link ? ::stat(target.c_str(), &existing) : ::lstat(target.c_str(), &existing)) == 0 &&
      !S_ISLNK(existing.st_mode);
  if (exists && S_ISDIR(existing.st_mode)) throw FileWriteError(os_error_text(EISDIR));
  // The rename would get past a read-only file; refuse as a plain write would.
  if (exists && ::access(target.c_str(), W_OK) != 0) fail_with_errno();

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The temporary name is short whatever the target's, so it fits wherever the target does.
  TempFile temp(
      (folder / ("." + fit_file_name(target.filename().string(), 24) + ".XXXXXX")).string());

  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(temp.fd(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_with_errno();
    }
    written += static_cast<size_t>(n);
  }
  // A replaced file keeps its permission bits; a new one gets the usual ones.
  const mode_t mode = exists ? (existing.st_mode & 07777) : new_file_mode();
  if (::fchmod(temp.fd(), mode) != 0) fail_with_errno();
  if (::fsync(temp.fd()) != 0) fail_with_errno();
  temp.close();
  if (::rename(temp.path().c_str(), target.c_str()) != 0) fail_with_errno();
  temp.committed();

  // Make the rename itself durable; a failure here no longer endangers any data.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace quillstack
