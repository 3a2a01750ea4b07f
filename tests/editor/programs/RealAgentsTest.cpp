// The real agent programs, pinned in tests/agents, in the tests' own home
// with no account and no way out to the network: found with their versions,
// and each readiness check answering "not signed in" from the program's own
// words.

#include "core/store/ProjectStore.hpp"
#include "editor/programs/EditorDiscovery.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "editor/programs/Outside.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "editor/runner/VirtualEventLoop.hpp"
#include "support/ProcFile.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
namespace fs = std::filesystem;

namespace {

const fs::path agentBin = fs::path(KORVESSAN_SOURCE_DIR) / "tests/agents/node_modules/.bin";

class RealAgents : public ::testing::Test {
protected:
  // Nothing an agent does here reaches the network.
  ScopedEnv proxy{"HTTPS_PROXY", "http://127.0.0.1:9"};
  ScopedEnv plainProxy{"HTTP_PROXY", "http://127.0.0.1:9"};
  // Under a full parallel test run a Node agent's start can take most of the
  // ten seconds a version probe has.
  ScopedEnv versionTime{"KORVESSAN_EDITOR_VERSION_SECONDS", "60"};

  static void SetUpTestSuite() {
    // The programs stand where people install them: ~/.local/bin of the
    // tests' home.
    fs::path bin = fs::path(std::getenv("HOME")) / ".local/bin";
    fs::create_directories(bin);
    for (const char* name : {"claude", "codex", "gemini"}) {
      std::error_code ec;
      fs::remove(bin / name, ec);
      fs::create_symlink(agentBin / name, bin / name, ec);
    }
  }

  void SetUp() override {
    for (const char* name : {"claude", "codex", "gemini"})
      ASSERT_TRUE(fs::exists(agentBin / name)) << "scripts/install-deps installs the agents into tests/agents";
  }

  // The sign-in check through the programs' record, as the application runs
  // it; the answer as jq reads it back from the preferences file.
  std::string checkAndRead(EditorProgram program) {
    TestFolder settings;
    VirtualEventLoop loop;
    auto store = std::make_shared<SettingsStore>(settings / "korvessan-app.json");
    EditorPrograms programs(loop, store);
    auto found = EditorDiscovery::find(program);
    if (!found) return "not found";
    programs.installs[program] = *found;
    programs.checked = true;
    programs.checkSignIn(program, true);
    EXPECT_TRUE(loop.runUntil([&] { return programs.signingIn.empty(); }, std::chrono::seconds(90)));
    EXPECT_FALSE(programs.couldNotCheck.count(program)) << programs.couldNotCheck[program];
    auto jq = korvessan::testing::runOutside(
        "jq", {"-c", ".[\"editorSignedIn." + std::string(program.rawValue()) + "\"].bool", store->file().string()});
    EXPECT_EQ(jq.termination.status, 0) << jq.errors;
    return jq.output;
  }
};

}  // namespace

TEST_F(RealAgents, DiscoveryFindsAllThree) {
  std::string bin = std::string(std::getenv("HOME")) + "/.local/bin/";
  for (EditorProgram program : EditorProgram::allCases) {
    SCOPED_TRACE(std::string(program.rawValue()));
    auto install = EditorDiscovery::find(program);
    ASSERT_TRUE(install);
    EXPECT_EQ(install->path, bin + program.commands()[0]);
    ASSERT_TRUE(install->version);
    EXPECT_TRUE(EditorDiscovery::parseVersion(*install->version));
    if (program == EditorProgram::gemini)
      EXPECT_EQ(install->acp, std::vector<std::string>{"--acp"});
    else
      EXPECT_FALSE(install->acp);
  }
}

TEST_F(RealAgents, ClaudeCodeIsNotSignedIn) {
  EXPECT_EQ(checkAndRead(EditorProgram::claudeCode), "false\n");
}

TEST_F(RealAgents, CodexIsNotSignedInEvenWithBacktraces) {
  // Rust's backtraces would bury "Not logged in" under other last lines.
  ScopedEnv backtrace("RUST_BACKTRACE", "1");
  EXPECT_EQ(checkAndRead(EditorProgram::codex), "false\n");
}

TEST_F(RealAgents, GeminiIsNotSignedInOverTheProtocol) {
  EXPECT_EQ(checkAndRead(EditorProgram::gemini), "false\n");
}

// Claude Code started with our run command line and our .mcp.json starts our
// tool server on the film and reports it connected in its first line, before
// it finds it has no account.
TEST_F(RealAgents, ClaudeCodeConnectsToOurToolServer) {
  TestFolder films;
  fs::path film = films / "My Film.korvessan";
  ProjectStore::create(film, "My Film");
  fs::path editor = film / "Editor";
  fs::create_directories(editor / ".korvessan");
  EditorProgram::Invocation in;
  in.job = "Reply with ready.";
  in.role = "You are the editor.";
  in.folder = editor;
  in.mcpConfig = editor / ".mcp.json";
  in.schema = editor / ".korvessan/result.schema.json";
  in.helper = KORVESSAN_BINARY;
  in.film = film;
  in.runID = "run-1";
  in.kind = EditorJob::assemble;
  korvessan::testing::writeText(in.mcpConfig,
                                json::dump(EditorProgram::mcpConfig(in.helper, film, in.runID, in.kind), true));
  auto install = EditorDiscovery::find(EditorProgram::claudeCode);
  ASSERT_TRUE(install);
  auto env = EditorDiscovery::environment(EditorProgram::claudeCode, install->path, {{"KORVESSAN_RUN_ID", "run-1"}},
                                          false, {});
  auto result = EditorDiscovery::run(install->path, install->arguments(in), env, 90, editor);
  ASSERT_TRUE(result);
  auto init = json::parse(result->output.substr(0, result->output.find('\n')));
  EXPECT_EQ(init["subtype"], "init");
  ASSERT_EQ(init["mcp_servers"].size(), 1u) << result->output;
  EXPECT_EQ(init["mcp_servers"][0]["name"], "korvessan");
  EXPECT_EQ(init["mcp_servers"][0]["status"], "connected") << result->error;
}

// Codex reads our --config settings back as our tool server's command and
// arguments, for a film path that a careless quoting would break.
TEST_F(RealAgents, CodexReadsOurToolServerSettings) {
  EditorProgram::Invocation in;
  in.job = "Job";
  in.film = "/films/Say \"Hi\" \\ Bye\nTwo.korvessan";
  in.folder = in.film / "Editor";
  in.schema = in.folder / ".korvessan/result.schema.json";
  in.helper = "/opt/k orvessan/korvessan";
  in.runID = "run-1";
  in.kind = EditorJob::turnover;
  auto install = EditorDiscovery::find(EditorProgram::codex);
  ASSERT_TRUE(install);
  std::vector<std::string> arguments = {"mcp", "list", "--json"};
  auto run = install->arguments(in);
  for (size_t i = 0; i + 1 < run.size(); ++i)
    if (run[i] == "--config" && run[i + 1].rfind("mcp_servers.", 0) == 0)
      arguments.insert(arguments.end(), {"--config", run[i + 1]});
  TestFolder cwd;
  auto env = EditorDiscovery::environment(EditorProgram::codex, install->path, {}, false, {});
  auto result = EditorDiscovery::run(install->path, arguments, env, 60, cwd.path());
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 0) << result->error;
  JSONValue servers = json::parse(result->output);
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0]["name"], "korvessan");
  EXPECT_EQ(servers[0]["transport"]["command"], in.helper);
  EXPECT_EQ(servers[0]["transport"]["args"], JSONValue({"mcp", "--project", in.film.string(), "--job", "turnover"}));
  EXPECT_EQ(servers[0]["tool_timeout_sec"], 3600);
}

namespace {

// The command line of a process, its arguments joined by spaces.
std::string commandLine(const fs::path& proc) {
  std::string text = korvessan::testing::readProcFile(proc / "cmdline");
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

pid_t parentOf(pid_t pid) {
  std::string stat = korvessan::testing::readProcFile("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// Whether a descendant of `ancestor` runs `wanted`.
bool descendantRuns(pid_t ancestor, const std::string& wanted) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (commandLine(entry.path()).find(wanted) == std::string::npos) continue;
    for (pid_t p = std::stoi(name); p > 1; p = parentOf(p))
      if (p == ancestor) return true;
  }
  return false;
}

}  // namespace

// Gemini CLI over the protocol, with a dummy key, opens a session and starts
// our tool server on the film from the server the conversation offers.
TEST_F(RealAgents, GeminiStartsOurToolServer) {
  TestFolder films;
  fs::path film = films / "Film.korvessan";
  ProjectStore::create(film, "Film");
  fs::path editor = film / "Editor";
  fs::create_directories(editor);
  auto install = EditorDiscovery::find(EditorProgram::gemini);
  ASSERT_TRUE(install && install->acp);
  EditorProgram::Invocation in;
  in.job = "Reply with ready.";
  in.role = "You are the editor.";
  in.folder = editor;
  in.helper = KORVESSAN_BINARY;
  in.film = film;
  in.runID = "run-1";
  in.kind = EditorJob::assemble;
  ChildLaunch how;
  how.program = install->path;
  how.arguments = install->arguments(in);
  how.workingDirectory = editor;
  how.environment = EditorDiscovery::environment(EditorProgram::gemini, install->path, {{"KORVESSAN_RUN_ID", "run-1"}},
                                                 false, {{"GEMINI_API_KEY", "dummy"}});
  how.exactEnvironment = true;
  how.input = ChildStream::pipe;
  VirtualEventLoop loop;
  EditorRunner runner(loop);
  bool finished = false;
  runner.onFinish = [&](const auto&, const auto&) { finished = true; };
  auto run = runner.follow("run-1", EditorProgram::gemini, ChildProcesses::launch(how),
                           EditorProgram(EditorProgram::gemini).conversation(in, in.job));
  ASSERT_TRUE(loop.runUntil([&] { return run->acp->sessionID.has_value() || run->exited.has_value(); },
                            std::chrono::seconds(90)))
      << "no session";
  ASSERT_TRUE(run->acp->sessionID) << (run->stderrTail.empty() ? "" : run->stderrTail.back());
  EXPECT_TRUE(descendantRuns(run->process->pid(),
                             std::string(KORVESSAN_BINARY) + " mcp --project " + film.string() + " --job assemble"));
  // Without a real key the turn fails; the run then ends as any run does.
  ChildProcesses::stop(run->process->pid(), ChildProcesses::firmly);
  ASSERT_TRUE(loop.runUntil([&] { return run->exited.has_value(); }, std::chrono::seconds(30)));
  loop.advance(EditorRunner::outputGrace);
  EXPECT_TRUE(finished);
}
