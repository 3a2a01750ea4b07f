#pragma once

// The texts that connect an agent of the director's own to Korvessan's tool
// server: the Claude Code and Codex commands and an MCP client's
// configuration, each naming the companion program with the one argument
// "mcp". Shown in the "Connect an editor" alert, which the menus and the
// settings' Who edits group ask for, and the popover's page.

#include <filesystem>
#include <string>

namespace korvessan {

class FilmModel;
class PlatformServices;

namespace EditorConnection {

// The companion the editor's jobs find, else "korvessan" beside this program.
std::filesystem::path companionPath();
// An executable file at the companion path.
bool isBundled();

// The path as a POSIX shell reads it back: in double quotes, or, when it
// holds a character double quotes don't keep literal (" $ ` \ !), in single
// quotes with each ' written '\''.
std::string shellQuoted(const std::string& path);
std::string claudeCommand(const std::filesystem::path& companion);
std::string codexCommand(const std::filesystem::path& companion);
// Eight lines; the path's backslashes and double quotes escaped for JSON.
std::string mcpConfig(const std::filesystem::path& companion);
std::string claudeCommand();
std::string codexCommand();
std::string mcpConfig();

// Said when there is no companion to connect to.
inline constexpr const char* notBundledNote =
    "This copy of Korvessan has no korvessan program beside it, so the path below may not exist. Build it with make.";

// The alert: the configuration to select and copy, and the two copy buttons.
void presentAlert(PlatformServices& platform);
// The desktop that asks when no film's does (the settings window with no
// film open), set as the application starts; none in tests that don't.
void setDesktop(PlatformServices* platform);
PlatformServices* desktop();
// The film's desktop, else the application's: what a settings action that
// needs no film (a copy, an alert) asks, with a film open or none.
PlatformServices* desktop(const FilmModel* film);
void presentAlert(PlatformServices& platform, const std::filesystem::path& companion, bool bundled);

}  // namespace EditorConnection
}  // namespace korvessan
