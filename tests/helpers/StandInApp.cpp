// Stand-in for the application in the cli tests.
//   stand_in_app log <count> <tag>   logs <count> numbered lines, then exits
//   stand_in_app children <korvessan>
//       starts `korvessan reap`, launches three children in groups of their
//       own through the registry, prints "reaper <pid>", one "group <id>" line
//       per child and "ready", then waits to be killed
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

using namespace korvessan;

namespace {

int logLines(std::string_view countText, std::string_view tag) {
  int count = 0;
  std::from_chars(countText.data(), countText.data() + countText.size(), count);
  for (int i = 0; i < count; ++i) KorvessanLog::info(std::string(tag) + " line " + std::to_string(i), "test");
  return 0;
}

int children(const char* korvessan) {
  ChildProcess reaper = ChildProcesses::startReaper(korvessan);
  const char* scripts[] = {
      // ends at SIGINT
      "exec sleep 300",
      // a background job ignores SIGINT: the group ends at SIGTERM
      "sleep 300 & sleep 300",
      // deaf to both: the group ends at SIGKILL
      "trap '' INT TERM; sleep 300 & sleep 300",
  };
  std::printf("reaper %d\n", int(reaper.pid()));
  std::vector<ChildProcess> launched;
  for (const char* script : scripts) {
    ChildLaunch how;
    how.program = "/bin/sh";
    how.arguments = {"-c", script};
    how.output = how.errors = ChildStream::null;
    launched.push_back(ChildProcesses::launch(how));
    std::printf("group %d\n", int(launched.back().pid()));
  }
  // Let every shell reach its traps and start its jobs before we are killed.
  ::usleep(300'000);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "log" && argc == 4) return logLines(argv[2], argv[3]);
  if (mode == "children" && argc == 3) return children(argv[2]);
  std::fputs("usage: stand_in_app log <count> <tag> | children <korvessan>\n", stderr);
  return 2;
}
