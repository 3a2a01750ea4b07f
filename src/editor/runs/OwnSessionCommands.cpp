/*
 * Builds the terminal commands that register the companion program as a tool server: companionPath
 * picks the program, shellWord quotes its path, and commands puts the results in order.
 */
#include "editor/runs/OwnSessionCommands.hpp"

#include <unistd.h>

namespace korvessan::OwnSessionCommands {

std::filesystem::path companionPath(const std::optional<std::filesystem::path>& helper,
                                    const std::filesystem::path& executableFolder) {
  return helper ? *helper : executableFolder / "korvessan";
}

bool isBundled(const std::filesystem::path& companion) {
  // With the error code, a path that can't be examined gives false instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(companion, ec) && ::access(companion.c_str(), X_OK) == 0;
}

std::string shellWord(std::string_view path) {
  if (path.find_first_of("\"$`\\!") == std::string_view::npos) return "\"" + std::string(path) + "\"";
  std::string out = "'";
  for (char c : path) {
    // Nothing can be escaped inside single quotes, so each one closes them, adds an escaped quote
    // and opens them again: a'$b becomes 'a'\''$b'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string claudeCommand(const std::filesystem::path& companion) {
  return "claude mcp add korvessan -- " + shellWord(companion.string()) + " mcp";
}

std::string codexCommand(const std::filesystem::path& companion) {
  return "codex mcp add korvessan -- " + shellWord(companion.string()) + " mcp";
}

std::vector<std::string> commands(const std::filesystem::path& companion, bool bundled) {
  if (bundled) return {claudeCommand(companion), codexCommand(companion)};
  return {"make", claudeCommand(companion)};
}

}  // namespace korvessan::OwnSessionCommands
