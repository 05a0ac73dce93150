// save_file through the router, with a fake save dialog in place of the native one.
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "platform/file_names.h"
#include "platform/shell_ops.h"
#include "test_support.h"

namespace quillstack::testing {
namespace {

namespace fs = std::filesystem;

void write_all(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string save_args(const std::string& content, const std::string& name,
                      const std::string& type) {
  return Json{{"input", {{"content", content}, {"defaultName", name}, {"fileType", type}}}}.dump();
}

// Runs `step` with a file size limit that makes a write fail after its first block, as a full
// disk would.
template <class Step>
Answer with_small_file_size_limit(const Step& step) {
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit small = previous;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const Answer answer = step();
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previous_handler);
  return answer;
}

class SaveFileTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    out_ = dir_.path() / "out";
    fs::create_directories(out_);
    context_.save_dialog = [this](const SaveDialogRequest& request) {
      requests_.push_back(request);
      return answer_;
    };
  }
  void choose(const fs::path& path) { answer_ = {SaveDialogChoice::Kind::Path, path.string()}; }

  fs::path out_;
  SaveDialogChoice answer_;  // cancelled unless a test chooses
  std::vector<SaveDialogRequest> requests_;
};

TEST_F(SaveFileTest, FileTypeChoosesTheOneFilterAndCancelWritesNothing) {
  const struct {
    const char* file_type;
    const char* filter;
    const char* extension;
  } cases[] = {
      {"qsbak", "QuillStack Backup", "qsbak"},
      {"html", "HTML Files", "html"},
      {"json", "JSON Files", "json"},
      {"txt", "Text Files", "txt"},
      {"JSON", "Text Files", "txt"},
      {"text", "Text Files", "txt"},
      {"", "Text Files", "txt"},
  };
  for (const auto& c : cases) {
    requests_.clear();
    EXPECT_EQ(ok("save_file", save_args("data", "backup.json", c.file_type)), false) << c.file_type;
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].default_name, "backup.json");
    EXPECT_EQ(requests_[0].filter_name, c.filter) << c.file_type;
    EXPECT_EQ(requests_[0].extensions, std::vector<std::string>{c.extension}) << c.file_type;
  }
  EXPECT_EQ(entries_in(out_), 0u);
}

TEST_F(SaveFileTest, ProposedNameIsReducedToABareName) {
  ok("save_file", save_args("x", "../etc/pass\\wd\x01\x7f.txt", "txt"));
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].default_name, "_etc_pass_wd__.txt");
  ok("save_file", save_args("x", "..", "txt"));
  EXPECT_EQ(requests_[1].default_name, "_");
}

TEST_F(SaveFileTest, WritesTheExactBytesAndReplacesAnExistingFileWhole) {
  const fs::path target = out_ / "notes.txt";
  write_all(target, std::string(5000, 'o'));
  fs::permissions(target, fs::perms(0640));
  choose(target);
  const std::string content = "\xEF\xBB\xBFline one\r\nl\xC3\xADnea dos\n";
  EXPECT_EQ(ok("save_file", save_args(content, "notes.txt", "txt")), true);
  EXPECT_EQ(read_all(target), content);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));

  EXPECT_EQ(ok("save_file", save_args("", "notes.txt", "txt")), true);
  EXPECT_EQ(fs::file_size(target), 0u);
  EXPECT_EQ(entries_in(out_), 1u);  // no temporary file left behind

  // The array form of the input and extra keys are read like the object.
  const fs::path other = out_ / "other.txt";
  choose(other);
  EXPECT_EQ(ok("save_file", R"({"input":["abc","other.txt","txt"]})"), true);
  EXPECT_EQ(read_all(other), "abc");
  EXPECT_EQ(
      ok("save_file", R"({"input":{"content":"d","defaultName":"o","fileType":"txt","x":1}})"),
      true);
  EXPECT_EQ(read_all(other), "d");
}

TEST_F(SaveFileTest, AFailedWriteLeavesTheExistingFileIntact) {
  const fs::path target = out_ / "backup.json";
  const std::string old_content = "{\"old\":true}";
  write_all(target, old_content);
  choose(target);

  const Answer answer = with_small_file_size_limit([&] {
    return call("save_file", save_args(std::string(100000, 'n'), "backup.json", "json"));
  });

  EXPECT_EQ(answer.status, Answer::Status::Failed);
  EXPECT_EQ(answer.text, "File too large (os error 27)");
  EXPECT_EQ(read_all(target), old_content);
  EXPECT_EQ(entries_in(out_), 1u);

  // A folder at the chosen path is not replaced.
  fs::create_directory(out_ / "folder.json");
  choose(out_ / "folder.json");
  EXPECT_EQ(fails("save_file", save_args("x", "folder.json", "json")),
            "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(out_ / "folder.json"));

  // A dialog answer that is a URL, not a path, writes nothing.
  answer_ = {SaveDialogChoice::Kind::Url, "file://" + target.string()};
  EXPECT_EQ(fails("save_file", save_args("x", "backup.json", "json")), "Invalid path");
  EXPECT_EQ(read_all(target), old_content);
}

// The save-folder dialog proposes a free name and the write comes later: a link put at that
// path in between is neither followed nor replaced, by save_file or by the shell's file write;
// the file goes under the next free name.
TEST_F(SaveFileTest, ALinkPutAtTheDialogsNewFileIsNeverFollowed) {
  const fs::path victim = dir_.path() / "victim.txt";
  write_all(victim, "precious");
  const SaveDialog folder_dialog = save_folder_dialog(out_);
  const auto plant_link = [&](const SaveDialogRequest& request) {
    SaveDialogChoice choice = folder_dialog(request);
    fs::remove(choice.value);
    fs::create_symlink(victim, choice.value);
    return choice;
  };

  context_.save_dialog = plant_link;
  EXPECT_EQ(ok("save_file", save_args("backup", "a.json", "json")), true);
  EXPECT_EQ(read_all(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(out_ / "a.json"));
  EXPECT_EQ(read_all(out_ / "a (1).json"), "backup");

  ShellSession session(plant_link);
  const AppConfig config = build_app_config();
  const Answer chosen =
      call_shell_operation(config, session, {},
                           {"dialog.save",
                            R"({"defaultName":"r.pdf","filterName":"PDF","extensions":["pdf"]})",
                            "main",
                            true,
                            {}});
  ASSERT_EQ(chosen.status, Answer::Status::Ok) << chosen.text;
  const std::string path = Json::parse(chosen.text).get<std::string>();
  const Answer written = call_shell_operation(
      config, session, {},
      {"fs.write_file", Json{{"path", path}, {"data", "JVBERi0="}}.dump(), "main", true, {}});
  EXPECT_EQ(written.status, Answer::Status::Ok) << written.text;
  EXPECT_EQ(read_all(victim), "precious");
  EXPECT_EQ(path, (out_ / "r.pdf").string());
  EXPECT_EQ(read_all(out_ / "r (1).pdf"), "%PDF-");
}

// The save-folder dialog of --serve and of the driven window, with names at the file system's
// limit: the whole file is written under the proposed name, a second one beside it still fits,
// and a write that fails leaves neither the dialog's empty file nor a temporary one.
TEST_F(SaveFileTest, NamesAtTheLimitAreWrittenWholeAndAFailedWriteLeavesNoFile) {
  context_.save_dialog = save_folder_dialog(out_);
  const std::string name = std::string(241, 'A') + "_Directors.pdf";
  EXPECT_EQ(ok("save_file", save_args("first", name, "txt")), true);
  EXPECT_EQ(ok("save_file", save_args("second", name, "txt")), true);
  EXPECT_EQ(read_all(out_ / name), "first");
  EXPECT_EQ(read_all(out_ / (std::string(237, 'A') + "_Directors (1).pdf")), "second");
  EXPECT_EQ(entries_in(out_), 2u);

  const Answer answer = with_small_file_size_limit(
      [&] { return call("save_file", save_args(std::string(100000, 'n'), "big.txt", "txt")); });
  EXPECT_EQ(answer.text, "File too large (os error 27)");
  EXPECT_EQ(entries_in(out_), 2u);
}

TEST_F(SaveFileTest, ArgumentErrorsAreAnsweredBeforeAnyDialogOpens) {
  const std::string prefix = "invalid args `input` for command `save_file`: ";
  const struct {
    const char* args;
    std::string reason;
  } cases[] = {
      {"{}", "command save_file missing required key input"},
      {R"({"input":"x"})", "invalid type: string \"x\", expected struct SaveFileInput"},
      {R"({"input":["a","b"]})", "invalid length 2, expected struct SaveFileInput with 3 elements"},
      {R"({"input":["a","b","c","d"]})", "invalid length 4, expected fewer elements in array"},
      {R"({"input":["a",1,"c"]})", "invalid type: integer `1`, expected a string"},
      {R"({"input":{"content":5,"defaultName":"a","fileType":"txt"}})",
       "invalid type: integer `5`, expected a string"},
      {R"({"input":{"defaultName":"a","fileType":"txt"}})", "missing field `content`"},
      {R"({"input":{"content":"a","fileType":"txt"}})", "missing field `defaultName`"},
      // Members are read in key order: the bad fileType is found before defaultName is missed.
      {R"({"input":{"fileType":null,"content":"a"}})", "invalid type: null, expected a string"},
      {R"({"input":{"content":"a","defaultName":"b"}})", "missing field `fileType`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fails("save_file", c.args), prefix + c.reason) << c.args;
  }
  EXPECT_TRUE(requests_.empty());
}

}  // namespace
}  // namespace quillstack::testing
