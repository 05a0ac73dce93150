// Build-time generator: turns config/quillstack.json (with its capability files), the shell's
// page scripts and the built interface folder into one C++ source holding the configuration
// and the Brotli-compressed file table (see src/app/config_data.h).
//
// usage: generate_app_config --config FILE --output FILE [--dist DIR] [--shell-script FILE]...
//                            [--update-pubkey KEY]
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

[[noreturn]] void die(const std::string& message) {
  std::cerr << "generate_app_config: " << message << std::endl;
  std::exit(1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string base64_decode(const std::string& text) {
  std::string out(3 * (text.size() / 4) + 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) die("update public key is not Base64");
  size_t size = static_cast<size_t>(n);
  // EVP_DecodeBlock counts the padding as zero bytes.
  if (text.size() >= 1 && text.back() == '=') --size;
  if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return out;
}

// A script source expression for a Content-Security-Policy.
std::string script_digest(const std::string& source) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(source.data()), source.size(), digest);
  return "'sha256-" + base64(std::string(reinterpret_cast<char*>(digest), sizeof digest)) + "'";
}

std::string brotli(const std::string& bytes, bool text) {
  size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                             text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    die("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string content_type_for(const fs::path& path) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".png", "image/png"},         {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},       {".json", "application/json"}, {".map", "application/json"},
      {".woff2", "font/woff2"},      {".woff", "font/woff"},        {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  };
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  const auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

// The bodies of the inline scripts (a <script> without a src attribute) of an HTML page.
std::vector<std::string> inline_scripts(const std::string& html) {
  std::vector<std::string> out;
  static const std::regex script(R"(<script\b([^>]*)>([\s\S]*?)</script\s*>)", std::regex::icase);
  static const std::regex src(R"(\bsrc\s*=)", std::regex::icase);
  for (auto it = std::sregex_iterator(html.begin(), html.end(), script);
       it != std::sregex_iterator(); ++it) {
    if (std::regex_search((*it)[1].str(), src)) continue;
    out.push_back((*it)[2].str());
  }
  return out;
}

// C++ text of a byte string: a string literal, printable ASCII as it is and every other byte
// as an \x escape, split into lines.
std::string literal(const std::string& bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  bool after_escape = false;
  size_t line = 0;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (line >= 100) {
      out += "\"\n    \"";
      line = 0;
      after_escape = false;
    }
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"' && c != '?') {
      // A hex digit right after \x would extend the escape: start a new literal.
      if (after_escape && std::isxdigit(c)) out += "\"\"";
      out += static_cast<char>(c);
      after_escape = false;
      line += 1;
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
      after_escape = true;
      line += 4;
    }
  }
  return out + "\"";
}

std::string view(const std::string& bytes) {
  return "std::string_view{" + literal(bytes) + ", " + std::to_string(bytes.size()) + "}";
}

class Writer {
 public:
  // A named array of string views; answers the expression for its span.
  std::string strings(const std::string& name, const std::vector<std::string>& items) {
    if (items.empty()) return "{}";
    out_ << "constexpr std::string_view " << name << "[] = {\n";
    for (const auto& item : items) out_ << "    " << view(item) << ",\n";
    out_ << "};\n";
    return "std::span<const std::string_view>(" + name + ")";
  }
  std::ostringstream& out() { return out_; }

 private:
  std::ostringstream out_;
};

const Json& member(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) die(std::string("missing key ") + key);
  return object.at(key);
}

std::string text(const Json& object, const char* key) {
  const Json& v = member(object, key);
  if (!v.is_string()) die(std::string(key) + " must be a string");
  return v.get<std::string>();
}

std::vector<std::string> texts(const Json& object, const char* key) {
  const Json& v = member(object, key);
  if (!v.is_array()) die(std::string(key) + " must be a list");
  std::vector<std::string> out;
  for (const auto& item : v) {
    if (!item.is_string()) die(std::string(key) + " must hold strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

void check_public_key(const std::string& key) {
  // A minisign public key: two lines (an untrusted comment, then the key) in Base64.
  if (key.size() != 152) die("update public key must be 152 Base64 characters");
  const std::string decoded = base64_decode(key);
  if (decoded.size() != 114 || decoded.rfind("untrusted comment: ", 0) != 0 ||
      decoded[56] != '\n' || decoded.back() != '\n') {
    die("update public key does not hold a minisign public key");
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path config_path, output, dist;
  std::vector<fs::path> shell_scripts;
  std::string pubkey_override;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) die("missing value after " + arg);
    if (arg == "--config")
      config_path = argv[++i];
    else if (arg == "--output")
      output = argv[++i];
    else if (arg == "--dist")
      dist = argv[++i];
    else if (arg == "--shell-script")
      shell_scripts.emplace_back(argv[++i]);
    else if (arg == "--update-pubkey")
      pubkey_override = argv[++i];
    else
      die("unknown argument " + arg);
  }
  if (config_path.empty() || output.empty()) die("--config and --output are required");

  const Json config = Json::parse(read_file(config_path));
  const fs::path config_dir = config_path.parent_path();
  Writer w;
  auto& out = w.out();

  const std::string version = text(config, "version");
  if (!std::regex_match(version, std::regex(R"((0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*))"))) {
    die("version must be MAJOR.MINOR.PATCH");
  }
  const std::string authors = w.strings("kAuthors", texts(config, "authors"));

  const Json& window = member(config, "window");
  const std::string icon = read_file(config_dir / text(window, "icon"));

  const Json& security = member(config, "security");
  const std::string bridge = w.strings("kBridgeSources", texts(security, "bridgeSources"));
  const std::string dev = w.strings("kDevSources", texts(security, "devSources"));

  out << "constexpr PolicyDirectiveData kPolicy[] = {\n";
  for (const auto& directive : member(security, "policy")) {
    if (!directive.is_array() || directive.size() != 2)
      die("a policy directive is [name, sources]");
    out << "    {" << view(directive[0].get<std::string>()) << ", "
        << view(directive[1].get<std::string>()) << "},\n";
  }
  out << "};\n";

  std::vector<std::string> script_sources, script_digests;
  for (const auto& path : shell_scripts) {
    script_sources.push_back(read_file(path));
    script_digests.push_back(script_digest(script_sources.back()));
  }
  const std::string scripts = w.strings("kShellScripts", script_sources);
  const std::string digests = w.strings("kShellScriptDigests", script_digests);

  // The allow-list: every operation of every capability, with its windows.
  struct Grant {
    std::string operation, capability;
    std::vector<std::string> windows;
    bool local;
  };
  std::vector<Grant> grants;
  const std::regex operation_name(R"([a-z]+\.[a-z_]+)");
  const std::regex window_pattern(R"([A-Za-z0-9_*-]+)");
  for (const auto& entry : member(security, "capabilities")) {
    const Json capability = entry.is_string()
                                ? Json::parse(read_file(config_dir / "capabilities" /
                                                        (entry.get<std::string>() + ".json")))
                                : entry;
    const std::string id = text(capability, "identifier");
    const std::vector<std::string> windows = texts(capability, "windows");
    if (windows.empty()) die("capability " + id + " names no window");
    for (const auto& pattern : windows) {
      if (!std::regex_match(pattern, window_pattern)) die("bad window pattern " + pattern);
    }
    const bool local = member(capability, "local").get<bool>();
    for (const auto& op : texts(capability, "operations")) {
      if (!std::regex_match(op, operation_name)) die("bad operation name " + op);
      grants.push_back({op, id, windows, local});
    }
  }
  for (size_t i = 0; i < grants.size(); ++i) {
    w.strings("kGrantWindows" + std::to_string(i), grants[i].windows);
  }
  if (!grants.empty()) out << "constexpr ShellGrantData kAllowList[] = {\n";
  for (size_t i = 0; i < grants.size(); ++i) {
    out << "    {" << view(grants[i].operation) << ", " << view(grants[i].capability)
        << ", std::span<const std::string_view>(kGrantWindows" << i << "), "
        << (grants[i].local ? "true" : "false") << "},\n";
  }
  if (!grants.empty()) out << "};\n";

  const Json& updater = member(config, "updater");
  const std::string endpoints = w.strings("kUpdateEndpoints", texts(updater, "endpoints"));
  for (const auto& url : texts(updater, "endpoints")) {
    if (url.rfind("https://", 0) != 0) die("update endpoints must be HTTPS addresses");
  }
  const std::string pubkey = pubkey_override.empty() ? text(updater, "pubkey") : pubkey_override;
  check_public_key(pubkey);

  // The embedded interface files, in path order.
  std::vector<fs::path> files;
  if (!dist.empty() && fs::is_directory(dist)) {
    for (const auto& e : fs::recursive_directory_iterator(dist)) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> entries;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string bytes = read_file(files[i]);
    const std::string path = "/" + fs::relative(files[i], dist).generic_string();
    const std::string type = content_type_for(files[i]);
    std::string page_digests = "{}";
    if (type == "text/html") {
      std::vector<std::string> found;
      for (const auto& s : inline_scripts(bytes)) found.push_back(script_digest(s));
      page_digests = w.strings("kPageDigests" + std::to_string(i), found);
    }
    const bool is_text =
        type.rfind("text/", 0) == 0 || type == "image/svg+xml" || type == "application/json";
    out << "constexpr char kFile" << i << "[] = " << literal(brotli(bytes, is_text)) << ";\n";
    entries.push_back("    {" + view(path) + ", " + view(type) + ", std::string_view{kFile" +
                      std::to_string(i) + ", sizeof(kFile" + std::to_string(i) + ") - 1}, " +
                      std::to_string(bytes.size()) + ", " + page_digests + "},\n");
  }
  std::string files_span = "{}";
  if (!entries.empty()) {
    out << "constexpr EmbeddedFile kFiles[] = {\n";
    for (const auto& e : entries) out << e;
    out << "};\n";
    files_span = "std::span<const EmbeddedFile>(kFiles)";
  }

  auto number = [&](const char* key) {
    const Json& v = member(window, key);
    if (!v.is_number() || v.get<double>() <= 0)
      die(std::string(key) + " must be a positive number");
    return std::to_string(v.get<double>());
  };
  auto flag = [&](const char* key) { return member(window, key).get<bool>() ? "true" : "false"; };

  std::ofstream file(output, std::ios::binary);
  file << "// Generated by tools/generate_app_config.cpp from config/; do not edit.\n"
       << "#include \"app/config_data.h\"\n\nnamespace quillstack {\nnamespace {\n\n"
       << out.str() << "\n}  // namespace\n\n"
       << "const ConfigData kGeneratedConfig = {\n"
       << "    " << view(text(config, "productName")) << ",\n"
       << "    " << view(version) << ",\n"
       << "    " << view(text(config, "identifier")) << ",\n"
       << "    " << view(text(config, "description")) << ",\n"
       << "    " << view(text(config, "packageName")) << ",\n"
       << "    " << authors << ",\n"
       << "    " << view(text(window, "label")) << ",\n"
       << "    " << view(text(window, "page")) << ",\n"
       << "    " << view(text(window, "title")) << ",\n"
       << "    " << number("width") << ", " << number("height") << ", " << number("minWidth")
       << ", " << number("minHeight") << ",\n"
       << "    " << flag("resizable") << ", " << flag("maximized") << ", " << flag("fullscreen")
       << ", " << flag("createAtStartup") << ",\n"
       << "    " << view(icon) << ",\n"
       << "    " << view(text(security, "scheme")) << ",\n"
       << "    " << bridge << ",\n    " << dev << ",\n"
       << "    std::span<const PolicyDirectiveData>(kPolicy),\n"
       << "    " << scripts << ",\n    " << digests << ",\n"
       << "    " << (grants.empty() ? "{}" : "std::span<const ShellGrantData>(kAllowList)") << ",\n"
       << "    " << endpoints << ",\n"
       << "    " << view(pubkey) << ",\n"
       << "    " << files_span << ",\n"
       << "};\n\n}  // namespace quillstack\n";
  if (!file) die("cannot write " + output.string());
  return 0;
}
