/*
 * Finds the desktop application's executable and spawns it on a film, with a filtered environment.
 * open asks application for the path, builds argv and the environment entries that passedOn
 * accepts, and calls posix_spawn directly, with no shell in between. A missing executable or a
 * failed spawn is logged and comes back as false. After a successful spawn a detached thread reaps
 * the child, so the caller never waits for it.
 */
#include "tools/runtime/ApplicationLauncher.hpp"

#include "core/support/KorvessanLog.hpp"

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace korvessan::ApplicationLauncher {

namespace {

// The error_code overload answers false for a missing path instead of throwing. The regular-file
// test is needed because a directory can pass X_OK too.
bool isExecutable(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// What a desktop program needs of ours; keys and tokens stay behind.
bool passedOn(std::string_view entry) {
  static constexpr std::string_view names[] = {"HOME",
                                               "PATH",
                                               "USER",
                                               "LOGNAME",
                                               "LANG",
                                               "DISPLAY",
                                               "WAYLAND_DISPLAY",
                                               "XAUTHORITY",
                                               "DBUS_SESSION_BUS_ADDRESS",
                                               "XDG_RUNTIME_DIR",
                                               "TMPDIR",
                                               "KORVESSAN_TESTING"};
  // The name is what stands before the first equals sign and is compared whole: "LC_ALL=C" passes
  // by its prefix, while "PATHX=1" gives "PATHX" and is dropped.
  size_t equals = entry.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view name = entry.substr(0, equals);
  if (name.starts_with("LC_") || name.starts_with("XDG_")) return true;
  for (auto allowed : names)
    if (name == allowed) return true;
  return false;
}

}  // namespace

std::optional<fs::path> application() {
  if (const char* named = std::getenv("KORVESSAN_APP"); named && *named) {
    // A variable that is set and not empty decides alone: a relative or non-executable path ends
    // in none, without falling back to the executable beside this program.
    fs::path path(named);
    if (path.is_absolute() && isExecutable(path)) return path;
    return std::nullopt;
  }
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  fs::path beside = self.parent_path() / "korvessan-app";
  if (isExecutable(beside)) return beside;
  return std::nullopt;
}

bool open(const fs::path& film) {
  auto app = application();
  if (!app) {
    KorvessanLog::warning("Korvessan’s application isn’t installed on this computer, so the film can’t be shown in it",
                          "tools");
    return false;
  }
  std::string program = app->string();
  std::string folder = film.string();
  // These pointers reach into program and folder, so both strings must stay alive and unchanged
  // until the spawn returns; the null ends the array.
  std::vector<char*> argv = {program.data(), const_cast<char*>("--open"), folder.data(), nullptr};
  std::vector<char*> env;
  for (char** entry = environ; entry && *entry; ++entry)
    if (passedOn(*entry)) env.push_back(*entry);
  env.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int result = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), env.data());
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error number, so strerror takes result and not errno.
  if (result != 0) {
    KorvessanLog::warning(fmt::format("Korvessan’s application couldn’t be started: {}", std::strerror(result)),
                          "tools");
    return false;
  }
  // The application lives on by itself; only its exit status is collected.
  std::thread([pid] {
    int status = 0;
    // Waiting collects the child, which would otherwise stay a zombie after it exits; a wait
    // broken by a signal is repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace korvessan::ApplicationLauncher
