#pragma once

#include <string>

namespace korvessan {

// The answer of a readiness check.
struct SignInCheck {
  enum class Kind { signedIn, notSignedIn, couldNotCheck };
  Kind kind = Kind::couldNotCheck;
  std::string message;

  static SignInCheck signedIn() { return {Kind::signedIn, {}}; }
  static SignInCheck notSignedIn(std::string message) { return {Kind::notSignedIn, std::move(message)}; }
  static SignInCheck couldNotCheck(std::string message) { return {Kind::couldNotCheck, std::move(message)}; }
  bool operator==(const SignInCheck&) const = default;
};

}  // namespace korvessan
