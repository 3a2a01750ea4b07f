#include "core/json/Json.hpp"
#include "tools/server/JsonRpcServer.hpp"
#include "tools/server/MemoryTransport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

using namespace korvessan;

namespace {

// Holds every call of its handler until opened.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int inside = 0;
  void pass() {
    std::unique_lock lock(mutex);
    ++inside;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
  }
  void waitInside(int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return inside >= count; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

std::string request(int id, const std::string& method) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method + R"("})";
}

}  // namespace

// Two threads, two waiting: the fifth and sixth of six held calls are refused
// at once, named by their ids, while ping is still answered; the four taken
// are answered once the handler lets them go.
TEST(JsonRpcServer, RequestsBeyondThePoolAreRefusedAndTheRestWaitTheirTurn) {
  Gate gate;
  fakes::MemoryTransport wire;
  {
    JsonRpcServer server(ServerIdentity{"t", "1"}, CallPool::Limits{2, 2});
    server.on("slow", [&](const JSONValue&, const RequestInfo&) {
      gate.pass();
      return JSONValue{{"done", true}};
    });
    server.on("other", [&](const JSONValue&, const RequestInfo&) {
      gate.pass();
      return JSONValue{{"done", true}};
    });
    server.whenBusy("other", [](JsonRpcServer::Refusal) { return JSONValue{{"busy", true}}; });
    for (int id = 1; id <= 4; ++id) server.handle(request(id, "slow"), wire);
    gate.waitInside(2);
    server.handle(request(5, "slow"), wire);
    server.handle(request(6, "other"), wire);
    server.handle(request(7, "ping"), wire);
    auto early = wire.waitForSent(3);
    std::map<int, JSONValue> byID;
    for (const auto& line : early) byID[json::parse(line)["id"].get<int>()] = json::parse(line);
    EXPECT_EQ(byID[5]["error"]["code"], rpc::serverBusy);
    EXPECT_EQ(byID[5]["error"]["message"], "Server busy");
    EXPECT_EQ(byID[5]["error"]["data"], "Too many requests are waiting; send it again once some are answered.");
    EXPECT_EQ(byID[6]["result"], (JSONValue{{"busy", true}})) << "a method's own busy answer";
    EXPECT_EQ(byID[7]["result"], JSONValue::object());
    gate.release();
    server.drain();
  }
  std::set<int> done;
  for (const auto& line : wire.sent()) {
    JSONValue answer = json::parse(line);
    if (answer.contains("result") && answer["result"].contains("done")) done.insert(answer["id"].get<int>());
  }
  EXPECT_EQ(done, (std::set<int>{1, 2, 3, 4}));
}

// Ids come back token for token, however large or however written; a number
// too large for a double in params refuses that request by its id, not the
// line as unreadable, and an id that is such a number is no id.
TEST(JsonRpcServer, EchoesIdsAsWrittenAndRefusesANumberTooLargeByItsID) {
  struct Case {
    std::string line;
    std::string answer;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"ping"})",
       R"({"id":123456789012345678901234567890,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":1.50,"method":"ping"})", R"({"id":1.50,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":-0,"method":"ping"})", R"({"id":-0,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0", "id" : "a\"b\u00e9" ,"method":"ping"})",
       R"({"id":"a\"b\u00e9","jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":1,"id":2,"method":"ping"})", R"({"id":2,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":9,"method":"echo","params":{"n":[1e400]}})",
       R"({"id":9,"jsonrpc":"2.0","error":{"code":-32602,)"
       R"("data":"A number in the request is too large to read.","message":"Invalid params"}})"},
      {R"({"jsonrpc":"2.0","id":1e400,"method":"ping"})",
       R"({"id":null,"jsonrpc":"2.0","error":{"code":-32600,)"
       R"("data":"id is a number too large to read.","message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":7,"method":"echo","params":{"s":"1e400"}})",
       R"({"id":7,"jsonrpc":"2.0","result":{"s":"1e400"}})"},
      {R"({"jsonrpc":"2.0","id":[1],"method":"ping"})",
       R"({"id":null,"jsonrpc":"2.0","error":{"code":-32600,)"
       R"("data":"id must be a string or a number.","message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"ping",)",
       R"({"id":null,"jsonrpc":"2.0","error":{"code":-32700,"data":"The line is not JSON.","message":"Parse error"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    fakes::MemoryTransport wire;
    {
      JsonRpcServer server(ServerIdentity{"t", "1"});
      server.on("echo", [](const JSONValue& params, const RequestInfo&) { return params; });
      server.handle(c.line, wire);
      server.drain();
    }
    auto sent = wire.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], c.answer);
  }
  // A notification holding such a number is still never answered.
  fakes::MemoryTransport wire;
  JsonRpcServer server(ServerIdentity{"t", "1"});
  server.handle(R"({"jsonrpc":"2.0","method":"notifications/x","params":{"n":1e400}})", wire);
  server.drain();
  EXPECT_TRUE(wire.sent().empty());
}

// A cancellation finds its call by the id's value.
TEST(JsonRpcServer, ACancellationFindsACallWithABigID) {
  fakes::MemoryTransport wire;
  JsonRpcServer server(ServerIdentity{"t", "1"});
  server.on("wait", [](const JSONValue&, const RequestInfo& info) {
    while (!info.stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return JSONValue{{"stopped", true}};
  });
  server.handle(R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"wait"})", wire);
  server.handle(
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":123456789012345678901234567890}})",
      wire);
  auto sent = wire.waitForSent(1);
  EXPECT_EQ(sent[0], R"({"id":123456789012345678901234567890,"jsonrpc":"2.0","result":{"stopped":true}})");
}

// A batch is answered once, as one array, when its last request is: a
// request still running holds back the answers already made.
TEST(JsonRpcServer, ABatchIsAnsweredWholeOnceItsLastRequestIs) {
  Gate gate;
  fakes::MemoryTransport wire;
  JsonRpcServer server(ServerIdentity{"t", "1"});
  server.on("slow", [&](const JSONValue&, const RequestInfo&) {
    gate.pass();
    return JSONValue{{"done", true}};
  });
  server.handle(R"([{"jsonrpc":"2.0","id":1,"method":"slow"},{"jsonrpc":"2.0","method":"notifications/x"},)"
                R"({"jsonrpc":"2.0","id":2,"method":"ping"},{"jsonrpc":"2.0","id":3,"method":"nothing"}])",
                wire);
  gate.waitInside(1);
  server.handle(request(4, "ping"), wire);
  auto early = wire.waitForSent(1);
  EXPECT_EQ(json::parse(early[0])["id"], 4) << "the batch went out before its last answer";
  gate.release();
  server.drain();
  auto sent = wire.sent();
  ASSERT_EQ(sent.size(), 2u);
  JSONValue batch = json::parse(sent[1]);
  ASSERT_TRUE(batch.is_array());
  std::map<int, JSONValue> byID;
  for (const auto& answer : batch) byID[answer["id"].get<int>()] = answer;
  EXPECT_EQ(byID.size(), 3u);
  EXPECT_EQ(byID[1]["result"], (JSONValue{{"done", true}}));
  EXPECT_EQ(byID[2]["result"], JSONValue::object());
  EXPECT_EQ(byID[3]["error"]["code"], rpc::methodNotFound);
}

namespace {

// The answers sent by the time `count` are, or none when `within` passes first.
std::optional<std::vector<std::string>> sentWithin(fakes::MemoryTransport& wire, size_t count,
                                                   std::chrono::seconds within = std::chrono::seconds(30)) {
  for (auto until = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(5)))
    if (auto sent = wire.sent(); sent.size() >= count) return sent;
  return std::nullopt;
}

std::string callAt(int id, const JSONValue& params) {
  return json::dump(JSONValue{{"jsonrpc", "2.0"}, {"id", id}, {"method", "film"}, {"params", params}});
}

}  // namespace

// A request that waits on another (a program's lock, a call of this
// process) lends its thread meanwhile: with one thread, a second request is
// answered while the first still waits.
TEST(JsonRpcServer, ARequestWaitingOnAnotherLendsItsThread) {
  Gate gate;
  fakes::MemoryTransport wire;
  JsonRpcServer server(ServerIdentity{"t", "1"}, CallPool::Limits{1, 4});
  server.on("waits", [&](const JSONValue&, const RequestInfo& info) {
    const DatabaseQueue::TellsWaits told(info.waits.get());
    const DatabaseQueue::Waiting waiting;
    gate.pass();
    return JSONValue{{"waited", true}};
  });
  server.on("quick", [](const JSONValue&, const RequestInfo&) { return JSONValue{{"quick", true}}; });
  server.handle(request(1, "waits"), wire);
  gate.waitInside(1);
  server.handle(request(2, "quick"), wire);
  const auto early = sentWithin(wire, 1);
  EXPECT_TRUE(early && json::parse(early->front())["id"] == 2) << "the request waited for the waiting one's thread";
  gate.release();
  server.drain();
  EXPECT_EQ(wire.sent().size(), 2u);
}

// Requests at a place another request waits at are set aside holding no
// thread: a request elsewhere is answered at once, and past as many as may
// wait the next is refused. Once the place is open they go on; one
// cancelled meanwhile, or whose limit passes while the place is still
// waited at, is answered so. While the place is unsure they go on one at a
// time.
TEST(JsonRpcServer, RequestsAtAWaitedPlaceAreSetAsideHoldingNoThreadAndGoOnInTurn) {
  std::atomic<PlaceState> state = PlaceState::waited;
  Gate gate;
  std::mutex mutex;
  std::vector<int> ran;
  std::map<int, std::chrono::steady_clock::time_point> began;
  fakes::MemoryTransport wire;
  JsonRpcServer server(ServerIdentity{"t", "1"}, CallPool::Limits{2, 3});
  server.on("film", [&](const JSONValue& params, const RequestInfo&) {
    {
      std::lock_guard lock(mutex);
      ran.push_back(params["n"].get<int>());
      began[params["n"].get<int>()] = std::chrono::steady_clock::now();
    }
    if (params.contains("block")) gate.pass();
    return JSONValue{{"ran", params["n"]}};
  });
  server.on("quick", [](const JSONValue&, const RequestInfo&) { return JSONValue{{"quick", true}}; });
  server.setsAside("film", [&](const JSONValue& params, const RequestInfo& info) {
    const auto limit = std::chrono::milliseconds(params.value("limit", 60000));
    return JsonRpcServer::Aside{CallPlace{"A", [&] { return state.load(); }, KorvessanError("held", "Held."), limit},
                                info.received + limit,
                                [] {
                                  return JSONValue{{"late", true}};
                                },
                                [] {
                                  return JSONValue{{"cancelled", true}};
                                }};
  });
  const auto answer = [&](size_t count) {
    const auto sent = sentWithin(wire, count);
    EXPECT_TRUE(sent) << "answer " << count << " never came";
    return sent ? json::parse(sent->at(count - 1)) : JSONValue();
  };
  for (int n = 1; n <= 3; ++n) server.handle(callAt(n, {{"n", n}}), wire);
  server.handle(request(10, "quick"), wire);
  EXPECT_EQ(answer(1)["id"], 10) << "a request elsewhere waited for those set aside";
  server.handle(callAt(4, {{"n", 4}}), wire);
  // The pool's threads set the four aside in whichever order they reach
  // them: the one that came last is refused.
  const JSONValue refused = answer(2);
  EXPECT_EQ(refused["error"]["code"], rpc::serverBusy) << "more were set aside than may wait";
  std::vector<int> aside;
  for (int n = 1; n <= 4; ++n)
    if (refused["id"] != n) aside.push_back(n);
  ASSERT_EQ(aside.size(), 3u) << json::dump(refused);
  const int gone = aside[1];
  server.handle(
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + std::to_string(gone) + "}}",
      wire);
  EXPECT_EQ(answer(3), (JSONValue{{"id", gone}, {"jsonrpc", "2.0"}, {"result", {{"cancelled", true}}}}));
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(ran.empty());
  }
  state = PlaceState::open;
  answer(5);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(std::set<int>(ran.begin(), ran.end()), (std::set<int>{aside[0], aside[2]}));
  }
  state = PlaceState::waited;
  server.handle(callAt(5, {{"n", 5}, {"limit", 50}}), wire);
  EXPECT_EQ(answer(6)["result"], (JSONValue{{"late", true}}));
  state = PlaceState::unsure;
  server.handle(callAt(6, {{"n", 6}, {"block", true}}), wire);
  gate.waitInside(1);
  server.handle(callAt(7, {{"n", 7}}), wire);
  server.handle(request(11, "quick"), wire);
  EXPECT_EQ(answer(7)["id"], 11);
  // The second goes on once the first has ended, or once it has gone on a
  // while without waiting.
  std::this_thread::sleep_for(SetAside::oneAtATime * 2);
  gate.release();
  answer(9);
  server.drain();
  std::lock_guard lock(mutex);
  EXPECT_EQ(std::vector<int>(ran.begin() + 2, ran.end()), (std::vector<int>{6, 7}));
  EXPECT_GE(began[7] - began[6], SetAside::oneAtATime) << "a second request went on while the place was unsure";
}

// What the requests in flight hold is bounded by bytes, wherever they are:
// one running and two set aside fill it, and past it the next is refused at
// once, as the one past their count is, while one holding little is still
// taken beside them; a line of small numbers counts for the values it makes,
// not its text. At their limit at a place still waited on, a read stays set
// aside and a write is answered late only once that wait has outlasted it a
// while; once the place is no longer waited on, both go on past their limit.
// The room is given back as each is answered.
TEST(JsonRpcServer, RequestsInFlightHoldABoundedAmountOfMemory) {
  std::atomic<PlaceState> state = PlaceState::waited;
  Gate gate;
  fakes::MemoryTransport wire;
  // Room for three arguments of 100 KB, each weighed as what running it makes of it too.
  JsonRpcServer server(ServerIdentity{"t", "1"}, CallPool::Limits{2, 100},
                       3 * JsonRpcServer::workingCopies * 100'000 + 40'000);
  server.on("film", [&](const JSONValue& params, const RequestInfo&) { return JSONValue{{"ran", params["n"]}}; });
  server.on("slow", [&](const JSONValue&, const RequestInfo&) {
    gate.pass();
    return JSONValue{{"slow", true}};
  });
  server.setsAside("film", [&](const JSONValue& params, const RequestInfo& info) {
    const auto limit = std::chrono::milliseconds(params.value("limit", 60000));
    return JsonRpcServer::Aside{CallPlace{"A", [&] { return state.load(); }, KorvessanError("held", "Held."), limit},
                                info.received + limit,
                                [] {
                                  return JSONValue{{"late", true}};
                                },
                                [] {
                                  return JSONValue{{"cancelled", true}};
                                },
                                params.contains("reads")};
  });
  const std::string large(100'000, 'x');
  server.handle(
      json::dump(JSONValue{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "slow"}, {"params", {{"n", 1}, {"text", large}}}}),
      wire);
  gate.waitInside(1);
  for (int n = 2; n <= 4; ++n) server.handle(callAt(n, {{"n", n}, {"text", large}}), wire);
  auto sent = sentWithin(wire, 1);
  ASSERT_TRUE(sent);
  EXPECT_EQ(json::parse(sent->front())["id"], 4);
  EXPECT_EQ(json::parse(sent->front())["error"]["code"], rpc::serverBusy) << "more bytes were taken than may be";
  server.handle(callAt(5, {{"n", 5}}), wire);
  // Ten kilobytes of text, holding eighty of values.
  JSONValue numbers = JSONValue::array();
  for (int i = 0; i < 5000; ++i) numbers.push_back(1);
  server.handle(callAt(6, {{"n", 6}, {"numbers", numbers}}), wire);
  sent = sentWithin(wire, 2);
  ASSERT_TRUE(sent);
  EXPECT_EQ(json::parse(sent->at(1))["id"], 6) << "a line of small numbers was taken as its text's length";
  EXPECT_EQ(json::parse(sent->at(1))["error"]["code"], rpc::serverBusy);
  // Past its limit while the place is still waited on: the read stays, the
  // write is answered late once the wait has outlasted it a while.
  const auto sentLate = std::chrono::steady_clock::now();
  server.handle(callAt(7, {{"n", 7}, {"limit", 20}, {"reads", true}}), wire);
  server.handle(callAt(8, {{"n", 8}, {"limit", 20}}), wire);
  sent = sentWithin(wire, 3);
  ASSERT_TRUE(sent);
  EXPECT_GE(std::chrono::steady_clock::now() - sentLate, SetAside::pastItsLimit);
  EXPECT_EQ(json::parse(sent->at(2)), (JSONValue{{"id", 8}, {"jsonrpc", "2.0"}, {"result", {{"late", true}}}}));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(wire.sent().size(), 3u) << "a read went on while the place was still waited on";
  // No longer waited on, the place still unsure: those past their limit go
  // on, the rest one at a time.
  server.handle(callAt(9, {{"n", 9}, {"limit", 20}}), wire);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  state = PlaceState::unsure;
  sent = sentWithin(wire, 5);
  ASSERT_TRUE(sent);
  std::set<int> ran;
  for (size_t i = 3; i < sent->size(); ++i) ran.insert(json::parse(sent->at(i))["id"].get<int>());
  EXPECT_TRUE(ran.count(7) && ran.count(9)) << "those past their limit waited for their turn one at a time";
  state = PlaceState::open;
  gate.release();
  sent = sentWithin(wire, 9);
  ASSERT_TRUE(sent);
  ran.clear();
  for (size_t i = 3; i < sent->size(); ++i) {
    const JSONValue answer = json::parse(sent->at(i));
    EXPECT_TRUE(answer["result"].contains("ran") || answer["result"].contains("slow")) << answer;
    ran.insert(answer["id"].get<int>());
  }
  EXPECT_EQ(ran, (std::set<int>{1, 2, 3, 5, 7, 9}));
  // Answered, they hold no room: one as large as all three is taken.
  server.handle(callAt(10, {{"n", 10}, {"text", std::string(300'000, 'x')}}), wire);
  sent = sentWithin(wire, 10);
  ASSERT_TRUE(sent);
  EXPECT_EQ(json::parse(sent->back()), (JSONValue{{"id", 10}, {"jsonrpc", "2.0"}, {"result", {{"ran", 10}}}}));
  server.drain();
}

// Work a handler leaves going on with a request after its answer keeps the
// request's room for as long as it holds on to it.
TEST(JsonRpcServer, WorkGoingOnAfterItsAnswerKeepsTheRequestsRoom) {
  fakes::MemoryTransport wire;
  JsonRpcServer server(ServerIdentity{"t", "1"}, CallPool::Limits{2, 100},
                       JsonRpcServer::workingCopies * 100'000 + 40'000);
  std::shared_ptr<const void> goingOn;
  server.on("film", [&](const JSONValue& params, const RequestInfo& info) {
    if (params.contains("keeps")) goingOn = info.room;
    return JSONValue{{"ran", params["n"]}};
  });
  const std::string large(100'000, 'x');
  const auto answerOf = [&](int n) {
    const auto sent = sentWithin(wire, size_t(n));
    EXPECT_TRUE(sent);
    return sent ? json::parse(sent->back()) : JSONValue();
  };
  server.handle(callAt(1, {{"n", 1}, {"text", large}, {"keeps", true}}), wire);
  EXPECT_EQ(answerOf(1)["result"]["ran"], 1);
  server.handle(callAt(2, {{"n", 2}, {"text", large}}), wire);
  EXPECT_EQ(answerOf(2)["error"]["code"], rpc::serverBusy) << "an answered request's work lost its room";
  goingOn.reset();
  server.handle(callAt(3, {{"n", 3}, {"text", large}}), wire);
  EXPECT_EQ(answerOf(3)["result"]["ran"], 3) << "the room stayed taken once the work let go";
  server.drain();
}

// A request is weighed at what reading it will hold before it is read. With
// a room of a megabyte: ten thousand empty objects (30 KB of text, over a
// megabyte once read) are refused as a line too large, alone or in a batch.
// While one call holds 400 KB, three thousand objects are answered busy
// unread (the number past a double's reach in their params, which reading
// them refuses, goes unseen), a ping is still read and answered, and once
// the room is free the same request is read and refused by that number.
TEST(JsonRpcServer, RequestsAreWeighedAtWhatReadingThemHoldsBeforeTheyAreRead) {
  Gate gate;
  fakes::MemoryTransport wire;
  JsonRpcServer server(ServerIdentity{"t", "1"}, CallPool::Limits{2, 100}, size_t(1) << 20);
  server.on("film", [&](const JSONValue& params, const RequestInfo&) {
    if (params.contains("text")) gate.pass();
    return JSONValue{{"ran", params["n"]}};
  });
  server.whenBusy("film", [](JsonRpcServer::Refusal) { return JSONValue{{"busy", true}}; });
  const auto objects = [](int n) {
    std::string list = "[";
    for (int i = 0; i < n; ++i) list += i ? ",{}" : "{}";
    return list + "]";
  };
  const auto withObjects = [&](int id, int n) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"film","params":{"n":)" +
           std::to_string(id) + R"(,"big":1e400,"x":)" + objects(n) + "}}";
  };
  // Refused unread, and answered by its own id.
  const auto tooLarge = [](int id) {
    return JSONValue{{"jsonrpc", "2.0"},
                     {"id", id},
                     {"error",
                      {{"code", rpc::parseError},
                       {"message", "Parse error"},
                       {"data", "The line would take more than 1 MB once read; send less at once."}}}};
  };
  server.handle(withObjects(1, 10000), wire);
  auto sent = sentWithin(wire, 1);
  ASSERT_TRUE(sent);
  EXPECT_EQ(json::parse(sent->back()), tooLarge(1));
  server.handle("[" + withObjects(2, 10000) + "]", wire);
  sent = sentWithin(wire, 2);
  ASSERT_TRUE(sent);
  EXPECT_EQ(json::parse(sent->back()), JSONValue::array({tooLarge(2)}));
  server.handle(callAt(3, {{"n", 3}, {"text", std::string(200'000, 'x')}}), wire);
  gate.waitInside(1);
  server.handle(withObjects(4, 3000), wire);
  sent = sentWithin(wire, 3);
  ASSERT_TRUE(sent);
  EXPECT_EQ(json::parse(sent->back()), (JSONValue{{"id", 4}, {"jsonrpc", "2.0"}, {"result", {{"busy", true}}}}))
      << "a request the room couldn't take was read";
  server.handle(request(5, "ping"), wire);
  sent = sentWithin(wire, 4);
  ASSERT_TRUE(sent);
  EXPECT_EQ(json::parse(sent->back()), (JSONValue{{"id", 5}, {"jsonrpc", "2.0"}, {"result", JSONValue::object()}}));
  gate.release();
  sent = sentWithin(wire, 5);
  ASSERT_TRUE(sent);
  EXPECT_EQ(json::parse(sent->back())["id"], 3);
  server.handle(withObjects(6, 3000), wire);
  sent = sentWithin(wire, 6);
  ASSERT_TRUE(sent);
  EXPECT_EQ(json::parse(sent->back())["error"]["data"], "A number in the request is too large to read.");
  server.drain();
}
