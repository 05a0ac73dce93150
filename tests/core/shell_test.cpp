// The shell's own operations: the allow-list, the one writable path, file names and the
// page's policy.
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/config.h"
#include "app/setup.h"
#include "platform/file_names.h"
#include "platform/shell_ops.h"
#include "test_support.h"

namespace quillstack::testing {
namespace {

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
 protected:
  Answer shell(std::string_view op, const std::string& body = "{}",
               std::string_view window = "main", bool local = true) {
    return call_shell_operation(config_, session_, services_,
                                ShellCall{op, body, window, local, {}});
  }
  std::string write_args(const fs::path& path, const std::string& base64) {
    return Json{{"path", path.string()}, {"data", base64}}.dump();
  }

  TempDir dir_;
  AppConfig config_ = build_app_config();
  SaveDialogChoice answer_;
  SaveDialogRequest last_request_;
  ShellSession session_{[this](const SaveDialogRequest& r) {
    last_request_ = r;
    return answer_;
  }};
  ShellServices services_;
};

TEST_F(ShellTest, OnlyGrantedOperationsFromTheMainWindowsOwnPageAreServed) {
  EXPECT_EQ(shell("app.version").text, "\"1.0.2\"");
  for (const char* op : {"fs.read_file", "updater.install", "window.close", "app.version "}) {
    EXPECT_EQ(shell(op).text, std::string("Shell operation ") + op + " is not allowed");
  }
  EXPECT_EQ(shell("app.version", "{}", "other").status, Answer::Status::Failed);
  EXPECT_EQ(shell("app.version", "{}", "main", false).status, Answer::Status::Failed);
  EXPECT_EQ(shell("process.relaunch").text, "This shell cannot relaunch the application");
}

TEST_F(ShellTest, TheWholeFileWriteOnlyAcceptsThePathTheLastSaveDialogAnswered) {
  const fs::path chosen = dir_.path() / "report.pdf";
  const fs::path other = dir_.path() / "other.pdf";
  EXPECT_EQ(shell("fs.write_file", write_args(chosen, "aGk=")).text,
            "Only the file chosen in the last save dialog can be written");

  answer_ = {SaveDialogChoice::Kind::Path, chosen.string()};
  const Answer dialog = shell(
      "dialog.save", R"({"defaultName":"a/report.pdf","filterName":"PDF","extensions":["pdf"]})");
  EXPECT_EQ(dialog.text, Json(chosen.string()).dump());
  EXPECT_EQ(last_request_.default_name, "a_report.pdf");
  EXPECT_EQ(last_request_.extensions, std::vector<std::string>{"pdf"});

  EXPECT_EQ(shell("fs.write_file", write_args(chosen, "JVBERi0=")).status, Answer::Status::Ok);
  EXPECT_EQ(read_all(chosen), "%PDF-");
  EXPECT_EQ(shell("fs.write_file", write_args(other, "aGk=")).status, Answer::Status::Failed);
  EXPECT_FALSE(fs::exists(other));
  EXPECT_EQ(shell("fs.write_file", write_args(chosen, "not base64!")).text,
            "argument `data` must be Base64");

  // A cancelled dialog, save_file's included, takes the permission away.
  answer_ = {};
  EXPECT_EQ(session_.command_dialog()(SaveDialogRequest{}).kind, SaveDialogChoice::Kind::Cancelled);
  EXPECT_EQ(shell("fs.write_file", write_args(chosen, "aGk=")).status, Answer::Status::Failed);
  EXPECT_EQ(read_all(chosen), "%PDF-");
}

TEST(FileNames, BareNamesAndNewFilesThatNeverReplaceOne) {
  EXPECT_EQ(bare_file_name("a/b\\c\x1f\x7f"
                           "d.txt"),
            "a_b_c__d.txt");
  EXPECT_EQ(bare_file_name("caf\xC3\xA9\xC2\x85.txt"), "caf\xC3\xA9_.txt");  // U+0085 is a control
  EXPECT_EQ(bare_file_name(""), "_");
  EXPECT_EQ(bare_file_name("."), "_");

  TempDir dir;
  const fs::path folder = dir.path() / "Downloads";  // made when missing
  EXPECT_EQ(free_file_name(folder, "r.pdf"), folder / "r.pdf");
  EXPECT_EQ(write_new_file(folder, "r.pdf", "first"), folder / "r.pdf");
  EXPECT_EQ(free_file_name(folder, "r.pdf"), folder / "r (1).pdf");
  EXPECT_EQ(write_new_file(folder, "r.pdf", "second"), folder / "r (1).pdf");
  EXPECT_EQ(write_new_file(folder, "r.pdf", "third"), folder / "r (2).pdf");
  EXPECT_EQ(write_new_file(folder, ".profile", "p"), folder / ".profile");
  EXPECT_EQ(write_new_file(folder, ".profile", "p"), folder / ".profile (1)");
  EXPECT_EQ(read_all(folder / "r.pdf"), "first");
  EXPECT_EQ(read_all(folder / "r (1).pdf"), "second");
  // A name cut to make room for the number leaves no blank before it.
  const std::string longest = std::string(246, 'c') + " dd.txt";  // 253 bytes
  EXPECT_EQ(write_new_file(folder, longest, "l"), folder / longest);
  EXPECT_EQ(write_new_file(folder, longest, "l"), folder / (std::string(246, 'c') + " (1).txt"));
  // A link, even a dangling one, is something of that name: never followed or replaced.
  fs::create_symlink(dir.path() / "elsewhere.txt", folder / "l.txt");
  EXPECT_EQ(write_new_file(folder, "l.txt", "l"), folder / "l (1).txt");
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere.txt"));
  // Nothing but the files themselves: no temporary file is left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 9);
}

// Between the temporary file and its name nothing is seen under the name but the whole file:
// a watcher of the folder never finds it empty or short.
TEST(FileNames, ANewFilesNameOnlyEverHoldsTheWholeFile) {
  TempDir dir;
  const std::string bytes(4 << 20, 'x');
  std::atomic<bool> done{false};
  std::atomic<int> partial_seen{0};
  std::thread watcher([&] {
    while (!done) {
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        std::error_code ec;
        const auto size = fs::file_size(entry.path(), ec);
        if (name[0] != '.' && !ec && size != bytes.size()) ++partial_seen;
      }
    }
  });
  // As --serve saves: the folder dialog proposes a free name, and the write comes later.
  const SaveDialog dialog = save_folder_dialog(dir.path());
  for (int i = 0; i < 20; ++i) {
    const SaveDialogChoice choice = dialog(SaveDialogRequest{"Minute Book.pdf", "PDF", {"pdf"}});
    write_chosen_file(choice.value, bytes, choice.new_file);
  }
  done = true;
  watcher.join();
  EXPECT_EQ(partial_seen, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 20);
}

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A name longer than the file system takes loses the end of its own part, between two
// symbols; the program's suffix and the extension stay. A name that fits stays as it is.
TEST(FileNames, ALongNameLosesTheEndOfItsOwnPartBetweenSymbols) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 18 bytes
  const std::string flag = "\U0001F1E8\U0001F1E6";                          // 8 bytes
  const std::string shenzhen = "\u6DF1\u5733\u5E02\u79D1\u6280";            // a Chinese name
  const std::string amal =
      "\u0634\u0631\u0643\u0629 \u0627\u0644\u0623\u0645\u0644";  // an Arabic one
  const struct {
    const char* what;
    std::string name;
    size_t limit;
    std::string expected;
  } cases[] = {
      {"short", "Maple Leaf Holdings Inc._Directors.pdf", 255,
       "Maple Leaf Holdings Inc._Directors.pdf"},
      {"exactly 255 bytes", std::string(241, 'A') + "_Directors.pdf", 255,
       std::string(241, 'A') + "_Directors.pdf"},
      {"256 bytes", std::string(242, 'A') + "_Directors.pdf", 255,
       std::string(241, 'A') + "_Directors.pdf"},
      {"3-byte CJK", repeat("\u516C", 90) + "_Directors.pdf", 255,
       repeat("\u516C", 80) + "_Directors.pdf"},
      {"2-byte Arabic", repeat("\u0634", 130) + "_verified.html", 255,
       repeat("\u0634", 120) + "_verified.html"},
      {"4-byte emoji", repeat("\U0001F600", 70) + ".txt", 255, repeat("\U0001F600", 62) + ".txt"},
      {"joined emoji", repeat(family, 20) + ".txt", 255, repeat(family, 13) + ".txt"},
      {"flags", repeat(flag, 40) + ".txt", 255, repeat(flag, 31) + ".txt"},
      {"combining accent", repeat("e\u0301", 100) + ".txt", 255, repeat("e\u0301", 83) + ".txt"},
      {"Devanagari sign", repeat("\u0915\u093F", 50) + ".txt", 255,
       repeat("\u0915\u093F", 41) + ".txt"},
      {"suffix of several words", std::string(250, 'b') + "_Minute_Book_Summary.pdf", 255,
       std::string(231, 'b') + "_Minute_Book_Summary.pdf"},
      {"underscores of the name itself", "Acme_" + std::string(260, 'c') + "_verified.txt", 255,
       "Acme_" + std::string(237, 'c') + "_verified.txt"},
      {"no extension", std::string(300, 'd'), 255, std::string(255, 'd')},
      {"a dot in the name", "Mr. " + std::string(300, 'e'), 255, "Mr. " + std::string(251, 'e')},
      {"no room for the name", "abcdef_Directors.pdf", 10, "abcdef_Dir"},
      // A name that would be hidden loses its leading dots; the name's own part loses the
      // blanks at either end, and those a cut leaves at its end.
      {"leading dots", "..Maple Leaf Holdings_Directors.pdf", 255,
       "Maple Leaf Holdings_Directors.pdf"},
      {"a dot-file's name", ".board minutes", 255, "board minutes"},
      {"blanks at either end", "  Maple Leaf Holdings  _Directors.pdf", 255,
       "Maple Leaf Holdings_Directors.pdf"},
      {"dots among leading blanks", " . .Mr. Smith .txt", 255, "Mr. Smith.txt"},
      {"a cut after a blank", std::string(241, 'a') + " ipsum_CapTable.pdf", 255,
       std::string(241, 'a') + "_CapTable.pdf"},
      {"Chinese leading dots", ".." + shenzhen + "_Directors.pdf", 255,
       shenzhen + "_Directors.pdf"},
      {"a Chinese document's leading dot", ".\u8463\u4E8B\u4F1A\u51B3\u8BAE.pdf", 255,
       "\u8463\u4E8B\u4F1A\u51B3\u8BAE.pdf"},
      {"Chinese ideographic blanks at either end", "\u3000" + shenzhen + " \u3000_CapTable.pdf",
       255, shenzhen + "_CapTable.pdf"},
      {"a Chinese cut after an ideographic blank",
       repeat("\u516C", 79) + "\u3000" + repeat("\u53F8", 10) + "_Directors.pdf", 255,
       repeat("\u516C", 79) + "_Directors.pdf"},
      {"Arabic leading dots", ".." + amal + ".txt", 255, amal + ".txt"},
      {"Arabic blanks at either end", " " + amal + " _verified.html", 255, amal + "_verified.html"},
      {"an Arabic cut after a blank",
       repeat("\u0634", 120) + " " + repeat("\u0643", 10) + "_verified.html", 255,
       repeat("\u0634", 120) + "_verified.html"},
      {"nothing but dots and blanks before the extension", ". . .pdf", 255, "_.pdf"},
      // A name that is only its extension keeps it after a visible name.
      {"only an extension", ".txt", 255, "_.txt"},
      {"only dots and an extension", "..pdf", 255, "_.pdf"},
      {"a blank and an extension", " .html", 255, "_.html"},
      // Characters drawn as nothing at either end of the own part go, as blanks do; inside it
      // they stay.
      {"a zero-width space first", "\u200BBoard.txt", 255, "Board.txt"},
      {"a byte order mark first", "\uFEFFBoard_Directors.pdf", 255, "Board_Directors.pdf"},
      {"a line separator first", "\u2028Board.txt", 255, "Board.txt"},
      {"a right-to-left mark first", "\u200F" + amal + ".txt", 255, amal + ".txt"},
      {"marks at the end", "Board\u200E\u2029\u2060.txt", 255, "Board.txt"},
      {"a zero-width space and a dot", "\u200B.hidden.txt", 255, "hidden.txt"},
      {"a soft hyphen inside stays", "Co\u00ADop.txt", 255, "Co\u00ADop.txt"},
      {"only invisible characters", "\u200B\uFEFF.txt", 255, "_.txt"},
  };
  for (const auto& c : cases) {
    // As every proposed name is made: bare, then fitted to the folder's limit.
    const std::string fitted = fit_file_name(bare_file_name(c.name), c.limit);
    EXPECT_EQ(fitted, c.expected) << c.what;
    EXPECT_LE(fitted.size(), c.limit) << c.what;
  }
  // The proposed name of every dialog is fitted too, after it is made bare.
  EXPECT_EQ(bare_file_name(repeat("\u516C", 90) + "/_Directors.pdf"),
            repeat("\u516C", 80) + "__Directors.pdf");
}

// The failed start's heading, in the language of the locale's first variable that is set,
// with the folder it tried; English for a locale of another language or none.
TEST(StartFailure, HeadingInTheLocalesLanguageWithTheDataFolder) {
  const char* variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved;
  for (const char* name : variables) {
    const char* value = std::getenv(name);
    saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
  }
  const fs::path folder = "/home/ana/.local/share/app.quillstack.desktop";
  const struct {
    const char* language;
    const char* lang;
    fs::path folder;
    std::string expected;
  } cases[] = {
      {"", "C", folder,
       "QuillStack could not start with the data folder /home/ana/.local/share/"
       "app.quillstack.desktop"},
      {"", "de_DE.UTF-8", "", "QuillStack could not start"},
      {"", "fr_CA.UTF-8", "/d",
       "QuillStack n\u2019a pas pu d\u00e9marrer avec le dossier de donn\u00e9es /d"},
      {"zh_TW:zh", "en_US.UTF-8", "/d",
       "QuillStack \u7121\u6cd5\u4f7f\u7528\u8cc7\u6599\u593e /d \u555f\u52d5"},
      {"", "zh_CN.UTF-8", "", "QuillStack \u65e0\u6cd5\u542f\u52a8"},
      {"", "ar_EG.UTF-8", "/d",
       "\u062a\u0639\u0630\u0651\u0631 \u062a\u0634\u063a\u064a\u0644 QuillStack "
       "\u0628\u0645\u062c\u0644\u062f "
       "\u0627\u0644\u0628\u064a\u0627\u0646\u0627\u062a \u2068/d\u2069"},
  };
  for (const auto& c : cases) {
    for (const char* name : variables) ::unsetenv(name);
    if (*c.language) ::setenv("LANGUAGE", c.language, 1);
    ::setenv("LANG", c.lang, 1);
    EXPECT_EQ(start_failure_heading(c.folder), c.expected) << c.language << " " << c.lang;
  }
  for (size_t i = 0; i < saved.size(); ++i) {
    if (saved[i]) {
      ::setenv(variables[i], saved[i]->c_str(), 1);
    } else {
      ::unsetenv(variables[i]);
    }
  }
}

TEST(PagePolicy, TheWindowsPolicyConnectsOnlyToTheBridge) {
  const AppConfig config = build_app_config();
  const std::string policy = content_security_policy(config, config.bridge_sources, {});
  const std::string directives =
      "default-src 'self'; connect-src quillstack://localhost http://quillstack.localhost; "
      "img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
      "object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";
  EXPECT_EQ(policy.substr(0, directives.size()), directives);
  // The shell's page script may run; nothing else inline.
  ASSERT_EQ(config.shell_script_digests.size(), 1u);
  EXPECT_EQ(policy.substr(directives.size()),
            "; script-src 'self' " + config.shell_script_digests[0]);
  EXPECT_EQ(config.shell_script_digests[0].size(), 53u);
}

TEST(AppConfigTest, IdentityAndWindowAsConfigured) {
  const AppConfig config = build_app_config();
  EXPECT_EQ(config.product_name, "QuillStack");
  EXPECT_EQ(config.version, "1.0.2");
  // The data directory is named by the same identifier the configuration carries.
  EXPECT_EQ(config.identifier, kAppIdentifier);
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "QuillStack - Corporate Records Management");
  EXPECT_EQ(std::vector<double>({config.window.width, config.window.height, config.window.min_width,
                                 config.window.min_height}),
            std::vector<double>({1400, 900, 1024, 700}));
  EXPECT_EQ(config.update_public_key.size(), 152u);
  ASSERT_EQ(config.update_endpoints.size(), 1u);
  EXPECT_EQ(config.update_endpoints[0].rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace quillstack::testing
