/*
 * Feeds single lines of JSON to the Claude and Codex stream readers and compares the whole list of
 * events each line gives, order included. Table rows pair a line with its events, and an empty
 * list means the line is passed over without an event. One parser object serves a whole table, so
 * a row's result has to hold whatever the rows before it left behind. What the Codex reader
 * carries from line to line, its last message, has a test where the order of the calls matters.
 * The closing tests cover the nesting limit, through both parsers and through streams::decode
 * directly.
 */
#include "editor/streams/StreamParsers.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using E = StreamEvent;
using Events = std::vector<StreamEvent>;

namespace {

// Checks the shape alone: 32 lowercase hex digits and four hyphens. The version and variant digits
// of a UUID are not looked at, and uppercase hex is refused.
bool isLowerUUID(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // With the length fixed at 36, the hyphens of the 8-4-4-4-12 grouping fall at exactly these
    // indexes.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// A result counts as good only when its subtype is "success" and is_error is not true, so a bare
// result line gives a failed one. Values of the wrong type are dropped rather than refused: errors
// ["a",1,"b"] become "a b", and a cost written as the text "1" gives no cost event.
TEST(ClaudeStreamParser, Lines) {
  struct Case {
    const char* line;
    Events expected;
  } cases[] = {
      {R"({"type":"system","subtype":"init","session_id":"s1"})", {E::session("s1")}},
      {R"({"type":"system","subtype":"other","session_id":"s1"})", {}},
      {R"({"type":"assistant","message":{"content":[{"type":"text","text":"hi"},{"type":"tool_use","id":"t1","name":"Read","input":{"path":"a"}},{"type":"tool_use","id":"t2","name":"mcp__korvessan__korvessan_run"}]},"error":"rate_limit"})",
       {E::toolStarted("t1", "Read", {{"path", "a"}}), E::toolStarted("t2", "mcp__korvessan__korvessan_run", nullptr),
        E::failure("rate_limit hi")}},
      {R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1","is_error":true,"content":[{"type":"text","text":"no"}]},{"type":"tool_result","content":"ok"}]}})",
       {E::toolFinished("t1", true, "no"), E::toolFinished("", false, "ok")}},
      {R"({"type":"result","subtype":"success","session_id":"s2","total_cost_usd":0.25,"result":"done"})",
       {E::session("s2"), E::costOf(0.25), E::result("done", false)}},
      {R"({"type":"result"})", {E::result("", true)}},
      {R"({"type":"result","subtype":"error_max_turns"})", {E::result("", true)}},
      {R"({"type":"result","subtype":"success","is_error":true,"result":["x"],"errors":["a",1,"b"]})",
       {E::result("a b", true)}},
      {R"({"type":"result","subtype":"success","total_cost_usd":"1"})", {E::result("", false)}},
      {"", {}},
      {"not json", {}},
      {"[1,2]", {}},
      {R"({"type":3})", {}},
      {R"({"type":"stream_event"})", {}},
  };
  ClaudeStreamParser parser;
  for (const auto& c : cases) {
    // Names the failing row by its input; EXPECT_EQ then lets the remaining rows run.
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parser.parse(c.line), c.expected);
  }
}

// Kept out of the table because the id differs on each run, so its form is checked instead of its
// value. A tool result without an id, by contrast, gets an empty one.
TEST(ClaudeStreamParser, ToolUseWithoutIdGetsFreshUUID) {
  auto events = ClaudeStreamParser().parse(R"({"type":"assistant","message":{"content":[{"type":"tool_use"}]}})");
  // ASSERT ends the test here on a wrong count, before events[0] could index an empty list.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(isLowerUUID(events[0].id)) << events[0].id;
  EXPECT_EQ(events[0].name, "");
  EXPECT_TRUE(events[0].input.is_null());
}

TEST(ClaudeStreamParser, ContentText) {
  // Entries that are not objects, or have no text, leave no blank line behind: four entries give
  // just "a\nb".
  EXPECT_EQ(ClaudeStreamParser::text(json::parse(R"(["x",{"text":"a"},{"type":"image"},{"text":"b"}])")), "a\nb");
  EXPECT_EQ(ClaudeStreamParser::text("plain"), "plain");
  EXPECT_EQ(ClaudeStreamParser::text(3), "");
}

// A tool of the "korvessan" server, or of no named server, keeps its bare name, while others
// become mcp__server__tool. Arguments sent as text are parsed as JSON and stay text when that
// fails. A completed file_change gives one start per changed path, all under the item's id, then a
// single finish. A null error is no failure, but a filled one is, even beside the status
// "completed".
TEST(CodexStreamParser, Lines) {
  struct Case {
    const char* line;
    Events expected;
  } cases[] = {
      {R"({"type":"thread.started","thread_id":"th"})", {E::session("th")}},
      {R"({"type":"item.started","item":{"id":"i1","type":"mcp_tool_call","server":"korvessan","tool":"korvessan_run","arguments":"{\"code\":\"x\"}"}})",
       {E::toolStarted("i1", "korvessan_run", {{"code", "x"}})}},
      {R"({"type":"item.started","item":{"id":"i2","type":"mcp_tool_call","server":"web","tool":"fetch","arguments":"not json"}})",
       {E::toolStarted("i2", "mcp__web__fetch", "not json")}},
      {R"({"type":"item.started","item":{"id":"i3","type":"mcp_tool_call","tool":"korvessan_timeline","arguments":{"a":1}}})",
       {E::toolStarted("i3", "korvessan_timeline", {{"a", 1}})}},
      {R"({"type":"item.started","item":{"id":"i4","type":"command_execution","command":"ls"}})",
       {E::toolStarted("i4", "command_execution", {{"command", "ls"}})}},
      {R"({"type":"item.started","item":{"id":"i5","type":"reasoning"}})", {}},
      {R"({"type":"item.completed","item":{"id":"c1","type":"command_execution","exit_code":2}})",
       {E::toolFinished("c1", true, "")}},
      {R"({"type":"item.completed","item":{"id":"c2","type":"command_execution","exit_code":0,"error":null,"result":{"content":[{"text":"out"}]}}})",
       {E::toolFinished("c2", false, "out")}},
      {R"({"type":"item.completed","item":{"id":"c3","type":"mcp_tool_call","status":"completed","error":{"message":"bad"}}})",
       {E::toolFinished("c3", true, "bad")}},
      {R"({"type":"item.completed","item":{"id":"c4","type":"mcp_tool_call","error":"plain"}})",
       {E::toolFinished("c4", true, "plain")}},
      {R"({"type":"item.completed","item":{"id":"f1","type":"file_change","status":"failed","changes":[{"path":"a"},{"path":"b"},{}]}})",
       {E::toolStarted("f1", "file_change", {{"path", "a"}}), E::toolStarted("f1", "file_change", {{"path", "b"}}),
        E::toolStarted("f1", "file_change", {{"path", nullptr}}), E::toolFinished("f1", true, "")}},
      {R"({"type":"item.completed","item":{"id":"f2","type":"file_change"}})", {E::toolFinished("f2", false, "")}},
      {R"({"type":"item.completed","item":{"type":"error","message":"boom"}})", {E::failure("boom")}},
      {R"({"type":"item.completed","item":{"type":"error"}})", {E::failure("Codex reported an error.")}},
      {R"({"type":"turn.failed","error":{"message":"quota"}})", {E::failure("quota")}},
      {R"({"type":"turn.failed"})", {E::failure("The turn failed.")}},
      {R"({"type":"error","message":"reconnecting"})", {E::failure("reconnecting")}},
      {R"({"type":"error"})", {E::failure("Codex reported an error.")}},
      {R"({"nothing":1})", {}},
  };
  CodexStreamParser parser;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parser.parse(c.line), c.expected);
  }
}

TEST(CodexStreamParser, TurnsCarryTheLastMessage) {
  CodexStreamParser parser;
  // A turn before any message still closes with zero tokens and an empty, successful result.
  EXPECT_EQ(parser.parse(R"({"type":"turn.completed"})"), (Events{E::tokensOf(0), E::result("", false)}));
  parser.parse(R"({"type":"item.completed","item":{"id":"m","type":"agent_message","text":"first"}})");
  // A message item without text must not wipe the "first" already held.
  parser.parse(R"({"type":"item.completed","item":{"id":"m","type":"agent_message"}})");
  // 100 and 23.9 give 123: the fraction is cut off, not rounded up to 124.
  EXPECT_EQ(parser.parse(R"({"type":"turn.completed","usage":{"input_tokens":100,"output_tokens":23.9}})"),
            (Events{E::tokensOf(123), E::result("first", false)}));
  EXPECT_EQ(parser.lastMessage, "first");
  // A count written as text adds nothing, and finishing the previous turn did not clear the
  // message.
  EXPECT_EQ(parser.parse(R"({"type":"turn.completed","usage":{"input_tokens":"5"}})"),
            (Events{E::tokensOf(0), E::result("first", false)}));
}

// An agent's line nested 100,000 deep is no event and costs nothing: both
// readers read the next line as ever.
TEST(StreamParsers, ALineNestedTooDeepIsSkipped) {
  std::string deep = R"({"type":"assistant","message":{"content":)";
  // The brackets are balanced and both objects closed, so depth is the sole reason to refuse this
  // line.
  deep += std::string(100'000, '[') + std::string(100'000, ']') + "}}";
  ClaudeStreamParser claude;
  EXPECT_EQ(claude.parse(deep), Events{});
  EXPECT_EQ(claude.parse(R"({"type":"system","subtype":"init","session_id":"s1"})"), Events{E::session("s1")});
  CodexStreamParser codex;
  EXPECT_EQ(codex.parse(deep), Events{});
  EXPECT_EQ(codex.parse(R"({"type":"thread.started","thread_id":"th"})"), Events{E::session("th")});
}

// Nesting is counted outside texts only, and a line is read up to the
// reader's own depth limit and refused past it.
TEST(StreamParsers, NestingIsCountedOutsideTextsUpToTheLimit) {
  // nested(2) gives "[[]]", so the argument is exactly the depth reached.
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    const char* name;
    std::string line;
    bool read;
  };
  // The limit is 256 levels, inclusive. In the escaped quote row, a scan that took \" for the end
  // of the text would count the 1000 braces after it and wrongly refuse the line.
  const Case cases[] = {
      {"at the limit", nested(256), true},
      {"one past it", nested(257), false},
      {"brackets in a text", R"({"t":")" + std::string(1000, '[') + R"("})", true},
      {"an escaped quote keeps the text open", R"({"t":"\")" + std::string(1000, '{') + R"("})", true},
      {"broken", R"({"t":)", false},
      {"a number too large", R"({"t":1e999})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Broken JSON and a number beyond a double's range come back as an empty optional, just as
    // excess depth does.
    EXPECT_EQ(streams::decode(c.line).has_value(), c.read);
  }
  ClaudeStreamParser claude;
  // The C++ literal "\\\"" puts a backslash and a quote into the line; the parsed result holds the
  // quote alone.
  std::string text = std::string(300, '[') + "\\\"" + std::string(300, '{');
  EXPECT_EQ(claude.parse(R"({"type":"result","subtype":"success","is_error":false,"result":")" + text + R"("})"),
            Events{E::result(std::string(300, '[') + "\"" + std::string(300, '{'), false)});
}
