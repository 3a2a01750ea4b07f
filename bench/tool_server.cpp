#include "core/json/Json.hpp"
#include "tools/activity/EditorActivityLog.hpp"
#include "tools/server/EditorClientTransport.hpp"
#include "tools/server/JsonRpcServer.hpp"
#include "tools/server/KorvessanMCPServer.hpp"
#include "tools/server/MessageTransport.hpp"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace korvessan;

namespace {

std::string toolCall(int operations) {
  JSONValue ops = JSONValue::array();
  for (int i = 0; i < operations; ++i)
    ops.push_back({{"op", "trim"}, {"clipID", "clip-" + std::to_string(i)}, {"frames", -6}, {"note", "7"}});
  return json::dump(JSONValue{{"jsonrpc", "2.0"},
                              {"id", 7},
                              {"method", "tools/call"},
                              {"params", {{"name", "korvessan_edit"}, {"arguments", {{"operations", ops}}}}}});
}

// Every incoming message passes the transport's clean-up; ordinary ones
// must cost a byte search and nothing more.
void BM_SanitizeOrdinaryMessage(benchmark::State& state) {
  std::string message = toolCall(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(EditorClientTransport::sanitized(message));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_SanitizeOrdinaryMessage)->Arg(1)->Arg(100);

void BM_SanitizeInitializeWithExperimental(benchmark::State& state) {
  std::string message =
      R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{"experimental":{"a":{}},"roots":{}},)"
      R"("clientInfo":{"name":"agent","version":"1.0"},"protocolVersion":"2025-06-18"}})";
  for (auto _ : state) benchmark::DoNotOptimize(EditorClientTransport::sanitized(message));
}
BENCHMARK(BM_SanitizeInitializeWithExperimental);

class NullTransport : public MessageTransport {
public:
  void connect() override {}
  void disconnect() override {}
  void send(const std::string& message) override { benchmark::DoNotOptimize(message.data()); }
  std::optional<std::string> receive() override { return std::nullopt; }
};

// One ping through the protocol: parse, dispatch, answer.
void BM_PingRoundTrip(benchmark::State& state) {
  JsonRpcServer server(ServerIdentity{"Korvessan", "0.2.0"});
  NullTransport transport;
  std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
  for (auto _ : state) server.handle(ping, transport);
}
BENCHMARK(BM_PingRoundTrip);

// Counts what it is sent, so a benchmark can wait for an answer.
class CountingTransport : public MessageTransport {
public:
  void connect() override {}
  void disconnect() override {}
  void send(const std::string& message) override {
    benchmark::DoNotOptimize(message.data());
    std::lock_guard lock(mutex_);
    ++sent_;
    changed_.notify_all();
  }
  std::optional<std::string> receive() override { return std::nullopt; }
  void waitFor(int64_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return sent_ >= count; });
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t sent_ = 0;
};

// One quick call handed to the pool and answered, waited for: the cost a
// single tool call pays for the pool, beside the thread of its own each call
// used to get (BM_QuickCallOnAThreadOfItsOwn).
void BM_QuickCallThroughThePool(benchmark::State& state) {
  JsonRpcServer server(ServerIdentity{"Korvessan", "0.2.0"});
  server.on("echo", [](const JSONValue& params, const RequestInfo&) { return params; });
  CountingTransport transport;
  std::string call = R"({"jsonrpc":"2.0","id":1,"method":"echo","params":{"a":1}})";
  int64_t sent = 0;
  for (auto _ : state) {
    server.handle(call, transport);
    transport.waitFor(++sent);
  }
}
BENCHMARK(BM_QuickCallThroughThePool)->UseRealTime();

void BM_QuickCallOnAThreadOfItsOwn(benchmark::State& state) {
  CountingTransport transport;
  JSONValue params{{"a", 1}};
  int64_t sent = 0;
  for (auto _ : state) {
    std::thread([&] {
      transport.send(json::dump(JSONValue{{"id", 1}, {"jsonrpc", "2.0"}, {"result", params}}));
    }).detach();
    transport.waitFor(++sent);
  }
}
BENCHMARK(BM_QuickCallOnAThreadOfItsOwn)->UseRealTime();

// A limited call: its watch is an entry in the one watch list, its time
// limit the operation's own thread.
void BM_QuickLimitedCall(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(KorvessanMCPServer::limited("korvessan_inspect", [] {
      return ToolResponse{JSONValue{{"ok", true}}, {}, {}};
    }));
}
BENCHMARK(BM_QuickLimitedCall)->UseRealTime();

// The wording runs before every call of an editor run.
void BM_WordAnEditBatch(benchmark::State& state) {
  EditorActivityLog::Context context;
  Project film("Bench");
  for (int i = 0; i < 200; ++i)
    film.sequences.front().clips.push_back(Clip("clip-" + std::to_string(i), "asset-" + std::to_string(i), "c",
                                                ClipKind::video, 0, MediaTime::fromSeconds(i * 2.0),
                                                MediaRange::fromSeconds(0, 2), 1.0));
  context.project = film;
  JSONValue arguments = json::parse(toolCall(static_cast<int>(state.range(0))))["params"]["arguments"];
  for (auto _ : state) benchmark::DoNotOptimize(EditorActivityLog::activity("korvessan_edit", arguments, context));
}
BENCHMARK(BM_WordAnEditBatch)->Arg(1)->Arg(50);

}  // namespace
