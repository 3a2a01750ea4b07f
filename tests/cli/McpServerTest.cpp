#include "LiveServer.hpp"
#include "Subprocess.hpp"

#include "../support/ProcFile.hpp"
#include "core/json/Json.hpp"
#include "core/json/JsonReading.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace korvessan::testing::mcpservertest {

using namespace korvessan;
using subprocess::runProgram;
using subprocess::TempFolder;

namespace {

const std::string kBinary = KORVESSAN_BINARY;

// A real film made for the test.
struct Film {
  TempFolder folder;
  std::string path = folder.path() + "/Test.korvessan";
  Film() { ProjectStore::create(path, "Test"); }
};

std::vector<JSONValue> answers(const std::string& out) {
  std::vector<JSONValue> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_FALSE(line.empty()) << "the server writes no empty lines";
    lines.push_back(json::parse(line));
  }
  return lines;
}

// Answers of concurrent calls may come in any order: compare as sorted texts.
std::vector<std::string> canonical(const std::vector<JSONValue>& values) {
  std::vector<std::string> texts;
  for (const auto& v : values) texts.push_back(json::dump(v));
  std::sort(texts.begin(), texts.end());
  return texts;
}

subprocess::Finished serve(const Film& film, const std::string& input, std::vector<std::string> extra = {},
                           size_t answers = 0) {
  std::vector<std::string> argv = {kBinary, "mcp", "--project", film.path};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return runProgram(argv, input, answers);
}

}  // namespace

// Each transcript holds request lines ("> ") and the answers they must get ("< ").
TEST(McpServer, Transcripts) {
  std::filesystem::path folder = std::filesystem::path(KORVESSAN_SOURCE_DIR) / "tests/cli/transcripts";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".jsonl") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++count;
    std::ifstream file(entry.path());
    std::string line, input;
    std::vector<JSONValue> expected;
    while (std::getline(file, line)) {
      if (line.rfind("> ", 0) == 0) input += line.substr(2) + "\n";
      if (line.rfind("< ", 0) == 0) expected.push_back(json::parse(line.substr(2)));
    }
    Film film;
    // The input stays open until every answer is out, as a client's does.
    auto run = serve(film, input, {}, expected.size());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(canonical(answers(run.out)), canonical(expected));
  }
  EXPECT_GE(count, 3);
}

TEST(McpServer, AgreesOnTheClientsProtocolVersionElseTheNewest) {
  Film film;
  std::pair<const char*, const char*> cases[] = {{"2025-06-18", "2025-06-18"},
                                                 {"2025-03-26", "2025-03-26"},
                                                 {"2024-11-05", "2024-11-05"},
                                                 {"2025-11-25", "2025-06-18"},
                                                 {"1.0", "2025-06-18"}};
  for (auto [asked, agreed] : cases) {
    SCOPED_TRACE(asked);
    JSONValue request{{"jsonrpc", "2.0"},
                      {"id", 1},
                      {"method", "initialize"},
                      {"params", {{"protocolVersion", asked}, {"capabilities", JSONValue::object()}}}};
    auto run = serve(film, json::dump(request) + "\n");
    auto got = answers(run.out);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["result"]["protocolVersion"], agreed);
    EXPECT_EQ(got[0]["result"]["serverInfo"], (JSONValue{{"name", "Korvessan"}, {"version", "0.2.0"}}));
  }
}

TEST(McpServer, ListsToolsWithTheirHints) {
  Film film;
  std::string request = R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"cursor":"ignored"}})"
                        "\n";
  auto run = serve(film, request);
  auto got = answers(run.out);
  ASSERT_EQ(got.size(), 1u);
  const JSONValue& result = got[0]["result"];
  EXPECT_EQ(result.size(), 1u) << "tools only: no cursor";
  ASSERT_FALSE(result["tools"].empty());
  for (const auto& tool : result["tools"]) {
    SCOPED_TRACE(json::dump(tool["name"]));
    EXPECT_EQ(tool["inputSchema"]["type"], "object");
    EXPECT_EQ(tool["annotations"]["destructiveHint"], false);
    EXPECT_EQ(tool["annotations"]["openWorldHint"], false);
    EXPECT_TRUE(tool["annotations"]["readOnlyHint"].is_boolean());
  }
}

TEST(McpServer, RefusesAFolderThatIsNoFilmAndAnUnknownJob) {
  TempFolder empty;
  auto noFilm = runProgram({kBinary, "mcp", "--project", empty.path()}, "");
  EXPECT_NE(noFilm.status, 0);
  EXPECT_EQ(noFilm.out, "") << "nothing is served";
  EXPECT_NE(noFilm.err.find("No Korvessan project at " + empty.path() + "."), std::string::npos) << noFilm.err;

  Film other;
  std::ofstream(other.path + "/manifest.json") << R"({"format":"korvessan","schemaVersion":2})";
  auto unsupported = runProgram({kBinary, "mcp", "--project", other.path}, "");
  EXPECT_NE(unsupported.status, 0);
  EXPECT_NE(unsupported.err.find("Unsupported Korvessan project format."), std::string::npos) << unsupported.err;

  Film film;
  auto badJob = serve(film, "", {"--job", "edit"});
  EXPECT_NE(badJob.status, 0);
  EXPECT_EQ(badJob.out, "");
}

TEST(McpServer, EndsCleanlyWhenTheInputEnds) {
  Film film;
  for (const char* input : {"", "\n\n", R"({"jsonrpc":"2.0","id":1,"method":"ping"})"}) {
    SCOPED_TRACE(input);
    auto run = serve(film, input);
    EXPECT_EQ(run.status, 0) << run.err;
  }
  // A last line without its line end is still read.
  auto run = serve(film, R"({"jsonrpc":"2.0","id":7,"method":"ping"})");
  EXPECT_EQ(answers(run.out), (std::vector<JSONValue>{json::parse(R"({"jsonrpc":"2.0","id":7,"result":{}})")}));
}

// Lines that would take the server down if it walked them: each is refused as
// unreadable, by each of its requests' own ids wherever they stand (a null id
// only where it names none), and the server answers the next request.
TEST(McpServer, SurvivesALineNestedTooDeep) {
  Film film;
  const std::string ping = R"({"jsonrpc":"2.0","id":9,"method":"ping"})";
  auto nested = [](std::string open, std::string close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  const auto refused = [](const std::string& id) {
    return json::parse(R"({"jsonrpc":"2.0","id":)" + id +
                       R"(,"error":{"code":-32700,"message":"Parse error",)"
                       R"("data":"The line nests deeper than 256 levels."}})");
  };
  const std::string deepArguments = R"("method":"tools/call","params":{"name":"korvessan_inspect","arguments":{"x":)" +
                                    nested("{\"a\":", "}", 100000) + "}}";
  struct Case {
    const char* name;
    std::string line;
    JSONValue answer;
  } cases[] = {
      {"arrays", nested("[", "]", 100000), refused("null")},
      {"call arguments", R"({"jsonrpc":"2.0","id":1,)" + deepArguments + "}", refused("1")},
      {"call arguments before the id", "{" + deepArguments + R"(,"jsonrpc":"2.0","id":"after"})",
       refused(R"("after")")},
      {"a batch", R"([{"jsonrpc":"2.0","id":2,"method":"ping"},{"jsonrpc":"2.0",)" + deepArguments + R"(,"id":3}])",
       JSONValue::array({refused("2"), refused("3")})},
      {"cancelled notification",
       R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + nested("[", "]", 100000) +
           "}}",
       refused("null")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = serve(film, c.line + "\n" + ping + "\n", {}, 2);
    EXPECT_EQ(run.status, 0) << run.err;
    auto got = answers(run.out);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], c.answer);
    EXPECT_EQ(got[1], json::parse(R"({"jsonrpc":"2.0","id":9,"result":{}})"));
  }
}

// A gigabyte without a line end, streamed, is refused once it is too long;
// the rest of it is skipped and the request after it is answered.
TEST(McpServer, SurvivesALineThatNeverEnds) {
  Film film;
  const std::string ping =
      "\n"
      R"({"jsonrpc":"2.0","id":9,"method":"ping"})"
      "\n";
  auto run = subprocess::runProgram(
      {kBinary, "mcp", "--project", film.path},
      [&](int fd) {
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 1024; ++i)
          if (!subprocess::writeAll(fd, block.data(), block.size())) return;
        subprocess::writeAll(fd, ping.data(), ping.size());
      },
      2);
  EXPECT_EQ(run.status, 0) << run.err;
  auto got = answers(run.out);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], json::parse(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error",)"
                                R"("data":"The line is longer than 64 MB."}})"));
  EXPECT_EQ(got[1], json::parse(R"({"jsonrpc":"2.0","id":9,"result":{}})"));
}

// Ids come back as the client wrote them, a 30-digit one too, and a number
// no double holds refuses its own request by its id; the server reads on.
TEST(McpServer, EchoesIdsAsWrittenAndRefusesANumberTooLargeByItsID) {
  Film film;
  const std::string input =
      R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"ping"})"
      "\n"
      R"({"jsonrpc":"2.0","id":"big","method":"tools/call","params":{"name":"korvessan_frame","arguments":{"at":1e400}}})"
      "\n"
      R"({"jsonrpc":"2.0","id":3,"method":"ping"})"
      "\n";
  auto run = serve(film, input, {}, 3);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       R"({"id":"big","jsonrpc":"2.0","error":{"code":-32602,)"
                       R"("data":"A number in the request is too large to read.","message":"Invalid params"}})",
                       R"({"id":123456789012345678901234567890,"jsonrpc":"2.0","result":{}})",
                       R"({"id":3,"jsonrpc":"2.0","result":{}})",
                   }));
}

// Every line gets the one answer JSON-RPC gives it, and every answer is JSON:
// lines that hold a number no double carries are read as strictly as any
// other, so an id is echoed only when it is a valid id of a line that is
// JSON, and a valid id is a string or a number, as MCP has it (never null,
// nor a list or an object however it is written); a batch is answered as an
// array, one answer for each of its requests.
TEST(McpServer, AnswersEveryLineAsJsonRpcDoes) {
  Film film;
  const std::string notJSON =
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error","data":"The line is not JSON."}})";
  const std::string tooLarge = R"("error":{"code":-32602,"message":"Invalid params",)"
                               R"("data":"A number in the request is too large to read."}})";
  const std::string noID = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request",)"
                           R"("data":"id must be a string or a number."}})";
  // The number comes first, so the reader stops at it before it meets the fault.
  const std::string big = R"({"jsonrpc":"2.0","method":"ping","params":{"n":1e400},"id":)";
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> answers;  // none: the line is never answered
  } cases[] = {
      {"an id with a bad escape", big + R"("a\qb"})", {notJSON}},
      {"an id with leading zeros", big + "0005}", {notJSON}},
      {"an id that is no token", big + "1x{}", {notJSON}},
      {"an id that is not UTF-8", big + "\"\xFF\xFE\"}", {notJSON}},
      {"an id with a raw tab", big + "\"a\tb\"}", {notJSON}},
      {"a trailing comma", big + "6,}", {notJSON}},
      {"a cut-off line", big + "7", {notJSON}},
      {"a batch", "[" + big + "8}]", {R"([{"jsonrpc":"2.0","id":8,)" + tooLarge + "]"}},
      {"an id that is no id", big + "true}", {noID}},
      {"a sound line with such a number", big + R"("big"})", {R"({"jsonrpc":"2.0","id":"big",)" + tooLarge}},
      {"a null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", {noID}},
      {"a null id in a batch", R"([{"jsonrpc":"2.0","id":null,"method":"ping"}])", {"[" + noID + "]"}},
      {"a list id holding such a number", R"({"jsonrpc":"2.0","id":[1e400],"method":"ping"})", {noID}},
      {"an object id holding such a number", R"({"jsonrpc":"2.0","id":{"a":1e400},"method":"ping"})", {noID}},
      {"an id that is such a number",
       R"({"jsonrpc":"2.0","id":1e400,"method":"ping"})",
       {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request",)"
        R"("data":"id is a number too large to read."}})"}},
      {"a negative id that is such a number",
       R"({"jsonrpc":"2.0","method":"ping","id":-1e400})",
       {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request",)"
        R"("data":"id is a number too large to read."}})"}},
      {"a client's error about a line it could not read",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})",
       {}},
      {"an empty batch",
       "[ ]",
       {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request",)"
        R"("data":"A batch must hold at least one message."}})"}},
      {"a batch of no request",
       "[1]",
       {R"([{"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request",)"
        R"("data":"A message must be a JSON object."}}])"}},
      {"a batch of two requests and a notification",
       R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"notifications/x"},)"
       R"({"jsonrpc":"2.0","id":"two","method":"ping"}])",
       {R"([{"jsonrpc":"2.0","id":1,"result":{}},{"jsonrpc":"2.0","id":"two","result":{}}])"}},
      {"a batch of notifications", R"([{"jsonrpc":"2.0","method":"notifications/x"}])", {}},
      {"a cut-off batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"},)", {notJSON}},
      {"a plain request", R"({"jsonrpc":"2.0","id":12,"method":"ping"})", {R"({"jsonrpc":"2.0","id":12,"result":{}})"}},
  };
  std::string input;
  std::vector<std::pair<const char*, JSONValue>> expected;
  for (const auto& c : cases) {
    input += c.line + "\n";
    for (const auto& answer : c.answers) expected.emplace_back(c.name, json::parse(answer));
  }
  // Each is answered as it is read, so the input may end at once.
  auto run = serve(film, input);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), expected.size()) << run.out;
  // Every answer here is made on the reading thread, so they come in order.
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    std::optional<JSONValue> answer = json::tryParse(lines[i]);
    ASSERT_TRUE(answer) << "not JSON: " << lines[i];
    EXPECT_EQ(*answer, expected[i].second) << lines[i];
  }
}

// The server takes a request by its id as the MCP SDK's own schema does: a
// string or a whole number is an id; null, true, a list and an object are
// not, and such a request is refused with -32600 and a null id. Every answer
// to a request it takes passes the SDK's schema of an answer.
TEST(McpServer, TakesARequestByItsIdAsTheSdksSchemaDoes) {
  const std::string sdk = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk";
  ASSERT_TRUE(std::filesystem::exists(sdk)) << "run scripts/install-deps";
  Film film;
  const std::vector<std::string> ids = {"7", R"("seven")", "null", "[7]", R"({"x":7})", "true", "false", "[]", "-3"};
  std::string input;
  JSONValue requests = JSONValue::array();
  for (const auto& id : ids) {
    std::string line = R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"ping"})";
    input += line + "\n";
    requests.push_back(json::parse(line));
  }
  auto run = serve(film, input);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<JSONValue> got = answers(run.out);
  ASSERT_EQ(got.size(), ids.size()) << run.out;
  JSONValue table{{"requests", requests}, {"answers", JSONValue(got)}};
  TempFolder scratch;
  const std::string file = scratch.path() + "/messages.json";
  std::ofstream(file) << json::dump(table);
  auto judged = runProgram({"node", std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/request-ids.mjs", file}, "");
  ASSERT_EQ(judged.status, 0) << judged.err;
  JSONValue sdkSays = json::parse(judged.out);
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    const bool taken = got[i].contains("result");
    EXPECT_EQ(taken, sdkSays["requests"][i].get<bool>()) << json::dump(got[i]);
    if (taken) {
      EXPECT_TRUE(sdkSays["answers"][i].get<bool>()) << "the SDK refuses the answer " << json::dump(got[i]);
      EXPECT_EQ(got[i]["id"], requests[i]["id"]);
    } else {
      EXPECT_EQ(got[i], json::parse(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request",)"
                                    R"("data":"id must be a string or a number."}})"));
    }
  }
}

// A line within the limit costs the server a bounded multiple of its size:
// its request is read once and moved on to the tool, never copied on the way.
// A million empty objects (3 MB) take at most 40 bytes of memory a byte,
// measured as the server's own peak resident size beside a small call's,
// whether or not the server was started for a film.
TEST(McpServer, ALargeLineCostsABoundedMultipleOfItsSize) {
  Film film;
  auto line = [](size_t objects) {
    std::string text =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"korvessan_inspect","arguments":{"x":[)";
    for (size_t i = 0; i < objects; ++i) text += i ? ",{}" : "{}";
    return text + "]}}}\n";
  };
  const std::string large = line(1000000);
  // A server for one film, and one for any film the call names.
  for (bool bound : {true, false}) {
    SCOPED_TRACE(bound ? "with --project" : "without --project");
    std::vector<std::string> argv = {kBinary, "mcp"};
    if (bound) argv.insert(argv.end(), {"--project", film.path});
    auto small = runProgram(argv, line(1), 1);
    auto run = runProgram(argv, large, 1);
    ASSERT_EQ(run.status, 0) << run.err;
    auto got = answers(run.out);
    ASSERT_EQ(got.size(), 1u);
    JSONValue value = json::parse(got[0]["result"]["content"][0]["text"].get<std::string>());
    EXPECT_EQ(value["code"], "invalid_arguments") << "the call reached the tool's argument check";
    ASSERT_GT(small.peakBytes, 0);
    const double perByte = double(run.peakBytes - small.peakBytes) / double(large.size());
    EXPECT_LE(perByte, 40.0) << run.peakBytes << " bytes at the peak, " << small.peakBytes << " for a small call";
  }
}

// The requests of one batch of `n` lists, ids from `first`.
std::string listBatch(int first, int n) {
  std::string line = "[";
  for (int id = first; id < first + n; ++id)
    line += (id > first ? "," : "") + std::string(R"({"jsonrpc":"2.0","id":)") + std::to_string(id) +
            R"(,"method":"tools/list"})";
  return line + "]\n";
}

// A batch's answers stop at their limit: a thousand lists (some 100 MB of
// answers) are answered with the lists that fit in about 16 MB, and every
// request past them with the batch error by its id; the server reads on.
TEST(McpServer, ABatchsAnswersStopAtTheirLimitAndTheRestAreRefused) {
  Film film;
  const std::string ping = R"({"jsonrpc":"2.0","id":"after","method":"ping"})"
                           "\n";
  auto run = serve(film, listBatch(1, 1024) + ping, {}, 2);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  std::sort(lines.begin(), lines.end());  // the array first
  EXPECT_EQ(json::parse(lines[1]), json::parse(R"({"jsonrpc":"2.0","id":"after","result":{}})"));
  JSONValue batch = json::parse(lines[0]);
  ASSERT_TRUE(batch.is_array());
  ASSERT_EQ(batch.size(), 1024u);
  std::set<int> ids;
  size_t listed = 0, refused = 0, listBytes = 0;
  for (const JSONValue& answer : batch) {
    ids.insert(answer["id"].get<int>());
    if (answer.contains("result")) {
      ++listed;
      listBytes = std::max(listBytes, json::dump(answer).size());
      EXPECT_FALSE(answer["result"]["tools"].empty());
    } else {
      ++refused;
      EXPECT_EQ(answer["error"],
                json::parse(R"({"code":-32001,"message":"Batch too large","data":"The batch's answers passed 16 MB )"
                            R"(before this request was begun; send it again in a smaller batch."})"));
    }
  }
  EXPECT_EQ(ids.size(), 1024u) << "each request is answered once";
  EXPECT_GT(listed, 0u);
  EXPECT_GT(refused, 0u);
  // Requests begun before the limit was passed still finish: at most one to a thread.
  EXPECT_LE(lines[0].size(), (size_t(16) << 20) + 64 * (listBytes + 1));
  EXPECT_GE(lines[0].size(), size_t(16) << 20);
}

// A client that stops reading holds the server to a bound: while the answers
// it has not taken pass 16 MB, the server reads no further line and begins
// no further request. Batches of a hundred lists (10 MB of answers each),
// each sent once the last is read, are read until then and no further; when
// the client reads again it gets every answer. The server's peak resident
// size stays within 64 MB of one that answered one batch, where each batch
// held back would have cost it ten more.
TEST(McpServer, AClientThatStopsReadingHoldsTheServerWithinABound) {
  Film film;
  auto one = serve(film, listBatch(1, 100), {}, 1);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_GT(one.peakBytes, 0);

  int in[2], out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv = {kBinary, "mcp", "--project", film.path};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  const auto waiting = [&] {
    int bytes = 0;
    return ::ioctl(in[1], FIONREAD, &bytes) == 0 ? bytes : 0;
  };

  constexpr int kBatches = 40;
  std::atomic<bool> stopped{false}, finished{false};
  std::atomic<int> sent{0};
  std::thread writer([&] {
    for (int i = 0; i < kBatches && !stopped; ++i) {
      const std::string line = listBatch(i * 100 + 1, 100);
      if (!subprocess::writeAll(in[1], line.data(), line.size())) break;
      ++sent;
      // Each is read, and its lists begun, before the next is sent.
      while (waiting() > 0 && !stopped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    finished = true;
  });
  // The server has stopped reading once a line stays in its pipe for seconds.
  for (int still = 0; !finished && !stopped;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    still = waiting() > 0 ? still + 1 : 0;
    if (still >= 50) stopped = true;
  }
  writer.join();
  ::close(in[1]);
  // The client reads again: every batch it sent is answered.
  std::string answered;
  char chunk[65536];
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) != 0;)
    if (n > 0)
      answered.append(chunk, size_t(n));
    else if (errno != EINTR)
      break;
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the server did not end cleanly";
  EXPECT_TRUE(stopped) << "the server read all " << kBatches << " lines while its answers went untaken";
  EXPECT_EQ(std::count(answered.begin(), answered.end(), '\n'), sent.load());
  const long peak = usage.ru_maxrss * 1024;
  EXPECT_LE(peak - one.peakBytes, 64L << 20) << peak << " bytes at the peak, " << one.peakBytes << " for one batch";
}

// The requests of one batch of `n` calls of `tool` without arguments, ids from `first`.
std::string callBatch(const std::string& tool, int first, int n) {
  std::string line = "[";
  for (int id = first; id < first + n; ++id)
    line += (id > first ? "," : "") + std::string(R"({"jsonrpc":"2.0","id":)") + std::to_string(id) +
            R"(,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":{}}})";
  return line + "]\n";
}

// Twelve batches of a thousand calls under a 4 GB address-space limit: work
// that can't get memory or a thread is refused by its id with a sentence,
// and the server goes on to answer the next line and to end on its input.
TEST(McpServer, BatchesPastTheMemoryThereIsAreRefusedAndTheServerGoesOn) {
  Film film;
  std::string input;
  for (int b = 0; b < 12; ++b) input += callBatch("korvessan_capabilities", b * 1024 + 1, 1024);
  input += R"({"jsonrpc":"2.0","id":"after","method":"ping"})"
           "\n";
  auto run =
      runProgram({"sh", "-c", "ulimit -v 4194304 && exec \"$0\" mcp --project \"$1\"", kBinary, film.path}, input, 13);
  EXPECT_EQ(run.status, 0) << run.err;
  size_t answered = 0;
  bool pinged = false;
  for (const JSONValue& line : answers(run.out)) {
    if (!line.is_array()) {
      pinged = pinged || line["id"] == "after";
      continue;
    }
    for (const JSONValue& answer : line) {
      ++answered;
      if (answer.contains("error")) {
        EXPECT_FALSE(answer["error"]["message"].get<std::string>().empty());
        continue;
      }
      if (answer["result"]["isError"] != true) continue;
      JSONValue value = json::parse(answer["result"]["content"][0]["text"].get<std::string>());
      EXPECT_TRUE(value["code"] == "busy" || value["code"] == "threads_unavailable") << json::dump(value);
      EXPECT_FALSE(value["message"].get<std::string>().empty());
    }
  }
  EXPECT_EQ(answered, 12u * 1024) << "each request is answered once";
  EXPECT_TRUE(pinged) << "the line after the batches is answered";
}

// The peak resident size (VmHWM) of a live process, from /proc.
long residentPeak(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  return 0;
}

// The peak resident size of a server sent `batches` lines, each answered
// by one line, without its answers being read until it stops reading (or
// has read them all), then read whole: taken before its input ends.
long peakWithUnreadBatches(const std::string& film, const std::vector<std::string>& batches) {
  int in[2], out[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv = {kBinary, "mcp", "--project", film};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  const auto waiting = [&] {
    int bytes = 0;
    return ::ioctl(in[1], FIONREAD, &bytes) == 0 ? bytes : 0;
  };
  std::atomic<bool> written{false};
  std::thread writer([&] {
    for (const auto& line : batches)
      if (!subprocess::writeAll(in[1], line.data(), line.size())) break;
    written = true;
  });
  // Unread until the server holds still: a line left in its pipe, or all read, for two seconds.
  for (int still = 0; still < 20;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    still = waiting() > 0 || written ? still + 1 : 0;
  }
  size_t lines = 0;
  char chunk[65536];
  for (ssize_t n; lines < batches.size() && (n = ::read(out[0], chunk, sizeof chunk)) != 0;)
    if (n > 0)
      lines += size_t(std::count(chunk, chunk + n, '\n'));
    else if (errno != EINTR)
      break;
  writer.join();
  EXPECT_EQ(lines, batches.size());
  const long peak = residentPeak(pid);
  ::close(in[1]);
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) != 0;)
    if (n < 0 && errno != EINTR) break;
  ::close(out[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return peak;
}

// Twelve batches of a thousand lists whose answers go unread hold the
// server within 64 MB of one at rest with its tools loaded (a list has it
// load them, a call waits for them).
TEST(McpServer, TwelveUnreadBatchesOfListsHoldTheServerWithin64MBOfIdle) {
  Film film;
  const long idle = peakWithUnreadBatches(film.path, {R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                                                      "\n",
                                                      callBatch("korvessan_capabilities", 2, 1)});
  std::vector<std::string> batches;
  for (int b = 0; b < 12; ++b) batches.push_back(listBatch(b * 1024 + 1, 1024));
  const long peak = peakWithUnreadBatches(film.path, batches);
  EXPECT_LE(peak - idle, 64L << 20) << peak << " bytes at the peak, " << idle << " idle";
  RecordProperty("peakAboveIdleBytes", std::to_string(peak - idle));
  std::cerr << "twelve unread batches: " << (peak - idle) / 1048576.0 << " MB above idle (" << idle / 1048576.0
            << " MB)\n";
}

// A live server's peak resident size above what it holds at rest, in
// bytes per byte of `large`: at rest once it has answered the handshake and
// `small` (the tools it reaches loaded, the film opened), then read from
// /proc while it still lives, once `large` is answered. `answer` gets that
// answer.
double peakPerLineByte(const std::vector<std::string>& argv, const std::string& small, const std::string& large,
                       JSONValue& answer) {
  int in[2], out[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> owned = argv;
  std::vector<char*> args;
  for (auto& a : owned) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  std::string pending;
  const auto answerLine = [&]() -> std::string {
    char chunk[65536];
    for (;;) {
      if (auto end = pending.find('\n'); end != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        return line;
      }
      ssize_t n = ::read(out[0], chunk, sizeof chunk);
      if (n == 0 || (n < 0 && errno != EINTR)) return {};
      if (n > 0) pending.append(chunk, size_t(n));
    }
  };
  const auto send = [&](const std::string& line) {
    EXPECT_TRUE(subprocess::writeAll(in[1], line.data(), line.size()));
  };
  send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
       R"("capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
       "\n");
  EXPECT_FALSE(answerLine().empty());
  send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
       "\n"
       R"({"jsonrpc":"2.0","id":-1,"method":"tools/list"})"
       "\n");
  EXPECT_FALSE(answerLine().empty());
  send(small);
  EXPECT_FALSE(answerLine().empty());
  const long idle = residentPeak(pid);
  send(large);
  const std::string line = answerLine();
  const long peak = residentPeak(pid);
  answer = line.empty() ? JSONValue() : json::parse(line);
  ::close(in[1]);
  while (!answerLine().empty()) {
  }
  ::close(out[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(idle, 0);
  return double(peak - idle) / double(large.size());
}

// A million empty objects in a list a tool takes (its ranges), sent to a
// server for one film, to one for any film with a projectPath naming a film,
// and with one naming none: each costs at most 40 bytes of the live process's
// peak resident size a byte above it at rest, the line read once and handed
// on, never copied on the way to the tool or in it.
TEST(McpServer, ALargeLineReachingAToolCostsABoundedMultipleOfItsSizeWithOrWithoutAFilm) {
  Film film;
  const std::string none = film.folder.path() + "/None.korvessan";
  auto line = [](const std::string& projectPath, size_t objects) {
    std::string text =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"korvessan_measure_audio","arguments":{)";
    if (!projectPath.empty()) text += R"("projectPath":")" + projectPath + R"(",)";
    text += R"("ranges":[)";
    text.reserve(text.size() + 3 * objects + 8);
    for (size_t i = 0; i < objects; ++i) text += i ? ",{}" : "{}";
    return text + "]}}}\n";
  };
  struct Case {
    const char* name;
    bool bound;
    std::string projectPath;
    const char* code;  // what the tool answers
  } cases[] = {
      {"with --project", true, "", "bad_argument"},
      {"without --project, a film named", false, film.path, "bad_argument"},
      {"without --project, no film named", false, none, "project_not_found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {kBinary, "mcp"};
    if (c.bound) argv.insert(argv.end(), {"--project", film.path});
    const std::string large = line(c.projectPath, 1000000);
    JSONValue answer;
    const double perByte = peakPerLineByte(argv, line(c.projectPath, 1), large, answer);
    ASSERT_TRUE(answer.is_object());
    JSONValue value = json::parse(answer["result"]["content"][0]["text"].get<std::string>());
    EXPECT_EQ(value["code"], c.code) << json::dump(value);
    EXPECT_LE(perByte, 40.0);
    RecordProperty(std::string("bytesPerLineByte ") + c.name, std::to_string(perByte));
    std::cerr << c.name << ": " << perByte << " bytes a line byte\n";
  }
}

// The server never ends on an allocation failure. Under address-space
// limits from 90 MB to 390 MB, a line of a million empty objects (3 MB, some
// 100 MB once read) is answered, or answered that there was no memory for
// it, wherever its reading, its answer or letting it go ran short; the next
// line is read and answered, and the server ends on its input. Twenty
// million (60 MB, two gigabytes once read) are refused unread under a
// gigabyte, in the words of a line that would hold past the room.
TEST(McpServer, ALineTheServerHasNoMemoryForIsAnsweredAndTheNextRead) {
  Film film;
  const auto pingOf = [](size_t objects) {
    std::string line = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"x":[)";
    line.reserve(line.size() + 3 * objects + 8);
    for (size_t i = 0; i < objects; ++i) line += i ? ",{}" : "{}";
    return line + "]}}\n";
  };
  const std::string ping = R"({"jsonrpc":"2.0","id":2,"method":"ping"})"
                           "\n";
  const JSONValue noMemory =
      json::parse(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Internal error",)"
                  R"("data":"The server ran out of memory for the line; send less at once."}})");
  const JSONValue pong = json::parse(R"({"jsonrpc":"2.0","id":2,"result":{}})");
  const auto served = [&](const std::string& input, long megabytes) {
    return runProgram(
        {"sh", "-c", "ulimit -v " + std::to_string(megabytes << 10) + " && exec \"$0\" mcp --project \"$1\"", kBinary,
         film.path},
        input, 2);
  };
  const std::string million = pingOf(1000000);
  std::map<std::string, int> outcomes;
  for (long megabytes = 90; megabytes < 400; megabytes += 20) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    auto run = served(million + ping, megabytes);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto got = answers(run.out);
    ASSERT_EQ(got.size(), 2u) << run.out;
    const JSONValue first = got[0]["id"] == 2 ? got[1] : got[0], second = got[0]["id"] == 2 ? got[0] : got[1];
    EXPECT_EQ(second, pong);
    if (first == noMemory) {
      ++outcomes["no memory"];
    } else {
      EXPECT_EQ(first, json::parse(R"({"jsonrpc":"2.0","id":1,"result":{}})"));
      ++outcomes["answered"];
    }
  }
  EXPECT_GT(outcomes["no memory"], 0) << "no limit was short of memory for the line";
  EXPECT_GT(outcomes["answered"], 0) << "no limit had memory for the line";
  auto run = served(pingOf(20000000) + ping, 1024);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(answers(run.out),
            (std::vector<JSONValue>{
                json::parse(R"({"jsonrpc":"2.0","id":1,"error":{"code":-32700,"message":"Parse error",)"
                            R"("data":"The line would take more than 256 MB once read; send less at once."}})"),
                pong}));
}

// A revision past 64 bits passes the schema's check as a whole number; each
// tool then refuses it, never reading it as "no revision" and answering the
// film as it is now in its place.
TEST(McpServer, ARevisionPast64BitsIsRefusedByEveryToolThatReadsOne) {
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"korvessan_inspect", ""},
      {"korvessan_add_comment", R"("text":"Tighter here.",)"},
      {"korvessan_feedback_reply", R"("commentID":"c1","text":"Done.",)"},
      {"korvessan_transcript", ""},
      {"korvessan_measure_audio", ""},
      {"korvessan_frame", R"("time":0,)"},
      {"korvessan_preview", R"("start":0,"end":1,)"},
      {"korvessan_create_cut", R"("name":"Second",)"},
      {"korvessan_watch", R"("start":0,"end":1,)"},
      {"korvessan_check", ""},
  };
  for (const char* revision : {"18446744073709551617", "1e30"}) {
    SCOPED_TRACE(revision);
    Film film;
    std::string input;
    int id = 0;
    for (const auto& [tool, before] : calls)
      input += R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) + R"(,"method":"tools/call","params":{"name":")" +
               tool + R"(","arguments":{)" + before + R"("revision":)" + revision + "}}}\n";
    auto run = serve(film, input, {}, calls.size());
    EXPECT_EQ(run.status, 0) << run.err;
    auto got = answers(run.out);
    ASSERT_EQ(got.size(), calls.size()) << run.out;
    for (const JSONValue& answer : got) {
      const std::string& tool = calls.at(answer["id"].get<size_t>() - 1).first;
      SCOPED_TRACE(tool);
      EXPECT_EQ(answer["result"]["isError"], true) << answer.dump();
      JSONValue value = json::parse(answer["result"]["content"][0]["text"].get<std::string>());
      EXPECT_EQ(value["code"], "invalid_arguments") << value.dump();
      EXPECT_EQ(value["message"], "revision must be a nonnegative integer.");
    }
  }
}

// The MCP SDK's own client, which writes a request's id after its params,
// hears why each of its calls was refused before it was read (arguments
// that reading would make too large, nested too deep, or longer than a line
// may be) by that call's id, where it waited out its own limit before; each
// refusal's words are the server's, and the next call is answered.
TEST(McpServer, TheSdkClientHearsWhyACallWasRefusedUnread) {
  std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/refused-calls.mjs";
  ASSERT_TRUE(
      std::filesystem::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  Film film;
  auto run = runProgram({"node", script, kBinary, film.path}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  const JSONValue seen = json::parse(run.out);
  const struct {
    const char* name;
    const char* words;
  } cases[] = {
      {"heavy", "The line would take more than 256 MB once read; send less at once."},
      {"deep", "The line nests deeper than 256 levels."},
      {"long", "The line is longer than 64 MB."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(seen[c.name]["code"], -32700) << json::dump(seen[c.name]);
    EXPECT_EQ(seen[c.name]["data"], c.words) << json::dump(seen[c.name]);
    EXPECT_EQ(seen[c.name]["next"], "answered") << "the call after it was not answered";
  }
}

// The MCP SDK's own client, a real outside agent library, talks to the server.
TEST(McpServer, TheSdkClientListsAndCalls) {
  std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/mcp-client.mjs";
  ASSERT_TRUE(
      std::filesystem::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  Film film;
  for (std::vector<std::string> job : {std::vector<std::string>{}, std::vector<std::string>{"assemble"}}) {
    SCOPED_TRACE(job.empty() ? "no job" : job[0]);
    std::vector<std::string> argv = {"node", script, kBinary, film.path};
    argv.insert(argv.end(), job.begin(), job.end());
    auto run = runProgram(argv, "");
    ASSERT_EQ(run.status, 0) << run.err;
    JSONValue seen = json::parse(run.out);
    EXPECT_EQ(seen["server"], (JSONValue{{"name", "Korvessan"}, {"version", "0.2.0"}}));
    if (job.empty()) {
      EXPECT_GT(seen["tools"].size(), 30u);
    }
    EXPECT_EQ(seen["called"]["code"], "job_not_found");
    EXPECT_EQ(seen["unknown"]["code"], "unknown_tool");
  }
}

// A line's own id answers it whatever leads or follows its JSON: a leading
// byte-order mark is passed over (a request carried out, a refusal, a batch),
// and a NUL, which the parser alone would take for the text's end, leaves
// a line that isn't JSON, refused with a null id and carried out never.
TEST(McpServer, EveryLineIsAnsweredByItsOwnIdOrNoneWhateverLeadsOrFollowsItsJson) {
  Film film;
  const std::string bom = "\xEF\xBB\xBF";
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  const std::string notJSON =
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error","data":"The line is not JSON."}})";
  const auto tooDeep = [](const std::string& id) {
    return R"({"jsonrpc":"2.0","id":)" + id +
           R"(,"error":{"code":-32700,"message":"Parse error","data":"The line nests deeper than 256 levels."}})";
  };
  struct Case {
    const char* name;
    std::string line;
    std::string answer;
  } cases[] = {
      {"a ping after a mark", bom + R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":1,"result":{}})"},
      {"a refusal after a mark", bom + R"({"jsonrpc":"2.0","id":"two","method":"ping","params":{"x":)" + deep + "}}",
       tooDeep(R"("two")")},
      {"a batch after a mark",
       bom + R"([{"jsonrpc":"2.0","id":3,"method":"ping"},{"jsonrpc":"2.0","id":4,"method":"ping"}])",
       R"([{"jsonrpc":"2.0","id":3,"result":{}},{"jsonrpc":"2.0","id":4,"result":{}}])"},
      {"a deep batch after a mark", bom + R"([{"jsonrpc":"2.0","id":5,"method":"ping","params":{"x":)" + deep + "}}]",
       "[" + tooDeep("5") + "]"},
      {"a mark and space", bom + R"(  {"jsonrpc":"2.0","id":6,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":6,"result":{}})"},
      {"half a mark", "\xEF\xBB" + std::string(R"({"jsonrpc":"2.0","id":7,"method":"ping"})"), notJSON},
      {"a mark after space", " " + bom + R"({"jsonrpc":"2.0","id":8,"method":"ping"})", notJSON},
      {"a NUL after the request", std::string(R"({"jsonrpc":"2.0","id":9,"method":"ping"})") + '\0' + "garbage",
       notJSON},
      {"a NUL after a number id", std::string(R"({"jsonrpc":"2.0","method":"ping","id":10)") + '\0' + "garbage}",
       notJSON},
      {"a NUL after an initialize naming experimental capabilities",
       std::string(R"({"jsonrpc":"2.0","id":12,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                   R"("capabilities":{"experimental":{}},"clientInfo":{"name":"x","version":"1"}}})") +
           '\0' + "garbage",
       notJSON},
      {"a NUL after a number id in a deep line",
       R"({"jsonrpc":"2.0","method":"ping","params":{"x":)" + deep + R"(},"id":11)" + '\0' + "garbage}",
       tooDeep("null")},
  };
  std::string input;
  for (const auto& c : cases) input += c.line + "\n";
  auto run = serve(film, input);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), std::size(cases)) << run.out;
  // Every answer here is made on the reading thread, so they come in order.
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    std::optional<JSONValue> answer = json::tryParse(lines[i]);
    ASSERT_TRUE(answer && lines[i].find('\0') == std::string::npos) << "not JSON: " << lines[i];
    EXPECT_EQ(*answer, json::parse(cases[i].answer)) << lines[i];
  }
}

// A request carried out on a line led by a byte-order mark is answered by
// its id: a film made that way is heard of.
TEST(McpServer, AFilmMadeOnALineLedByAByteOrderMarkIsAnsweredByItsId) {
  TempFolder folder;
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", folder.path() + "/projects.sqlite"};
  const std::string made = folder.path() + "/Marked.korvessan";
  const std::string line =
      "\xEF\xBB\xBF" +
      json::dump(JSONValue{
          {"jsonrpc", "2.0"},
          {"id", 41},
          {"method", "tools/call"},
          {"params", {{"name", "korvessan_create_project"}, {"arguments", {{"name", "Marked"}, {"path", made}}}}}});
  auto run = runProgram({kBinary, "mcp"}, line + "\n", 1);
  EXPECT_EQ(run.status, 0) << run.err;
  auto got = answers(run.out);
  ASSERT_EQ(got.size(), 1u) << run.out;
  EXPECT_EQ(got[0]["id"], 41) << run.out;
  EXPECT_EQ(got[0]["result"]["isError"], false) << run.out;
  EXPECT_TRUE(std::filesystem::exists(made + "/project.sqlite"));
}

// A batch past the 1,024 requests a batch may hold is carried out in none of
// them, and each of its requests hears so by its own id, however many there
// are; a notification in it hears nothing, as ever.
TEST(McpServer, EveryRequestOfABatchPastItsLimitIsRefusedByItsOwnId) {
  Film film;
  auto batchOf = [](int n, bool deepOne) {
    std::string line = "[";
    for (int id = 0; id < n; ++id) {
      if (id > 0) line += ',';
      line += R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping")";
      if (deepOne && id == n - 1) line += R"(,"params":{"x":)" + std::string(300, '[') + std::string(300, ']') + "}";
      line += "}";
    }
    return line + R"(,{"jsonrpc":"2.0","method":"notifications/x"}])";
  };
  struct Case {
    const char* name;
    int requests;
    bool deep;
    std::string data;
    int code;
  } cases[] = {
      {"one past", 1025, false,
       "A batch holds at most 1024 messages, and this one holds 1026: none of it was carried out. Send them again "
       "in smaller batches.",
       -32600},
      {"a hundred thousand", 100000, false,
       "A batch holds at most 1024 messages, and this one holds 100001: none of it was carried out. Send them again "
       "in smaller batches.",
       -32600},
      {"one past, too deep", 1025, true, "The line nests deeper than 256 levels.", -32700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run =
        serve(film, batchOf(c.requests, c.deep) + "\n" + R"({"jsonrpc":"2.0","id":"after","method":"ping"})" + "\n");
    EXPECT_EQ(run.status, 0) << run.err;
    auto got = answers(run.out);
    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(got[0].is_array());
    ASSERT_EQ(got[0].size(), static_cast<size_t>(c.requests));
    bool allRefused = true;
    for (int id = 0; id < c.requests; ++id) {
      const JSONValue& answer = got[0][static_cast<size_t>(id)];
      allRefused = allRefused && answer["id"] == id && answer["error"]["code"] == c.code &&
                   answer["error"]["data"] == c.data && !answer.contains("result");
    }
    EXPECT_TRUE(allRefused) << got[0][0] << " … " << got[0][static_cast<size_t>(c.requests - 1)];
    EXPECT_EQ(got[1], json::parse(R"({"jsonrpc":"2.0","id":"after","result":{}})"));
  }
}

// A line of exactly the 64 MB a line may hold is read whether it ends in LF
// or CR LF: the CR is the ending's, not the line's. One byte more is refused
// either way, by the request's id.
TEST(McpServer, ALineAtTheLimitIsReadWhateverItsLineEnd) {
  Film film;
  auto exactly = [](size_t bytes, int id) {
    const std::string head = R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping","params":{"x":")";
    const std::string tail = R"("}})";
    return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
  };
  constexpr size_t limit = size_t(64) << 20;
  const std::string tooLong =
      R"(,"error":{"code":-32700,"message":"Parse error","data":"The line is longer than 64 MB."}})";
  struct Case {
    const char* name;
    std::string input;
    std::string answer;
  } cases[] = {
      {"LF", exactly(limit, 1) + "\n", R"({"jsonrpc":"2.0","id":1,"result":{}})"},
      {"CR LF", exactly(limit, 2) + "\r\n", R"({"jsonrpc":"2.0","id":2,"result":{}})"},
      {"CR LF, the input's end", exactly(limit, 3) + "\r", R"({"jsonrpc":"2.0","id":3,"result":{}})"},
      {"one past, CR LF", exactly(limit + 1, 4) + "\r\n", R"({"jsonrpc":"2.0","id":4)" + tooLong},
      {"a CR inside, one past", exactly(limit, 5) + "\rx\n", R"({"jsonrpc":"2.0","id":5)" + tooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = serve(film, c.input);
    EXPECT_EQ(run.status, 0) << run.err;
    auto got = answers(run.out);
    ASSERT_EQ(got.size(), 1u) << run.out.substr(0, 300);
    EXPECT_EQ(got[0], json::parse(c.answer));
  }
}

// A batch in a line past the 64 MB a line may hold is refused in each of its
// requests by their own ids, past the 1,024 a batch holds too: a client
// sending large requests at once never waits on an answer that won't come.
TEST(McpServer, EveryRequestOfABatchInALineTooLongIsRefusedByItsOwnId) {
  Film film;
  constexpr int requests = 1100;
  std::string batch = "[";
  for (int id = 0; id < requests; ++id)
    batch += (id > 0 ? "," : "") + std::string(R"({"jsonrpc":"2.0","id":)") + std::to_string(id) +
             R"(,"method":"ping","params":{"x":")" + std::string(size_t(64) << 10, 'x') + R"("}})";
  batch += "]";
  ASSERT_GT(batch.size(), size_t(64) << 20);
  const std::string after = R"({"jsonrpc":"2.0","id":"after","method":"ping"})";
  struct Case {
    const char* name;
    std::string input;
    bool answersAfter;
  } cases[] = {
      {"ended by LF", batch + "\n" + after + "\n", true},
      {"ended by the input's end", batch, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = serve(film, c.input);
    EXPECT_EQ(run.status, 0) << run.err;
    auto got = answers(run.out);
    ASSERT_EQ(got.size(), c.answersAfter ? 2u : 1u) << run.out.substr(0, 300);
    ASSERT_TRUE(got[0].is_array());
    EXPECT_EQ(got[0].size(), size_t(requests));
    bool eachRefused = got[0].size() == size_t(requests);
    for (size_t id = 0; eachRefused && id < got[0].size(); ++id)
      eachRefused = got[0][id]["id"] == id && got[0][id]["error"]["code"] == -32700 &&
                    got[0][id]["error"]["data"] == "The line is longer than 64 MB.";
    EXPECT_TRUE(eachRefused) << got[0][0] << " … " << got[0][got[0].size() - 1];
    if (c.answersAfter) EXPECT_EQ(got[1], json::parse(R"({"jsonrpc":"2.0","id":"after","result":{}})"));
  }
}

// A line refused as too long once it was held whole leaves the server's
// reading no larger than it was: the next line is read in a buffer its size.
TEST(McpServer, ALineRefusedWhileHeldWholeLeavesNoBufferOfItsSize) {
  Film film;
  LiveServer server(film.path);
  handshake(server);
  auto resident = [&] {
    std::istringstream status(korvessan::testing::readProcFile("/proc/" + std::to_string(server.pid()) + "/status"));
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0LL;
  };
  const std::string ping = R"({"jsonrpc":"2.0","id":"ping","method":"ping"})";
  server.send(ping);
  ASSERT_TRUE(server.readLine(60s));
  const long long before = resident();
  // Its line end comes in the read that takes it past the limit, so the line
  // is held whole when it is refused.
  const std::string head = R"({"jsonrpc":"2.0","id":5,"method":"ping","params":{"x":")";
  const std::string line = head + std::string((size_t(64) << 20) + 10 - head.size() - 3, 'x') + R"("}})";
  server.send(line + "\n" + ping);
  auto refused = server.readLine(120s);
  ASSERT_TRUE(refused);
  EXPECT_EQ(json::parse(*refused)["error"]["data"], "The line is longer than 64 MB.");
  ASSERT_TRUE(server.readLine(60s));
  const long long after = resident();
  EXPECT_LT(after - before, 8LL << 20) << "resident before " << before << ", after " << after;
}

}  // namespace korvessan::testing::mcpservertest
