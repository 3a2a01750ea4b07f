// Cold start of the tool server: from starting `korvessan mcp --project <film>`
// to the answer of its `tools/list`, against the smallest MCP server the
// Node SDK makes (tests/js/minimal-server.mjs), measured the same way.

#include "BenchFilm.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"bench","version":"1"}}})"
    "\n"
    R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
    "\n"
    R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
    "\n";

// Starts the program, sends the handshake and the list request, and returns
// once the answer with id 2 has arrived; then closes its input and reaps it.
bool coldStart(const std::vector<std::string>& argv) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  bool answered = false;
  if (spawned == 0 &&
      ::write(in[1], kInitialize.data(), kInitialize.size()) == static_cast<ssize_t>(kInitialize.size())) {
    std::string seen;
    char chunk[65536];
    while (!answered) {
      pollfd fd{out[0], POLLIN, 0};
      if (::poll(&fd, 1, 30000) <= 0) break;
      ssize_t n = ::read(out[0], chunk, sizeof chunk);
      if (n <= 0) break;
      seen.append(chunk, static_cast<size_t>(n));
      answered = seen.find("\"id\":2") != std::string::npos && seen.find("\"tools\"") != std::string::npos &&
                 seen.back() == '\n';
    }
  }
  ::close(in[1]);
  ::close(out[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return answered;
}

using korvessan::bench::Film;

void BM_KorvessanMcpColdStart(benchmark::State& state) {
  static Film film;
  for (auto _ : state)
    if (!coldStart({KORVESSAN_BINARY, "mcp", "--project", film.path})) state.SkipWithError("no tools/list answer");
}
BENCHMARK(BM_KorvessanMcpColdStart)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_NodeSdkMinimalServerColdStart(benchmark::State& state) {
  std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/minimal-server.mjs";
  for (auto _ : state)
    if (!coldStart({"node", script})) state.SkipWithError("no tools/list answer (is node and the SDK installed?)");
}
BENCHMARK(BM_NodeSdkMinimalServerColdStart)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
