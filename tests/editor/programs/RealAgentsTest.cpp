// The real agent programs, pinned in tests/agents, in the tests' own home
// with no account and no way out to the network: found with their versions,
// and each readiness check answering "not signed in" from the program's own
// words.

#include "core/store/ProjectStore.hpp"
#include "editor/programs/EditorDiscovery.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "editor/programs/Outside.hpp"
#include "editor/runner/VirtualEventLoop.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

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
