// The error of every operation that is not a format reader: a French message
// with context, optionally wrapping the error that caused it. Displayed as
// "message: cause: cause of the cause".
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace lumo::core {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, Error cause)
      : message_(std::move(message)), cause_(std::make_shared<const Error>(std::move(cause))) {}

  template <typename... Args>
  static Error format(fmt::format_string<Args...> text, Args&&... args) {
    return Error(fmt::format(text, std::forward<Args>(args)...));
  }

  // This error as the cause of a new one: `err.context(path)` reads "path: err".
  [[nodiscard]] Error context(std::string message) const& { return Error(std::move(message), *this); }
  [[nodiscard]] Error context(std::string message) && { return Error(std::move(message), std::move(*this)); }

  const std::string& message() const { return message_; }
  // The wrapped error, or nullptr.
  const Error* cause() const { return cause_.get(); }
  // The whole chain, "message: cause: …".
  std::string to_string() const;

  friend bool operator==(const Error& a, const Error& b) { return a.to_string() == b.to_string(); }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;  // shared so that errors copy cheaply
};

template <typename T>
using Result = std::expected<T, Error>;

// What a program prints on its error output when it ends with `error`:
// "Error: message", then, when there are causes, a blank line, "Caused by:" and
// the causes one per line, indented by four spaces and numbered from 0 when
// there are several.
std::string error_report(const Error& error);

}  // namespace lumo::core

template <>
struct fmt::formatter<lumo::core::Error> : fmt::formatter<std::string> {
  auto format(const lumo::core::Error& e, format_context& ctx) const {
    return fmt::formatter<std::string>::format(e.to_string(), ctx);
  }
};
