#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace korvessan {

// The one error value of the program: a stable snake_case code, one plain
// sentence for the director or the editor, and for an edit batch the position
// of the failing operation.
class KorvessanError : public std::exception {
public:
  KorvessanError() = default;
  KorvessanError(std::string code, std::string message, std::optional<int64_t> at = std::nullopt)
      : code_(std::move(code)), message_(std::move(message)), index(at) {}

  const std::string& code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }
  // The description shown anywhere is the sentence alone, never the code.
  const char* what() const noexcept override { return message_.c_str(); }

  bool operator==(const KorvessanError& o) const {
    return code_ == o.code_ && message_ == o.message_ && index == o.index;
  }

private:
  std::string code_;
  std::string message_;

public:
  std::optional<int64_t> index;
};

// Refuses an operation's or a tool's argument with the sentence that says why.
[[noreturn]] inline void badArgument(std::string message) {
  throw KorvessanError("bad_argument", std::move(message));
}

}  // namespace korvessan
