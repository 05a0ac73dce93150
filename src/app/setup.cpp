/*
 * Finds the user's data directory from the environment, relocates and opens the database in it,
 * and words the messages for a start that fails. The directory is resolved first, since relocation
 * and opening both work inside it. Failures travel as exceptions; the text functions only format,
 * one giving a fixed English line and the other a heading picked from a constant table by the
 * locale variables.
 */
#include "app/setup.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "db/relocation.h"

namespace quillstack {
namespace fs = std::filesystem;

fs::path resolve_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is passed over like an empty one, since it would depend on the
  // working directory; HOME is tried next.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / kAppIdentifier;
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share" / kAppIdentifier;
  throw SetupError("Failed to get app data dir: no home directory is set");
}

std::unique_ptr<Database> run_setup_hook(const fs::path& data_dir) {
  // Relocation must come before the open: it applies only while there is no current database.
  migrate_legacy_database(data_dir, data_dir / kDatabaseFileName);
  return Database::open(data_dir);
}

std::string setup_failure_text(const std::string& hook_text) {
  return "Failed to setup app: error encountered during setup hook: " + hook_text;
}

namespace {

struct StartFailureHeading {
  std::string_view language;
  std::string_view with_folder;  // "{}" marks the folder
  std::string_view without_folder;
};

// The first row must stay English, the fallback, and the size must match the rows: a blank row
// would equal the empty language of an unset locale. Each with_folder text needs its "{}".
constexpr std::array<StartFailureHeading, 9> kStartFailureHeadings{{
    {"en", "QuillStack could not start with the data folder {}", "QuillStack could not start"},
    {"es", "QuillStack no pudo iniciarse con la carpeta de datos {}",
     "QuillStack no pudo iniciarse"},
    {"fr", "QuillStack n\u2019a pas pu d\u00e9marrer avec le dossier de donn\u00e9es {}",
     "QuillStack n\u2019a pas pu d\u00e9marrer"},
    {"hi",
     "QuillStack \u0921\u0947\u091f\u093e \u092b\u093c\u094b\u0932\u094d\u0921\u0930 {} "
     "\u0915\u0947 "
     "\u0938\u093e\u0925 \u0936\u0941\u0930\u0942 \u0928\u0939\u0940\u0902 \u0939\u094b "
     "\u0938\u0915\u093e",
     "QuillStack \u0936\u0941\u0930\u0942 \u0928\u0939\u0940\u0902 \u0939\u094b "
     "\u0938\u0915\u093e"},
    {"zh-CN", "QuillStack \u65e0\u6cd5\u4f7f\u7528\u6570\u636e\u6587\u4ef6\u5939 {} \u542f\u52a8",
     "QuillStack \u65e0\u6cd5\u542f\u52a8"},
    {"zh-TW", "QuillStack \u7121\u6cd5\u4f7f\u7528\u8cc7\u6599\u593e {} \u555f\u52d5",
     "QuillStack \u7121\u6cd5\u555f\u52d5"},
    {"ko",
     "\ub370\uc774\ud130 \ud3f4\ub354 {}(\uc73c)\ub85c QuillStack\uc744 \uc2dc\uc791\ud560 \uc218 "
     "\uc5c6\uc2b5\ub2c8\ub2e4",
     "QuillStack\uc744 \uc2dc\uc791\ud560 \uc218 \uc5c6\uc2b5\ub2c8\ub2e4"},
    {"ja",
     "\u30c7\u30fc\u30bf\u30d5\u30a9\u30eb\u30c0\u30fc {} \u3067 QuillStack "
     "\u3092\u8d77\u52d5\u3067\u304d\u307e\u305b\u3093\u3067\u3057\u305f",
     "QuillStack \u3092\u8d77\u52d5\u3067\u304d\u307e\u305b\u3093\u3067\u3057\u305f"},
    // The folder is isolated, so its left-to-right path keeps its order in the sentence.
    {"ar",
     "\u062a\u0639\u0630\u0651\u0631 \u062a\u0634\u063a\u064a\u0644 QuillStack "
     "\u0628\u0645\u062c\u0644\u062f \u0627\u0644\u0628\u064a\u0627\u0646\u0627\u062a "
     "\u2068{}\u2069",
     "\u062a\u0639\u0630\u0651\u0631 \u062a\u0634\u063a\u064a\u0644 QuillStack"},
}};

// The heading in the interface language closest to the locale's: "zh_TW.UTF-8" is "zh-TW",
// "fr_CA" is "fr"; English for any other.
const StartFailureHeading& heading_for_locale() {
  std::string locale;
  // The first variable that is not empty decides, even when its language has no heading:
  // LANGUAGE=de with LANG=fr_FR gives English.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  // LANGUAGE may list several languages, and only the first is used: "fr:en" becomes "fr".
  locale = locale.substr(0, locale.find_first_of(":.@"));
  for (char& c : locale)
    c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view language = std::string_view(locale).substr(0, 2);
  // Chinese is split by region or script: "zh-hk" and "zh-hant" take zh-TW, plain "zh" and "zh-sg"
  // take zh-CN.
  if (language == "zh") {
    const bool traditional = locale.starts_with("zh-tw") || locale.starts_with("zh-hk") ||
                             locale.starts_with("zh-mo") || locale.starts_with("zh-hant");
    language = traditional ? "zh-TW" : "zh-CN";
  }
  for (const auto& heading : kStartFailureHeadings) {
    if (heading.language == language) return heading;
  }
  return kStartFailureHeadings[0];
}

}  // namespace

std::string start_failure_heading(const fs::path& data_dir) {
  const StartFailureHeading& heading = heading_for_locale();
  if (data_dir.empty()) return std::string(heading.without_folder);
  const std::string_view text = heading.with_folder;
  // The path is inserted as it stands, so braces in a folder name are not taken for the marker.
  const size_t at = text.find("{}");
  return std::string(text.substr(0, at)) + data_dir.string() + std::string(text.substr(at + 2));
}

}  // namespace quillstack
