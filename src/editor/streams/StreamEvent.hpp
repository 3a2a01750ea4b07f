#pragma once

#include "core/json/Json.hpp"

#include <cstdint>
#include <string>

namespace korvessan {

// One thing an agent did, as read from its output. Every agent's output,
// whether JSON lines or the agent client protocol, comes down to these.
struct StreamEvent {
  enum class Kind { session, toolStarted, toolFinished, cost, tokens, result, failure };

  Kind kind = Kind::failure;
  std::string id;  // the session id; a tool call's id
  std::string name;
  JSONValue input;
  bool isError = false;
  std::string text;  // a tool's output, the result, the failure
  double cost = 0;
  int64_t tokens = 0;

  static StreamEvent session(std::string id) { return {.kind = Kind::session, .id = std::move(id)}; }
  static StreamEvent toolStarted(std::string id, std::string name, JSONValue input) {
    return {.kind = Kind::toolStarted, .id = std::move(id), .name = std::move(name), .input = std::move(input)};
  }
  static StreamEvent toolFinished(std::string id, bool isError, std::string text) {
    return {.kind = Kind::toolFinished, .id = std::move(id), .isError = isError, .text = std::move(text)};
  }
  static StreamEvent costOf(double amount) { return {.kind = Kind::cost, .cost = amount}; }
  static StreamEvent tokensOf(int64_t count) { return {.kind = Kind::tokens, .tokens = count}; }
  static StreamEvent result(std::string text, bool isError) {
    return {.kind = Kind::result, .isError = isError, .text = std::move(text)};
  }
  static StreamEvent failure(std::string text) { return {.kind = Kind::failure, .text = std::move(text)}; }

  bool operator==(const StreamEvent& o) const {
    return kind == o.kind && id == o.id && name == o.name && input == o.input && isError == o.isError &&
           text == o.text && cost == o.cost && tokens == o.tokens;
  }
};

}  // namespace korvessan
