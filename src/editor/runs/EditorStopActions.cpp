/*
 * Turns a stopped run into what the director can do about it: the row of buttons for its reason,
 * the shell commands to sign in or install, a text of details to copy, and a body split around its
 * command. The functions keep no state and work only from their arguments. The sign-in command
 * ties two of them together: EditorRunsModel::stopBody writes it into its sentence, and styled
 * looks for the same string there, so both must take it from signInCommand for the same program.
 */
#include "editor/runs/EditorStopActions.hpp"

#include "editor/runner/EditorStopCopy.hpp"

#include <algorithm>
#include <cctype>

namespace korvessan::EditorStopActions {

namespace {

using R = EditorRunReason;

// Pairs an action with its fixed id and label; only the ghost flag varies by row. A new action
// needs a case here, or its button comes out with an empty id and label.
Button make(Action action, bool ghost) {
  switch (action) {
    case Action::copyInstall:
      return {action, "copyInstall", "Copy install command", ghost};
    case Action::copyUpdate:
      return {action, "copyUpdate", "Copy update command", ghost};
    case Action::copyDetails:
      return {action, "copyDetails", "Copy details", ghost};
    case Action::chooseEditor:
      return {action, "chooseEditor", "Choose another editor…", ghost};
    case Action::changeLimit:
      return {action, "changeLimit", "Change limit…", ghost};
    case Action::openTerminal:
      return {action, "openTerminal", "Open a terminal", ghost};
    case Action::tryAgain:
      return {action, "tryAgain", "Try again", ghost};
    case Action::continueWithoutServices:
      return {action, "continueWithoutServices", "Continue without services", ghost};
    case Action::takeBack:
      return {action, "takeBack", "Take the turnover back", ghost};
    case Action::resume:
      return {action, "resume", "Resume", ghost};
    case Action::notNow:
      return {action, "notNow", "Not now", ghost};
    case Action::start:
      return {action, "start", "Start", ghost};
  }
  return {action, "", "", ghost};
}

// Names for make's bool, so the rows below can be read without counting true and false.
constexpr bool normal = false;
constexpr bool ghost = true;

}  // namespace

// The order in a row is the order of the returned buttons. For several reasons a run inside a
// turnover offers taking the turnover back in place of trying again; a stuck run offers both.
// ownTurnoverOpen matters only to a run that stopped without finishing.
std::vector<Button> buttons(std::optional<EditorRunReason> reason, bool inTurnover, bool ownTurnoverOpen) {
  const auto row = [](std::initializer_list<std::pair<Action, bool>> items) {
    std::vector<Button> out;
    for (const auto& [action, kind] : items) out.push_back(make(action, kind));
    return out;
  };
  switch (reason.value_or(R::stoppedWithoutFinishing)) {
    case R::notInstalled:
      return row({{Action::copyInstall, normal}, {Action::chooseEditor, ghost}});
    case R::notSignedIn:
      if (inTurnover) return row({{Action::openTerminal, normal}, {Action::takeBack, ghost}});
      return row({{Action::openTerminal, normal}, {Action::tryAgain, normal}});
    case R::offline:
      if (inTurnover) return row({{Action::takeBack, ghost}});
      return row({{Action::tryAgain, normal}});
    case R::programQuit:
      if (inTurnover) return row({{Action::copyDetails, normal}, {Action::takeBack, ghost}});
      return row({{Action::tryAgain, normal}, {Action::copyDetails, ghost}});
    case R::stoppedWithoutFinishing: {
      std::vector<Button> out;
      // The two conditions are independent, so the row may hold both buttons, one, or none: inside
      // a turnover with ownTurnoverOpen false it is empty.
      if (!inTurnover) out.push_back(make(Action::tryAgain, normal));
      if (ownTurnoverOpen) out.push_back(make(Action::takeBack, ghost));
      return out;
    }
    case R::spendCap:
      return row({{Action::changeLimit, normal}, {Action::continueWithoutServices, ghost}});
    case R::pausedByQuit:
      return row({{Action::resume, normal}, {Action::notNow, ghost}});
    case R::stoppedByYou:
      return row({{Action::start, normal}});
    case R::outOfDate:
      if (inTurnover)
        return row({{Action::copyUpdate, normal}, {Action::openTerminal, ghost}, {Action::takeBack, ghost}});
      return row({{Action::copyUpdate, normal}, {Action::openTerminal, ghost}, {Action::tryAgain, normal}});
    case R::stuck:
      if (inTurnover) return row({{Action::tryAgain, normal}, {Action::takeBack, ghost}});
      return row({{Action::tryAgain, normal}});
  }
  return {};
}

// A program name that fromRaw doesn't know falls back to claudeCode, so callers always have a
// program to name.
EditorProgram programOf(const EditorRun& run) {
  return EditorProgram::fromRaw(run.program).value_or(EditorProgram::claudeCode);
}

std::string_view signInCommand(EditorProgram program) {
  switch (program) {
    case EditorProgram::claudeCode:
      return "claude";
    case EditorProgram::codex:
      return "codex login";
    case EditorProgram::gemini:
      return "gemini";
  }
  return "claude";
}

// Only the claudeCode command uses the installer address, and it goes in unquoted; claudeInstaller
// below limits which characters a preference may bring.
std::string installCommand(EditorProgram program, std::string_view claudeInstaller) {
  switch (program) {
    case EditorProgram::claudeCode:
      return "curl -fsSL " + std::string(claudeInstaller) + " | bash";
    case EditorProgram::codex:
      return "npm install -g @openai/codex";
    case EditorProgram::gemini:
      return "npm install -g @google/gemini-cli";
  }
  return {};
}

std::string claudeInstaller(const std::optional<std::string>& preference) {
  if (!preference) return std::string(defaultClaudeInstaller);
  const std::string& url = *preference;
  constexpr std::string_view scheme = "https://";
  constexpr std::string_view tail = "/install.sh";
  const bool shaped = url.size() > scheme.size() + tail.size() && url.starts_with(scheme) && url.ends_with(tail);
  // The address lands on a command line the director pastes into a shell.
  const bool plain = std::all_of(url.begin(), url.end(), [](unsigned char c) {
    // Spaces, quotes, ";", "$" and "&" aren't on the list, and one such character rejects the
    // whole address. The parameter is unsigned because isalnum is undefined for negative values.
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == ':' || c == '/' || c == '%';
  });
  return shaped && plain ? url : std::string(defaultClaudeInstaller);
}

std::string details(const EditorRun& run) {
  std::vector<std::string> lines;
  lines.push_back(EditorStopCopy::title(run.reason.value_or(EditorRunReason::programQuit), &run));
  if (run.detail) lines.push_back(*run.detail);
  std::string who;
  // An unset effort becomes a null pointer, and the loop skips it along with empty strings, so no
  // double spaces appear.
  for (const std::string* part : {&run.program, &run.version, run.effort ? &*run.effort : nullptr})
    if (part && !part->empty()) who += (who.empty() ? "" : " ") + *part;
  lines.push_back("Run " + run.id + " · " + who + " · session " + run.session.value_or("–"));
  std::string out;
  for (const auto& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

// Splits a body so the command can be shown apart from its sentence: "Open a terminal, run codex
// login, and sign in." gives "Open a terminal, run ", "codex login" and ", and sign in.". Without
// a match it returns none.
std::optional<StyledBody> styled(std::string_view text, EditorProgram program) {
  const std::string command(signInCommand(program));
  const std::string needle = "run " + command + ",";
  const auto at = text.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  // The needle ends in the comma; stepping back by one leaves that comma at the start of the last
  // part.
  return StyledBody{std::string(text.substr(0, at)) + "run ", command,
                    std::string(text.substr(at + needle.size() - 1))};
}

}  // namespace korvessan::EditorStopActions
