#include "core/json/Json.hpp"
#include "tools/server/JsonRpcServer.hpp"
#include "tools/server/MemoryTransport.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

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
