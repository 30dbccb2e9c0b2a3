#ifndef BRENVO_CORE_RESULT_H_
#define BRENVO_CORE_RESULT_H_

// How the plain libraries report failure: by return value, never by exception. An operation
// that can fail for a reason the user should read returns Result<T> (a value or an Error);
// one whose failure needs no reason returns std::optional<T> or bool. The message of an
// Error is UTF-8 text fit to show as it stands (the windows show it, the command line
// prints it).

#include <string>
#include <utility>
#include <variant>

namespace brenvo {

struct Error {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}      // NOLINT: implicit, as a return value
  Result(Error error) : state_(std::move(error)) {}  // NOLINT

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  // Only when ok().
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Only when !ok().
  const Error& error() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

// The result of an operation that yields nothing but may fail.
struct Done {};
using Status = Result<Done>;
inline Status Ok() { return Done{}; }

}  // namespace brenvo

#endif  // BRENVO_CORE_RESULT_H_
