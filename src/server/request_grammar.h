#pragma once
// The grammar of a request as the server reads it before the library does: where its head
// ends, whether each header line can be read one way only, and the size lines of a body sent
// in chunks. Pure functions of the bytes, so that every rule can be tried without a socket.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "server/connection_limits.h"

namespace quillstack {

enum class Head { Complete, Unfinished, RequestLineTooLong, TooLarge, BareLineFeed };

struct HeadScan {
  Head head = Head::Unfinished;
  size_t bytes = 0;  // of a complete head, with its empty line
};

// Where the head at the start of `bytes` ends, or why it cannot. The library skips a header
// line that ends in a bare LF, and never ends a head whose lines all do: a bare LF is refused
// as soon as it arrives (RFC 9112, section 2.2).
HeadScan scan_head_of(std::string_view bytes, const ConnectionLimits& limits);

// Why a whole head (request line, header lines, empty line, each ending in CRLF) cannot be
// read one way only, or nullopt.
std::optional<std::string> head_fault(std::string_view head);

// Whether a head declares its body in chunks, as the library reads it: the first
// Transfer-Encoding line's value is "chunked".
bool declares_chunks(std::string_view head);

// Follows a chunked body's framing as its bytes go to the library, adding up the sizes its
// chunk lines declare: a chunk that takes the body past the limit is known from its size line,
// before any of its bytes have to arrive, and a size line that is not hexadecimal digits (with
// an optional extension after ';') as soon as its bytes show it.
class ChunkTally {
 public:
  enum class Verdict { Fine, TooLarge, Malformed };

  // Follows a new body: in chunks, or not at all (`limit` 0).
  void start(size_t limit);
  // Fine while the bytes so far keep to the grammar and the limit.
  Verdict pass(std::string_view bytes);

 private:
  enum class State { Size, Extension, SizeLineEnd, Data, DataCr, DataLf, Done };
  Verdict fail(Verdict verdict) {
    state_ = State::Done;
    return verdict;
  }
  State state_ = State::Done;
  size_t limit_ = 0;
  size_t declared_ = 0;
  size_t chunk_ = 0;
  size_t digits_ = 0;
  bool blank_ = false;  // a blank after the digits: only an extension may follow
  size_t data_left_ = 0;
};

}  // namespace quillstack
