#include "core/json/Json.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/CrashHandler.hpp"
#include "core/support/CrashReporting.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

class CrashHandlerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "crash-handler.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = fs::path(tmpl) / "Crashes";
  }
  void TearDown() override { fs::remove_all(dir.parent_path()); }

  // The file's two documents: the header line and the body.
  static std::pair<JSONValue, JSONValue> documents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    size_t lf = text.find('\n');
    EXPECT_NE(lf, std::string::npos);
    return {json::parse(text.substr(0, lf)), json::parse(text.substr(lf + 1))};
  }
  fs::path dir;
};

TEST_F(CrashHandlerFixture, ACrashingProcessLeavesOneReadableCrashFile) {
  struct Case {
    const char* name;
    int signal;
    void (*crash)();
  } cases[] = {
      {"null write", SIGSEGV,
       [] {
         volatile int* p = nullptr;
         *p = 1;
       }},
      {"abort on another thread", SIGABRT, [] { std::thread([] { std::abort(); }).join(); }},
      {"signal from outside", SIGBUS, [] { kill(getpid(), SIGBUS); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    auto before = std::chrono::system_clock::now() - std::chrono::seconds(1);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("KORVESSAN_OPENROUTER_KEY", "sk-or-never-in-a-crash-file", 1);
      CrashHandler::install("korvessan", dir);
      c.crash();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The process still ends by its signal, as it would without the handler.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal);

    auto files = CrashReporting::crashFiles(std::chrono::time_point_cast<CrashReporting::Date::duration>(before), dir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].process, "korvessan");
    EXPECT_TRUE(files[0].isKorvessan());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    auto [header, body] = documents(files[0].url);
    ASSERT_TRUE(header.is_object());
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(header["app_name"], "korvessan");
    EXPECT_EQ(body["procName"], "korvessan");
    EXPECT_EQ(body["pid"], pid);
    EXPECT_EQ(body["signalNumber"], c.signal);
    EXPECT_GT(body["frames"].size(), 2u);
    EXPECT_GT(body["images"].size(), 0u);
    EXPECT_EQ(json::dump(body).find("sk-or-never"), std::string::npos);
  }
}

TEST_F(CrashHandlerFixture, ALauncherWritesTheFileOfAChildKilledByACrashSignal) {
  auto before = std::chrono::system_clock::now() - std::chrono::seconds(1);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", "kill -SEGV $$", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));

  auto written = CrashHandler::childCrashed("whisper/../x", pid, WTERMSIG(status), dir);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->parent_path(), dir);  // the name never picks the folder
  auto files = CrashReporting::crashFiles(std::chrono::time_point_cast<CrashReporting::Date::duration>(before), dir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].process, "whisper/../x");
  EXPECT_EQ(files[0].parent, CrashHandler::processName());
  EXPECT_FALSE(files[0].isKorvessan());
  auto [header, body] = documents(files[0].url);
  EXPECT_EQ(body["signal"], "SIGSEGV");

  // One crash, one file: a child that wrote its own is not recorded again.
  EXPECT_FALSE(CrashHandler::childCrashed("korvessan", pid, SIGSEGV, dir));
  EXPECT_EQ(CrashReporting::crashFiles({}, dir).size(), 1u);
  // Stopping a child is no crash.
  EXPECT_FALSE(CrashHandler::childCrashed("whisper", pid, SIGTERM, dir));
  EXPECT_FALSE(CrashHandler::childCrashed("whisper", pid, SIGKILL, dir));
}

TEST_F(CrashHandlerFixture, TheChildRegistryWritesTheFileOfACrashedChild) {
  // The crash folder follows the temporary folder in test mode.
  setenv("TMPDIR", dir.parent_path().c_str(), 1);
  fs::path crashes = CrashReporting::diagnosticReports();
  ASSERT_EQ(crashes.parent_path(), dir.parent_path());

  auto crashed = ChildProcesses::run({.program = "/bin/sh", .arguments = {"-c", "kill -ABRT $$"}});
  EXPECT_EQ(crashed.termination, (ChildTermination{ChildTermination::Reason::signal, SIGABRT}));
  auto stopped = ChildProcesses::run({.program = "/bin/sh", .arguments = {"-c", "kill -TERM $$"}});
  EXPECT_EQ(stopped.termination.reason, ChildTermination::Reason::signal);

  auto files = CrashReporting::crashFiles({}, crashes);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].process, "sh");
  EXPECT_EQ(files[0].parent, "korvessan");
  unsetenv("TMPDIR");
}

}  // namespace
