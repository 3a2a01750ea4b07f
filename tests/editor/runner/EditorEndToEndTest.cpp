// The editor's runs with the real Claude Code (pinned in tests/agents),
// started by the runner as the application starts it: found through the
// login shell, checked for its sign-in with the key the login profile
// exports, and pointed at a stand-in of the model service on 127.0.0.1 that
// plays the editor. The stand-in reads the tool list the program sends for
// the name it gives Korvessan's script tool, answers each streamed request
// with a call built from the tool results sent back, and keeps every request.
// Nothing reaches past 127.0.0.1: the program's own traffic is off and its
// proxies lead nowhere.

#include "core/directing/Dailies.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "editor/programs/EditorDiscovery.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "editor/runner/EditorStopCopy.hpp"
#include "editor/runner/VirtualEventLoop.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/ModelStandIn.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
using namespace korvessan::testing::standin;
namespace fs = std::filesystem;
using S = EditorRunState;
using R = EditorRunReason;

namespace end_to_end {

const fs::path agentBin = fs::path(KORVESSAN_SOURCE_DIR) / "tests/agents/node_modules/.bin";

// The logging editor: reads the dailies through a script, logs every take it
// was told of into one scene, and ends with the result the job asks for.
ModelStandIn::Turn logStep(const std::vector<std::string>& results) {
  if (results.empty()) return {"", JSONValue{{"code", "return korvessan.dailies();"}, {"does", "Reading the dailies"}}};
  if (results.size() == 1) {
    std::vector<std::string> ids;
    if (auto read = parsedJSON(results[0])) assetIDs(*read, ids);
    JSONValue takes = JSONValue::array();
    for (const auto& id : ids)
      takes.push_back({{"assetID", id}, {"sceneNumber", 1}, {"caption", "The harbour at dusk"}});
    JSONValue log = {{"scenes", JSONValue::array({{{"number", 1}, {"title", "Harbour"}}})}, {"takes", takes}};
    return {"", JSONValue{{"code", "return korvessan.log_dailies(" + json::dump(log) + ");"},
                          {"does", "Logging the takes"}}};
  }
  return {"Logged both takes into scene 1.\n" +
              json::dump({{"finished", true}, {"summary", "Logged both takes."}, {"needsYou", JSONValue::array()}}),
          std::nullopt};
}

ModelStandIn::Turn logEditor(const JSONValue& request, const std::string&) {
  return logStep(toolResults(request));
}

class EditorEndToEnd : public ::testing::Test {
protected:
  TestFolder folder;
  ModelStandIn model;
  // The programs are found through the login shell, whose profile exports
  // the key the director signed in with.
  ScopedEnv shell{"SHELL", "/bin/sh"};
  ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  ScopedEnv base{"ANTHROPIC_BASE_URL", model.address()};
  // The program's own traffic is off, and whatever it would send leads nowhere.
  ScopedEnv updater{"DISABLE_AUTOUPDATER", "1"};
  ScopedEnv telemetry{"DISABLE_TELEMETRY", "1"};
  ScopedEnv traffic{"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"};
  ScopedEnv proxy{"HTTPS_PROXY", "http://127.0.0.1:9"};
  ScopedEnv plainProxy{"HTTP_PROXY", "http://127.0.0.1:9"};
  ScopedEnv noProxy{"NO_PROXY", "127.0.0.1"};
  ScopedEnv versionTime{"KORVESSAN_EDITOR_VERSION_SECONDS", "60"};
  // A refused or overloaded answer is tried again once, not ten times over
  // two minutes.
  ScopedEnv retries{"CLAUDE_CODE_MAX_RETRIES", "1"};
  VirtualEventLoop loop;
  std::shared_ptr<SettingsStore> preferences = std::make_shared<SettingsStore>(folder / "korvessan-app.json");
  std::unique_ptr<EditorPrograms> programs;
  std::unique_ptr<EditorRunner> runner;

  void SetUp() override {
    ASSERT_TRUE(fs::exists(agentBin / "claude")) << "scripts/install-deps installs the agents into tests/agents";
    const fs::path home = std::getenv("HOME");
    fs::create_directories(home / ".local/bin");
    std::error_code ec;
    fs::remove(home / ".local/bin/claude", ec);
    fs::create_symlink(agentBin / "claude", home / ".local/bin/claude");
    std::ofstream(home / ".profile") << "export ANTHROPIC_API_KEY=" << apiKey << "\n";
    preferences->set("editorRunsOn", std::string("claudeCode"));
    programs = std::make_unique<EditorPrograms>(loop, preferences);
    runner = std::make_unique<EditorRunner>(loop, programs.get());
    runner->helperOverride = KORVESSAN_BINARY;
  }

  void TearDown() override {
    for (const auto& [id, run] : runner->live)
      if (run->process) ::kill(-run->process->pid(), SIGKILL);
    runner.reset();
  }

  // An earlier session found the director signed in with the shell's key.
  void signedInBefore() {
    preferences->set("editorSignedIn.claudeCode", true);
    preferences->set("editorShellKey.claudeCode", true);
  }

  // A film of two short takes made with ffmpeg, and a logging run queued
  // for both.
  std::shared_ptr<ProjectStore> filmWithTakes(const std::string& runID) {
    auto store = std::shared_ptr<ProjectStore>(ProjectStore::create(folder / "Harbour.korvessan", "Harbour"));
    std::vector<MediaAsset> assets;
    for (const char* name : {"dusk.mov", "pier.mov"}) {
      fs::path take = folder / name;
      ChildLaunch how;
      how.program = "ffmpeg";
      how.arguments = {"-v",   "error",   "-y",      "-f",        "lavfi",    "-i",      "testsrc=s=96x54:r=25:d=1",
                       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()};
      ChildRun made = ChildProcesses::run(how);
      EXPECT_EQ(made.termination.status, 0) << made.errors;
      assets.push_back(MediaInspector::inspect(take, std::nullopt));
    }
    store->update(store->revision(), "e2e-footage", "{}", "Bring in the takes", [&](Project& p) {
      for (const auto& a : assets) p.assets.push_back(a);
    });
    EditorRun run(runID, EditorJob::logFootage, S::queued, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt,
                  1);
    run.assetIDs = std::vector<std::string>{assets[0].id, assets[1].id};
    run.assetCount = 2;
    store->runs().saveRun(run);
    runner->stores[store->url().string()] = store;
    return store;
  }

  EditorRun stored(const std::shared_ptr<ProjectStore>& store, const std::string& id) { return *store->runs().run(id); }

  // Runs the loop, its clocks keeping up with the time waited, until `done`.
  bool until(const std::function<bool()>& done, int seconds = 90) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (loop.runUntil(done, std::chrono::milliseconds(100))) return true;
      loop.advance(0.1);
    }
    return done();
  }

  bool ended(const std::shared_ptr<ProjectStore>& store, const std::string& id) {
    auto r = stored(store, id);
    return !runner->live.count(id) && !runner->preparing.count(id) && !editorRunState::isActive(r.state) &&
           r.state != S::queued;
  }
};

}  // namespace end_to_end

using namespace end_to_end;

// Discovery through the login shell and the sign-in check with the profile's
// key, then a logging job on a film made by the store: the takes land logged
// and the run ends done.
TEST_F(EditorEndToEnd, ALoggingRunLogsTheTakesAndEndsDone) {
  model.play = logEditor;
  programs->refresh();
  ASSERT_TRUE(until([&] { return programs->checked && programs->signingIn.empty() && !programs->checking; }));
  ASSERT_TRUE(programs->install(EditorProgram::claudeCode));
  EXPECT_EQ(programs->install(EditorProgram::claudeCode)->version, "2.1.358");
  EXPECT_EQ(EditorSetup::signedIn(*programs, EditorProgram::claudeCode), true);
  EXPECT_TRUE(EditorSetup::usesShellKey(*programs, EditorProgram::claudeCode));

  auto store = filmWithTakes("run-log");
  runner->pump();
  ASSERT_TRUE(until([&] { return ended(store, "run-log"); }));
  EditorRun run = stored(store, "run-log");
  EXPECT_EQ(run.state, S::done) << (run.reason ? enumName(*run.reason) : "") << " " << run.detail.value_or("");
  Dailies dailies = store->dailies().dailies();
  for (const auto& id : *run.assetIDs) EXPECT_TRUE(dailies.isLogged(id)) << id;
  EXPECT_TRUE(run.session.has_value());

  auto talk = model.conversation();
  ASSERT_GE(talk.size(), 3u);
  EXPECT_EQ(ModelStandIn::scriptTool(talk[0].body), "mcp__korvessan__korvessan_run");
  for (const auto& s : model.seen()) EXPECT_EQ(s.path.rfind("/v1/", 0), 0u) << s.path;
  for (const auto& s : talk) {
    EXPECT_EQ(s.key, apiKey);
    EXPECT_TRUE(s.body.value("stream", false));
  }
  // The job's prompt reached the model with the takes in it.
  EXPECT_NE(json::dump(talk[0].body["messages"]).find("dusk"), std::string::npos);
}

// A run queued before the programs have been looked for starts as soon as
// the look ends, with nothing else happening.
TEST_F(EditorEndToEnd, ARunQueuedBeforeDiscoveryStartsByItself) {
  model.play = logEditor;
  signedInBefore();
  auto store = filmWithTakes("run-early");
  runner->pump();
  EXPECT_TRUE(runner->live.empty() && runner->preparing.empty());
  EXPECT_EQ(stored(store, "run-early").state, S::queued);
  programs->refresh();
  ASSERT_TRUE(until([&] { return ended(store, "run-early"); }));
  EXPECT_EQ(stored(store, "run-early").state, S::done);
}

// A film whose editor the director paused starts nothing, however often the
// queue is pumped; resumed, the waiting run starts.
TEST_F(EditorEndToEnd, APausedFilmStartsNothingUntilResumed) {
  model.play = logEditor;
  signedInBefore();
  auto store = filmWithTakes("run-paused");
  store->directing().updateDirectingState("Paused the editor", [](DirectingState& s) { s.editorPaused = true; });
  programs->refresh();
  ASSERT_TRUE(until([&] { return programs->checked && !programs->checking; }));
  for (int i = 0; i < 5; ++i) {
    runner->pump();
    loop.runUntil([] { return false; }, std::chrono::milliseconds(200));
  }
  EXPECT_EQ(stored(store, "run-paused").state, S::queued);
  EXPECT_TRUE(model.conversation().empty());

  store->directing().updateDirectingState("Resumed the editor", [](DirectingState& s) { s.editorPaused = false; });
  runner->pump();
  ASSERT_TRUE(until([&] { return ended(store, "run-paused"); }));
  EXPECT_EQ(stored(store, "run-paused").state, S::done);
}

// The service refusing the key, or overloaded: each run ends as its answer
// is classified, with the title the run views show for that reason.
TEST_F(EditorEndToEnd, RefusedAndOverloadedAnswersEndAsClassified) {
  signedInBefore();
  struct Case {
    int status;
    S state;
    R reason;
    std::string title, detail;
  } cases[] = {{401, S::failed, R::notSignedIn, "Claude Code isn\u2019t signed in.", "Invalid API key"},
               {529, S::failed, R::programQuit, "The editor quit unexpectedly.", "529 Overloaded"}};
  auto store = filmWithTakes("run-0");
  store->runs().updateRun("run-0", [](EditorRun& r) { r.state = S::stopped; });
  programs->refresh();
  ASSERT_TRUE(until([&] { return programs->checked && !programs->checking; }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    model.failWith = c.status;
    const std::string id = "run-" + std::to_string(c.status);
    EditorRun run(id, EditorJob::logFootage, S::queued, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt, 2);
    store->runs().saveRun(run);
    runner->pump();
    ASSERT_TRUE(until([&] { return ended(store, id); }, 100))
        << enumName(stored(store, id).state) << " live " << runner->live.count(id) << " requests "
        << model.seen().size();
    EditorRun after = stored(store, id);
    EXPECT_EQ(after.state, c.state);
    ASSERT_TRUE(after.reason);
    EXPECT_EQ(*after.reason, c.reason) << after.detail.value_or("");
    EXPECT_NE(after.detail.value_or("").find(c.detail), std::string::npos) << after.detail.value_or("");
    EXPECT_EQ(EditorStopCopy::title(*after.reason, &after), c.title);
  }
}

// Gemini CLI takes the model service's address from GOOGLE_GEMINI_BASE_URL,
// which the runner carries to it as it is: found through the login shell,
// checked over the agent protocol, and run through the runner on a logging
// job, it logs the takes against a stand-in of the Gemini API.
TEST_F(EditorEndToEnd, GeminiCLIRunsALoggingJobOverTheAgentProtocol) {
  GeminiStandIn gemini;
  gemini.play = logStep;
  ScopedEnv address{"GOOGLE_GEMINI_BASE_URL", gemini.address()};
  ScopedEnv geminiTelemetry{"GEMINI_TELEMETRY_ENABLED", "false"};
  const fs::path profileHome = std::getenv("HOME");
  std::error_code ec;
  fs::remove(profileHome / ".local/bin/gemini", ec);
  fs::create_symlink(end_to_end::agentBin / "gemini", profileHome / ".local/bin/gemini");
  std::ofstream(profileHome / ".profile") << "export GEMINI_API_KEY=" << apiKey << "\n";
  fs::create_directories(profileHome / ".gemini");
  // The program's own reports and update checks are off.
  std::ofstream(profileHome / ".gemini" / "settings.json")
      << R"({"privacy": {"usageStatisticsEnabled": false}, "telemetry": {"enabled": false},)"
      << R"( "general": {"enableAutoUpdate": false, "enableAutoUpdateNotification": false}})";
  preferences->set("editorRunsOn", std::string("gemini"));
  programs->refresh();
  ASSERT_TRUE(until([&] { return programs->checked && programs->signingIn.empty() && !programs->checking; }));
  ASSERT_TRUE(programs->install(EditorProgram::gemini));
  EXPECT_EQ(programs->install(EditorProgram::gemini)->version, "0.72.0");
  // Over the agent protocol the key is seen set, not tried.
  EXPECT_EQ(programs->couldNotCheck[EditorProgram::gemini], "Gemini CLI: key set, not verified");

  auto store = filmWithTakes("run-gemini");
  store->runs().updateRun("run-gemini", [](EditorRun& r) { r.program = "gemini"; });
  runner->pump();
  ASSERT_TRUE(until([&] { return ended(store, "run-gemini"); }));
  EditorRun run = stored(store, "run-gemini");
  EXPECT_EQ(run.state, S::done) << (run.reason ? enumName(*run.reason) : "") << " " << run.detail.value_or("");
  Dailies dailies = store->dailies().dailies();
  for (const auto& id : *run.assetIDs) EXPECT_TRUE(dailies.isLogged(id)) << id;

  auto talk = gemini.conversation();
  ASSERT_GE(talk.size(), 3u);
  for (const auto& s : talk) EXPECT_EQ(s.key, apiKey);
  EXPECT_NE(json::dump(talk[0].body["contents"]).find("dusk"), std::string::npos);
  for (const auto& s : gemini.seen()) EXPECT_NE(s.path.find("/models/"), std::string::npos) << s.path;
  EXPECT_TRUE(model.seen().empty());
}

// Codex takes its model service's address only from its configuration, and
// the runner passes --ignore-user-config: the program the login shell finds
// here is the real Codex CLI with `-c openai_base_url=…` put on its command
// line, which the runner starts as it is. Checked for its sign-in with the
// key the profile exports and run through the runner on a logging job, it
// calls Korvessan's script tool from its own code tool and logs the takes
// against a stand-in of the Responses API.
TEST_F(EditorEndToEnd, CodexCLIRunsALoggingJobAgainstAStandInOfItsModelService) {
  ResponsesStandIn responses;
  responses.play = logStep;
  const fs::path profileHome = std::getenv("HOME");
  std::error_code ec;
  fs::remove(profileHome / ".local/bin/codex", ec);
  {
    std::ofstream wrapper(profileHome / ".local/bin/codex");
    wrapper << "#!/bin/sh\nexec '" << (end_to_end::agentBin / "codex").string() << "' -c openai_base_url='\""
            << responses.address() << "/v1\"' \"$@\"\n";
  }
  fs::permissions(profileHome / ".local/bin/codex", fs::perms::owner_all);
  // Not signed in, Codex takes the key its own variable holds.
  std::ofstream(profileHome / ".profile") << "export CODEX_API_KEY=" << apiKey << "\n";
  preferences->set("editorRunsOn", std::string("codex"));
  programs->refresh();
  ASSERT_TRUE(until([&] { return programs->checked && programs->signingIn.empty() && !programs->checking; }, 180));
  ASSERT_TRUE(programs->install(EditorProgram::codex));
  EXPECT_EQ(programs->install(EditorProgram::codex)->version, "0.177.3");
  // Refused without a key, the sign-in question is asked again with the shell's.
  EXPECT_EQ(EditorSetup::signedIn(*programs, EditorProgram::codex), true);
  EXPECT_TRUE(EditorSetup::usesShellKey(*programs, EditorProgram::codex));

  auto store = filmWithTakes("run-codex");
  store->runs().updateRun("run-codex", [](EditorRun& r) { r.program = "codex"; });
  runner->pump();
  ASSERT_TRUE(until([&] { return ended(store, "run-codex"); }, 180));
  EditorRun run = stored(store, "run-codex");
  EXPECT_EQ(run.state, S::done) << (run.reason ? enumName(*run.reason) : "") << " " << run.detail.value_or("");
  Dailies dailies = store->dailies().dailies();
  for (const auto& id : *run.assetIDs) EXPECT_TRUE(dailies.isLogged(id)) << id;

  auto talk = responses.conversation();
  ASSERT_GE(talk.size(), 3u);
  // The session the program reported is kept for a later resume.
  EXPECT_EQ(run.session.value_or(""), talk[0].body["client_metadata"].value("thread_id", "?"));
  EXPECT_GT(run.tokens.value_or(0), 0);
  for (const auto& s : talk) EXPECT_EQ(s.key, "Bearer " + apiKey);
  // The job's prompt reached the model with the takes in it, and each
  // script's answer came back.
  EXPECT_NE(json::dump(talk[0].body["input"]).find("dusk"), std::string::npos);
  EXPECT_EQ(ResponsesStandIn::scriptOutputs(talk.back().body).size(), 2u);
  for (const auto& s : responses.seen()) EXPECT_EQ(s.path, "/v1/responses");
  EXPECT_TRUE(model.seen().empty());
}
