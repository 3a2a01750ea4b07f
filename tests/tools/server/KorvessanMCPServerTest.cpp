/*
 * Checks how KorvessanMCPServer turns tool answers, failures, time limits and cancellations into
 * the results a client gets. Most tests call its static functions directly, while two run serve on
 * a thread of its own and exchange JSON lines with it through an in-memory wire. The work of a
 * tool is played by a fake router whose answer is a lambda set by the test before the call. The
 * limits and the stuck callback are process-wide, so the fixture resets them after each test. A
 * call given up at its limit can still be running after its answer has come back, so tests whose
 * lambda captures locals by reference wait for runningCalls to reach zero before they end.
 */
#include "core/json/Json.hpp"
#include "support/TestFolder.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/server/KorvessanMCPServer.hpp"
#include "tools/server/MemoryTransport.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace korvessan;
using namespace std::chrono_literals;

namespace {

// A router whose answer each test chooses; it notes what it saw.
class FakeRouter : public ToolRouter {
public:
  // Must be set before a call reaches invoke, because calling an empty std::function throws
  // std::bad_function_call.
  std::function<ToolResponse(const std::string&, const JSONValue&)> answer;
  // Atomic because serve runs on a second thread, while the test reads the count from its own.
  std::atomic<int> cancelled{0};
  std::optional<EditorJob> seenJob;
  JSONValue seenArguments;

  ToolResponse invoke(const std::string& name, const JSONValue& arguments) override {
    // The job isn't a parameter; it is read from the context current during the call. Both notes
    // are taken before answer runs, so they hold even when answer throws.
    seenJob = CallContext::current().job;
    seenArguments = arguments;
    return answer(name, arguments);
  }
  void cancelAll() override { ++cancelled; }
};

// Waits for cancellation the way a tool does at its waits.
ToolResponse waitUntilCancelled(std::chrono::milliseconds most) {
  auto until = std::chrono::steady_clock::now() + most;
  while (std::chrono::steady_clock::now() < until) {
    checkCancellation();
    std::this_thread::sleep_for(2ms);
  }
  return ToolResponse{JSONValue{{"late", true}}};
}

// Puts the process-wide settings back after each test.
class MCPServer : public ::testing::Test {
protected:
  // Some tests shorten the limits to fractions of a second or give onStuck a lambda that refers to
  // their locals. Left in place, either would leak into the next test in the process.
  void TearDown() override {
    KorvessanMCPServer::callLimit = 600;
    KorvessanMCPServer::watchAfter = 300;
    KorvessanMCPServer::onStuck = nullptr;
  }

  // Null arguments leave the key out of the params altogether, so a test can tell a missing
  // "arguments" from an empty object.
  JSONValue call(const std::shared_ptr<FakeRouter>& router, const std::string& name, JSONValue arguments = nullptr,
                 std::optional<EditorJob> job = std::nullopt, const std::string& version = "2025-06-18") {
    JSONValue params{{"name", name}};
    if (!arguments.is_null()) params["arguments"] = arguments;
    return KorvessanMCPServer::callResult(router, job, params, RequestInfo{version, {}});
  }

  // The error travels as JSON written inside a text block, so the text has to be parsed again
  // before its code and message can be compared.
  static JSONValue errorOf(const JSONValue& result) {
    EXPECT_EQ(result["isError"], true);
    return json::parse(result["content"][0]["text"].get<std::string>());
  }

  std::string tempFile(const std::string& bytes) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/korvessan-mcp-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    files_.push_back(name);
    return name;
  }
  // GoogleTest builds a fresh fixture for each test, so the files last through the whole test body
  // and are removed even when an assertion ends it early.
  ~MCPServer() override {
    for (const auto& f : files_) ::unlink(f.c_str());
  }

private:
  std::vector<std::string> files_;
};

}  // namespace

TEST_F(MCPServer, ListsEveryToolWithItsHints) {
  std::vector<ToolDefinition> tools = {
      {"korvessan_inspect", "Read the film.", JSONValue{{"type", "object"}, {"properties", JSONValue::object()}}, true},
      {"korvessan_edit", "Change the cut.", JSONValue{{"type", "object"}}, false}};
  JSONValue listed = KorvessanMCPServer::listResult(tools);
  ASSERT_EQ(listed.size(), 1u) << "no cursor, no _meta";
  ASSERT_EQ(listed["tools"].size(), 2u);
  EXPECT_EQ(listed["tools"][0], json::parse(R"({"name":"korvessan_inspect","description":"Read the film.",
      "inputSchema":{"type":"object","properties":{}},
      "annotations":{"readOnlyHint":true,"destructiveHint":false,"openWorldHint":false}})"));
  EXPECT_EQ(listed["tools"][1]["annotations"]["readOnlyHint"], false);

  // A schema that cannot be written fails the whole list.
  tools[1].inputSchema["maximum"] = std::nan("");
  // NaN has no form in JSON. The second tool alone is spoiled, yet the call throws and the sound
  // first tool isn't listed either.
  EXPECT_THROW(KorvessanMCPServer::listResult(tools), JsonRpcError);
}

TEST_F(MCPServer, ShapesTextThenImagesThenSounds) {
  // The explicit length and the added zero byte make the data binary: a reader that stopped at a
  // zero would lose "abc". The 12 bytes encode to 16 characters without padding, while the 2-byte
  // image and the 10-byte sound below end in one and two "=" signs.
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1, '\0') + "abc";
  std::string wav = "RIFF\x01\x02wave";
  // The value is written with sorted keys and the whole number 2.0 without a fraction, so "n":2
  // comes before "path" in the expected text.
  ToolResponse response{JSONValue{{"path", "/a/b"}, {"n", 2.0}}, {tempFile(png), tempFile("xy")}, {tempFile(wav)}};
  JSONValue result = KorvessanMCPServer::successResult(response, "2025-06-18");
  EXPECT_EQ(result["isError"], false);
  const JSONValue& content = result["content"];
  ASSERT_EQ(content.size(), 4u);
  EXPECT_EQ(content[0], json::parse(R"({"type":"text","text":"{\"n\":2,\"path\":\"/a/b\"}"})"));
  EXPECT_EQ(content[1]["type"], "image");
  EXPECT_EQ(content[1]["mimeType"], "image/png");
  EXPECT_EQ(content[1]["data"], "iVBORw0KGgoAYWJj");
  EXPECT_EQ(content[2]["data"], "eHk=");
  EXPECT_EQ(content[3], json::parse(R"({"type":"audio","mimeType":"audio/wav","data":"UklGRgECd2F2ZQ=="})"));

  // Clients older than sound content get the text and the images only.
  EXPECT_EQ(KorvessanMCPServer::successResult(response, "2024-11-05")["content"].size(), 3u);
}

// A picture the call made that can't be read back is said as the cache
// folder that went out of reach, when it lay in the cache; as the file that
// can't be read elsewhere.
TEST_F(MCPServer, APictureThatCantBeReadBackIsSaidAsTheCacheFolderWhenItLayThere) {
  namespace fs = std::filesystem;
  korvessan::testing::TestFolder home;
  const fs::path caches = home / "caches";
  korvessan::testing::ScopedEnv cacheDir("KORVESSAN_CACHE_DIR", caches.string());
  const fs::path frame = caches / "project-a" / "Frames" / "frame.png";
  fs::create_directories(frame.parent_path());
  std::ofstream(frame) << "png";
  // Returns the error so that its code and message can be checked apart. If the read succeeds, the
  // made-up code "none" comes back and fails the comparison; an exception of another type escapes
  // and fails the test.
  const auto failure = [](const fs::path& path) -> KorvessanError {
    try {
      KorvessanMCPServer::successResult(ToolResponse{JSONValue::object(), {path.string()}, {}}, "2025-06-18");
    } catch (const KorvessanError& e) {
      return e;
    }
    return KorvessanError("none", "It was read.");
  };
  // The cache replaced by a file while the frame was made.
  fs::rename(caches, home / "away");
  std::ofstream(caches) << "not a folder";
  const KorvessanError inCache = failure(frame);
  EXPECT_EQ(inCache.code(), "cache_unavailable") << inCache.message();
  EXPECT_EQ(inCache.message(), "Korvessan’s cache folder " + caches.string() +
                                   " can’t be used (it isn’t a folder), so this wasn’t done. Make it a folder this "
                                   "program can read and write, or set KORVESSAN_CACHE_DIR to one that is.");
  // "gone" is never created, so the system's reason is a missing file. The last expectation checks
  // that handling the failure doesn't create the folder.
  const fs::path elsewhere = home / "gone" / "frame.png";
  const KorvessanError outside = failure(elsewhere);
  EXPECT_EQ(outside.code(), "operation_failed");
  EXPECT_EQ(outside.message(), "Couldn’t read " + elsewhere.string() + ": No such file or directory.");
  EXPECT_FALSE(fs::exists(home / "gone")) << "a folder outside the cache was made";
}

TEST_F(MCPServer, EncodesTheErrorValueWithSortedKeysAndIndexOnlyWhenPresent) {
  JSONValue plain = KorvessanMCPServer::failureResult(KorvessanError("bad_argument", "It is wrong."));
  EXPECT_EQ(plain["content"][0]["text"], R"({"code":"bad_argument","message":"It is wrong."})");
  EXPECT_EQ(plain["content"].size(), 1u);
  EXPECT_EQ(plain["isError"], true);
  // The third argument is the index. In sorted order it falls between "code" and "message"; the
  // error above, built without one, has no such key at all.
  JSONValue indexed = KorvessanMCPServer::failureResult(KorvessanError("bad_op", "a/b", 3));
  EXPECT_EQ(indexed["content"][0]["text"], R"({"code":"bad_op","index":3,"message":"a/b"})");
}

TEST_F(MCPServer, CallsReachTheRouterWithTheirArgumentsAndJob) {
  auto router = std::make_shared<FakeRouter>();
  router->answer = [](const std::string& name, const JSONValue&) { return ToolResponse{JSONValue{{"tool", name}}}; };
  JSONValue result = call(router, "korvessan_inspect", nullptr, EditorJob::assemble);
  EXPECT_EQ(result["isError"], false);
  EXPECT_EQ(result["content"][0]["text"], R"({"tool":"korvessan_inspect"})");
  EXPECT_EQ(router->seenArguments, JSONValue::object()) << "no arguments reach the tool as an empty object";
  EXPECT_EQ(router->seenJob, EditorJob::assemble);
  EXPECT_FALSE(CallContext::current().job) << "the job is bound only for the call";

  call(router, "korvessan_edit", JSONValue{{"x", 1}});
  // The second call passes no job, so the empty seenJob also shows that "assemble" from the first
  // call wasn't carried over.
  EXPECT_EQ(router->seenArguments, (JSONValue{{"x", 1}}));
  EXPECT_FALSE(router->seenJob);

  // A name that isn't a string, or arguments that aren't an object, is a malformed request. It is
  // thrown as a JsonRpcError, unlike a tool's own failure, which comes back as a result with
  // isError set.
  EXPECT_THROW(KorvessanMCPServer::callResult(router, std::nullopt, JSONValue{{"name", 3}}, RequestInfo{}),
               JsonRpcError);
  EXPECT_THROW(KorvessanMCPServer::callResult(
                   router, std::nullopt, JSONValue{{"name", "x"}, {"arguments", JSONValue::array()}}, RequestInfo{}),
               JsonRpcError);
}

TEST_F(MCPServer, EveryFailureBecomesAnErrorResult) {
  auto router = std::make_shared<FakeRouter>();
  struct Case {
    const char* what;
    std::function<ToolResponse(const std::string&, const JSONValue&)> answer;
    JSONValue error;
  };
  std::vector<Case> cases = {
      {"a KorvessanError unchanged",
       [](auto&, auto&) -> ToolResponse { throw KorvessanError("unknown_tool", "Unknown Korvessan tool: x.", 2); },
       JSONValue{{"code", "unknown_tool"}, {"message", "Unknown Korvessan tool: x."}, {"index", 2}}},
      {"any other error as operation_failed",
       [](auto&, auto&) -> ToolResponse { throw std::runtime_error("disk on fire"); },
       JSONValue{{"code", "operation_failed"}, {"message", "disk on fire"}}},
      {"a value that cannot be written",
       [](auto&, auto&) {
         // The router returns normally here; the failure arises only when its value is written as
         // JSON, and it must still end as an error result.
         return ToolResponse{JSONValue{{"x", std::nan("")}}};
       },
       JSONValue{{"code", "invalid_number"}, {"message", "A number that is not finite can't be written as JSON."}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    router->answer = c.answer;
    EXPECT_EQ(errorOf(call(router, "korvessan_inspect")), c.error);
  }

  // An image that is gone fails the whole answer; nothing partial is sent.
  std::string kept = tempFile("png");
  // The readable image comes first, so a result built up block by block would already hold it when
  // the second read fails. The single block expected below is the error text alone.
  router->answer = [&](auto&, auto&) { return ToolResponse{JSONValue::object(), {kept, "/nonexistent/frame.png"}}; };
  JSONValue result = call(router, "korvessan_frame");
  ASSERT_EQ(result["content"].size(), 1u);
  JSONValue error = errorOf(result);
  EXPECT_EQ(error["code"], "operation_failed");
  EXPECT_NE(error["message"].get<std::string>().find("/nonexistent/frame.png"), std::string::npos);
}

TEST_F(MCPServer, ALimitedCallIsStoppedAtTheLimit) {
  KorvessanMCPServer::callLimit = 0.05;
  auto router = std::make_shared<FakeRouter>();
  std::atomic<bool> sawCancel{false};
  // Rethrowing lets the cancellation run its normal course after it has been noted.
  router->answer = [&](auto&, auto&) {
    try {
      return waitUntilCancelled(5000ms);
    } catch (const CancellationError&) {
      sawCancel = true;
      throw;
    }
  };
  auto started = std::chrono::steady_clock::now();
  JSONValue error = errorOf(call(router, "korvessan_preview"));
  // Four seconds is less than the five the work would wait by itself, so an answer within that
  // time must come from the 0.05-second limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
  EXPECT_EQ(error["code"], "tool_stuck");
  EXPECT_EQ(error["message"],
            "korvessan_preview didn’t finish in 0 minutes and was stopped. Don’t call it the same way again: try a "
            "shorter passage or fewer frames, or look at what you changed there last (an effect or graphic that "
            "never finishes). Then carry on.");
  while (KorvessanMCPServer::runningCalls() > 0) std::this_thread::sleep_for(1ms);
  // callResult can answer before the work has noticed its cancellation, so the flag is read only
  // once no call is running. That wait also keeps router and sawCancel alive for as long as the
  // lambda uses them.
  EXPECT_TRUE(sawCancel) << "the operation is told to stop";

  // Minutes are whole and rounded down: 600 seconds gives 10, 90 gives 1 and 59 gives 0, which is
  // why the 0.05-second limit above reads as "0 minutes".
  for (auto [limit, minutes] : {std::pair{600.0, "10"}, {90.0, "1"}, {59.0, "0"}}) {
    KorvessanMCPServer::callLimit = limit;
    std::string message = KorvessanMCPServer::stuckError("t").message();
    EXPECT_EQ(message.rfind(std::string("t didn’t finish in ") + minutes + " minutes and", 0), 0u) << message;
  }
}

// A call given up at its limit is answered while its work goes on: the
// room its arguments are counted in is given back only once that work ends.
TEST_F(MCPServer, ACallGivenUpAtItsLimitHoldsItsRoomUntilItsWorkEnds) {
  KorvessanMCPServer::callLimit = 0.05;
  auto router = std::make_shared<FakeRouter>();
  std::atomic<bool> release{false};
  router->answer = [&](auto&, auto&) {
    // Work that never looks at its cancellation.
    for (int i = 0; i < 5000 && !release; ++i) std::this_thread::sleep_for(1ms);
    return ToolResponse{JSONValue{{"late", true}}};
  };
  auto given = std::make_shared<std::atomic<bool>>(false);
  static const char hold = 0;
  RequestInfo info{"2025-06-18", {}};
  // The deleter frees nothing, since hold is static; it only records the moment the last copy of
  // room goes away. It owns the flag through its own shared_ptr, so it can run safely at any time.
  info.room = std::shared_ptr<const void>(&hold, [given](const void*) { *given = true; });
  JSONValue params{{"name", "korvessan_preview"}, {"arguments", {{"text", std::string(1000, 'x')}}}};
  EXPECT_EQ(errorOf(KorvessanMCPServer::callResult(router, std::nullopt, params, info))["code"], "tool_stuck");
  // Drops the test's own copy. From here the room stays taken only through copies kept for the
  // running work, so a flag still false proves that such a copy exists.
  info.room.reset();
  EXPECT_FALSE(*given) << "the room went back while the given-up work still ran";
  release = true;
  while (KorvessanMCPServer::runningCalls() > 0) std::this_thread::sleep_for(1ms);
  // The running count reaching zero isn't taken to mean that the last copy of room is already
  // gone, so the flag gets up to about five more seconds.
  for (int i = 0; i < 5000 && !*given; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(*given) << "the room was never given back";
}

TEST_F(MCPServer, ImportAndScriptsRunWithoutLimitOrWatch) {
  KorvessanMCPServer::callLimit = 0.02;
  KorvessanMCPServer::watchAfter = 0.01;
  std::atomic<int> stuck{0};
  KorvessanMCPServer::onStuck = [&](const std::string&, int) { ++stuck; };
  auto router = std::make_shared<FakeRouter>();
  // The 80 ms of work outlasts both the 20 ms limit and the 10 ms watch, so success with a stuck
  // count of zero means neither was applied to these two tools.
  router->answer = [](auto&, auto&) {
    std::this_thread::sleep_for(80ms);
    return ToolResponse{JSONValue{{"ok", true}}};
  };
  for (const char* name : {"korvessan_import", "korvessan_run"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(router, name)["isError"], false);
  }
  EXPECT_EQ(stuck, 0);
}

TEST_F(MCPServer, TheWatchSpeaksOnceAndTheCallStillSucceeds) {
  KorvessanMCPServer::watchAfter = 0.02;
  KorvessanMCPServer::callLimit = 30;
  std::vector<std::pair<std::string, int>> told;
  std::mutex toldMutex;
  KorvessanMCPServer::onStuck = [&](const std::string& tool, int minutes) {
    std::lock_guard lock(toldMutex);
    told.emplace_back(tool, minutes);
  };
  auto router = std::make_shared<FakeRouter>();
  // The work lasts six times the 20 ms watch delay, so a watch that repeated would leave more than
  // one entry. The 30-second limit is far enough away not to interfere.
  router->answer = [](auto&, auto&) {
    std::this_thread::sleep_for(120ms);
    return ToolResponse{JSONValue{{"done", true}}};
  };
  JSONValue result = call(router, "korvessan_export");
  EXPECT_EQ(result["isError"], false);
  EXPECT_EQ(told, (std::vector<std::pair<std::string, int>>{{"korvessan_export", 5}}));
}

TEST_F(MCPServer, ServesOverATransportAndCancelsJobsWhenInputEnds) {
  auto router = std::make_shared<FakeRouter>();
  // Never set to true in this test, so the call can end only by being cancelled.
  std::atomic<bool> release{false};
  router->answer = [&](const std::string&, const JSONValue&) {
    while (!release) {
      checkCancellation();
      std::this_thread::sleep_for(1ms);
    }
    return ToolResponse{JSONValue{{"slow", true}}};
  };
  // Starts as a job other than the one given to serve, so finding "turnover" later proves that the
  // list function was called with the server's job.
  std::optional<EditorJob> listedFor = EditorJob::finish;
  auto wire = std::make_shared<fakes::MemoryTransport>();
  // The server takes ownership of this transport, while the test keeps wire to push input and read
  // what was sent.
  auto transport = std::make_unique<fakes::SharedTransport>(wire);
  std::thread server([&] {
    KorvessanMCPServer::serve(
        router, EditorJob::turnover,
        [&](std::optional<EditorJob> job) {
          listedFor = job;
          return std::vector<ToolDefinition>{};
        },
        std::move(transport));
  });
  // The slow call is pushed first on purpose: a server that handled requests strictly in turn
  // would never reach the list or the ping.
  wire->push(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"korvessan_export"}})");
  wire->push(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})");
  wire->push(R"({"jsonrpc":"2.0","id":3,"method":"ping"})");
  // A slow call holds up neither the list nor the ping.
  auto sent = wire->waitForSent(2);
  for (const auto& line : sent) EXPECT_NE(json::parse(line)["id"], 1) << line;
  EXPECT_EQ(listedFor, EditorJob::turnover);
  // Input ends while the call is still running: the call is cancelled and
  // answered, then the router's jobs are cancelled.
  wire->close();
  server.join();
  sent = wire->sent();
  ASSERT_EQ(sent.size(), 3u);
  JSONValue last = json::parse(sent[2]);
  EXPECT_EQ(last["id"], 1);
  EXPECT_EQ(last["result"]["isError"], true);
  EXPECT_FALSE(release.load());
  EXPECT_EQ(router->cancelled, 1);
}

TEST_F(MCPServer, AClientCancellationStopsTheCall) {
  auto router = std::make_shared<FakeRouter>();
  router->answer = [](auto&, auto&) { return waitUntilCancelled(5000ms); };
  auto wire = std::make_shared<fakes::MemoryTransport>();
  auto transport = std::make_unique<fakes::SharedTransport>(wire);
  std::thread server([&] {
    KorvessanMCPServer::serve(
        router, std::nullopt, [](auto) { return std::vector<ToolDefinition>{}; }, std::move(transport));
  });
  wire->push(R"({"jsonrpc":"2.0","id":"c1","method":"tools/call","params":{"name":"korvessan_frame"}})");
  std::this_thread::sleep_for(20ms);
  wire->push(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"c1"}})");
  // The answer is awaited before the wire is closed, because the end of input cancels running
  // calls too and would hide whether the notification had worked.
  auto sent = wire->waitForSent(1);
  wire->close();
  server.join();
  JSONValue answer = json::parse(sent[0]);
  EXPECT_EQ(answer["id"], "c1");
  // A call cancelled by its client is reported as operation_failed, which sets it apart from the
  // tool_stuck of a call that ran into its limit.
  EXPECT_EQ(json::parse(answer["result"]["content"][0]["text"].get<std::string>())["code"], "operation_failed");
}

// A limited call that waited its turn in the pool past the whole limit is
// refused without being begun; one without a limit still runs.
TEST_F(MCPServer, ACallThatWaitedPastTheLimitIsNotBegun) {
  auto router = std::make_shared<FakeRouter>();
  int ran = 0;
  router->answer = [&](const std::string&, const JSONValue&) {
    ++ran;
    return ToolResponse{JSONValue{{"ok", true}}};
  };
  KorvessanMCPServer::callLimit = 120;
  // The third field is the time from which the wait is counted. At 121 seconds ago it is just past
  // the 120-second limit, which the message gives as 2 minutes.
  RequestInfo late{"2025-06-18", {}, std::chrono::steady_clock::now() - std::chrono::seconds(121)};
  JSONValue refused =
      KorvessanMCPServer::callResult(router, std::nullopt, JSONValue{{"name", "korvessan_inspect"}}, late);
  EXPECT_EQ(errorOf(refused), (JSONValue{{"code", "busy"},
                                         {"message",
                                          "korvessan_inspect waited its turn past 2 minutes and wasn’t "
                                          "begun. Call it again."}}));
  EXPECT_EQ(ran, 0);
  // The same late request info is used again, so only the tool name differs. The final count of 1
  // covers both calls: the refused one never reached the router.
  JSONValue imported =
      KorvessanMCPServer::callResult(router, std::nullopt, JSONValue{{"name", "korvessan_import"}}, late);
  EXPECT_EQ(imported["isError"], false);
  EXPECT_EQ(ran, 1);
}
