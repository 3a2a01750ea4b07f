#pragma once

// The pure decisions at the end of a run: what was asked of it, what was seen
// when it ended, and the state, reason and detail that follow; the reading
// of agents' error texts and of the editor's final answer.

#include "core/store/EditorRun.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

namespace RunStateMachine {

struct Intent {
  enum class Kind { stuck, none, pause, stop, quit, restart };
  Kind kind = Kind::none;
  std::string step;  // what a stuck run was stuck on

  static Intent stuck(std::string step) { return {Kind::stuck, std::move(step)}; }
  static Intent none() { return {Kind::none, {}}; }
  static Intent pause() { return {Kind::pause, {}}; }
  static Intent stop() { return {Kind::stop, {}}; }
  static Intent quit() { return {Kind::quit, {}}; }
  static Intent restart() { return {Kind::restart, {}}; }
  bool operator==(const Intent&) const = default;
};

struct Exit {
  int32_t status = 0;
  Intent intent;
  bool finished = false;
  bool waitingForYou = false;
  std::vector<std::string> failures;
  std::optional<std::string> spendCap;
  std::optional<std::string> lastErrorLine;
  bool notInstalled = false;
  bool operator==(const Exit&) const = default;
};

struct Outcome {
  EditorRunState state = EditorRunState::failed;
  std::optional<EditorRunReason> reason;
  std::optional<std::string> detail;
  bool operator==(const Outcome&) const = default;
};

Outcome outcome(const Exit& exit);

}  // namespace RunStateMachine

namespace EditorFailure {
std::optional<EditorRunReason> reason(std::string_view text);
bool isOutOfDate(std::string_view text);
bool isSpendCap(std::string_view text);
// The first dollar amount ("$25", "$25.50") in a text.
std::optional<std::string> amount(std::string_view text);
}  // namespace EditorFailure

// The editor's final answer: {"finished", "summary", "needsYou"}.
struct EditorResult {
  bool finished = false;
  std::string summary;
  std::vector<std::string> needsYou;

  // The last object of a reply that holds a Boolean "finished".
  static std::optional<EditorResult> parse(std::string_view text);
  bool operator==(const EditorResult&) const = default;
};

}  // namespace korvessan
