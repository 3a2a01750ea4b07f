#pragma once

// Finding the agents, the environment every agent child gets, and the
// readiness checks. Everything here blocks its caller (never the loop's
// thread): children run under time limits through the child registry.

#include "editor/programs/EditorProgram.hpp"
#include "editor/programs/SignInCheck.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::EditorDiscovery {

using Environment = std::map<std::string, std::string>;

struct RunResult {
  std::string output;
  std::string error;
  int32_t status = 0;
};

// One short child program: exactly `environment`, input from the null
// device, two pipes. None when it could not start or overran `timeout`
// seconds (it then gets SIGTERM and at most 2 s more).
std::optional<RunResult> run(const std::string& path, const std::vector<std::string>& arguments,
                             const Environment& environment, double timeout,
                             const std::optional<std::filesystem::path>& directory = std::nullopt);

// --- Finding ---------------------------------------------------------------

std::optional<EditorInstall> find(EditorProgram program);
std::optional<std::string> find(const std::string& command);
// ~/.local/bin, ~/.claude/local, Linuxbrew's bin, /usr/local/bin, ~/.npm-global/bin.
std::vector<std::string> searchFolders();
std::optional<std::string> firstExecutable(const std::string& command, const std::vector<std::string>& folders);
std::vector<std::string> versionManagerFolders(const std::string& home);
std::optional<std::string> npmPrefix();  // asked once per process
std::optional<std::string> parseVersion(std::string_view text);
std::optional<std::vector<std::string>> acpForm(EditorProgram program, std::string_view help);

// --- The login shell and the environment -----------------------------------

// $SHELL, else the password database's shell, else /bin/sh.
std::string loginShell();
// An interactive login shell's whole environment, read from between two
// NUL-framed markers on its output; anything it says outside them is
// dropped. Empty when it fails or overruns `timeout` (its group is killed).
Environment captureEnvironment(const std::string& shell, const Environment& base, double timeout = 10);
// The capture of the user's login shell, made once per process.
const Environment& shellEnvironment();
// One command line through a login shell (not interactive): its output when
// it exits 0 within 10 s.
std::optional<std::string> shell(const std::string& command);
// The login shell's PATH, worked out once per process.
const std::string& loginPath();

bool carried(const std::string& name);
bool hasShellKey(EditorProgram program);

// The whole environment of an agent child: the application's own, whole;
// the shell's carried variables it lacks; the fallback's it still lacks; the
// Anthropic and OpenAI keys only with `shellKey`; no nesting markers, no
// Korvessan variable beyond the allow-list's; PATH = the executable's folder
// + the login PATH; then `extra`.
Environment environment(EditorProgram program, const std::string& path, const Environment& extra, bool shellKey,
                        const Environment& fallback);
// The same from explicit parts, for tests.
Environment environment(EditorProgram program, const std::string& path, const Environment& extra, bool shellKey,
                        const Environment& fallback, const Environment& own, const Environment& shell,
                        const std::string& loginPath);

Environment dotenv(std::string_view text);
// Gemini CLI's home .env file, all but DEBUG and DEBUG_MODE.
Environment geminiHomeEnvironment(const std::string& home);

// --- Readiness -------------------------------------------------------------

// $XDG_RUNTIME_DIR/korvessan-ready-check, else korvessan/ready-check in the
// caches folder; made 0700 and refused when it is a link or not ours.
std::optional<std::filesystem::path> checkFolder();
SignInCheck checkSignedIn(const EditorInstall& install, const std::string& version, bool shellKey);
SignInCheck readyAnswer(EditorProgram program, const std::string& output, const std::string& error, int32_t status,
                        const std::optional<std::string>& path);
SignInCheck checkACP(const EditorInstall& install, const std::filesystem::path& folder, double seconds, bool shellKey);

}  // namespace korvessan::EditorDiscovery
