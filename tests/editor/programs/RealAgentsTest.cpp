// The real agent programs, pinned in tests/agents, in the tests' own home
// with no account and no way out to the network: found with their versions,
// and each readiness check answering "not signed in" from the program's own
// words.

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
