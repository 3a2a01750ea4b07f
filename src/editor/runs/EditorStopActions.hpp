#pragma once

// What a stopped run offers the director, the same wherever it is told: the
// buttons by its reason, the text its copy buttons put on the clipboard, and
// where the sign-in command sits in its explanation. No Qt.

#include "core/store/EditorRun.hpp"
#include "editor/programs/EditorProgram.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::EditorStopActions {

enum class Action {
  copyInstall,
  copyUpdate,
  copyDetails,
  chooseEditor,
  changeLimit,
  openTerminal,
  tryAgain,
  continueWithoutServices,
  takeBack,
  resume,
  notNow,
  start,
};

struct Button {
  Action action;
  std::string id;     // stable name for views and tests: "tryAgain", "copyDetails", ...
  std::string label;  // the label while nothing was just copied
  bool ghost = false;
  bool operator==(const Button&) const = default;
};

// The buttons left to right. `inTurnover`: the row sits in the cutting panel;
// `ownTurnoverOpen`: the film's open turnover is the run's own.
std::vector<Button> buttons(std::optional<EditorRunReason> reason, bool inTurnover, bool ownTurnoverOpen);

// A run's program; a program text naming none counts as Claude Code.
EditorProgram programOf(const EditorRun& run);
std::string_view signInCommand(EditorProgram program);
// `claudeInstaller` is the address of Claude Code's installer script.
std::string installCommand(EditorProgram program, std::string_view claudeInstaller);
// The installer script's address when the preference holds none that fits.
inline constexpr std::string_view defaultClaudeInstaller = "https://claude.ai/install.sh";
// The preference's address when it is https and ends "/install.sh", else the
// default; a value that could break out of the command line is refused too.
std::string claudeInstaller(const std::optional<std::string>& preference);

// The copied run details: the stop's title, the run's own words, and one
// line naming the run, its program and its session.
std::string details(const EditorRun& run);

// An explanation split around the program's sign-in command ("run " + the
// command + ","), for setting the command apart; none when it isn't there.
struct StyledBody {
  std::string before;  // ends with "run "
  std::string command;
  std::string after;  // begins with the comma
  bool operator==(const StyledBody&) const = default;
};
std::optional<StyledBody> styled(std::string_view text, EditorProgram program);

}  // namespace korvessan::EditorStopActions
