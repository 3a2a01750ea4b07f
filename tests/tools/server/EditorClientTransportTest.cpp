#include "core/json/Json.hpp"
#include "tools/server/EditorClientTransport.hpp"
#include "tools/server/MemoryTransport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace korvessan;

TEST(EditorClientTransport, RemovesOnlyTheExperimentalCapabilitiesOfInitialize) {
  std::string request =
      R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{"experimental":{"a":1},)"
      R"("roots":{"listChanged":true}},"clientInfo":{"name":"c","version":"1"},"protocolVersion":"2025-06-18"}})";
  JSONValue cleaned = json::parse(EditorClientTransport::sanitized(request));
  JSONValue expected = json::parse(request);
  expected["params"]["capabilities"].erase("experimental");
  EXPECT_EQ(cleaned, expected);
}

TEST(EditorClientTransport, PassesEverythingElseThroughByteForByte) {
  const char* cases[] = {
      // initialize without experimental capabilities (spacing kept as sent)
      R"({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}})",
      // the quoted word inside a tool's arguments
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"x","arguments":{"capabilities":{"experimental":1}}}})",
      // a batch holding an initialize request
      R"([{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{"experimental":{}}}}])",
      // experimental somewhere other than params.capabilities
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"experimental":{}}})",
      // not JSON at all
      R"({"method":"initialize","params":{"capabilities":{"experimental":)",
      // no quoted word
      R"({"jsonrpc":"2.0","id":3,"method":"ping"})",
  };
  for (const char* message : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(EditorClientTransport::sanitized(message), message);
  }
}

namespace {
// Holds the first message until told to let it go; fails the one marked "bad".
class SlowTransport : public fakes::MemoryTransport {
public:
  std::atomic<bool> release{false};
  std::atomic<int> entered{0};
  void send(const std::string& message) override {
    if (entered++ == 0)
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (message == "bad") throw std::runtime_error("broken pipe");
    MemoryTransport::send(message);
  }
};
}  // namespace

TEST(EditorClientTransport, SendsInTheOrderSendsBeganAndAFailureHoldsNothingBack) {
  auto inner = std::make_unique<SlowTransport>();
  SlowTransport* raw = inner.get();
  EditorClientTransport transport(std::move(inner));
  std::thread first([&] { transport.send("first"); });
  while (raw->entered == 0) std::this_thread::yield();
  bool badFailed = false;
  std::thread second([&] {
    try {
      transport.send("bad");
    } catch (const std::exception&) {
      badFailed = true;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::thread third([&] { transport.send("third"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Neither later send may overtake the first while it is still being written.
  EXPECT_EQ(raw->sent().size(), 0u);
  raw->release = true;
  first.join();
  second.join();
  third.join();
  EXPECT_TRUE(badFailed);
  EXPECT_EQ(raw->sent(), (std::vector<std::string>{"first", "third"}));
}
