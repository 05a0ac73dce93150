#pragma once
// What the server answers by itself, before or instead of the library: the refusals of a
// request's head, and what its answers say of the connection's keeping.
#include <string>
#include <string_view>

#include "server/connection_limits.h"
#include "server/request_grammar.h"

namespace quillstack {

struct HeadRefusal {
  std::string status;  // "400 Bad Request"
  std::string text;
};

// The refusal of a head that did not end well (anything but Complete and Unfinished).
HeadRefusal head_refusal(Head head, const ConnectionLimits& limits);
// The refusal of a request whose head began but never ended: by the deadline, or because the
// caller ended its side.
HeadRefusal unfinished_refusal(bool deadline_passed);
// The refusal of a request under way on a connection closed to make room for another.
HeadRefusal eviction_refusal();

// The whole answer of a refusal, which closes the connection.
std::string refusal_answer(const HeadRefusal& refusal);

// Sends what the socket's buffer takes now, without waiting: for a refusal of a caller that
// may not be reading.
void send_without_waiting(int socket, std::string_view bytes);

// The Keep-Alive value of an answer: how long the connection then waits for its next request
// (whole seconds, rounded down so that a caller that keeps to it never sends too late), and,
// without the token, how many more requests it may carry.
std::string keep_alive_value(bool trusted, size_t answered_before, const ConnectionLimits& limits);

}  // namespace quillstack
