#pragma once
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillstack {

// A failed command's answer: one text, shown to the user as it stands.
struct Failure {
  std::string text;
};

// Thrown inside a command body for its own sentences; `guarded` turns it into a Failure.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text) : std::runtime_error(text) {}
};

struct Unit {};

template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  const T& value() const { return std::get<0>(state_); }
  T& value() { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_).text; }

 private:
  std::variant<T, Failure> state_;
};

// Runs a command body and turns every exception into the command's failure text, so that
// no exception leaves a command and every call gets exactly one answer.
template <class F>
auto guarded(F&& body) -> Result<std::invoke_result_t<F>> {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Failure{"out of memory"};
  } catch (const std::exception& e) {
    return Failure{e.what()};
  } catch (...) {
    return Failure{"unexpected failure"};
  }
}

}  // namespace quillstack
