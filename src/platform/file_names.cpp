#include "platform/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/file_write.h"
#include "util/text.h"

namespace quillstack {
namespace fs = std::filesystem;

namespace {

// The code point that starts at byte `i`; a byte that starts no valid sequence stands for
// itself.
char32_t code_point_at(std::string_view s, size_t i) {
  char32_t c;
  return utf8_decode(s, i, c) ? c : static_cast<unsigned char>(s[i]);
}

// The bytes of the character that starts at `i`: 1 for a byte that starts no valid sequence.
size_t character_length(std::string_view s, size_t i) {
  return std::max<size_t>(utf8_sequence_length(s, i), 1);
}

// Characters drawn as one symbol with the one before them: combining marks (Latin, Hebrew,
// Arabic, Devanagari, kana), Hangul vowel and final jamo, joiners, variation selectors, emoji
// skin tones and tag characters.
bool joins_previous(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> ranges[] = {
      {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05C7},
      {0x0610, 0x061A},   {0x064B, 0x065F},   {0x0670, 0x0670},   {0x06D6, 0x06DC},
      {0x06DF, 0x06E4},   {0x06E7, 0x06E8},   {0x06EA, 0x06ED},   {0x0900, 0x0903},
      {0x093A, 0x093C},   {0x093E, 0x094F},   {0x0951, 0x0957},   {0x0962, 0x0963},
      {0x1160, 0x11FF},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x200C, 0x200D},
      {0x20D0, 0x20FF},   {0x3099, 0x309A},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},
      {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
  };
  return in_ranges(c, ranges);
}

bool regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// The longest start of `s` of at most `room` bytes that ends between two symbols.
size_t symbol_boundary(std::string_view s, size_t room) {
  if (room >= s.size()) return s.size();
  size_t end = utf8_sequence_start(s, room);
  while (end > 0) {
    const size_t previous = utf8_sequence_start(s, end - 1);
    const char32_t before = code_point_at(s, previous);
    const char32_t after = code_point_at(s, end);
    bool inside = joins_previous(after) || before == 0x200D;
    if (!inside && regional_indicator(before) && regional_indicator(after)) {
      // Flags are pairs: an odd count of indicators before the cut splits one.
      size_t count = 0;
      for (size_t i = end; i > 0;) {
        const size_t start = utf8_sequence_start(s, i - 1);
        if (!regional_indicator(code_point_at(s, start))) break;
        ++count;
        i = start;
      }
      inside = count % 2 == 1;
    }
    if (!inside) break;
    end = previous;
  }
  return end;
}

// The extension with its dot: what follows the last dot, when that is short and plain. A name
// that is nothing but its extension (".txt") has one only when `bare_extension` says so: a
// file's name may be ".profile", but a proposed name ".txt" lacks its own part.
size_t extension_start(std::string_view name, bool bare_extension = false) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (dot == 0 && !bare_extension) || name.size() - dot > 17 ||
      dot + 1 == name.size()) {
    return name.size();
  }
  for (size_t i = dot + 1; i < name.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return name.size();
  }
  return dot;
}

// The suffix the program puts after a name ("_Directors", "_Minute_Book_Summary",
// "_verified"): the longest end of `stem`, at most 32 bytes, that starts with "_" and holds
// only ASCII letters, digits and "_".
size_t suffix_start(std::string_view stem) {
  size_t start = stem.size();
  for (size_t i = stem.size(); i > 0 && stem.size() - (i - 1) <= 32; --i) {
    const auto c = static_cast<unsigned char>(stem[i - 1]);
    if (c == '_') {
      if (i - 1 > 0) start = i - 1;
    } else if (!std::isalnum(c)) {
      break;
    }
  }
  return start;
}

// The bytes of the character at `i` when it is one that a reader of the name misses at either
// end of it: a blank of any script (U+0020, U+00A0, U+3000 ...), or a character drawn as
// nothing (a zero-width space, a direction mark, the byte order mark, a line separator); else 0.
size_t unseen_at(std::string_view s, size_t i) {
  const char32_t c = code_point_at(s, i);
  return is_white_space(c) || is_invisible_format(c) ? character_length(s, i) : 0;
}

// `own` without the characters at its end that no one sees.
std::string_view without_trailing_unseen(std::string_view own) {
  while (!own.empty()) {
    const size_t last = utf8_sequence_start(own, own.size() - 1);
    if (unseen_at(own, last) != own.size() - last) break;
    own.remove_suffix(own.size() - last);
  }
  return own;
}

// `own` without the dots and unseen characters at its start and the unseen ones at its end: a
// name that starts with a dot is hidden in a file manager, and blanks or invisible characters
// at either end are easily missed (and make two names that look the same).
std::string_view tidied(std::string_view own) {
  while (!own.empty()) {
    const size_t unseen = unseen_at(own, 0);
    if (unseen == 0 && own.front() != '.') break;
    own.remove_prefix(std::max<size_t>(unseen, 1));
  }
  return without_trailing_unseen(own);
}

}  // namespace

size_t file_name_limit(const fs::path& folder) {
  // A folder not made yet takes what the nearest existing one above it takes.
  for (fs::path at = folder.empty() ? fs::path(".") : folder;; at = at.parent_path()) {
    errno = 0;
    const long limit = ::pathconf(at.c_str(), _PC_NAME_MAX);
    if (limit > 0) return static_cast<size_t>(limit);
    if (errno != ENOENT && errno != ENOTDIR) break;
    if (!at.has_parent_path() || at.parent_path() == at) break;
  }
  return NAME_MAX;
}

std::string fit_file_name(std::string_view name, size_t limit) {
  if (name.size() <= limit) return std::string(name);
  std::string_view extension = name.substr(extension_start(name));
  std::string_view stem = name.substr(0, name.size() - extension.size());
  std::string_view suffix = stem.substr(suffix_start(stem));
  if (suffix.size() + extension.size() >= limit) {
    // No room for the name's own part: cut the whole name instead.
    suffix = {};
    extension = {};
    stem = name;
  }
  const std::string_view own = stem.substr(0, stem.size() - suffix.size());
  const size_t room = limit - suffix.size() - extension.size();
  // A blank left at the end of the cut would stand before the suffix or the extension.
  std::string out(without_trailing_unseen(own.substr(0, symbol_boundary(own, room))));
  out += suffix;
  out += extension;
  return out;
}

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
  const std::string_view name = out;
  const std::string_view extension = name.substr(extension_start(name, true));
  const std::string_view stem = name.substr(0, name.size() - extension.size());
  const std::string_view suffix = stem.substr(suffix_start(stem));
  std::string own(tidied(stem.substr(0, stem.size() - suffix.size())));
  // Nothing of the name's own before the extension: it would be hidden (".pdf") or lose its
  // extension ("pdf"), or be empty.
  if (own.empty() && suffix.empty()) own = "_";
  return fit_file_name(own + std::string(suffix) + std::string(extension), NAME_MAX);
}

namespace {

// Offers `name`, then the name with " (1)", " (2)" ... before its extension, each shortened to
// what `folder` takes, to `take` until it takes one; answers the path taken. Creates the folder
// when missing.
template <typename Take>
fs::path first_name_taken(const fs::path& folder, const std::string& name, Take take) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw FileWriteError(os_error_text(ec.value()));

  const size_t limit = file_name_limit(folder);
  for (int n = 0; n < 10000; ++n) {
    const std::string marker = n == 0 ? "" : " (" + std::to_string(n) + ")";
    const std::string fitted = fit_file_name(name, limit - std::min(marker.size(), limit - 1));
    const size_t dot = fitted.rfind('.');
    const size_t split = dot != std::string::npos && dot > 0 ? dot : fitted.size();
    const fs::path path = folder / (fitted.substr(0, split) + marker + fitted.substr(split));
    if (take(path)) return path;
  }
  throw FileWriteError(os_error_text(EEXIST));
}

}  // namespace

fs::path free_file_name(const fs::path& folder, const std::string& name) {
  return first_name_taken(folder, name, [](const fs::path& path) {
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) return false;
    if (errno != ENOENT) throw FileWriteError(os_error_text(errno));
    return true;
  });
}

fs::path write_new_file(const fs::path& folder, const std::string& name, std::string_view bytes) {
  std::optional<PendingFile> pending;
  return first_name_taken(folder, name, [&](const fs::path& path) {
    if (!pending) pending.emplace(folder, path.filename().string(), bytes, new_file_mode());
    return pending->place_new(path);
  });
}

fs::path write_chosen_file(const fs::path& path, std::string_view bytes, bool new_file) {
  if (!new_file) {
    write_file_replacing(path, bytes);
    return path;
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  return write_new_file(folder, path.filename().string(), bytes);
}

SaveDialog save_folder_dialog(const fs::path& folder) {
  return [folder](const SaveDialogRequest& request) {
    const auto path = free_file_name(folder, bare_file_name(request.default_name));
    return SaveDialogChoice{SaveDialogChoice::Kind::Path, path.string(), true};
  };
}

}  // namespace quillstack
