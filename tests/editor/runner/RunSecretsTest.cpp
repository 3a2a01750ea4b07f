// An agent that quotes a key on its way out: the film keeps the run's record,
// its events and the log line with the key masked, read back with sqlite3.

#include "core/store/RunStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "editor/programs/Outside.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "editor/runner/VirtualEventLoop.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <mutex>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
namespace fs = std::filesystem;

namespace {

std::string sqlite(const fs::path& film, const std::string& query) {
  ChildLaunch how;
  how.program = "sqlite3";
  how.arguments = {(film / "project.sqlite").string(), query};
  ChildRun done = ChildProcesses::run(how);
  EXPECT_EQ(done.termination.status, 0) << done.errors;
  return done.output;
}

}  // namespace

TEST(RunSecrets, AnAgentsLastErrorLineIsKeptWithItsKeyMasked) {
  TestFolder folder;
  ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  VirtualEventLoop loop;
  EditorPrograms::Probes probes;
  probes.find = [](EditorProgram) -> std::optional<EditorInstall> { return std::nullopt; };
  probes.loginPath = [] {};
  probes.checkSignedIn = [](const EditorInstall&, const std::string&, bool) { return SignInCheck::signedIn(); };
  probes.hasShellKey = [](EditorProgram) { return false; };
  EditorPrograms programs(loop, std::make_shared<SettingsStore>(folder / "korvessan-app.json"), probes);
  auto runner = std::make_unique<EditorRunner>(loop, &programs);
  for (EditorProgram p : EditorProgram::allCases) runner->programOverride[p] = FAKE_AGENT;
  runner->helperOverride = "/opt/korvessan/korvessan";
  std::mutex mutex;
  std::vector<std::string> logged;
  KorvessanLog::setObserver([&](KorvessanLog::Level, const std::string&, const std::string& text) {
    std::lock_guard lock(mutex);
    logged.push_back(text);
  });

  const std::string key = "sk-ant-api03-Zq8XvT3mK9pLw2RbN7cYd4Hs6Jf1Gu5Ea0Io";
  const std::string aws = "AKIAIOSFODNN7EXAMPLE";
  const std::string awsSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
  std::shared_ptr<ProjectStore> store = ProjectStore::create(folder / "A.korvessan", "A");
  EditorRun queued("r1", EditorJob::logFootage, EditorRunState::queued, "claudeCode", "", std::nullopt, std::nullopt,
                   std::nullopt, 1);
  store->runs().saveRun(queued);
  JSONValue steps = JSONValue::array({{{"err", "Invalid API key provided: " + key + "\n"}},
                                      {{"err", "also tried " + aws + " / " + awsSecret + "\n"}},
                                      {{"err", "Invalid API key provided: " + key + "\n"}},
                                      {{"exit", 1}}});
  korvessan::testing::writeText(store->url() / "fake-agent-r1.json",
                                json::dump({{"starts", JSONValue::array({{{"steps", steps}}})}}));
  runner->recover(store);
  runner->pump();
  auto ended = [&] {
    auto r = store->runs().run("r1");
    return r && r->endedAt.has_value();
  };
  bool done = loop.runUntil([&] { return runner->live.count("r1") == 0 && ended(); });
  ASSERT_TRUE(done);
  for (const auto& [id, run] : runner->live)
    if (run->process) ::kill(-run->process->pid(), SIGKILL);
  runner.reset();
  KorvessanLog::setObserver(nullptr);

  EditorRun r = *store->runs().run("r1");
  ASSERT_TRUE(r.detail) << "the run keeps the agent's last line";
  EXPECT_NE(r.detail->find("Invalid API key provided: \u2022\u2022\u2022"), std::string::npos) << *r.detail;
  std::string rows = sqlite(store->url(), "SELECT payload FROM editor_runs");
  std::string events = sqlite(store->url(), "SELECT kind || ' ' || summary FROM events");
  EXPECT_NE(rows.find("Invalid API key provided"), std::string::npos) << rows;
  for (const std::string& secret : {key, std::string("sk-ant-api03"), aws, awsSecret}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(rows.find(secret), std::string::npos) << rows;
    EXPECT_EQ(events.find(secret), std::string::npos) << events;
    std::lock_guard lock(mutex);
    for (const auto& line : logged) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}
