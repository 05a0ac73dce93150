#include "server/request_grammar.h"

#include <algorithm>
#include <cctype>

namespace quillstack {
namespace {

bool is_token_char(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Why a header line cannot be read as sent, or nullopt. The library drops such a line without a
// word (a name with blanks before its colon, a folded line, a line without a colon or a value),
// so a Content-Length or Transfer-Encoding in it would go unseen and its body would be read as
// the next request: each is refused instead (RFC 9112, section 5).
std::optional<std::string> field_line_fault(std::string_view line) {
  if (line.front() == ' ' || line.front() == '\t') {
    return "Bad request: a header line folded onto the next line is not accepted";
  }
  const size_t colon = line.find(':');
  const std::string_view name = line.substr(0, colon);
  if (colon == std::string_view::npos || name.empty() ||
      !std::all_of(name.begin(), name.end(), [](unsigned char c) { return is_token_char(c); })) {
    return "Bad request: a header line must be a field name directly followed by a colon";
  }
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty()) {
    return "Bad request: the header field " + std::string(name) + " has no value";
  }
  if (std::any_of(value.begin(), value.end(),
                  [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; })) {
    return "Bad request: the header field " + std::string(name) + " holds a control character";
  }
  return std::nullopt;
}

// Calls `each` with every header line of a whole head, without its line end.
template <class Each>
void for_each_field_line(std::string_view head, Each each) {
  for (size_t start = head.find("\r\n") + 2; start + 2 < head.size();) {
    const size_t end = head.find("\r\n", start);
    if (!each(head.substr(start, end - start))) return;
    start = end + 2;
  }
}

}  // namespace

HeadScan scan_head_of(std::string_view bytes, const ConnectionLimits& limits) {
  size_t line_start = 0, lines = 0;
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] != '\n') continue;
    if (at == line_start || bytes[at - 1] != '\r') return {Head::BareLineFeed};
    const size_t length = at + 1 - line_start;
    if (lines == 0 && length > limits.max_request_line_bytes) return {Head::RequestLineTooLong};
    if (lines > 0 && length == 2) return {Head::Complete, at + 1};
    if (++lines > limits.max_header_lines + 1) return {Head::TooLarge};
    line_start = at + 1;
  }
  if (lines == 0 && bytes.size() > limits.max_request_line_bytes) {
    return {Head::RequestLineTooLong};
  }
  if (bytes.size() >= limits.max_head_bytes) return {Head::TooLarge};
  return {Head::Unfinished};
}

std::optional<std::string> head_fault(std::string_view head) {
  for (size_t at = head.find('\r'); at != std::string_view::npos; at = head.find('\r', at + 1)) {
    if (at + 1 == head.size() || head[at + 1] != '\n') {
      return "Bad request: a CR in the request's head is not followed by LF";
    }
  }
  std::optional<std::string> fault;
  for_each_field_line(head, [&](std::string_view line) {
    fault = field_line_fault(line);
    return !fault;
  });
  return fault;
}

bool declares_chunks(std::string_view head) {
  bool chunked = false;
  for_each_field_line(head, [&](std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || lower(line.substr(0, colon)) != "transfer-encoding") {
      return true;
    }
    const std::string value = lower(line.substr(colon + 1));
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t");
    chunked = first != std::string::npos && value.substr(first, last + 1 - first) == "chunked";
    return false;
  });
  return chunked;
}

void ChunkTally::start(size_t limit) {
  limit_ = limit;
  state_ = limit > 0 ? State::Size : State::Done;
  declared_ = chunk_ = digits_ = 0;
  blank_ = false;
}

// chunk = chunk-size [ chunk-ext ] CRLF chunk-data CRLF, chunk-size = 1*HEXDIG, and
// chunk-ext = *( BWS ";" ... ) (RFC 9112, section 7.1). The library reads a size line with
// strtoul, which takes a sign, blanks or "0x" before the digits: such a line would have the
// body wait for a size no caller meant.
ChunkTally::Verdict ChunkTally::pass(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size() && state_ != State::Done;) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (state_) {
      case State::Size:
        if (std::isxdigit(c) && !blank_) {
          const int digit = std::isdigit(c) ? c - '0' : (std::tolower(c) - 'a') + 10;
          chunk_ = chunk_ * 16 + static_cast<size_t>(digit);
          ++digits_;
          if (chunk_ > limit_ - declared_) return fail(Verdict::TooLarge);
        } else if ((c == ' ' || c == '\t') && digits_ > 0) {
          blank_ = true;
        } else if (c == ';' && digits_ > 0) {
          state_ = State::Extension;
        } else if (c == '\r' && digits_ > 0 && !blank_) {
          state_ = State::SizeLineEnd;
        } else {
          return fail(Verdict::Malformed);
        }
        break;
      case State::Extension:
        if (c == '\r') {
          state_ = State::SizeLineEnd;
        } else if (c == '\n') {
          return fail(Verdict::Malformed);
        }
        break;
      case State::SizeLineEnd:
        if (c != '\n') return fail(Verdict::Malformed);
        declared_ += chunk_;
        state_ = chunk_ == 0 ? State::Done : State::Data;
        data_left_ = chunk_;
        chunk_ = digits_ = 0;
        blank_ = false;
        break;
      case State::Data: {
        const size_t n = std::min(data_left_, bytes.size() - i);
        data_left_ -= n;
        i += n;
        if (data_left_ == 0) state_ = State::DataCr;
        continue;
      }
      case State::DataCr:
        if (c != '\r') return fail(Verdict::Malformed);
        state_ = State::DataLf;
        break;
      case State::DataLf:
        if (c != '\n') return fail(Verdict::Malformed);
        state_ = State::Size;
        break;
      case State::Done:
        break;
    }
    ++i;
  }
  return Verdict::Fine;
}

}  // namespace quillstack
