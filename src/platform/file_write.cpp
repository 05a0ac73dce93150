#include "platform/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// Makes a rename or link in `folder` durable; a failure here no longer endangers any data.
void sync_folder(const fs::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

PendingFile::PendingFile(const fs::path& folder, std::string_view final_name,
                         std::string_view bytes, mode_t mode)
    : path_((folder / ("." + fit_file_name(final_name, 24) + ".XXXXXX")).string()) {
  // Created exclusively, never through a link, readable by the owner only until it is whole;
  // every step goes through the handle, so nothing put at the path meanwhile is written to.
  const int fd = ::mkostemp(path_.data(), O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) fail_with_errno();
  const auto fail = [&] {
    const int error = errno;
    ::close(fd);
    ::unlink(path_.c_str());
    throw FileWriteError(os_error_text(error));
  };
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail();
    }
    written += static_cast<size_t>(n);
  }
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) fail();
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(path_.c_str());
    throw FileWriteError(os_error_text(error));
  }
}

PendingFile::~PendingFile() {
  if (!placed_) ::unlink(path_.c_str());
}

void PendingFile::placed(const fs::path& target) {
  placed_ = true;
  sync_folder(target.has_parent_path() ? target.parent_path() : fs::path("."));
}

void PendingFile::replace(const fs::path& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) fail_with_errno();
  placed(target);
}

bool PendingFile::place_new(const fs::path& target) {
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    placed(target);
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) fail_with_errno();
  // A file system that cannot rename without replacing can still make a second name for the
  // file, which fails when the name is taken.
  if (::link(path_.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) return false;
    fail_with_errno();
  }
  ::unlink(path_.c_str());
  placed(target);
  return true;
}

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
  // A replaced file keeps its permission bits; a new one gets the usual ones.
  const mode_t mode = exists ? (existing.st_mode & 07777) : new_file_mode();
  PendingFile(folder, target.filename().string(), bytes, mode).replace(target);
}

}  // namespace quillstack
