#pragma once

#include <string>
#include <string_view>

namespace korvessan {

// The answer of a readiness check.
struct SignInCheck {
  enum class Kind { signedIn, notSignedIn, couldNotCheck };
  Kind kind = Kind::couldNotCheck;
  std::string message;
  // The agent took an API key without the service having seen it: any key
  // would have done. A run that worked with it is the only proof.
  bool keyUnverified = false;

  static SignInCheck signedIn() { return {Kind::signedIn, {}}; }
  static SignInCheck notSignedIn(std::string message) { return {Kind::notSignedIn, std::move(message)}; }
  static SignInCheck couldNotCheck(std::string message) { return {Kind::couldNotCheck, std::move(message)}; }
  static SignInCheck keySetNotVerified(std::string_view name) {
    return {Kind::couldNotCheck, std::string(name) + ": key set, not verified", true};
  }
  bool operator==(const SignInCheck&) const = default;
};

}  // namespace korvessan
