/*
 * Locates the agents' executables, runs short probes on them and builds the environment their
 * processes start with. Much of this rests on two values worked out once per process: the
 * environment captured from the user's login shell, and the PATH taken from it. Looking up a
 * program searches folder lists that include that PATH, then runs the file found with --version,
 * and for Gemini with --help, in an environment merged here. The first call that needs the shell's
 * answer waits for a shell to start. A probe that fails gives an empty value, and a failed capture
 * stays empty for the life of the process.
 */
#include "editor/programs/EditorDiscovery.hpp"

#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/text/Unicode.hpp"
#include "editor/streams/StreamParsers.hpp"
#include "editor/streams/TextPatterns.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

namespace korvessan::EditorDiscovery {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::chrono::milliseconds millis(double seconds) {
  // Written as a negated comparison so that NaN, like zero and negative numbers, gives 0 ms.
  if (!(seconds > 0)) return 0ms;
  // The cap at 1e7 seconds keeps the product far inside int64_t. Fractions of a millisecond are
  // cut off: 0.0125 s becomes 12 ms.
  return std::chrono::milliseconds(int64_t(std::min(seconds, 1e7) * 1000));
}

std::optional<std::string> ownVariable(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// Empty pieces are dropped, so "/a::/b:" split at ':' gives "/a" and "/b", and empty text gives an
// empty list. Callers rely on this when they read a piece's first character without checking its
// length.
std::vector<std::string> split(std::string_view text, char at) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(at, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a program counts. The regular-file test is needed
  // because a folder normally carries execute permission too and would pass access alone.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string trimmedAscii(std::string_view s, std::string_view set = " \t\n\r\f\v") {
  size_t a = s.find_first_not_of(set);
  if (a == std::string_view::npos) return "";
  size_t b = s.find_last_not_of(set);
  return std::string(s.substr(a, b - a + 1));
}

std::string home() {
  return KorvessanPaths::home().string();
}

}  // namespace

// --- Running a short child --------------------------------------------------

std::optional<RunResult> run(const std::string& path, const std::vector<std::string>& arguments,
                             const Environment& environment, double timeout, const std::optional<fs::path>& directory) {
  ChildLaunch how;
  how.program = path;
  how.arguments = arguments;
  how.environment = environment;
  // The child sees the given map and nothing else, so whatever it needs, PATH included, has to be
  // in there already.
  how.exactEnvironment = true;
  how.workingDirectory = directory;
  how.input = ChildStream::null;
  std::optional<ChildProcess> child;
  try {
    child = ChildProcesses::launch(how);
  } catch (...) {
    return std::nullopt;
  }
  // Both pipes drain at once while we wait, so a full pipe never stalls it.
  auto reading = std::make_shared<std::promise<std::pair<std::string, std::string>>>();
  auto read = reading->get_future();
  // The thread owns a copy of the child handle and shares the promise, so it can finish reading
  // after this function has returned on a timeout. A future taken from a promise does not block
  // when destroyed, so the early return does not wait for the pipes.
  std::thread([c = *child, reading] { reading->set_value(c.readAll()); }).detach();
  auto ended = child->waitFor(millis(timeout));
  if (!ended) {
    child->signal(SIGTERM);
    child->waitFor(2s);
    return std::nullopt;
  }
  auto [output, error] = read.get();
  // A non-zero exit status still gives a result; the caller has to look at `status` itself. None
  // means only that the launch failed or the time ran out.
  return RunResult{TextPatterns::repaired(output), TextPatterns::repaired(error), ended->status};
}

// --- Finding ----------------------------------------------------------------

std::vector<std::string> searchFolders() {
  // The order is a priority: find tries these folders ahead of the login PATH, so a copy in
  // ~/.local/bin wins over one in /usr/local/bin.
  std::string h = home();
  // Linuxbrew's bin stands where Homebrew's /opt/homebrew/bin stands on a Mac.
  return {h + "/.local/bin", h + "/.claude/local", "/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin",
          h + "/.npm-global/bin"};
}

std::optional<std::string> firstExecutable(const std::string& command, const std::vector<std::string>& folders) {
  for (const auto& folder : folders) {
    // Relative and empty entries would be looked up from the application's current folder, so only
    // absolute ones count.
    if (folder.empty() || folder.front() != '/') continue;
    std::string candidate = folder + "/" + command;
    if (isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> versionManagerFolders(const std::string& home) {
  std::string nvm = home + "/.nvm/versions/node";
  std::vector<std::pair<std::vector<int64_t>, std::string>> versions;
  std::error_code ec;
  // A missing nvm folder sets `ec` and the loop doesn't run; the folders of the other managers are
  // still returned below.
  for (fs::directory_iterator it(nvm, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() != 'v') continue;
    std::vector<int64_t> numbers;
    for (const auto& piece : split(std::string_view(name).substr(1), '.')) {
      int64_t n = 0;
      auto [p, err] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
      // A piece counts only when the whole of it is a number. "v20.1-rc" gives {20}, since "1-rc"
      // stops at the dash.
      if (err == std::errc() && p == piece.data() + piece.size()) numbers.push_back(n);
    }
    versions.emplace_back(std::move(numbers), std::move(name));
  }
  // Comparing numbers rather than text puts v9.11.2 below v18.20.4, which plain string order would
  // reverse. The name breaks ties, so the order does not depend on how the folder happens to be
  // listed.
  std::sort(versions.begin(), versions.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second < b.second;
  });
  std::vector<std::string> out;
  // Walked backwards, so the newest Node version's folder comes first and firstExecutable prefers
  // it.
  for (auto it = versions.rbegin(); it != versions.rend(); ++it) out.push_back(nvm + "/" + it->second + "/bin");
  for (const char* rest :
       {"/.volta/bin", "/.bun/bin", "/.asdf/shims", "/.local/share/mise/shims", "/.local/share/pnpm"})
    out.push_back(home + rest);
  return out;
}

std::optional<std::string> npmPrefix() {
  // A failure is remembered as well: if npm is missing or slow at the first call, later calls give
  // none without starting another shell.
  static const std::optional<std::string> prefix = []() -> std::optional<std::string> {
    auto out = shell("npm prefix -g");
    if (!out) return std::nullopt;
    std::string trimmed = trimmedAscii(*out);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
  }();
  return prefix;
}

std::optional<std::string> parseVersion(std::string_view text) {
  // Takes the first two- or three-part number wherever it stands in the text: "tool 1.24 (build
  // 7)" gives "1.24", and "v2.0.14" gives "2.0.14". A lone "7" does not match.
  return TextPatterns::firstMatch(R"((\d+\.\d+(?:\.\d+)?))", text);
}

// Looks in the help text for the option that starts ACP mode. None means another program, or help
// that names neither spelling.
std::optional<std::vector<std::string>> acpForm(EditorProgram program, std::string_view help) {
  if (program != EditorProgram::gemini) return std::nullopt;
  auto offered = [&](const std::string& word) {
    if (word.empty()) return false;
    if (word.rfind("--", 0) == 0) {
      for (size_t at = help.find(word); at != std::string_view::npos; at = help.find(word, at + 1)) {
        size_t after = at + word.size();
        if (after >= help.size()) return true;
        char c = help[after];
        // The character after the match must end the option's name, so "--acp-port" is not taken
        // for "--acp", while "--acp," and "--acp=" are. The search then goes on, since the real
        // option may stand further down.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return true;
      }
      return false;
    }
    for (const auto& line : split(help, '\n')) {
      auto words = split(line, ' ');
      if ((!words.empty() && words[0] == word) || (words.size() > 1 && words[1] == word)) return true;
    }
    return false;
  };
  // The order matters: when the help lists both spellings, "--acp" is the one used.
  for (const std::string candidate : {"--acp", "--experimental-acp"})
    if (offered(candidate)) return std::vector<std::string>{candidate};
  return std::nullopt;
}

// Goes from cheap to costly: fixed folders and the login PATH first, then the version managers'
// folders, and npm, which needs a shell of its own, only when those fail.
std::optional<std::string> find(const std::string& command) {
  std::vector<std::string> folders = searchFolders();
  for (auto& entry : split(loginPath(), ':')) folders.push_back(std::move(entry));
  if (auto found = firstExecutable(command, folders)) return found;
  if (auto found = firstExecutable(command, versionManagerFolders(home()))) return found;
  if (auto prefix = npmPrefix()) {
    std::string candidate = *prefix + "/bin/" + command;
    if (isExecutableFile(candidate)) return candidate;
  }
  auto path = shellEnvironment().find("PATH");
  // The shell is asked directly only when the capture brought no PATH. Otherwise loginPath came
  // from that capture and its folders were searched above.
  if (path == shellEnvironment().end() || path->second.empty()) {
    if (auto out = shell("command -v " + command)) {
      auto lines = split(*out, '\n');
      // Start-up files may print ahead of the answer, so only the last line is read. It must be an
      // absolute path to an executable, because `command -v` answers with something else for an
      // alias, a function or a builtin.
      if (!lines.empty() && lines.back().front() == '/' && isExecutableFile(lines.back())) return lines.back();
    }
  }
  return std::nullopt;
}

// A program's --version has 10 seconds and its --help 15; tests on a loaded
// machine may give a Node-based agent longer, since its start alone can take
// most of that.
double probeSeconds(double usual) {
  if (const char* given = std::getenv("KORVESSAN_EDITOR_VERSION_SECONDS"); given && KorvessanPaths::isTesting())
    if (double seconds = std::atof(given); seconds > usual) return seconds;
  return usual;
}

std::optional<EditorInstall> find(EditorProgram program) {
  std::optional<std::string> path;
  // The program's command names are tried in order, each through the whole search, so the first
  // name wins even if a later one stands in an earlier folder.
  for (const auto& command : program.commands())
    if ((path = find(command))) break;
  if (!path) return std::nullopt;
  Environment env = environment(program, *path, {}, false, {});
  EditorInstall install{program, *path, std::nullopt, std::nullopt};
  // A program that does not answer in time is still reported as installed, just without a version.
  if (auto version = run(*path, {"--version"}, env, probeSeconds(10))) install.version = parseVersion(version->output);
  if (program == EditorProgram::gemini) {
    std::string help;
    // Both streams are searched, since a program may print its help on either. The line break
    // keeps the last word of one from running into the first of the other. If the run fails,
    // `help` stays empty and `acp` is none.
    if (auto out = run(*path, {"--help"}, env, probeSeconds(15))) help = out->output + "\n" + out->error;
    install.acp = acpForm(program, help);
  }
  return install;
}

// --- The login shell ---------------------------------------------------------

std::string loginShell() {
  // An empty SHELL counts as unset, otherwise the launch would be given an empty program path.
  if (auto own = ownVariable("SHELL"); own && !own->empty()) return *own;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_shell && *entry->pw_shell)
    return entry->pw_shell;
  return "/bin/sh";
}

Environment captureEnvironment(const std::string& shellPath, const Environment& base, double timeout) {
  // The shell prints its environment between two markers framed by NUL
  // bytes, which no start-up file's chatter can hold; nothing goes through
  // a file another user could read or plant.
  std::string begin = "korvessan-env-begin-" + streams::freshID();
  std::string end = "korvessan-env-end-" + streams::freshID();
  // env -0 ends each variable with NUL, so a value holding line breaks comes through whole. The
  // output looks like NUL begin NUL A=1 NUL B=2 NUL NUL end NUL. The full path to env keeps a
  // start-up file's alias or changed PATH from putting another program in its place.
  std::string script = "printf '\\000%s\\000' " + begin + "; /usr/bin/env -0; printf '\\000%s\\000' " + end;
  ChildLaunch how;
  how.program = shellPath;
  // Being both interactive and login makes the shell read both kinds of start-up file, as users
  // set variables in either.
  how.arguments = {"-i", "-l", "-c", script};
  how.environment = base;
  how.exactEnvironment = true;
  how.input = ChildStream::null;
  how.errors = ChildStream::null;
  std::optional<ChildProcess> child;
  try {
    child = ChildProcesses::launch(how);
  } catch (...) {
    return {};
  }
  auto reading = std::make_shared<std::promise<std::string>>();
  auto read = reading->get_future();
  std::thread([c = *child, reading] { reading->set_value(c.readAll().first); }).detach();
  if (!child->waitFor(millis(timeout))) {
    // An interactive shell shrugs off SIGTERM but leaves on SIGHUP, and so
    // do its start-up files' commands, running their exit traps: killed
    // outright, a version manager's rehash kept its lock file, and every
    // later shell of the user's waited a minute on it.
    ChildProcesses::stop(child->pid(), {{SIGHUP, 1}, {SIGKILL, 0}});
    return {};
  }
  // Something a start-up file left running in the background can hold the pipe open after the
  // shell has exited, so the reader gets a bounded wait instead of a plain get().
  if (read.wait_for(2s) != std::future_status::ready) return {};
  std::string output = read.get();
  std::string open = std::string(1, '\0') + begin + '\0';
  std::string close = std::string(1, '\0') + end + '\0';
  size_t from = output.find(open);
  if (from == std::string::npos) return {};
  from += open.size();
  size_t to = output.find(close, from);
  if (to == std::string::npos) return {};
  Environment env;
  // The piece between the markers ends in the last variable's NUL, which split drops as an empty
  // entry.
  for (const auto& piece : split(std::string_view(output).substr(from, to - from), '\0')) {
    std::string entry = TextPatterns::repaired(piece);
    size_t eq = entry.find('=');
    // An entry without a name is skipped. Only the first '=' divides, so "OPTS=a=b" gives OPTS the
    // value "a=b".
    if (eq == std::string::npos || eq == 0) continue;
    env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

const Environment& shellEnvironment() {
  static const Environment captured = [] {
    // The shell starts from a bare PATH and a few identity variables, not the application's
    // environment, so what comes back reflects the user's start-up files and not how the
    // application was launched.
    Environment base = {{"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"}};
    for (const char* name : {"HOME", "USER", "LOGNAME", "SHELL", "TMPDIR", "LANG"})
      if (auto v = ownVariable(name)) base[name] = *v;
    return captureEnvironment(loginShell(), base);
  }();
  return captured;
}

// Runs without -i, unlike the capture, so start-up files meant for interactive shells may go
// unread. A non-zero exit gives none even if something was printed.
std::optional<std::string> shell(const std::string& command) {
  auto result = run(loginShell(), {"-l", "-c", command}, ChildProcesses::allowedEnvironment(), 10);
  if (!result || result->status != 0) return std::nullopt;
  return result->output;
}

const std::string& loginPath() {
  // Tries the capture, then a non-interactive shell, then the application's own PATH, then a fixed
  // list, so the result is not empty unless that own PATH is set but empty. Neither
  // shellEnvironment nor shell may call back here: entering a static's initialiser again from
  // within itself is undefined.
  static const std::string path = []() -> std::string {
    const auto& captured = shellEnvironment();
    if (auto p = captured.find("PATH"); p != captured.end() && !p->second.empty()) return p->second;
    if (auto out = shell("printf %s \"$PATH\""); out && !out->empty()) return *out;
    if (auto own = ownVariable("PATH")) return *own;
    return "/usr/bin:/bin:/usr/sbin:/sbin";
  }();
  return path;
}

// --- The environment ---------------------------------------------------------

namespace {

// Names are matched exactly, case included, hence the proxy variables in both spellings.
const std::set<std::string> carriedNames = {"CLAUDE_CONFIG_DIR", "GOOGLE_APPLICATION_CREDENTIALS",
                                            "CLOUD_ML_REGION",   "HTTP_PROXY",
                                            "HTTPS_PROXY",       "NO_PROXY",
                                            "http_proxy",        "https_proxy",
                                            "no_proxy",          "NODE_EXTRA_CA_CERTS",
                                            "SSL_CERT_FILE"};
const char* const carriedPrefixes[] = {"ANTHROPIC_", "CLAUDE_CODE_", "CODEX_",  "OPENAI_",
                                       "AWS_",       "VERTEX_",      "GEMINI_", "GOOGLE_"};
// Markers of a running Claude Code session. Two of them also match the CLAUDE_CODE_ prefix, so
// carried says yes to them and environment has to test isNesting separately.
const char* const nesting[] = {"CLAUDECODE", "CLAUDE_CODE_ENTRYPOINT", "CLAUDE_CODE_SSE_PORT"};

bool isNesting(const std::string& name) {
  return std::find(std::begin(nesting), std::end(nesting), name) != std::end(nesting);
}

// Each program's own key variables.
const std::map<EditorProgram::Value, std::vector<std::string>> keys = {
    {EditorProgram::claudeCode, {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN"}},
    {EditorProgram::codex, {"OPENAI_API_KEY", "CODEX_API_KEY"}},
    {EditorProgram::gemini, {"GEMINI_API_KEY", "GOOGLE_API_KEY"}}};

// Taken out unless the director chose the shell's key. Gemini CLI's own two
// keys stay: it has no sign-in of its own to fall back on.
const char* const removedKeys[] = {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "OPENAI_API_KEY", "CODEX_API_KEY"};

// Korvessan's own variables a child may see: the registry's allow-list's.
const std::set<std::string> korvessanAllowed = {"KORVESSAN_TESTING", "KORVESSAN_LOG_DIR", "KORVESSAN_CACHE_DIR",
                                                "KORVESSAN_TOOLS_DIR"};

}  // namespace

bool carried(const std::string& name) {
  if (carriedNames.count(name)) return true;
  for (const char* prefix : carriedPrefixes)
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

bool hasShellKey(EditorProgram program) {
  const auto& shellEnv = shellEnvironment();
  // `at` throws for a program with no entry in `keys`, so a new program needs one there. A key
  // that is set but empty does not count.
  for (const auto& key : keys.at(program)) {
    auto v = shellEnv.find(key);
    if (v != shellEnv.end() && !v->second.empty()) return true;
  }
  return false;
}

Environment environment(EditorProgram program, const std::string& path, const Environment& extra, bool shellKey,
                        const Environment& fallback, const Environment& base, const Environment& shellEnv,
                        const std::string& login) {
  // Earlier sources win: base, then shell, then fallback. A name that base sets to an empty value
  // still counts as present and blocks the later ones.
  Environment env = base;
  for (const auto& [name, value] : shellEnv)
    if (carried(name) && !isNesting(name) && !env.count(name)) env[name] = value;
  for (const auto& [name, value] : fallback)
    if (!env.count(name)) env[name] = value;
  // Removal has to follow all three merges, so that a key goes whichever source brought it.
  if (!shellKey)
    for (const char* name : removedKeys) env.erase(name);
  for (const char* name : nesting) env.erase(name);
  std::erase_if(env, [](const auto& entry) {
    const std::string& name = entry.first;
    // Rust's backtraces would bury Codex's own error lines.
    if (name == "RUST_BACKTRACE" || name == "RUST_LIB_BACKTRACE") return true;
    return name.rfind("KORVESSAN_", 0) == 0 && !korvessanAllowed.count(name);
  });
  // Replaces any merged PATH. The program's own folder leads, so a script that starts with "env
  // node" finds the Node installed beside it: for /x/v20.1.0/bin/codex, PATH begins with
  // /x/v20.1.0/bin.
  env["PATH"] = fs::path(path).parent_path().string() + ":" + login;
  // Gemini CLI offers no tool server in a folder it does not trust.
  if (program == EditorProgram::gemini) env["GEMINI_CLI_TRUST_WORKSPACE"] = "true";
  // Applied last, so the caller's values override everything above and can even bring back a name
  // that was removed.
  for (const auto& [name, value] : extra) env[name] = value;
  return env;
}

Environment environment(EditorProgram program, const std::string& path, const Environment& extra, bool shellKey,
                        const Environment& fallback) {
  // The application's own environment, whole: what the director's desktop
  // session gives every program it starts.
  Environment base;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry = *e;
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    base[std::string(entry.substr(0, eq))] = std::string(entry.substr(eq + 1));
  }
  // The first call in a process may block here while the login shell is started.
  return environment(program, path, extra, shellKey, fallback, base, shellEnvironment(), loginPath());
}

// --- Dotenv ------------------------------------------------------------------

namespace {

bool isSpace(UChar32 c) {
  return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

bool isLineBreak(UChar32 c) {
  return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Steps by whole code points, so a surrogate pair is not cut in half. The result is a read-only
// alias into the buffer of `s`, which must outlive it.
icu::UnicodeString trimmedSpaces(const icu::UnicodeString& s) {
  int32_t a = 0, b = s.length();
  while (a < b && isSpace(s.char32At(a))) a = s.moveIndex32(a, 1);
  while (b > a) {
    int32_t prev = s.moveIndex32(b, -1);
    if (!isSpace(s.char32At(prev))) break;
    b = prev;
  }
  return s.tempSubStringBetween(a, b);
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

Environment dotenv(std::string_view text) {
  Environment env;
  icu::UnicodeString all = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  std::vector<icu::UnicodeString> lines;
  int32_t start = 0;
  for (int32_t i = 0; i < all.length();) {
    UChar32 c = all.char32At(i);
    int32_t next = all.moveIndex32(i, 1);
    if (isLineBreak(c)) {
      // The lines are aliases into `all`, which must stay alive and unchanged until parsing ends.
      // Blank lines are not kept.
      if (i > start) lines.push_back(all.tempSubStringBetween(start, i));
      if (c == '\r' && next < all.length() && all.charAt(next) == '\n') ++next;
      start = next;
    }
    i = next;
  }
  // Picks up a last line that has no line break after it.
  if (all.length() > start) lines.push_back(all.tempSubStringBetween(start));
  for (const auto& raw : lines) {
    icu::UnicodeString line = trimmedSpaces(raw);
    if (line.startsWith(icu::UnicodeString("export "))) line = trimmedSpaces(line.tempSubString(7));
    if (line.startsWith(icu::UnicodeString("#"))) continue;
    int32_t eq = line.indexOf(u'=');
    if (eq < 0) continue;
    icu::UnicodeString name = trimmedSpaces(line.tempSubString(0, eq));
    icu::UnicodeString value = trimmedSpaces(line.tempSubString(eq + 1));
    UChar first = value.length() ? value.charAt(0) : 0;
    // The length test keeps a lone quote mark from serving as both the opening and the closing
    // one. Inside quotes nothing is interpreted: a " #" stays, and so does a backslash.
    if (value.countChar32() >= 2 && (first == '"' || first == '\'') && value.charAt(value.length() - 1) == first) {
      value = value.tempSubStringBetween(1, value.length() - 1);
    } else {
      // A comment needs a space before its '#', so `blue # note` gives "blue" while `blue#2` stays
      // whole.
      int32_t comment = value.indexOf(icu::UnicodeString(" #"));
      if (comment >= 0) value = trimmedSpaces(value.tempSubString(0, comment));
    }
    if (name.isEmpty()) continue;
    bool valid = true;
    for (int32_t i = 0; i < name.length(); i = name.moveIndex32(i, 1)) {
      UChar32 c = name.char32At(i);
      // Letters and digits of any script pass, but one other character drops the whole line:
      // MY-KEY=1 is ignored.
      if (!(c == '_' || u_isalpha(c) || u_isdigit(c))) valid = false;
    }
    if (!valid) continue;
    // When a name appears twice, the later line wins.
    env[utf8(name)] = utf8(value);
  }
  return env;
}

Environment geminiHomeEnvironment(const std::string& homeFolder) {
  auto readFile = [](const std::string& path) -> std::optional<std::string> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
  };
  auto text = readFile(homeFolder + "/.gemini/.env");
  // The second file is read only when the first can't be; the two are not merged. An empty
  // ~/.gemini/.env therefore still hides ~/.env.
  if (!text) text = readFile(homeFolder + "/.env");
  if (!text) return {};
  // Gemini CLI's debug switches would flood the conversation on its output.
  Environment env = dotenv(*text);
  env.erase("DEBUG");
  env.erase("DEBUG_MODE");
  return env;
}

}  // namespace korvessan::EditorDiscovery
