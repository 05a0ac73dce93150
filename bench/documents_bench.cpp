// Timings of large documents through the router: the largest attachment a document may
// carry, a 10 MiB argument (as content, and as an attachment, which is refused), and the
// argument reader alone at growing sizes to show that its cost grows linearly.
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "db/database.h"
#include "json/value.h"
#include "router/router.h"

namespace {

using namespace quillstack;
using Clock = std::chrono::steady_clock;

// Times large documents on their way through route_command, then times parse_json on its own.
// Arguments are built once, before the clocks start; bench_document creates, verifies and deletes
// a document in each run, and Timing collects the figures for print. The corporation c1 has to be
// inserted first, because the created documents name it, and the database must be closed before
// its directory is removed.
constexpr int kRuns = 5;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Four characters come out for each three bytes begun: 5 bytes give 4 * ((5 + 2) / 3) = 8.
// EVP_EncodeBlock also writes a zero after the text, which lands on the string's own terminator,
// and the count it answers leaves that zero out.
std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string png_bytes(size_t size) {
  std::string bytes(size, '\0');
  // The fixed seed gives the same bytes in each run. The first eight are then overwritten with the
  // signature, so size has to be at least 8.
  std::mt19937_64 random(42);
  for (auto& b : bytes) b = static_cast<char>(random());
  const std::string signature = "\x89PNG\r\n\x1A\n";
  std::copy(signature.begin(), signature.end(), bytes.begin());
  return bytes;
}

Answer run(const CommandContext& context, std::string_view command, const std::string& args) {
  return route_command(context, Invocation{command, args, false});
}

struct Timing {
  double best = 1e300, total = 0;
  void add(double ms) {
    best = std::min(best, ms);
    total += ms;
  }
};

void print(const char* what, const Timing& t) {
  // Divides by kRuns, so a Timing must have received exactly that many figures. The early return
  // in bench_document keeps an incomplete one from getting here.
  std::printf("%-58s best %8.2f ms   mean %8.2f ms\n", what, t.best, t.total / kRuns);
}

// A null file means a document without attachment. file_size is the number of raw bytes, not the
// length of the longer base64 text.
std::string create_args(const std::string& content, const std::string* file, size_t file_size) {
  OrderedJson input{
      {"corporationId", "c1"}, {"name", "Large"}, {"content", content}, {"category", "Files"}};
  if (file) {
    input["fileData"] = *file;
    input["fileType"] = "image/png";
    input["fileName"] = "large.png";
    input["fileSize"] = file_size;
  }
  return dump_compact(OrderedJson{{"input", input}});
}

void bench_document(const CommandContext& context, const char* label, const std::string& args) {
  Timing create, verify;
  for (int i = 0; i < kRuns; ++i) {
    auto start = Clock::now();
    const Answer created = run(context, "create_document", args);
    create.add(ms_since(start));
    if (created.status != Answer::Status::Ok) {
      std::printf("%s: create failed: %s\n", label, created.text.c_str());
      return;
    }
    const auto id = Json::parse(created.text)["id"].get<std::string>();
    const std::string id_args = dump_compact(OrderedJson{{"id", id}});
    start = Clock::now();
    const Answer verified = run(context, "verify_document", id_args);
    verify.add(ms_since(start));
    if (verified.text != "true")
      std::printf("%s: verify answered %s\n", label, verified.text.c_str());
    // Removes the document outside both timings, so that the next run does not start with a fuller
    // database.
    run(context, "delete_document", id_args);
  }
  std::printf("%s (argument %.2f MiB)\n", label, args.size() / 1048576.0);
  print("  create_document", create);
  print("  verify_document", verify);
}

}  // namespace

int main() {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quillstack-bench-" + std::to_string(std::random_device{}()));
  int status = 0;
  {
    auto db = Database::open(dir);
    {
      auto conn = db->conn();
      conn->execute_batch(
          "INSERT INTO corporations (id, name, registration_number, incorporation_date, "
          "jurisdiction, created_at, updated_at) VALUES ('c1', 'Bench', 'R', '2020-01-01', 'CA', "
          "'t', 't')");
    }
    CommandContext context;
    context.db = db.get();

    // Raw size; as base64 it becomes 6,990,508 characters.
    const size_t largest = 5 * 1024 * 1024;
    const std::string largest_file = "data:image/png;base64," + base64(png_bytes(largest));
    bench_document(context, "5 MiB attachment (largest allowed)",
                   create_args("", &largest_file, largest));

    bench_document(context, "10 MiB text content",
                   create_args(std::string(10 << 20, 'x'), nullptr, 0));

    const size_t ten = 10 * 1024 * 1024;
    const std::string ten_file = "data:image/png;base64," + base64(png_bytes(ten));
    const std::string ten_args = create_args("", &ten_file, ten);
    Timing refused;
    std::string answer;
    for (int i = 0; i < kRuns; ++i) {
      const auto start = Clock::now();
      answer = run(context, "create_document", ten_args).text;
      refused.add(ms_since(start));
    }
    std::printf("10 MiB attachment (argument %.2f MiB), answered \"%s\"\n",
                ten_args.size() / 1048576.0, answer.c_str());
    print("  create_document", refused);

    std::printf("argument reader alone, one string argument\n");
    for (size_t mib : {1, 2, 4, 8, 16}) {
      const std::string text = "{\"input\":\"" + std::string(mib << 20, 'A') + "\"}";
      Timing parse;
      for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        // value is still alive when the clock stops, so freeing it is not counted. Linear cost
        // shows as a time that roughly doubles from one size to the next.
        const JsonValue value = parse_json(text);
        parse.add(ms_since(start));
        // A text with one top-level key must give one member; anything else makes the exit status
        // 1.
        if (value.members.size() != 1) status = 1;
      }
      char label[64];
      std::snprintf(label, sizeof label, "  parse_json, %2zu MiB string", mib);
      print(label, parse);
    }
  }
  std::filesystem::remove_all(dir);
  return status;
}
