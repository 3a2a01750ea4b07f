#pragma once

// What a director pastes into a terminal to add Korvessan's tools to an agent
// session of their own: the companion program's path and the two commands
// that name it. No Qt.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::OwnSessionCommands {

// The companion program: the one the editor's runs use when there is one,
// else "korvessan" beside the application's own executable.
std::filesystem::path companionPath(const std::optional<std::filesystem::path>& helper,
                                    const std::filesystem::path& executableFolder);
// An executable file is there.
bool isBundled(const std::filesystem::path& companion);

// The path as one word for a POSIX shell: in double quotes, unless it holds a
// character a shell still reads inside them (" $ ` \ !), then in single
// quotes with each ' written '\''.
std::string shellWord(std::string_view path);

std::string claudeCommand(const std::filesystem::path& companion);
std::string codexCommand(const std::filesystem::path& companion);

// The page's commands in order: both agents' when the companion is there,
// else the build first and then Claude Code's.
std::vector<std::string> commands(const std::filesystem::path& companion, bool bundled);

}  // namespace korvessan::OwnSessionCommands
