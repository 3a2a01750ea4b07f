// What one large line costs the tool server: the peak resident size of a
// real `korvessan mcp` that reads a call whose arguments hold N empty
// objects, beside the line's size and beside a server that read a small one,
// with `--project` and without; the same of a live server, read from /proc
// above the server at rest, for a list a tool takes (with a film, and
// without one for a call naming a film or none); and the peak of a server
// answering one batch of 1,024 requests, `tools/list` but the first, beside
// one that answered two.

#include "BenchFilm.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string callLine(int64_t objects) {
  std::string line =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"korvessan_inspect","arguments":{"x":[)";
  line.reserve(line.size() + 3 * size_t(objects) + 8);
  for (int64_t i = 0; i < objects; ++i) line += i ? ",{}" : "{}";
  line += "]}}}\n";
  return line;
}

// A batch of `requests`: a call first, so that the tools are loaded in
// every server measured, then lists.
std::string listBatch(int requests) {
  std::string line =
      R"([{"jsonrpc":"2.0","id":0,"method":"tools/call","params":{"name":"korvessan_inspect","arguments":{}}})";
  for (int i = 1; i < requests; ++i)
    line += R"(,{"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"tools/list"})";
  return line + "]\n";
}

// A server on pipes, `film` empty for none: its id and the ends of its input
// and output this side holds, or false when it could not be started.
bool startServer(const std::string& film, pid_t& pid, int in[2], int out[2]) {
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv = {KORVESSAN_BINARY, "mcp"};
  if (!film.empty()) {
    argv.push_back("--project");
    argv.push_back(film);
  }
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  return spawned == 0;
}

// Serves one line and ends; the server's peak resident size in bytes, or -1.
// `film` empty: the server starts without a film.
long peakServing(const std::string& film, const std::string& line) {
  int in[2], out[2];
  pid_t pid = -1;
  if (!startServer(film, pid, in, out)) return -1;
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(in[1], line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  // The answer is awaited before the input ends, so the call runs to its end.
  std::string seen;
  char chunk[65536];
  while (seen.find('\n') == std::string::npos) {
    ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    seen.append(chunk, size_t(n));
  }
  ::close(in[1]);
  while (::read(out[0], chunk, sizeof chunk) > 0) {
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return -1;
  return usage.ru_maxrss * 1024;
}

using korvessan::bench::Film;

Film& film() {
  static Film made;
  return made;
}

// Arguments: the objects in the line, and 1 to serve a film with `--project`, 0 to serve none.
void BM_PeakMemoryOfALine(benchmark::State& state) {
  const std::string served = state.range(1) ? film().path : std::string();
  const long baseline = peakServing(served, callLine(1));
  const std::string line = callLine(state.range(0));
  long peak = 0;
  for (auto _ : state) peak = std::max(peak, peakServing(served, line));
  if (peak < 0 || baseline < 0) state.SkipWithError("the server did not answer");
  state.counters["line_bytes"] = double(line.size());
  state.counters["peak_bytes"] = double(peak);
  state.counters["baseline_bytes"] = double(baseline);
  state.counters["bytes_per_line_byte"] = double(peak - baseline) / double(line.size());
}
BENCHMARK(BM_PeakMemoryOfALine)
    ->ArgNames({"objects", "project"})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({4000000, 1})
    ->Args({1000000, 0})
    ->Args({4000000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The peak resident size (VmHWM) of a live process, from /proc; 0 when unread.
long residentPeak(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  return 0;
}

// A call of the sound measure whose ranges hold N empty objects, naming
// `projectPath` when one is given.
std::string rangesLine(const std::string& projectPath, int64_t objects) {
  std::string line =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"korvessan_measure_audio","arguments":{)";
  if (!projectPath.empty()) line += R"("projectPath":")" + projectPath + R"(",)";
  line += R"("ranges":[)";
  line.reserve(line.size() + 3 * size_t(objects) + 8);
  for (int64_t i = 0; i < objects; ++i) line += i ? ",{}" : "{}";
  return line + "]}}}\n";
}

// A live server's peak above its rest, in bytes: at rest once it has
// answered the handshake and `small`, read again once `large` is answered,
// before its input ends. -1 when it did not answer.
long livePeakAboveRest(const std::string& film, const std::string& small, const std::string& large) {
  int in[2], out[2];
  pid_t pid = -1;
  if (!startServer(film, pid, in, out)) return -1;
  std::string pending;
  const auto answered = [&] {
    char chunk[65536];
    for (;;) {
      if (auto end = pending.find('\n'); end != std::string::npos) {
        pending.erase(0, end + 1);
        return true;
      }
      ssize_t n = ::read(out[0], chunk, sizeof chunk);
      if (n == 0 || (n < 0 && errno != EINTR)) return false;
      if (n > 0) pending.append(chunk, size_t(n));
    }
  };
  const auto send = [&](const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(in[1], text.data() + done, text.size() - done);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  };
  long above = -1;
  if (send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
           R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})"
           "\n") &&
      answered() &&
      send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
           "\n"
           R"({"jsonrpc":"2.0","id":-1,"method":"tools/list"})"
           "\n") &&
      answered() && send(small) && answered()) {
    const long rest = residentPeak(pid);
    if (send(large) && answered()) above = residentPeak(pid) - rest;
  }
  ::close(in[1]);
  while (answered()) {
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return above;
}

// Arguments: 1 to serve the film with `--project`; without it, 1 for a call
// naming the film, 0 for one naming none.
void BM_LivePeakOfAListAToolTakes(benchmark::State& state) {
  const bool bound = state.range(0) != 0;
  const std::string named = bound ? std::string() : state.range(1) ? film().path : film().folder + "/None.korvessan";
  const std::string large = rangesLine(named, 1000000);
  long above = 0;
  for (auto _ : state)
    above = std::max(above, livePeakAboveRest(bound ? film().path : std::string(), rangesLine(named, 1), large));
  if (above < 0) state.SkipWithError("the server did not answer");
  state.counters["line_bytes"] = double(large.size());
  state.counters["above_rest_bytes"] = double(above);
  state.counters["bytes_per_line_byte"] = double(above) / double(large.size());
}
BENCHMARK(BM_LivePeakOfAListAToolTakes)
    ->ArgNames({"project", "filmNamed"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One batch of 1,024 requests, all lists but its first: its answers are
// bounded, so the peak above a server that answered a batch of that call and
// one list stays within tens of megabytes.
void BM_PeakMemoryOfAListBatch(benchmark::State& state) {
  const long idle = peakServing(film().path, listBatch(2));
  const std::string line = listBatch(int(state.range(0)));
  long peak = 0;
  for (auto _ : state) peak = std::max(peak, peakServing(film().path, line));
  if (peak < 0 || idle < 0) state.SkipWithError("the server did not answer");
  state.counters["line_bytes"] = double(line.size());
  state.counters["peak_bytes"] = double(peak);
  state.counters["idle_bytes"] = double(idle);
  state.counters["above_idle_MB"] = double(peak - idle) / double(1 << 20);
}
BENCHMARK(BM_PeakMemoryOfAListBatch)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
