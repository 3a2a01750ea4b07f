// `korvessan mcp` weighing each line at what reading it will hold before it
// reads it, over raw pipes: lines of many small values, deep and wide, are
// refused unread past the bound and taken within it, the server's memory
// read from /proc around each, and given back once each is answered.

#include "LiveServer.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::testing {
namespace line_weight_server_test {

namespace fs = std::filesystem;

// A server for any film, with a film library, log and caches of its own.
struct Served {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv logs{"KORVESSAN_LOG_DIR", (folder / "logs").string()};
  LiveServer server{""};
  int id = 100;

  Served() { handshake(server); }
  // A figure of the server's /proc status ("VmRSS", "VmHWM"), in bytes.
  long status(const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(server.pid()) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1)) * 1024;
    ADD_FAILURE() << "no " << field << " in the server's status";
    return 0;
  }
  // The peak resident size starts again from what is resident now.
  void peakFromNow() { std::ofstream("/proc/" + std::to_string(server.pid()) + "/clear_refs") << "5\n"; }
  std::optional<JSONValue> answer(const std::string& line) {
    server.send(line);
    const auto read = server.readLine(120s);
    if (!read) return std::nullopt;
    return json::parse(*read);
  }
  // A list of the films: every server answers it, whatever it read before.
  void listsItsFilms() {
    const auto listed = answer(callLine(++id, "korvessan_projects", JSONValue::object()));
    ASSERT_TRUE(listed) << "the server answered no call after the line";
    EXPECT_EQ((*listed)["id"], id);
    EXPECT_EQ((*listed)["result"]["isError"], false) << json::dump(*listed);
  }
};

// `count` small values joined by commas: "{}", "0", a nest of lists.
std::string joined(size_t count, const std::function<void(std::string&, size_t)>& value) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    value(text, i);
  }
  return text;
}

// A call of the film list whose arguments hold `x` (which it doesn't take).
std::string listingWith(int id, const std::string& x) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
         R"(,"method":"tools/call","params":{"name":"korvessan_projects","arguments":{"x":)" + x + "}}}";
}

// The bound of what the calls in flight hold: 256 MB, or an eighth of the
// memory of a machine with less than 2 GB.
size_t bound() {
  const size_t memory = size_t(::sysconf(_SC_PHYS_PAGES)) * size_t(::sysconf(_SC_PAGESIZE));
  return std::min(size_t(256) << 20, memory / 8);
}

// The refusal of a line, by its request's id (none for a notification).
JSONValue refusal(std::optional<int> id) {
  return JSONValue{{"jsonrpc", "2.0"},
                   {"id", id ? JSONValue(*id) : JSONValue()},
                   {"error",
                    {{"code", -32700},
                     {"message", "Parse error"},
                     {"data", "The line would take more than " + std::to_string(bound() >> 20) +
                                  " MB once read; send less at once."}}}};
}

}  // namespace line_weight_server_test

using namespace line_weight_server_test;

// Lines of some 60 MB that reading would make gigabytes of (twenty-one
// million empty objects, thirty-one million zeros, five million members of
// one object, a hundred and fifty thousand lists nested two hundred deep),
// sent as a call, in a batch, as a notification and as an initialize that
// names experimental capabilities: each is refused unread, as a line that
// would hold past the bound, raising the server's peak by no more than the
// line's own bytes a few times over (they raised it by two gigabytes when it
// read them first), and the server holds no more once it has answered the
// next call (it kept 1.3 GB); every call after it is answered.
TEST(LineWeightServer, LinesOfManySmallValuesPastTheBoundAreRefusedUnread) {
  Served served;
  served.listsItsFilms();
  const std::string objects = "[" + joined(21'000'000, [](std::string& t, size_t) { t += "{}"; }) + "]";
  const std::string zeros = "[" + joined(31'000'000, [](std::string& t, size_t) { t += '0'; }) + "]";
  const std::string members =
      "{" + joined(5'000'000, [](std::string& t, size_t i) { t += "\"k" + std::to_string(i) + "\":0"; }) + "}";
  const std::string nests = "[" +
                            joined(150'000,
                                   [](std::string& t, size_t) {
                                     t.append(200, '[');
                                     t.append(200, ']');
                                   }) +
                            "]";
  const struct {
    const char* name;
    std::string line;
    bool batch;
    std::optional<int> id;
  } cases[] = {
      {"empty objects in a call", listingWith(1, objects), false, 1},
      {"zeros in a call", listingWith(2, zeros), false, 2},
      {"members of one object in a call", listingWith(3, members), false, 3},
      {"lists nested deep in a call", listingWith(4, nests), false, 4},
      {"empty objects in a call in a batch", "[" + listingWith(5, objects) + "]", true, 5},
      {"empty objects in a notification",
       R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1,"x":)" + objects + "}}", false,
       std::nullopt},
      {"empty objects in an initialize that names experimental capabilities",
       R"({"jsonrpc":"2.0","id":6,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
       R"("capabilities":{"experimental":{}},"clientInfo":{"name":"t","version":"1"},"x":)" +
           objects + "}}",
       false, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    served.peakFromNow();
    const long before = served.status("VmRSS");
    const auto answer = served.answer(c.line);
    ASSERT_TRUE(answer) << "the line was never answered";
    EXPECT_EQ(*answer, c.batch ? JSONValue::array({refusal(c.id)}) : refusal(c.id));
    const long raised = served.status("VmHWM") - before;
    EXPECT_LE(raised, 3 * long(c.line.size())) << "the peak rose " << (raised >> 20) << " MB";
    served.listsItsFilms();
    const long kept = served.status("VmRSS") - before;
    EXPECT_LE(kept, 16L << 20) << "the server kept " << (kept >> 20) << " MB once it had answered";
    std::cerr << c.name << ": " << c.line.size() / 1048576.0 << " MB, the peak rose " << raised / 1048576.0
              << " MB and " << kept / 1048576.0 << " MB stayed\n";
  }
}

// Lines of 0.8 to 1.6 million empty objects, either side of the bound: each
// is taken, its call answered by the tool's own check, or refused unread as
// holding past the bound, and every one past the first refused is refused
// too. One taken raises the server's peak by no more than the bound, and
// what it held is given back once it is answered; a normal call after each
// line is answered.
TEST(LineWeightServer, LinesNearTheBoundAreTakenOrRefusedByWhatReadingThemHolds) {
  Served served;
  served.listsItsFilms();
  int taken = 0, refused = 0;
  for (size_t count = 800'000; count <= 1'600'000; count += 100'000) {
    SCOPED_TRACE(std::to_string(count) + " objects");
    const std::string line = listingWith(7, "[" + joined(count, [](std::string& t, size_t) { t += "{}"; }) + "]");
    served.peakFromNow();
    const long before = served.status("VmRSS");
    const auto answer = served.answer(line);
    ASSERT_TRUE(answer) << "the line was never answered";
    if (*answer == refusal(7)) {
      ++refused;
      continue;
    }
    EXPECT_EQ(refused, 0) << "a line was taken past a smaller one refused";
    ++taken;
    EXPECT_EQ((*answer)["id"], 7);
    const auto text = json::asString((*answer)["result"]["content"][0]["text"]);
    ASSERT_TRUE(text) << json::dump(*answer);
    EXPECT_EQ(json::parse(*text)["code"], "invalid_arguments") << *text;
    const long raised = served.status("VmHWM") - before;
    EXPECT_LE(raised, long(bound())) << "the peak rose " << (raised >> 20) << " MB";
    served.listsItsFilms();
    const long kept = served.status("VmRSS") - before;
    EXPECT_LE(kept, 32L << 20) << "the server kept " << (kept >> 20) << " MB once it had answered";
    std::cerr << count << " objects taken: the peak rose " << raised / 1048576.0 << " MB and " << kept / 1048576.0
              << " MB stayed\n";
  }
  EXPECT_GT(taken, 0) << "no line near the bound was taken";
  EXPECT_GT(refused, 0) << "no line near the bound was refused";
}

}  // namespace korvessan::testing
