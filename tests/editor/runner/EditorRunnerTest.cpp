#include "editor/runner/EditorRunner.hpp"

#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProcessStart.hpp"
#include "core/store/RunStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "editor/jobs/EditorFolder.hpp"
#include "editor/jobs/EditorJobs.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "editor/programs/Outside.hpp"
#include "editor/runner/RestartNote.hpp"
#include "editor/runner/VirtualEventLoop.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
using S = EditorRunState;
using R = EditorRunReason;
namespace fs = std::filesystem;

namespace {

// The runner on a virtual clock, starting the scripted fake agent for every
// program. Each agent finds its script in its film folder by its run id.
class Runner : public ::testing::Test {
protected:
  TestFolder folder;
  ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  VirtualEventLoop loop;
  std::map<EditorProgram::Value, EditorInstall> installs;
  std::unique_ptr<EditorPrograms> programs;
  std::unique_ptr<EditorRunner> runner;
  std::mutex mutex;
  std::condition_variable logged;
  std::vector<std::pair<KorvessanLog::Level, std::string>> logs;
  std::vector<ChildProcess> children;
  // Set, a sign-in check answers only once it is ready.
  std::shared_future<void> signInGate;

  void SetUp() override {
    EditorPrograms::Probes probes;
    probes.find = [this](EditorProgram p) -> std::optional<EditorInstall> {
      auto it = installs.find(p);
      if (it == installs.end()) return std::nullopt;
      return it->second;
    };
    probes.loginPath = [] {};
    probes.checkSignedIn = [this](const EditorInstall&, const std::string&, bool) {
      if (signInGate.valid()) signInGate.wait();
      return SignInCheck::signedIn();
    };
    probes.hasShellKey = [](EditorProgram) { return false; };
    programs =
        std::make_unique<EditorPrograms>(loop, std::make_shared<SettingsStore>(folder / "korvessan-app.json"), probes);
    runner = std::make_unique<EditorRunner>(loop, programs.get());
    for (EditorProgram p : EditorProgram::allCases) runner->programOverride[p] = FAKE_AGENT;
    runner->helperOverride = "/opt/korvessan/korvessan";
    KorvessanLog::setObserver([this](KorvessanLog::Level level, const std::string& category, const std::string& text) {
      if (category != "editor") return;
      std::lock_guard lock(mutex);
      logs.emplace_back(level, text);
      logged.notify_all();
    });
  }

  void TearDown() override {
    for (const auto& [id, run] : runner->live)
      if (run->process) ::kill(-run->process->pid(), SIGKILL);
    for (const auto& child : children) ::kill(-child.pid(), SIGKILL);
    runner.reset();
    KorvessanLog::setObserver(nullptr);
  }

  std::shared_ptr<ProjectStore> film(const std::string& name) {
    return std::shared_ptr<ProjectStore>(ProjectStore::create(folder / (name + ".korvessan"), name));
  }

  EditorRun queue(const std::shared_ptr<ProjectStore>& store, const std::string& id, const std::string& program,
                  double createdAt, std::string version = "", std::optional<std::string> effort = "") {
    EditorRun run(id, EditorJob::logFootage, S::queued, program, version, std::nullopt, std::nullopt, std::nullopt,
                  createdAt);
    run.effort = effort;
    store->runs().saveRun(run);
    return run;
  }

  // One script per start of the run; each start records how it was started.
  void script(const std::shared_ptr<ProjectStore>& store, const std::string& id, std::vector<JSONValue> starts) {
    JSONValue all = JSONValue::array();
    for (size_t i = 0; i < starts.size(); ++i) {
      starts[i]["record"] = (store->url() / ("record-" + id + "-" + std::to_string(i) + ".json")).string();
      all.push_back(starts[i]);
    }
    korvessan::testing::writeText(store->url() / ("fake-agent-" + id + ".json"), json::dump({{"starts", all}}));
  }
  static JSONValue waits(JSONValue steps = JSONValue::array()) {
    steps.push_back({{"waitMs", 30000}});
    return {{"steps", steps}};
  }

  std::optional<JSONValue> record(const std::shared_ptr<ProjectStore>& store, const std::string& id, int start = 0) {
    fs::path path = store->url() / ("record-" + id + "-" + std::to_string(start) + ".json");
    std::string text = korvessan::testing::readText(path);
    if (text.empty()) return std::nullopt;
    try {
      return json::parse(text);
    } catch (...) {
      return std::nullopt;
    }
  }

  EditorRun stored(const std::shared_ptr<ProjectStore>& store, const std::string& id) { return *store->runs().run(id); }

  bool isLive(const std::string& id) { return runner->live.count(id) > 0; }

  // Runs the loop until `done` holds; it may also wait on files the agents
  // write, which post nothing to the loop, so it looks again every 20 ms.
  bool until(const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i)
      if (loop.runUntil(done, std::chrono::milliseconds(20))) return true;
    return false;
  }

  // Waits for the log line (exactly) at a level; the log hands lines over on
  // a thread of its own.
  bool waitForLog(KorvessanLog::Level level, const std::string& line) {
    std::unique_lock lock(mutex);
    return logged.wait_for(lock, std::chrono::seconds(10), [&] {
      for (const auto& [l, text] : logs)
        if (l == level && text == line) return true;
      return false;
    });
  }

  ChildProcess leftover(const fs::path& cwd) {
    fs::create_directories(cwd);
    // Written once: an agent still starting may be reading it.
    if (!fs::exists(folder / "leftover.json"))
      korvessan::testing::writeText(folder / "leftover.json", json::dump(waits()));
    ChildLaunch how;
    how.program = FAKE_AGENT;
    how.workingDirectory = cwd;
    how.environment = {{"FAKE_AGENT_SCRIPT", (folder / "leftover.json").string()}};
    how.exactEnvironment = true;
    how.output = how.errors = ChildStream::null;
    children.push_back(ChildProcesses::launch(how));
    return children.back();
  }
};

std::string line(const std::string& text) {
  return text + "\n";
}

}  // namespace

TEST_F(Runner, TwoFilmsRunAtMostTwoAgentsEachWithItsOwnEnvironment) {
  ScopedEnv anthropic("ANTHROPIC_API_KEY", "sk-ant-1");
  ScopedEnv openai("OPENAI_API_KEY", "sk-openai-1");
  ScopedEnv gemini("GEMINI_API_KEY", "gem-1");
  ScopedEnv routing("KORVESSAN_OPENROUTER_KEY", "or-1");
  auto a = film("A"), b = film("B"), c = film("C");
  EditorRun held = queue(a, "a1", "claudeCode", 1);
  a->runs().updateRun("a1", [](EditorRun& r) { r.held = true; });
  queue(a, "a2", "claudeCode", 2);
  queue(b, "b1", "codex", 3, "gpt-5", "high");
  queue(c, "c1", "claudeCode", 4);
  for (const char* id : {"a1", "a2"}) script(a, id, {waits()});
  script(b, "b1", {waits()});
  script(c, "c1", {waits()});
  for (const auto& store : {a, b, c}) runner->recover(store);

  runner->pump();
  ASSERT_TRUE(until([&] { return isLive("a2") && isLive("b1") && runner->preparing.empty(); }));
  EXPECT_EQ(runner->live.size(), 2u);
  EXPECT_EQ(stored(a, "a1").state, S::queued);  // held
  EXPECT_EQ(stored(c, "c1").state, S::queued);  // a third agent waits
  runner->pump();
  EXPECT_EQ(runner->live.size(), 2u);
  EXPECT_TRUE(runner->awake.has_value());

  // How each agent was started.
  ASSERT_TRUE(until([&] { return record(a, "a2") && record(b, "b1"); }));
  for (auto [store, id, program] : {std::tuple{a, "a2", "claudeCode"}, std::tuple{b, "b1", "codex"}}) {
    SCOPED_TRACE(id);
    JSONValue seen = *record(store, id);
    EXPECT_EQ(seen["environment"]["KORVESSAN_RUN_ID"], id);
    EXPECT_EQ(fs::path(seen["folder"].get<std::string>()), fs::canonical(store->url() / "Editor"));
    // The application's environment reaches the agent whole, but for our
    // own routing key and the keys the director didn't choose to share.
    EXPECT_EQ(seen["environment"]["GEMINI_API_KEY"], "gem-1");
    for (const char* key : {"KORVESSAN_OPENROUTER_KEY", "FAKE_AGENT_SCRIPT"})
      EXPECT_FALSE(seen["environment"].contains(key)) << key;
    EXPECT_FALSE(
        seen["environment"].contains(std::string(program) == "codex" ? "ANTHROPIC_API_KEY" : "OPENAI_API_KEY"));
    JSONValue mcp = json::parse(korvessan::testing::readText(store->url() / "Editor" / ".mcp.json"));
    EXPECT_NE(json::dump(mcp).find(id), std::string::npos);
    EXPECT_TRUE(fs::exists(store->url() / "Editor" / ".korvessan" / "result.schema.json"));
    EditorRun r = stored(store, id);
    EXPECT_EQ(r.state, S::starting);
    EXPECT_EQ(r.pid, seen["pid"].get<int>());
    EXPECT_EQ(r.pidStart, ProcessStart::mark(*r.pid));
    EXPECT_EQ(r.ownerPID, ::getpid());
    EXPECT_EQ(r.ownerStart, ProcessStart::mark(::getpid()));
    EXPECT_EQ(r.invocations, 1);
    EXPECT_EQ(r.startedAt, loop.wall());
  }
  EXPECT_TRUE(waitForLog(KorvessanLog::Level::info,
                         "Started Claude Code for logFootage (run a2, default version, default effort, session new, "
                         "pid " +
                             std::to_string(*stored(a, "a2").pid) + ") in A.korvessan"));
  EXPECT_TRUE(waitForLog(KorvessanLog::Level::info,
                         "Started Codex for logFootage (run b1, gpt-5, high effort, session "
                         "new, pid " +
                             std::to_string(*stored(b, "b1").pid) + ") in B.korvessan"));

  // Stopping one lets the waiting film start once the process has ended.
  runner->stop("a2", a);
  EXPECT_EQ(stored(a, "a2").state, S::stopped);
  ASSERT_TRUE(until([&] { return !isLive("a2"); }));
  loop.advance(EditorRunner::outputGrace);
  ASSERT_TRUE(until([&] { return isLive("c1"); }));
  EXPECT_EQ(stored(a, "a2").state, S::stopped);
  EXPECT_EQ(stored(a, "a2").reason, R::stoppedByYou);
  EXPECT_FALSE(stored(a, "a2").pid);
  EXPECT_EQ(stored(a, "a1").state, S::queued);
  EXPECT_EQ(runner->live.size(), 2u);
}

// A run queued while the programs are still being looked for starts as the
// look ends, with no other call; a paused film starts nothing, by the queue
// or by an offline retry, until the director resumes.
TEST_F(Runner, AQueuedRunWaitsForDiscoveryAndAPausedFilmStartsNothing) {
  runner->programOverride.clear();
  installs[EditorProgram::claudeCode] = {EditorProgram::claudeCode, FAKE_AGENT, "2.1.0", std::nullopt};
  auto a = film("A"), b = film("B");
  queue(a, "a1", "claudeCode", 1);
  queue(b, "b1", "claudeCode", 2);
  script(a, "a1", {waits()});
  script(b, "b1", {waits()});
  b->directing().updateDirectingState("Paused the editor", [](DirectingState& s) { s.editorPaused = true; });
  runner->stores[a->url().string()] = a;
  runner->stores[b->url().string()] = b;
  runner->pump();
  loop.runUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(runner->live.empty() && runner->preparing.empty());

  programs->refresh();
  ASSERT_TRUE(until([&] { return isLive("a1"); }));
  EXPECT_TRUE(programs->checked);
  // B's editor is paused: the room left beside A's run stays empty.
  runner->pump();
  loop.runUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_FALSE(isLive("b1") || runner->preparing.count("b1"));
  EXPECT_EQ(stored(b, "b1").state, S::queued);

  // An offline retry of a paused film waits as well.
  b->runs().saveRun([&] {
    EditorRun r("b0", EditorJob::logFootage, S::failed, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt, 0);
    r.reason = R::offline;
    return r;
  }());
  runner->retryWhenOnline("b0", b);
  loop.sleep(EditorRunner::retryAfter + 1);
  loop.advance(0);
  loop.runUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(stored(b, "b0").state, S::failed);
  EXPECT_TRUE(runner->offlineRetries.count("b0"));
  runner->stop("b0", b);

  b->directing().updateDirectingState("Resumed the editor", [](DirectingState& s) { s.editorPaused = false; });
  runner->pump();
  ASSERT_TRUE(until([&] { return isLive("b1"); }));
}

// A run queued while its program's sign-in is being checked waits for the
// check: started before it, it would go without the key the check finds.
TEST_F(Runner, AQueuedRunWaitsForTheSignInCheck) {
  runner->programOverride.clear();
  installs[EditorProgram::claudeCode] = {EditorProgram::claudeCode, FAKE_AGENT, "2.1.0", std::nullopt};
  EditorSetup::put(*programs, "editorRunsOn", std::string("claudeCode"));
  std::promise<void> answer;
  signInGate = answer.get_future().share();
  auto a = film("A");
  queue(a, "a1", "claudeCode", 1);
  script(a, "a1", {waits()});
  runner->stores[a->url().string()] = a;
  programs->refresh();
  ASSERT_TRUE(until([&] { return programs->checked && !programs->checking && !programs->signingIn.empty(); }));
  runner->pump();
  loop.runUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_FALSE(isLive("a1") || runner->preparing.count("a1"));
  EXPECT_EQ(stored(a, "a1").state, S::queued);
  answer.set_value();
  ASSERT_TRUE(until([&] { return isLive("a1"); }));
  EXPECT_EQ(EditorSetup::signedIn(*programs, EditorProgram::claudeCode), true);
}

// A film runs one editor run at a time: a run the director resumes while
// another run of its film works waits in the queue, saying so, and goes on
// with the resume's words on its own session once the other has ended.
TEST_F(Runner, AResumedRunWaitsInTheQueueForItsFilmsOtherRunThenGoesOn) {
  auto a = film("A");
  queue(a, "a1", "codex", 1);
  a->runs().updateRun("a1", [](EditorRun& r) {
    r.state = S::paused;
    r.session = "t-1";
    r.invocations = 1;
  });
  queue(a, "a2", "codex", 2);
  script(a, "a1", {waits()});
  script(a, "a2", {waits()});
  runner->stores[a->url().string()] = a;
  runner->pump();
  ASSERT_TRUE(until([&] { return isLive("a2"); }));

  runner->launch(stored(a, "a1"), a, std::string("Continue where you stopped."));
  loop.runUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_FALSE(isLive("a1") || runner->preparing.count("a1"));
  EXPECT_EQ(stored(a, "a1").state, S::queued);
  EXPECT_TRUE(waitForLog(KorvessanLog::Level::info, "Run a1 (logFootage) waits for the film\u2019s other run to end."));

  runner->stop("a2", a);
  ASSERT_TRUE(until([&] { return isLive("a1"); }));
  ASSERT_TRUE(until([&] { return record(a, "a1").has_value(); }));
  std::string arguments = json::dump((*record(a, "a1"))["arguments"]);
  EXPECT_NE(arguments.find("Continue where you stopped."), std::string::npos);
  EXPECT_NE(arguments.find("\"t-1\""), std::string::npos);
  EXPECT_EQ(stored(a, "a1").invocations, 2);
}

TEST_F(Runner, LaunchRefusals) {
  installs[EditorProgram::gemini] = {EditorProgram::gemini, "/usr/local/bin/gemini", "0.1.0", std::nullopt};
  installs[EditorProgram::codex] = {EditorProgram::codex, FAKE_AGENT, "1.0", std::nullopt};
  runner->programOverride.clear();
  runner->helperOverride.reset();
  programs->refresh();
  ASSERT_TRUE(until([&] { return programs->checked; }));
  struct Case {
    const char* film;
    const char* editor;
    R reason;
    std::optional<std::string> detail;
  };
  std::vector<Case> cases = {
      {"G", "gemini", R::outOfDate,
       "In a terminal, run " + EditorProgram(EditorProgram::gemini).updateCommand("/usr/local/bin/gemini")},
      {"C", "claudeCode", R::notInstalled, std::nullopt}};
  if (!EditorJobs::helperPath())
    cases.push_back({"X", "codex", R::programQuit,
                     "Korvessan\u2019s tools aren\u2019t in this copy of the app. Build it with make."});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.film);
    auto store = film(c.film);
    // The film's own choice of editor settles the run's program.
    store->directing().updateDirectingState("Chose the editor", [&](DirectingState& s) { s.editor = c.editor; });
    queue(store, "r", "claudeCode", 1);
    runner->launch(stored(store, "r"), store);
    EditorRun r = stored(store, "r");
    EXPECT_EQ(r.program, c.editor);
    EXPECT_EQ(r.state, S::failed);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.detail, c.detail);
  }
  EXPECT_TRUE(runner->live.empty());
}

TEST_F(Runner, PreparationComesFirstAndAPauseDropsTheRead) {
  auto a = film("A");
  EditorRun run("f1", EditorJob::finish, S::queued, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt, 1);
  a->runs().saveRun(run);
  script(a, "f1", {waits()});
  std::vector<std::string> order;
  std::mutex gate;
  std::condition_variable opened;
  bool release = false;
  runner->finishingPass = [&](const std::shared_ptr<ProjectStore>&, const std::string& id, std::stop_token) {
    std::lock_guard lock(gate);
    order.push_back("finishing " + id);
  };
  runner->openingRead = [&](const EditorRun& r, const std::shared_ptr<ProjectStore>&, const fs::path& editor, bool,
                            std::stop_token) {
    std::unique_lock lock(gate);
    order.push_back("opening " + r.id + " in " + editor.filename().string());
    opened.wait(lock, [&] { return release; });
    return std::string("The film so far.");
  };
  runner->recover(a);
  runner->pump();
  ASSERT_TRUE(until([&] {
    std::lock_guard lock(gate);
    return order.size() == 2;
  }));
  EXPECT_EQ(order, (std::vector<std::string>{"finishing f1", "opening f1 in Editor"}));
  EXPECT_EQ(stored(a, "f1").state, S::starting);
  EXPECT_TRUE(runner->preparing.count("f1"));

  // Paused while its opening read runs: the read is dropped, nothing starts.
  runner->pause("f1", a);
  {
    std::lock_guard lock(gate);
    release = true;
  }
  opened.notify_all();
  EXPECT_TRUE(runner->preparing.empty());
  loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(runner->live.empty());
  EXPECT_EQ(stored(a, "f1").state, S::paused);
  EXPECT_EQ(stored(a, "f1").invocations, 0);
}

TEST_F(Runner, SilenceRestartsTheRunOnItsSessionThenFailsItStuck) {
  auto a = film("A");
  queue(a, "r1", "codex", 1);
  script(a, "r1", {waits({{{"out", line(R"({"type":"thread.started","thread_id":"t-1"})")}}}), waits()});
  runner->recover(a);
  runner->pump();
  ASSERT_TRUE(until([&] { return isLive("r1") && stored(a, "r1").session == "t-1"; }));
  a->runs().recordActivity({"Reading", "NOTES.md", std::nullopt, false, std::nullopt, "Read", std::nullopt}, "r1",
                           loop.wall());
  EXPECT_EQ(runner->lastStep(runner->live["r1"]), "Reading NOTES.md");

  loop.advance(599);
  loop.advance(1);
  EXPECT_TRUE(waitForLog(KorvessanLog::Level::error,
                         "Codex has said nothing for 10 min in run r1 (logFootage); tool calls open: 0; last step: "
                         "Reading NOTES.md"));
  pid_t first = runner->live["r1"]->process->pid();
  loop.advance(300);
  EXPECT_TRUE(waitForLog(KorvessanLog::Level::error,
                         "Codex said nothing for 15 min in run r1 on: Reading NOTES.md. Starting it again on its "
                         "session."));
  ASSERT_TRUE(until([&] { return isLive("r1") && runner->live["r1"]->process->pid() != first; }));
  ASSERT_TRUE(until([&] { return record(a, "r1", 1).has_value(); }));
  JSONValue again = *record(a, "r1", 1);
  std::string arguments = json::dump(again["arguments"]);
  EXPECT_NE(arguments.find("\"t-1\""), std::string::npos);  // the same session
  std::string note = json::dump(restartNote("Reading NOTES.md", 15));
  EXPECT_NE(arguments.find(note.substr(1, note.size() - 2)), std::string::npos);
  EXPECT_EQ(stored(a, "r1").invocations, 2);
  EXPECT_TRUE(runner->restarted.count("r1"));

  loop.advance(900);
  EXPECT_TRUE(waitForLog(KorvessanLog::Level::error,
                         "Codex got stuck again in run r1 after 15 min on: Reading NOTES.md. Stopping the run."));
  ASSERT_TRUE(until([&] { return !isLive("r1"); }));
  loop.advance(EditorRunner::outputGrace);
  EditorRun r = stored(a, "r1");
  EXPECT_EQ(r.state, S::failed);
  EXPECT_EQ(r.reason, R::stuck);
  EXPECT_EQ(r.detail, "Reading NOTES.md");
  EXPECT_TRUE(
      waitForLog(KorvessanLog::Level::error, "Run r1 (logFootage) ended failed: stuck \u2014 Reading NOTES.md"));
  EXPECT_FALSE(runner->awake);
}

TEST_F(Runner, AnOfflineCodexIsEndedAndTriedAgainAfterThirtySecondsOfSleep) {
  auto a = film("A");
  queue(a, "r1", "codex", 1);
  std::string offline = line(R"({"type":"error","message":"stream disconnected: network error"})");
  script(a, "r1", {waits({{{"out", offline}}, {{"waitMs", 50}}, {{"out", offline}}}), waits()});
  runner->recover(a);
  runner->pump();
  ASSERT_TRUE(until([&] { return isLive("r1") && runner->live["r1"]->failures.size() == 2; }));
  // Its reconnect errors are not news: the run goes quiet all the same.
  EXPECT_TRUE(runner->live["r1"]->offlineSince);
  loop.advance(240);
  EXPECT_TRUE(isLive("r1"));
  EXPECT_FALSE(runner->live["r1"]->intent.kind != RunStateMachine::Intent::Kind::none);
  loop.advance(60);
  ASSERT_TRUE(until([&] { return !isLive("r1"); }));
  loop.advance(EditorRunner::outputGrace);
  EditorRun r = stored(a, "r1");
  EXPECT_EQ(r.state, S::failed);
  EXPECT_EQ(r.reason, R::offline);
  EXPECT_TRUE(waitForLog(KorvessanLog::Level::error,
                         "Codex exited with status 2 in run r1. Failures: stream disconnected: network error | stream "
                         "disconnected: network error. Last stderr: "));
  EXPECT_EQ(runner->offlineRetries.size(), 1u);
  loop.sleep(EditorRunner::retryAfter);
  ASSERT_TRUE(until([&] { return record(a, "r1", 1).has_value(); }));
  EXPECT_NE(json::dump((*record(a, "r1", 1))["arguments"]).find("Continue where you stopped."), std::string::npos);
  EXPECT_EQ(stored(a, "r1").invocations, 2);
}

TEST_F(Runner, APauseWaitsForTheOpenToolCall) {
  auto a = film("A");
  queue(a, "r1", "claudeCode", 1);
  script(a, "r1",
         {waits({{{"out", line(R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t1","name":)"
                               R"("mcp__korvessan__korvessan_run","input":{"code":"1"}}]}})")}}})});
  runner->recover(a);
  runner->pump();
  ASSERT_TRUE(until([&] { return isLive("r1") && runner->live["r1"]->pending.count("t1"); }));
  EXPECT_EQ(stored(a, "r1").state, S::working);
  auto run = runner->live["r1"];
  runner->pause("r1", a);
  EXPECT_EQ(stored(a, "r1").state, S::paused);
  EXPECT_TRUE(run->pauseWhenIdle);
  EXPECT_FALSE(runner->awake);
  loop.runUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(run->process->isRunning());
  runner->handle(run, StreamEvent::toolFinished("t1", false, "ok"));
  ASSERT_TRUE(until([&] { return !isLive("r1"); }));
  EXPECT_EQ(stored(a, "r1").state, S::paused);
  EXPECT_FALSE(stored(a, "r1").reason);
}

TEST_F(Runner, QuitStopsEveryGroupBeforeItIsDoneAndADeafAgentGetsSigterm) {
  auto a = film("A"), b = film("B");
  queue(a, "a1", "claudeCode", 1);
  queue(b, "b1", "codex", 2);
  JSONValue deaf = waits();
  deaf["ignore"] = {"INT"};
  script(a, "a1", {deaf});
  script(b, "b1", {waits()});
  for (const auto& store : {a, b}) runner->recover(store);
  runner->pump();
  ASSERT_TRUE(until([&] { return isLive("a1") && isLive("b1") && record(a, "a1") && record(b, "b1"); }));
  ChildProcess deafAgent = *runner->live["a1"]->process, other = *runner->live["b1"]->process;
  bool done = false, allGone = false;
  runner->pauseAllForQuit([&] {
    done = true;
    allGone = !deafAgent.isRunning() && !other.isRunning();
  });
  for (const auto& [store, id] : {std::pair{a, "a1"}, std::pair{b, "b1"}}) {
    EditorRun r = stored(store, id);
    EXPECT_EQ(r.state, S::paused);
    EXPECT_EQ(r.reason, R::pausedByQuit);
    EXPECT_TRUE(r.pausedByQuit);
  }
  ASSERT_TRUE(until([&] { return done; }));
  EXPECT_TRUE(allGone);
  // Gone by its pidfd before the reaper has taken its status: that is waited for.
  EXPECT_EQ(deafAgent.waitFor(std::chrono::seconds(30)), (ChildTermination{ChildTermination::Reason::signal, SIGTERM}));
  EXPECT_EQ(other.waitFor(std::chrono::seconds(30)), (ChildTermination{ChildTermination::Reason::signal, SIGINT}));
}

// A turnover made as the application quits queues a run after the quit
// began: it must wait, queued, for the next launch, never be left "starting"
// with no program. One already being prepared is paused as the quit pauses.
TEST_F(Runner, OnceTheQuitHasBegunNoRunStarts) {
  auto a = film("A"), b = film("B");
  queue(a, "a1", "claudeCode", 1);
  script(a, "a1", {waits()});
  std::mutex gate;
  std::condition_variable opened;
  bool reading = false, release = false;
  runner->openingRead = [&](const EditorRun&, const std::shared_ptr<ProjectStore>&, const fs::path&, bool,
                            std::stop_token) {
    std::unique_lock lock(gate);
    reading = true;
    opened.notify_all();
    opened.wait(lock, [&] { return release; });
    return std::string("The film so far.");
  };
  runner->recover(a);
  runner->recover(b);
  runner->pump();
  {
    std::unique_lock lock(gate);
    ASSERT_TRUE(opened.wait_for(lock, std::chrono::seconds(30), [&] { return reading; }));
  }
  EXPECT_EQ(stored(a, "a1").state, S::starting);

  bool done = false;
  runner->pauseAllForQuit([&] { done = true; });
  EXPECT_TRUE(done);
  // The turnover of the moment, and the read of the run being prepared coming back.
  queue(b, "b1", "claudeCode", 2);
  script(b, "b1", {waits()});
  runner->pump();
  {
    std::lock_guard lock(gate);
    release = true;
  }
  opened.notify_all();
  ASSERT_TRUE(until([&] { return runner->preparing.empty(); }));
  loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
  // A launch asked for directly (a resume, a restart) starts nothing either.
  runner->launch(stored(b, "b1"), b);
  loop.runUntil([] { return false; }, std::chrono::milliseconds(300));

  EXPECT_TRUE(runner->live.empty());
  EXPECT_TRUE(runner->preparing.empty());
  EXPECT_EQ(stored(b, "b1").state, S::queued);
  EXPECT_EQ(stored(b, "b1").invocations, 0);
  EXPECT_FALSE(record(b, "b1"));
  EXPECT_EQ(stored(a, "a1").state, S::paused);
  EXPECT_EQ(stored(a, "a1").reason, R::pausedByQuit);
  EXPECT_FALSE(record(a, "a1"));
}

TEST_F(Runner, RecoverSignalsOnlyTheLeftoverItStarted) {
  auto a = film("A");
  fs::path editor = a->url() / "Editor";
  ChildProcess ours = leftover(editor / "Graphics");
  ChildProcess reused = leftover(editor);
  ChildProcess beside = leftover(a->url() / "Editor2");
  ChildProcess mine = leftover(editor);
  auto save = [&](const std::string& id, S state, const ChildProcess& p, std::optional<std::string> start,
                  int32_t owner, std::optional<std::string> ownerStart) {
    EditorRun r(id, EditorJob::assemble, state, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt, 1);
    r.pid = p.pid();
    r.pidStart = start;
    r.ownerPID = owner;
    r.ownerStart = ownerStart;
    a->runs().saveRun(r);
  };
  // An earlier session that was given this very process id.
  save("r1", S::working, ours, ProcessStart::mark(ours.pid()), ::getpid(), "0:1");
  save("r2", S::working, reused, "0:1", 1, std::nullopt);
  save("r3", S::starting, beside, ProcessStart::mark(beside.pid()), 1, std::nullopt);
  save("r4", S::working, mine, ProcessStart::mark(mine.pid()), ::getpid(), ProcessStart::mark(::getpid()));
  EditorRun queued("r5", EditorJob::assemble, S::queued, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt, 1);
  a->runs().saveRun(queued);

  runner->recover(a);
  EXPECT_TRUE(ours.waitFor(std::chrono::seconds(10)));
  EXPECT_EQ(ours.termination(), (ChildTermination{ChildTermination::Reason::signal, SIGINT}));
  for (const auto* p : {&reused, &beside, &mine}) EXPECT_TRUE(p->isRunning());
  for (const char* id : {"r1", "r2", "r3", "r4"}) {
    SCOPED_TRACE(id);
    EditorRun r = stored(a, id);
    EXPECT_EQ(r.state, S::paused);
    EXPECT_EQ(r.reason, R::pausedByQuit);
    EXPECT_TRUE(r.pausedByQuit);
    EXPECT_FALSE(r.pid);
  }
  EXPECT_EQ(stored(a, "r5").state, S::queued);
}

TEST_F(Runner, AGeminiAgentWithoutASessionIsStoppedAfterTwoMinutes) {
  auto a = film("A");
  queue(a, "g1", "gemini", 1);
  script(a, "g1", {waits()});
  runner->recover(a);
  runner->pump();
  ASSERT_TRUE(until([&] { return isLive("g1") && record(a, "g1"); }));
  auto run = runner->live["g1"];
  EXPECT_TRUE(run->inputOpen);
  loop.advance(119);
  EXPECT_TRUE(run->failures.empty());
  loop.advance(1);
  EXPECT_EQ(run->failures, std::vector<std::string>{"Gemini CLI didn\u2019t open a session within 120 seconds."});
  ASSERT_TRUE(until([&] { return !isLive("g1"); }));
  EXPECT_EQ(run->process->waitFor(std::chrono::seconds(30)),
            (ChildTermination{ChildTermination::Reason::signal, SIGTERM}));
  EXPECT_EQ(stored(a, "g1").state, S::failed);
  EXPECT_EQ(stored(a, "g1").detail, "Gemini CLI didn\u2019t open a session within 120 seconds.");
}

TEST_F(Runner, StoppingAGeminiAgentWithASessionCancelsItsTurnFirst) {
  auto a = film("A");
  queue(a, "g1", "gemini", 1);
  // The agent echoes on its error stream each line it is sent.
  script(a, "g1",
         {waits({{{"readLines", 1}},
                 {{"out", line(R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":1}})")}},
                 {{"readLines", 1}},
                 {{"out", line(R"({"jsonrpc":"2.0","id":2,"result":{"sessionId":"g-1"}})")}},
                 {{"readLines", 2}}})});
  runner->recover(a);
  runner->pump();
  ASSERT_TRUE(until([&] { return isLive("g1") && runner->live["g1"]->stderrTail.size() == 3; }));
  EXPECT_EQ(stored(a, "g1").session, "g-1");
  auto run = runner->live["g1"];
  runner->stop("g1", a);
  ASSERT_TRUE(until([&] { return run->stderrTail.size() == 4; }));
  EXPECT_EQ(run->stderrTail.back(), R"({"jsonrpc":"2.0","method":"session\/cancel","params":{"sessionId":"g-1"}})");
  // The group is signalled only 1.5 s after the cancel.
  loop.advance(1.4);
  EXPECT_TRUE(run->process->isRunning());
  loop.advance(0.1);
  ASSERT_TRUE(until([&] { return !isLive("g1"); }));
  EXPECT_EQ(run->process->waitFor(std::chrono::seconds(30)),
            (ChildTermination{ChildTermination::Reason::signal, SIGINT}));
  EXPECT_EQ(stored(a, "g1").state, S::stopped);
  EXPECT_EQ(stored(a, "g1").reason, R::stoppedByYou);
}
