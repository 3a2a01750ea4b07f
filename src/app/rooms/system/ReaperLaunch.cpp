#include "app/rooms/system/ReaperLaunch.hpp"

#include "core/support/KorvessanLog.hpp"
#include "editor/jobs/EditorJobs.hpp"

#include <signal.h>

#include <string>
#include <thread>

namespace korvessan::ReaperLaunch {

namespace {
std::optional<ChildProcess>& launched() {
  static std::optional<ChildProcess> reaper;
  return reaper;
}
}  // namespace

const std::optional<ChildProcess>& reaper() {
  return launched();
}

void start() {
  ::signal(SIGPIPE, SIG_IGN);
  if (launched()) return;
  start(EditorJobs::helperPath());
}

void start(const std::optional<std::filesystem::path>& companion) {
  // A write to a reader that has gone must fail, not end the application.
  ::signal(SIGPIPE, SIG_IGN);
  if (launched() || !companion) return;
  try {
    launched() = ChildProcesses::startReaper(*companion);
  } catch (const std::exception& e) {
    KorvessanLog::warning(std::string("Couldn’t start the reaper: ") + e.what(), "processes");
    return;
  }
  // Only logs; there is no second reaper.
  std::thread([child = *launched()] {
    auto end = child.wait();
    KorvessanLog::warning("The reaper stopped (status " + std::to_string(end.status) +
                              "); programs won’t be stopped if Korvessan crashes.",
                          "processes");
  }).detach();
}

}  // namespace korvessan::ReaperLaunch
