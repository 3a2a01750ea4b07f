#pragma once

// The watchdog started once at launch: `korvessan reap` reads the registry's
// "+"/"-" lines on its input and, when the application dies and the pipe
// closes, stops every group still alive.

#include "core/support/ChildProcesses.hpp"

#include <filesystem>
#include <optional>

namespace korvessan::ReaperLaunch {

// Ignores SIGPIPE (every call), then starts the reaper unless one runs.
// Without a companion executable there is no reaper and no message.
void start();
// The same with the companion found by the caller (tests); none: no reaper.
void start(const std::optional<std::filesystem::path>& companion);
// The reaper once launched; never cleared.
const std::optional<ChildProcess>& reaper();

}  // namespace korvessan::ReaperLaunch
