/*
 * Plays the agent's side of a JSON-RPC conversation line by line, with no agent process behind it.
 * start() gives the first request, and each line passed to receive() returns a step: messages to
 * send, events to report and whether the run is over. Requests are numbered from 1 as they go out,
 * so the answers have to come in the order initialize, session, prompt, each with its own id.
 * Message text and tool calls gather in the conversation between steps, which is why most tests
 * open a session before they send updates. checkStep() takes the same opening lines but ends in a
 * sign-in verdict.
 */
#include "editor/streams/ACPConversation.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;
using E = StreamEvent;
using Events = std::vector<StreamEvent>;

namespace {

// Without a resume id the conversation opens a new session. The prompt and the whole job differ in
// their last words, so a test can tell which of the two was sent.
ACPConversation conversation(std::optional<std::string> resume = std::nullopt) {
  ACPConversation c;
  c.cwd = "/films/F.korvessan/Editor";
  // Z is given before KORVESSAN_RUN_ID on purpose: the request expected in the first test lists
  // the variables by name, with KORVESSAN_RUN_ID first.
  c.server = {
      "/bin/korvessan", {"mcp", "--project", "/films/F.korvessan"}, {{"Z", "1"}, {"KORVESSAN_RUN_ID", "run-1"}}};
  c.prompt = "Role\n\n---\n\nJob";
  c.wholeJob = "Role\n\n---\n\nWhole job";
  c.resume = std::move(resume);
  c.permissions.folder = c.cwd;
  return c;
}

// The id has to be that of the request being answered; an answer with an id nobody is waiting for,
// such as 99 in AnswersRequests, is ignored.
std::string respond(int id, const JSONValue& result) {
  return json::dump({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

std::string refuse(int id, const JSONValue& error) {
  return json::dump({{"jsonrpc", "2.0"}, {"id", id}, {"error", error}});
}

// The session id is a fixed "s". The first test sends such updates to session "s-9" and they still
// count, so updates are not matched by session here.
std::string update(const JSONValue& u) {
  return json::dump(
      {{"jsonrpc", "2.0"}, {"method", "session/update"}, {"params", {{"sessionId", "s"}, {"update", u}}}});
}

// Opens a new session "s" and sends the prompt; returns the prompt's id.
int open(ACPConversation& c) {
  c.start();
  c.receive(respond(1, {{"protocolVersion", 1}}));
  c.receive(respond(2, {{"sessionId", "s"}}));
  // initialize took id 1 and session/new id 2, so the prompt has id 3. This holds only for a
  // conversation that resumes nothing, since a failed load uses up one more id.
  return 3;
}

}  // namespace

// Follows one whole run from the first request to the result, including the cancel message and a
// line that comes after the end.
TEST(ACPConversation, OpensANewSessionAndPrompts) {
  auto c = conversation();
  auto opening = c.start();
  ASSERT_EQ(opening.size(), 1u);
  EXPECT_EQ(opening[0]["id"], 1);
  EXPECT_EQ(opening[0]["method"], "initialize");
  EXPECT_EQ(opening[0]["params"]["protocolVersion"], 1);
  // Neither file access nor a terminal is offered to the agent, which fits the refusal of
  // fs/read_text_file in AnswersRequests.
  EXPECT_EQ(opening[0]["params"]["clientCapabilities"],
            json::parse(R"({"fs":{"readTextFile":false,"writeTextFile":false},"terminal":false})"));
  EXPECT_EQ(opening[0]["params"]["clientInfo"]["name"], "Korvessan");
  EXPECT_FALSE(opening[0]["params"]["clientInfo"]["version"].get<std::string>().empty());

  // The agent can load sessions, but there is none to resume, so a new one is opened. The answer
  // has no protocolVersion either, and that doesn't stop the run.
  auto step = c.receive(respond(1, {{"agentCapabilities", {{"loadSession", true}}}}));
  ASSERT_EQ(step.send.size(), 1u);
  EXPECT_EQ(step.send[0]["id"], 2);
  EXPECT_EQ(step.send[0]["method"], "session/new");
  EXPECT_EQ(step.send[0]["params"], json::parse(R"({"cwd":"/films/F.korvessan/Editor","mcpServers":[{"name":"korvessan",
      "command":"/bin/korvessan","args":["mcp","--project","/films/F.korvessan"],
      "env":[{"name":"KORVESSAN_RUN_ID","value":"run-1"},{"name":"Z","value":"1"}]}]})"));

  step = c.receive(respond(2, {{"sessionId", "s-9"}}));
  EXPECT_EQ(step.events, Events{E::session("s-9")});
  ASSERT_EQ(step.send.size(), 1u);
  EXPECT_EQ(step.send[0]["method"], "session/prompt");
  EXPECT_EQ(step.send[0]["params"],
            json::parse(R"({"sessionId":"s-9","prompt":[{"type":"text","text":"Role\n\n---\n\nJob"}]})"));
  // Cancelling is a notification, so it has no id and no answer is awaited. It names the session,
  // which is known only once the agent has answered session/new.
  EXPECT_EQ(c.cancel(), json::parse(R"({"jsonrpc":"2.0","method":"session/cancel","params":{"sessionId":"s-9"}})"));

  // Chunks are joined exactly as they come: "Done. " and "{}" make the "Done. {}" of the final
  // result. The answer to the prompt holds no text of its own.
  c.receive(update({{"sessionUpdate", "agent_message_chunk"}, {"content", {{"type", "text"}, {"text", "Done. "}}}}));
  c.receive(update({{"sessionUpdate", "agent_message_chunk"}, {"content", {{"type", "text"}, {"text", "{}"}}}}));
  EXPECT_EQ(c.receive(update({{"sessionUpdate", "usage_update"}, {"cost", {{"amount", 0.5}}}})).events,
            Events{E::costOf(0.5)});
  // An answer without a stopReason counts as a normal end, so the result is not marked as failed;
  // compare the refusal in Failures.
  step = c.receive(respond(3, JSONValue::object()));
  EXPECT_TRUE(step.done);
  EXPECT_EQ(step.events, Events{E::result("Done. {}", false)});
  // Over: later lines give nothing.
  step = c.receive(update({{"sessionUpdate", "usage_update"}, {"cost", {{"amount", 1}}}}));
  EXPECT_TRUE(step.events.empty() && step.send.empty() && !step.done);
}

TEST(ACPConversation, ResumesOrStartsOver) {
  {
    SCOPED_TRACE("no loadSession: a new session gets the whole job");
    auto c = conversation("old");
    c.start();
    auto step = c.receive(respond(1, {{"agentCapabilities", {{"loadSession", false}}}}));
    EXPECT_EQ(step.send[0]["method"], "session/new");
    // The new session knows nothing of the earlier work, so it needs the whole job and not just
    // the prompt. A conversation that never asked to resume gets the plain prompt instead.
    step = c.receive(respond(2, {{"sessionId", "new"}}));
    EXPECT_EQ(step.send[0]["params"]["prompt"][0]["text"], "Role\n\n---\n\nWhole job");
  }
  {
    SCOPED_TRACE("loadSession: the old session gets the prompt, updates while loading are ignored");
    auto c = conversation("old");
    c.start();
    auto step = c.receive(respond(1, {{"agentCapabilities", {{"loadSession", true}}}}));
    EXPECT_EQ(step.send[0]["method"], "session/load");
    EXPECT_EQ(step.send[0]["params"]["sessionId"], "old");
    // An agent replays the old conversation while it loads a session. Reporting those updates
    // would show tool calls of an earlier run as if they happened now.
    EXPECT_TRUE(c.receive(update({{"sessionUpdate", "tool_call"}, {"toolCallId", "x"}, {"status", "completed"}}))
                    .events.empty());
    // The answer to session/load carries no session id, so the event takes the id that was asked
    // for.
    step = c.receive(respond(2, nullptr));
    EXPECT_EQ(step.events, Events{E::session("old")});
    EXPECT_EQ(step.send[0]["params"],
              json::parse(R"({"sessionId":"old","prompt":[{"type":"text","text":"Role\n\n---\n\nJob"}]})"));
  }
  {
    SCOPED_TRACE("a failed load opens a new session and goes on");
    auto c = conversation("old");
    c.start();
    c.receive(respond(1, {{"agentCapabilities", {{"loadSession", true}}}}));
    auto step = c.receive(refuse(2, {{"code", -32002}, {"message", "Session not found"}}));
    EXPECT_FALSE(step.done);
    EXPECT_TRUE(step.events.empty());
    EXPECT_EQ(step.send[0]["method"], "session/new");
    // The failed load used id 2, so the new session is request 3 and its answer must say 3.
    step = c.receive(respond(3, {{"sessionId", "n"}}));
    EXPECT_EQ(step.send[0]["params"]["prompt"][0]["text"], "Role\n\n---\n\nWhole job");
  }
}

// Each case is refused at one stage of the opening, and the error must become one readable failure
// that ends the run.
TEST(ACPConversation, Failures) {
  struct Case {
    const char* name;
    int failAt;  // 1 initialize, 2 session/new, 3 prompt
    JSONValue error;
    // The message and the data are joined by a space, and the data may be text or an object with
    // its own message: "Please log in" and "now" give "Please log in now". Code -32000 means not
    // signed in, but so do words such as "log in" under another code. An error with no message
    // gets a general sentence.
    std::string failure;
  } cases[] = {
      {"old agent",
       2,
       {{"code", -32601}, {"message", "Method not found"}},
       "This copy speaks an older agent client protocol than Korvessan does"},
      {"-32000",
       3,
       {{"code", -32000}, {"message", "Authentication required"}},
       "Not signed in: Authentication required"},
      {"auth words",
       1,
       {{"code", -1}, {"message", "Please log in"}, {"data", {{"message", "now"}}}},
       "Not signed in: Please log in now"},
      {"data as text", 3, {{"code", 1}, {"message", "Bad"}, {"data", "detail"}}, "Bad detail"},
      {"no message", 3, {{"code", 1}}, "The agent reported an error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conv = conversation();
    conv.start();
    ACPConversation::Step step;
    if (c.failAt == 1) step = conv.receive(refuse(1, c.error));
    // The stages before the failing one have to be answered well first, or the refusal would carry
    // an id that was not asked yet.
    if (c.failAt >= 2) conv.receive(respond(1, JSONValue::object()));
    if (c.failAt == 2) step = conv.receive(refuse(2, c.error));
    if (c.failAt == 3) {
      conv.receive(respond(2, {{"sessionId", "s"}}));
      step = conv.receive(refuse(3, c.error));
    }
    EXPECT_TRUE(step.done);
    EXPECT_EQ(step.events, Events{E::failure(c.failure)});
  }
  auto conv = conversation();
  conv.start();
  // The version is a number other than 1, so the run ends at initialize, no session is asked for,
  // and the number is added to the failure text.
  auto step = conv.receive(respond(1, {{"protocolVersion", 2}}));
  EXPECT_TRUE(step.done);
  EXPECT_EQ(step.events,
            Events{E::failure("This copy speaks an older agent client protocol than Korvessan does (version 2)")});

  // A version of another kind than a number counts as none, and a fraction reads as its whole part.
  for (const JSONValue& version : {JSONValue("1"), JSONValue(true), JSONValue(1.5), JSONValue(1e30)}) {
    // 1.5 reads as 1, the version spoken here. 1e30 fits no integer type, and converting such a
    // value directly is undefined in C++, so it has to be caught before the conversion; the run
    // then goes on to session/new.
    SCOPED_TRACE(version.dump());
    conv = conversation();
    conv.start();
    step = conv.receive(respond(1, {{"protocolVersion", version}}));
    EXPECT_FALSE(step.done);
    ASSERT_EQ(step.send.size(), 1u);
    EXPECT_EQ(step.send[0]["method"], "session/new");
  }

  conv = conversation();
  conv.start();
  conv.receive(respond(1, JSONValue::object()));
  // The answer is a success by its form, but an id that is a number and not text can't name a
  // session, so it ends in a failure event.
  step = conv.receive(respond(2, {{"sessionId", 5}}));
  EXPECT_EQ(step.events, Events{E::failure("The agent opened no session.")});

  conv = conversation();
  int prompt = open(conv);
  // A refusal is a proper answer and not an error, so the gathered message, empty here, is still
  // reported as a result, marked as failed, and the failure follows it.
  step = conv.receive(respond(prompt, {{"stopReason", "refusal"}}));
  EXPECT_EQ(step.events, (Events{E::result("", true), E::failure("The agent refused to continue.")}));
}

TEST(ACPConversation, AnswersRequests) {
  auto c = conversation();
  open(c);
  // JSON-RPC allows text as an id. The answer must give it back in the same form, or the agent
  // couldn't match it to its request; the next request uses a number.
  auto step = c.receive(R"({"jsonrpc":"2.0","id":"r1","method":"fs/read_text_file","params":{}})");
  ASSERT_EQ(step.send.size(), 1u);
  EXPECT_EQ(step.send[0], json::parse(R"({"jsonrpc":"2.0","id":"r1","error":{"code":-32601,
      "message":"Korvessan doesn\u2019t offer fs/read_text_file."}})"));
  // The allowing option stands first, yet "r" is picked: the permissions refuse a call of kind
  // execute, and the option is then found by its kind and not by its place.
  step = c.receive(json::dump(
      {{"jsonrpc", "2.0"},
       {"id", 7},
       {"method", "session/request_permission"},
       {"params",
        {{"toolCall", {{"toolCallId", "t"}, {"kind", "execute"}, {"title", "rm -rf"}}},
         {"options", {{{"optionId", "a"}, {"kind", "allow_once"}}, {{"optionId", "r"}, {"kind", "reject_once"}}}}}}}));
  EXPECT_EQ(step.send[0],
            json::parse(R"({"jsonrpc":"2.0","id":7,"result":{"outcome":{"outcome":"selected","optionId":"r"}}})"));
  // Unknown responses and notifications are ignored.
  EXPECT_TRUE(c.receive(respond(99, nullptr)).send.empty());
  EXPECT_TRUE(c.receive(R"({"jsonrpc":"2.0","method":"other"})").events.empty());
}

// What is known of a tool call is kept by its toolCallId across updates, so the order of these
// steps matters: each one builds on what was reported before for the same id.
TEST(ACPConversation, ToolCalls) {
  auto c = conversation();
  open(c);
  auto events = [&](const JSONValue& u) { return c.receive(update(u)).events; };
  // Pending without input: reported once its input comes.
  EXPECT_TRUE(
      events({{"sessionUpdate", "tool_call"}, {"toolCallId", "a"}, {"status", "pending"}, {"kind", "read"}}).empty());
  // This update names no kind. The "Read" comes from the pending one before it, which shows that
  // the two are merged.
  EXPECT_EQ(events({{"sessionUpdate", "tool_call_update"}, {"toolCallId", "a"}, {"rawInput", {{"file_path", "x.md"}}}}),
            Events{E::toolStarted("a", "Read", {{"file_path", "x.md"}})});
  // The program's own tool: started without input, told again with it, finished once.
  EXPECT_EQ(events({{"sessionUpdate", "tool_call"},
                    {"toolCallId", "k"},
                    {"status", "in_progress"},
                    {"title", "korvessan_korvessan_timeline"}}),
            Events{E::toolStarted("k", "mcp__korvessan__korvessan_timeline", JSONValue::object())});
  // One update brings both the input and the end, so the start is told again with the input before
  // the finish, and the output is taken from the text nested in the content.
  EXPECT_EQ(events({{"sessionUpdate", "tool_call_update"},
                    {"toolCallId", "k"},
                    {"status", "completed"},
                    {"rawInput", {{"a", 1}}},
                    {"content", {{{"type", "content"}, {"content", {{"text", "out"}}}}}}}),
            (Events{E::toolStarted("k", "mcp__korvessan__korvessan_timeline", {{"a", 1}}),
                    E::toolFinished("k", false, "out")}));
  // Seen first as completed: both at once; a second completion gives nothing.
  EXPECT_EQ(events({{"sessionUpdate", "tool_call_update"},
                    {"toolCallId", "n"},
                    {"status", "failed"},
                    {"kind", "edit"},
                    {"locations", {{{"path", "/films/F.korvessan/Editor/a.md"}}}},
                    {"rawOutput", {{"e", 1}}}}),
            (Events{E::toolStarted("n", "Edit", {{"path", "/films/F.korvessan/Editor/a.md"}}),
                    E::toolFinished("n", true, R"({"e":1})")}));
  EXPECT_TRUE(events({{"sessionUpdate", "tool_call_update"}, {"toolCallId", "n"}, {"status", "completed"}}).empty());
  // Other calls are not reported twice.
  EXPECT_EQ(events({{"sessionUpdate", "tool_call"}, {"toolCallId", "g"}, {"status", "in_progress"}, {"kind", "search"}})
                .size(),
            1u);
  // The input comes too late for this call: its start went out without it, and only the program's
  // own tools are started again for their input.
  EXPECT_TRUE(events({{"sessionUpdate", "tool_call_update"}, {"toolCallId", "g"}, {"rawInput", {{"q", "x"}}}}).empty());
  // Without a toolCallId nothing could tie later updates to this call, so even a completed one is
  // dropped.
  EXPECT_TRUE(events({{"sessionUpdate", "tool_call"}, {"status", "completed"}}).empty());
}

TEST(ACPConversation, MessageKeepsItsTail) {
  auto c = conversation();
  open(c);
  std::string chunk(100'000, 'a');
  for (int i = 0; i < 2; ++i)
    c.receive(update({{"sessionUpdate", "agent_message_chunk"}, {"content", {{"text", chunk}}}}));
  // Two chunks come to exactly 200'000 characters, which is still within the limit, so nothing is
  // cut yet.
  EXPECT_EQ(c.message.size(), 200'000u);
  c.receive(update({{"sessionUpdate", "agent_message_chunk"}, {"content", {{"text", "b"}}}}));
  // One character more goes over the limit, and the message is cut to its last 100'000. Cutting to
  // half the limit means that the next small chunks don't each cause another cut.
  EXPECT_EQ(c.message.size(), 100'000u);
  EXPECT_EQ(c.message.back(), 'b');
  // Counted in characters, never cut inside one.
  c.message.clear();
  // Each é takes two bytes, so 100'001 of them are 200'002 bytes. That is over the limit in bytes
  // but well under it in characters, so the first chunk must stay whole. The second makes 200'002
  // characters, and the last 100'000 of them are 200'000 bytes.
  std::string wide;
  for (int i = 0; i < 100'001; ++i) wide += "\u00e9";
  c.receive(update({{"sessionUpdate", "agent_message_chunk"}, {"content", {{"text", wide}}}}));
  EXPECT_EQ(c.message.size(), 200'002u);
  c.receive(update({{"sessionUpdate", "agent_message_chunk"}, {"content", {{"text", wide}}}}));
  EXPECT_EQ(c.message, wide.substr(wide.size() - 200'000));
}

TEST(ACPConversation, LinesAndChecks) {
  // Slashes are written escaped, which JSON reads back as the same text, and the newline ends the
  // message, since one line is one message.
  EXPECT_EQ(ACPConversation::line({{"a", "x/y"}}), "{\"a\":\"x\\/y\"}\n");
  // JSON has no way to write NaN, so the key is left out rather than sent with a wrong value.
  EXPECT_EQ(ACPConversation::line({{"x", std::nan("")}}), "{}\n");

  ACPConversation check;
  check.start();
  // This conversation was given no companion server, and the request still carries mcpServers as
  // an empty list. There is no verdict yet, because initialize alone doesn't show whether the
  // agent is signed in.
  auto step = check.checkStep(respond(1, JSONValue::object()));
  ASSERT_EQ(step.send.size(), 1u);
  EXPECT_EQ(step.send[0]["method"], "session/new");
  EXPECT_EQ(step.send[0]["params"]["mcpServers"], JSONValue::array());
  EXPECT_FALSE(step.verdict);
  // An opened session is enough to count as signed in; the verdict waits for no prompt.
  EXPECT_EQ(check.checkStep(respond(2, {{"sessionId", "s"}})).verdict, SignInCheck::signedIn());

  struct Case {
    JSONValue error;
    SignInCheck verdict;
  } cases[] = {
      {{{"code", -32000}, {"message", "Auth"}}, SignInCheck::notSignedIn("Not signed in: Auth")},
      {{{"code", 5}, {"message", "Quota exceeded"}}, SignInCheck::couldNotCheck("Quota exceeded")},
      {{{"code", 5}, {"message", std::string(300, 'x')}}, SignInCheck::couldNotCheck(std::string(200, 'x'))},
  };
  // Only a sign-in error gives a definite "not signed in"; other errors leave the question open
  // and keep their text as the reason, cut to 200 characters, as the 300 x's show.
  for (const auto& c : cases) {
    ACPConversation failing;
    failing.start();
    failing.checkStep(respond(1, JSONValue::object()));
    auto verdict = failing.checkStep(refuse(2, c.error)).verdict;
    ASSERT_TRUE(verdict);
    EXPECT_EQ(*verdict, c.verdict);
  }
}
