#include "editor/programs/Outside.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "editor/runner/VirtualEventLoop.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <csignal>

using namespace korvessan;
using korvessan::testing::TestFolder;
using E = StreamEvent;

namespace {

// The runner on a virtual clock, following the scripted fake agent.
class RunnerOutput : public ::testing::Test {
protected:
  TestFolder folder;
  VirtualEventLoop loop;
  EditorRunner runner{loop};
  std::vector<StreamEvent> events;
  std::optional<EditorRunner::Finish> finished;

  void SetUp() override {
    runner.onEvent = [this](const auto&, const StreamEvent& e) { events.push_back(e); };
    runner.onFinish = [this](const auto&, const EditorRunner::Finish& f) { finished = f; };
  }

  std::shared_ptr<EditorRunner::LiveRun> start(EditorProgram program, const JSONValue& steps,
                                               JSONValue extra = JSONValue::object(),
                                               std::optional<ACPConversation> conversation = std::nullopt) {
    JSONValue script = extra;
    script["steps"] = steps;
    script["record"] = (folder / "record.json").string();
    korvessan::testing::writeText(folder / "script.json", json::dump(script));
    ChildLaunch how;
    how.program = FAKE_AGENT;
    how.arguments = {"--print", "job"};
    how.workingDirectory = folder.path();
    how.environment = {{"FAKE_AGENT_SCRIPT", (folder / "script.json").string()}, {"KORVESSAN_RUN_ID", "run-1"}};
    how.exactEnvironment = true;
    if (conversation) how.input = ChildStream::pipe;
    return runner.follow("run-1", program, ChildProcesses::launch(how), std::move(conversation));
  }
};

}  // namespace

TEST_F(RunnerOutput, SplitLinesParseOnceAndInOrder) {
  auto run =
      start(EditorProgram::claudeCode,
            {{{"out", R"({"type":"system","subtype":"in)"}},
             {{"waitMs", 30}},
             {{"out",
               "it\",\"session_id\":\"s1\"}\n{\"type\":\"result\",\"subtype\":\"success\",\"total_cost_usd\":0.5,"
               "\"result\":\"ok {\\\"finished\\\": true}\"}\n"}},
             {{"out", R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t","name":"Read"}]}})"}},
             {{"exit", 0}}});
  ASSERT_TRUE(loop.runUntil([&] { return finished.has_value(); }));
  EXPECT_EQ(events,
            (std::vector<StreamEvent>{E::session("s1"), E::costOf(0.5), E::result("ok {\"finished\": true}", false),
                                      E::toolStarted("t", "Read", nullptr)}));
  EXPECT_EQ(finished->exit.status, 0);
  EXPECT_EQ(finished->cost, 0.5);
  ASSERT_TRUE(finished->result);
  EXPECT_TRUE(finished->result->finished);
  EXPECT_FALSE(runner.live.count("run-1"));
  // The agent saw the run's id and was started in its folder.
  JSONValue record = json::parse(korvessan::testing::readText(folder / "record.json"));
  EXPECT_EQ(record["environment"]["KORVESSAN_RUN_ID"], "run-1");
  EXPECT_EQ(record["arguments"], JSONValue({"--print", "job"}));
}

TEST_F(RunnerOutput, AnExitBeforeTheEndOfOutputFinishesThreeSecondsLater) {
  auto run = start(EditorProgram::codex, {{{"grandchild", (folder / "grandchild").string()}},
                                          {{"out", R"({"type":"error","message":"network error"})"}},
                                          {{"err", "a\n\nb\n"}},
                                          {{"exit", 4}}});
  ASSERT_TRUE(
      loop.runUntil([&] { return run->exited.has_value() && run->stderrTail.size() == 2 && !run->buffer.empty(); }));
  pid_t grandchild = std::stoi(korvessan::testing::readText(folder / "grandchild"));
  EXPECT_FALSE(finished);
  loop.advance(2.9);
  EXPECT_FALSE(finished);
  loop.advance(0.2);
  ASSERT_TRUE(finished);
  // The last line had no line feed and is still read; the error lines join
  // the failures of a failed exit.
  EXPECT_EQ(finished->exit.failures, (std::vector<std::string>{"network error", "a", "b"}));
  EXPECT_EQ(finished->exit.lastErrorLine, "b");
  EXPECT_EQ(RunStateMachine::outcome(finished->exit).reason, EditorRunReason::offline);
  // Output after the finish changes nothing.
  runner.output(run, "{\"type\":\"error\",\"message\":\"late\"}\n");
  EXPECT_EQ(run->failures.size(), 1u);
  ::kill(grandchild, SIGKILL);
}

TEST_F(RunnerOutput, KeepsTheLastTwentyErrorLines) {
  std::string err;
  for (int i = 1; i <= 25; ++i) err += "line " + std::to_string(i) + "\n\n";
  auto run = start(EditorProgram::claudeCode, {{{"err", err}}, {{"exit", 0}}});
  // The error stream's reader may deliver after the run has finished.
  ASSERT_TRUE(loop.runUntil([&] { return finished.has_value() && run->stderrTail.size() == 20; }));
  ASSERT_EQ(run->stderrTail.size(), 20u);
  EXPECT_EQ(run->stderrTail.front(), "line 6");
  EXPECT_EQ(run->stderrTail.back(), "line 25");
  EXPECT_EQ(finished->exit.failures, std::vector<std::string>{});  // status 0: the tail stays out
}

TEST_F(RunnerOutput, Events) {
  auto run = start(EditorProgram::claudeCode, {{{"waitMs", 20000}}});
  const std::string bare = "korvessan_ask", prefixed = "mcp__korvessan__korvessan_turnover_update";
  runner.handle(run, E::toolStarted("1", "mcp__korvessan__korvessan_run", {{"code", "await korvessan.import(x)"}}));
  EXPECT_TRUE(run->importing.count("1"));
  runner.handle(run, E::toolStarted("2", prefixed, {{"readBack", nullptr}}));
  EXPECT_FALSE(run->askedAt);
  runner.handle(run, E::toolStarted("3", prefixed, {{"readBack", {"line"}}}));
  EXPECT_TRUE(run->waitsForOK);
  EXPECT_EQ(run->askedAt, loop.wall());
  runner.handle(run, E::toolFinished("1", true, "Over the monthly limit"));
  EXPECT_EQ(run->spendCap, "This month\u2019s limit for services is reached.");
  runner.handle(run, E::toolFinished("2", true, "spend_cap: $42.10 used"));
  EXPECT_EQ(run->spendCap, "$42.10 spent on services this month.");
  EXPECT_FALSE(run->importing.count("1"));
  EXPECT_EQ(run->pending.size(), 1u);
  runner.handle(run, E::tokensOf(100));
  runner.handle(run, E::tokensOf(50));
  runner.handle(run, E::costOf(1));
  runner.handle(run, E::costOf(2));
  EXPECT_EQ(run->tokens, 150);
  EXPECT_EQ(run->cost, 2);
  runner.handle(run, E::result("bad", true));
  runner.handle(run, E::failure("worse"));
  EXPECT_EQ(run->failures, (std::vector<std::string>{"bad", "worse"}));
  ::kill(run->process->pid(), SIGKILL);
  ASSERT_TRUE(loop.runUntil([&] { return run->exited.has_value(); }));
  loop.advance(3);
  EXPECT_TRUE(finished);
}

TEST_F(RunnerOutput, DropsAnEndlessLine) {
  auto run = start(EditorProgram::codex, {{{"waitMs", 20000}}});
  std::string huge(EditorRunner::lineLimit / 2 + 1, 'x');
  runner.output(run, huge);
  runner.output(run, huge);  // past the limit: dropped up to its line feed
  runner.output(run, "tail\n{\"type\":\"error\",\"message\":\"after\"}\n");
  EXPECT_EQ(run->failures, std::vector<std::string>{"after"});
  EXPECT_TRUE(run->buffer.empty());
  ::kill(run->process->pid(), SIGKILL);
  ASSERT_TRUE(loop.runUntil([&] { return run->exited.has_value(); }));
  loop.advance(3);
}

TEST_F(RunnerOutput, ConversationOverThePipes) {
  ACPConversation conversation;
  conversation.cwd = folder.path();
  conversation.prompt = "Job";
  // The agent echoes what it is sent on its error stream: the initialize
  // request first, then its answers drive the conversation to its end.
  auto run = start(EditorProgram::gemini,
                   {{{"readLines", 1}},
                    {{"out", "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"protocolVersion\":1}}\n"}},
                    {{"readLines", 1}},
                    {{"out", "{\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{\"sessionId\":\"g\"}}\n"}},
                    {{"readLines", 1}},
                    {{"out", "{\"jsonrpc\":\"2.0\",\"id\":3,\"result\":{\"stopReason\":\"end_turn\"}}\n"}},
                    {{"readLines", 1}},
                    {{"exit", 0}}},
                   JSONValue::object(), conversation);
  // The virtual clock must not outrun the pipe readers: the three echoes are
  // written before the exit, so they arrive before the run is let finish.
  ASSERT_TRUE(loop.runUntil([&] { return run->exited.has_value() && run->stderrTail.size() == 3; }));
  loop.advance(3);
  ASSERT_TRUE(finished);
  ASSERT_EQ(run->stderrTail.size(), 3u);
  EXPECT_NE(run->stderrTail[0].find("\"method\":\"initialize\""), std::string::npos);
  EXPECT_NE(run->stderrTail[1].find("\"method\":\"session\\/new\""), std::string::npos);
  EXPECT_NE(run->stderrTail[2].find("\"method\":\"session\\/prompt\""), std::string::npos);
  EXPECT_EQ(events.front(), E::session("g"));
  EXPECT_FALSE(run->inputOpen);
}
