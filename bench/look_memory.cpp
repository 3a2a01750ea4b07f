// What the tool server holds once a look is over: a real `korvessan mcp` on
// a film of ten 4-second takes (720p, a tone under each), its resident and
// anonymous memory at rest before the look, just after `korvessan_index`
// has looked at every take, and at rest 20 s later (what the server gives
// back, it gives back every 15 s), with the look's time.
// The sound model is off, so what is measured is what the look's threads
// leave behind, not a model kept for the next look.

#include "BenchFilm.hpp"
#include "BenchPrograms.hpp"
#include "core/Ids.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Starts a tool server as a child process, sends it one JSON line per request over a pair of
// pipes, and reads its memory from /proc while it works. The benchmark first fills a film with
// takes and lets go of the store, then starts a server on that film, measures it, asks for the
// look and polls until ten takes count as done or failed. Text read past one answer is kept for
// the next, so calls have to go one after another. An empty answer is taken to mean that the
// server is not there, and ends the benchmark.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::bench;

// A field of /proc/<pid>/status in MB.
double statusMB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // The kernel writes such a line as a name, a colon, padding and a count in kB. "VmRSS:   20480
  // kB" gives 20480 / 1024 = 20, because stod skips the padding and stops before the unit.
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
  // A process that has ended, or a field it does not have, reads as 0 and not as an error.
  return 0;
}

class Server {
public:
  explicit Server(const std::string& film) {
    int in[2], out[2];
    // Close-on-exec keeps the parent's ends out of the child. If the child held a copy of the
    // write end of its own input, closing that end here would never give it an end of file. The
    // duplicates made onto 0 and 1 below stay open through exec.
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv = {KORVESSAN_BINARY, "mcp", "--project", film};
    // posix_spawn wants a list of pointers ended by a null. They point into the strings of argv,
    // which must not change or go away before the call returns.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  // Closing the input gives the server its end of file. The output is then drained before the
  // wait, since a server blocked on a full pipe could not exit and waitpid would not return.
  ~Server() {
    ::close(input_);
    char chunk[65536];
    while (::read(output_, chunk, sizeof chunk) > 0) {
    }
    ::close(output_);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }

  // The answer to one call of `tool`.
  std::string call(const std::string& tool, const std::string& arguments) {
    const std::string line = R"({"jsonrpc":"2.0","id":)" + std::to_string(++id_) +
                             R"(,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" + arguments +
                             "}}\n";
    // A pipe can take part of a line, so the rest is sent from where the last write stopped.
    for (std::size_t done = 0; done < line.size();) {
      const ssize_t n = ::write(input_, line.data() + done, line.size() - done);
      if (n <= 0) return {};
      done += std::size_t(n);
    }
    for (;;) {
      // One read can bring half an answer or more than one. Whatever follows the newline stays in
      // read_, and the id in the answer is not compared with the one sent.
      if (const std::size_t end = read_.find('\n'); end != std::string::npos) {
        std::string answer = read_.substr(0, end);
        read_.erase(0, end + 1);
        return answer;
      }
      char chunk[65536];
      const ssize_t n = ::read(output_, chunk, sizeof chunk);
      if (n <= 0) return {};
      read_.append(chunk, std::size_t(n));
    }
  }

  pid_t pid = -1;

private:
  int input_ = -1, output_ = -1;
  int id_ = 0;
  std::string read_;
};

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void BM_WhatALookOfTenTakesLeavesHeld(benchmark::State& state) {
  ::setenv("KORVESSAN_SOUND_MODEL", "none", 1);
  Film film;
  {
    auto store = std::make_unique<ProjectStore>(film.path);
    // The tone rises with the take, from 220 Hz for take-1 to 220 + 40 * 9 = 580 Hz for take-10,
    // so no two takes sound the same.
    for (int i = 0; i < 10; ++i) {
      const fs::path take = fs::path(film.folder) / ("take-" + std::to_string(i + 1) + ".mov");
      runQuietly({"ffmpeg",    "-v",         "error",   "-y",
                  "-f",        "lavfi",      "-i",      "testsrc2=size=1280x720:rate=25:duration=4",
                  "-f",        "lavfi",      "-i",      "sine=f=" + std::to_string(220 + 40 * i) + ":d=4",
                  "-c:v",      "libx264",    "-preset", "veryfast",
                  "-pix_fmt",  "yuv420p",    "-c:a",    "aac",
                  "-shortest", take.string()});
      MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
      asset.id = newID("asset");
      asset.name = take.stem().string();
      store->addAsset(asset, true, std::nullopt, std::nullopt, store->revision(), newID("key"));
    }
  }
  for (auto _ : state) {
    Server server(film.path);
    // An answer here shows that the server is up and handling requests, so its start does not fall
    // into the look's time.
    if (server.pid < 0 || server.call("korvessan_inspect", "{}").empty()) {
      state.SkipWithError("the server did not answer");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double anonBefore = statusMB(server.pid, "RssAnon"), residentBefore = statusMB(server.pid, "VmRSS");
    const auto start = std::chrono::steady_clock::now();
    server.call("korvessan_index", "{}");
    for (;;) {
      const std::string shots = server.call("korvessan_shots", R"({"limit":0})");
      if (shots.empty()) {
        state.SkipWithError("the server ended during the look");
        return;
      }
      // The tool's JSON comes inside a JSON string with its quotes escaped, so the raw literals
      // contain the backslashes too. Failed takes are counted because one of them would otherwise
      // keep the loop waiting for a tenth "done".
      if (count(shots, R"(\"index\":\"done\")") + count(shots, R"(\"index\":\"failed\")") >= 10) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // The end is noticed only at a poll, so this can run over by the 250 ms pause and the time of
    // a call.
    const double lookSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double anonAfter = statusMB(server.pid, "RssAnon"), residentAfter = statusMB(server.pid, "VmRSS");
    // VmHWM is the highest resident size since the server began, so it includes peaks that fell
    // between two polls.
    const double peak = statusMB(server.pid, "VmHWM");
    std::this_thread::sleep_for(std::chrono::seconds(20));
    state.counters["anon MB before"] = anonBefore;
    state.counters["anon MB after"] = anonAfter;
    state.counters["anon MB at rest"] = statusMB(server.pid, "RssAnon");
    state.counters["resident MB before"] = residentBefore;
    state.counters["resident MB after"] = residentAfter;
    state.counters["resident MB at rest"] = statusMB(server.pid, "VmRSS");
    state.counters["peak resident MB"] = peak;
    state.counters["look s"] = lookSeconds;
  }
}
// The iteration's own time includes the server's start and the 2 s and 20 s sleeps. The look alone
// is in the "look s" counter.
BENCHMARK(BM_WhatALookOfTenTakesLeavesHeld)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
