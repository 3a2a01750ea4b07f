// The agent client protocol conversation against an agent written with the
// protocol's own SDK (tests/agents/fake-acp-agent.mjs), over real pipes, on
// the runner's virtual clock.

#include "editor/programs/Outside.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "editor/runner/VirtualEventLoop.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvessan;
using korvessan::testing::TestFolder;
using E = StreamEvent;

namespace {

// Runs one conversation at a time with the scripted agent and collects what the runner reports. A
// test calls start() with a mode, then finish(), and compares the events, the finish and the lines
// the agent wrote to its error output, which show what it received.
class SdkAgent : public ::testing::Test {
protected:
  TestFolder folder;
  VirtualEventLoop loop;
  EditorRunner runner{loop};
  std::vector<StreamEvent> events;
  std::optional<EditorRunner::Finish> finished;
  std::shared_ptr<EditorRunner::LiveRun> run;

  void SetUp() override {
    runner.onEvent = [this](const auto&, const StreamEvent& e) { events.push_back(e); };
    runner.onFinish = [this](const auto&, const EditorRunner::Finish& f) { finished = f; };
  }

  void start(const std::string& mode, std::optional<std::string> resume = std::nullopt) {
    ACPConversation conversation;
    conversation.cwd = folder.path();
    conversation.permissions.folder = folder.path();
    conversation.server = {"/bin/korvessan", {"mcp"}, {{"KORVESSAN_RUN_ID", "run-1"}}};
    conversation.prompt = "Prompt";
    // Sent in place of the prompt when the session to resume is unknown to the agent:
    // "known-session" gets "Prompt", while "lost-session" ends in a fresh session that gets "Whole
    // job".
    conversation.wholeJob = "Whole job";
    conversation.resume = std::move(resume);
    ChildLaunch how;
    how.program = "node";
    how.arguments = {std::string(KORVESSAN_SOURCE_DIR) + "/tests/agents/fake-acp-agent.mjs"};
    how.workingDirectory = folder.path();
    how.passEnvironment = {"PATH", "HOME"};
    how.environment = {{"FAKE_ACP_MODE", mode}};
    // The conversation writes its messages to the agent's input, so that has to be a pipe.
    how.input = ChildStream::pipe;
    run = runner.follow("run-1", EditorProgram::gemini, ChildProcesses::launch(how), conversation);
  }

  // Until the conversation is over, then the agent's end and its output's.
  void finish() {
    // An agent that dies early never sets `done`, so its exit ends the wait too.
    ASSERT_TRUE(loop.runUntil([&] { return run->acp->done || run->exited.has_value(); }));
    // Both graces are timers on the virtual clock and pass only when it is advanced. The exit in
    // between is a real process ending, so that is waited for; onFinish is expected only after the
    // output grace.
    loop.advance(EditorRunner::conversationGrace);
    ASSERT_TRUE(loop.runUntil([&] { return run->exited.has_value(); }));
    loop.advance(EditorRunner::outputGrace);
    ASSERT_TRUE(finished);
  }

  bool saidOnErrors(const std::string& text) {
    return std::any_of(run->stderrTail.begin(), run->stderrTail.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
};

}  // namespace

TEST_F(SdkAgent, AWholeTurn) {
  start("work");
  finish();
  const std::string own = "mcp__korvessan__korvessan_timeline";
  // A pending call without input is told once its input comes, with its end.
  EXPECT_EQ(events,
            (std::vector<StreamEvent>{E::session("fresh-session"), E::toolStarted("own", own, {{"sequence", "main"}}),
                                      E::toolFinished("own", false, "12 clips"),
                                      E::result(R"(Cut. {"finished":true,"summary":"Cut it","needsYou":[]})", false)}));
  ASSERT_TRUE(finished->result);
  // The result is read from the JSON that follows the prose "Cut. " in the agent's last text.
  EXPECT_EQ(finished->result->summary, "Cut it");
  // The program's own tool is allowed, a command refused, by the options offered.
  EXPECT_TRUE(saidOnErrors(R"(permission own {"optionId":"yes","outcome":"selected"})"));
  EXPECT_TRUE(saidOnErrors(R"(permission shell {"optionId":"no","outcome":"selected"})"));
  // The server's environment, set as a name and value pair in start(), reaches the agent as a list
  // of objects with `name` and `value`.
  EXPECT_TRUE(saidOnErrors(
      "new " + folder.path().string() +
      R"( [{"name":"korvessan","command":"/bin/korvessan","args":["mcp"],"env":[{"name":"KORVESSAN_RUN_ID","value":"run-1"}]}])"));
  EXPECT_TRUE(saidOnErrors("prompt fresh-session Prompt"));
}

TEST_F(SdkAgent, ResumesAKnownSessionAndStartsOverForAnUnknownOne) {
  start("refusal", "known-session");
  finish();
  EXPECT_TRUE(saidOnErrors("prompt known-session Prompt"));
  // A resumed session is reported as an event just like a new one, under the id it was resumed
  // with.
  EXPECT_EQ(events.front(), E::session("known-session"));

  // The fixture is used for a second run here; a finish left from the first would satisfy the
  // check at the end of finish().
  events.clear();
  finished.reset();
  start("refusal", "lost-session");
  finish();
  EXPECT_TRUE(saidOnErrors("prompt fresh-session Whole job"));
}

TEST_F(SdkAgent, Refusal) {
  start("refusal");
  finish();
  EXPECT_EQ(events.back(), E::failure("The agent refused to continue."));
  // A refused turn still yields its result first, empty and marked as an error, and the failure
  // follows as the last event.
  EXPECT_EQ(events[events.size() - 2], E::result("", true));
}

TEST_F(SdkAgent, SignedOut) {
  start("signed-out");
  finish();
  // The failure is the only event: without a sign-in no session is reported.
  EXPECT_EQ(events, std::vector<StreamEvent>{E::failure("Not signed in: Authentication required")});
  EXPECT_EQ(RunStateMachine::outcome(finished->exit).reason, EditorRunReason::notSignedIn);
}

TEST_F(SdkAgent, Cancel) {
  start("cancel");
  // Waiting for the tool call to end puts the cancel in the middle of a turn, after some text has
  // arrived.
  ASSERT_TRUE(loop.runUntil([&] { return run->acp->ended.count("own") > 0; }));
  runner.send(run, {*run->acp->cancel()});
  finish();
  // A cancelled turn is no error: it ends with the text received so far, here "Cut. " without the
  // closing JSON.
  EXPECT_EQ(events.back(), E::result("Cut. ", false));
}
