// Each test process works in a temporary folder of its own, inside the one
// it was given, and removes it whole when it ends: what a case, a program it
// starts or a thread still running at the end leaves there (lock files,
// caches, an agent's own scratch folders) goes with it, also when a case
// fails. A forked child that exits leaves its parent's folder alone.
//
// Included once in each test program (PrivateTemp.cpp, or a program's own
// main file where the tests' units can't take a file of their own).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Plain storage: the removal runs after every static object is destroyed.
char testsPrivateTemporaryFolder[PATH_MAX] = {};
pid_t testsPrivateTemporaryOwner = 0;

void removeTestsPrivateTemporaryFolder() {
  if (!testsPrivateTemporaryFolder[0] || ::getpid() != testsPrivateTemporaryOwner) return;
  std::error_code ec;
  std::filesystem::remove_all(testsPrivateTemporaryFolder, ec);
}

// The test run this process belongs to: the process id and start time of
// the nearest ctest above it, "" when none is. Read from /proc with plain
// calls, as it runs before the library's streams are made.
std::string testsOwnRun() {
  pid_t pid = ::getppid();
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    char path[64], line[1024];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0) return {};
    line[n] = '\0';
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const char* nameStart = std::strchr(line, '(');
    const char* nameEnd = std::strrchr(line, ')');
    if (!nameStart || !nameEnd || nameEnd < nameStart) return {};
    const std::string name(nameStart + 1, nameEnd);
    // The fields after the name, from the state (field 3) on.
    std::string fields[20];
    const char* at = nameEnd + 1;
    for (std::string& field : fields) {
      while (*at == ' ') ++at;
      const char* end = at;
      while (*end && *end != ' ') ++end;
      field.assign(at, end);
      at = end;
    }
    if (name == "ctest") return std::to_string(pid) + " " + fields[19];  // field 22: the start time
    pid = static_cast<pid_t>(std::atoi(fields[1].c_str()));
  }
  return {};
}

// Before the test files' own static objects, which may ask for the folder.
// A test program that a case starts again as a helper (a death test, a
// stand-in program) works in its starter's folder: it may be killed, and
// the starter removes the folder when it ends.
__attribute__((constructor(101))) void useTestsPrivateTemporaryFolder() {
  const char* given = std::getenv("TMPDIR");
  const char* starters = std::getenv("KORVESSAN_TESTS_TEMPORARY");
  if (starters && given && std::strcmp(starters, given) == 0) return;
  std::string pattern =
      std::string(given && *given ? given : "/tmp") + "/korvessan-run-" + std::to_string(::getpid()) + "-XXXXXX";
  if (pattern.size() >= sizeof testsPrivateTemporaryFolder || !::mkdtemp(pattern.data())) return;
  std::memcpy(testsPrivateTemporaryFolder, pattern.c_str(), pattern.size() + 1);
  testsPrivateTemporaryOwner = ::getpid();
  // Its run noted in it, so the run's last check tells its own folders from
  // those another run beside it leaves.
  if (const std::string run = testsOwnRun(); !run.empty()) {
    const std::string note = std::string(testsPrivateTemporaryFolder) + "/.run";
    const int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      [[maybe_unused]] const ssize_t written = ::write(fd, run.data(), run.size());
      ::close(fd);
    }
  }
  ::setenv("TMPDIR", testsPrivateTemporaryFolder, 1);
  ::setenv("KORVESSAN_TESTS_TEMPORARY", testsPrivateTemporaryFolder, 1);
  // Without a session's runtime folder Qt and the sound server make one in
  // the temporary folder; they make it in this one then.
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    const std::string runtime = std::string(testsPrivateTemporaryFolder) + "/runtime";
    if (::mkdir(runtime.c_str(), 0700) == 0) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  // The spelling library keeps a word list of the user's own beside each
  // dictionary it opens: a test's are made here, never in the user's settings.
  ::setenv("ENCHANT_CONFIG_DIR", testsPrivateTemporaryFolder, 1);
  std::atexit(removeTestsPrivateTemporaryFolder);
  // The application's tests end as the application does, by quick_exit.
  std::at_quick_exit(removeTestsPrivateTemporaryFolder);
}

}  // namespace
