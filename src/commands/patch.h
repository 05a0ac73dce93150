#pragma once
#include <optional>
#include <utility>

namespace quillstack {

// The three states of an update field: key missing (keep), null (clear), value (replace).
template <class T>
class Patch {
 public:
  enum class State { Absent, Null, Set };

  Patch() = default;
  static Patch null() { return Patch(State::Null, std::nullopt); }
  static Patch set(T value) { return Patch(State::Set, std::move(value)); }

  State state() const { return state_; }
  bool is_absent() const { return state_ == State::Absent; }
  bool is_null() const { return state_ == State::Null; }
  bool is_set() const { return state_ == State::Set; }
  const T& value() const { return *value_; }

  // The field's new value given the stored one.
  std::optional<T> apply(const std::optional<T>& stored) const {
    switch (state_) {
      case State::Absent:
        return stored;
      case State::Null:
        return std::nullopt;
      case State::Set:
        return value_;
    }
    return stored;
  }

 private:
  Patch(State state, std::optional<T> value) : state_(state), value_(std::move(value)) {}
  State state_ = State::Absent;
  std::optional<T> value_;
};

}  // namespace quillstack
