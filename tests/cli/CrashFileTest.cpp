#include "core/json/Json.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/CrashReporting.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;

// The real executable, crashed while it waits on its input, leaves exactly one
// crash file (its own, not a second one from its launcher) that lists and
// parses as two JSON documents.
TEST(CrashFile, TheExecutableLeavesOneCrashFileWhenItCrashes) {
  TestFolder tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  ScopedEnv logDir("KORVESSAN_LOG_DIR", (tmp / "log").string());
  auto child = ChildProcesses::launch({.program = KORVESSAN_BINARY,
                                       .arguments = {"reap"},
                                       .input = ChildStream::pipe,
                                       .output = ChildStream::null,
                                       .errors = ChildStream::null});
  // Wait until the process catches SIGSEGV (its handler is installed).
  auto catches = [&] {
    std::ifstream status("/proc/" + std::to_string(child.pid()) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGSEGV - 1)) & 1;
    }
    return 0ull;
  };
  for (int i = 0; i < 500 && !catches(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(catches());
  ASSERT_TRUE(child.signal(SIGSEGV));
  auto end = child.wait();
  EXPECT_EQ(end, (ChildTermination{ChildTermination::Reason::signal, SIGSEGV}));

  auto files = CrashReporting::crashFiles({}, tmp / "KorvessanTestCrashes");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].process, "korvessan");
  EXPECT_TRUE(files[0].isKorvessan());
  std::ifstream in(files[0].url);
  std::string header, body;
  std::getline(in, header);
  std::getline(in, body);
  EXPECT_TRUE(json::parse(header).is_object());
  auto b = json::parse(body);
  EXPECT_EQ(b["signal"], "SIGSEGV");
  EXPECT_EQ(b["pid"], child.pid());
}
