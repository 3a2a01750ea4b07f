// `korvessan mcp --project <film>` serving a real film: through the MCP SDK's
// own client, and over raw pipes for answers that overtake each other and
// for the end of input.

#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"
#include "core/model/JobRecord.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/StoreSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace korvessan::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* kBinary = KORVESSAN_BINARY;

// A film with one running job owned by this (live) test process, so that the
// server, which is another process, can neither finish nor cancel it.
struct HeldFilm {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  std::string path = (folder / "Held.korvessan").string();
  std::string job = "job-held";
  HeldFilm() {
    auto store = ProjectStore::create(path, "Held");
    double now = store::now();
    store->jobs().saveJob(JobRecord(job, "export", 0, static_cast<int32_t>(::getpid()), "running", "Working",
                                    std::nullopt, std::nullopt, std::nullopt, now, now, std::nullopt));
  }
};

// A server on pipes that the test writes to and reads from line by line.
class LiveServer {
public:
  explicit LiveServer(const std::string& film) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) ADD_FAILURE() << "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> argv = {kBinary, "mcp", "--project", film};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (::posix_spawn(&pid_, kBinary, &actions, nullptr, args.data(), environ) != 0) ADD_FAILURE() << "spawn failed";
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    std::signal(SIGPIPE, SIG_IGN);
  }
  ~LiveServer() {
    closeInput();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(output_);
  }
  void send(const std::string& line) {
    std::string whole = line + "\n";
    ASSERT_EQ(::write(input_, whole.data(), whole.size()), static_cast<ssize_t>(whole.size()));
  }
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  // The next whole line, or none when the limit passes first or output ends.
  std::optional<std::string> readLine(std::chrono::milliseconds limit = 20s) {
    auto until = Clock::now() + limit;
    for (;;) {
      if (size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd fd{output_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[65536];
      ssize_t n = ::read(output_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  // The exit status once the process ends within the limit; -1 otherwise.
  int waitForExit(std::chrono::milliseconds limit) {
    auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

void handshake(LiveServer& server) {
  server.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
              R"("capabilities":{},"clientInfo":{"name":"t","version":"1"}}})");
  ASSERT_TRUE(server.readLine());
  server.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
}

std::string callLine(int id, const std::string& tool, const JSONValue& arguments) {
  return json::dump(JSONValue{{"jsonrpc", "2.0"},
                              {"id", id},
                              {"method", "tools/call"},
                              {"params", {{"name", tool}, {"arguments", arguments}}}});
}

TEST(RuntimeServer, TheSdkClientReadsTheFilmAndMeetsRefusalsAndTheLimit) {
  std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/runtime-client.mjs";
  ASSERT_TRUE(
      std::filesystem::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  HeldFilm film;
  auto run = subprocess::runProgram({"node", script, kBinary, film.path, film.job}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  JSONValue seen = json::parse(run.out);
  EXPECT_EQ(seen["projectName"], "Held");
  EXPECT_GT(seen["tools"].get<int>(), 30);
  EXPECT_EQ(seen["notes"], JSONValue({{"comments", JSONValue::array()}, {"hasMore", false}, {"nextCursor", 0}}));
  EXPECT_EQ(seen["firstEvent"], "project.created");
  EXPECT_EQ(seen["refusal"],
            JSONValue({{"code", "invalid_arguments"},
                       {"message", "arguments.since: expected a number, not the text “soon”. Nothing was changed; "
                                   "call korvessan_events again with this put right."}}));
  EXPECT_EQ(seen["stuck"],
            JSONValue({{"code", "tool_stuck"},
                       {"message", "korvessan_job didn’t finish in 0 minutes and was stopped. Don’t call it the same "
                                   "way again: try a shorter passage or fewer frames, or look at what you changed there "
                                   "last (an effect or graphic that never finishes). Then carry on."}}));
}

TEST(RuntimeServer, AnswersOvertakeEachOtherWholeAndEndOfInputCancels) {
  HeldFilm film;
  LiveServer server(film.path);
  handshake(server);
  // A call that waits a second, then a quick one: the quick answer comes first.
  server.send(callLine(1, "korvessan_job", JSONValue{{"jobID", film.job}, {"wait", 1}}));
  server.send(callLine(2, "korvessan_events", JSONValue::object()));
  server.send(callLine(3, "korvessan_inspect", JSONValue::object()));
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    auto line = server.readLine();
    ASSERT_TRUE(line);
    JSONValue answer = json::parse(*line);  // every line is one whole message
    order.push_back(answer["id"].get<int>());
    EXPECT_EQ(answer["result"]["isError"], false) << *line;
    json::parse(answer["result"]["content"][0]["text"].get<std::string>());
  }
  EXPECT_EQ(order.back(), 1);

  // A call waiting on a job for a minute; the input ends: the server cancels it and exits.
  server.send(callLine(4, "korvessan_job", JSONValue{{"jobID", film.job}, {"wait", 60}}));
  std::this_thread::sleep_for(300ms);
  auto start = Clock::now();
  server.closeInput();
  EXPECT_EQ(server.waitForExit(15s), 0);
  EXPECT_LT(Clock::now() - start, 10s);
}

}  // namespace
}  // namespace korvessan::testing
