#pragma once

// Crash files for Linux, which writes none of its own. Each process installs
// the handler once, first thing in main; a crash signal then leaves one file
// in the crash folder: a JSON header line, then a JSON body, the form that
// CrashReporting::read expects. A launcher whose child dies of a crash signal
// writes the child's file with `childCrashed`.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan::CrashHandler {

// Handles SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP and SIGSYS: the
// file is written with async-signal-safe calls only (never the environment or
// the arguments), then the signal ends the process as it would have. The
// folder is made now; a later install replaces the name and folder.
void install(std::string_view processName, const std::filesystem::path& folder);
// Into CrashReporting::diagnosticReports().
void install(std::string_view processName);

bool isCrashSignal(int signal);

// The name this process gives its crash files: the installed name, else
// "korvessan".
std::string processName();

// A child named `name` ended by `signal`: when that is a crash signal, writes
// its crash file naming this process as the parent and answers its path.
// Nothing when the child wrote its own file (our executables do) or the file
// can't be written; never throws.
std::optional<std::filesystem::path> childCrashed(std::string_view name, pid_t pid, int signal,
                                                  const std::filesystem::path& folder);
std::optional<std::filesystem::path> childCrashed(std::string_view name, pid_t pid, int signal);

}  // namespace korvessan::CrashHandler
