#include "core/KorvessanError.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/Reaper.hpp"
#include "support/PidsGroup.hpp"
#include "support/TestFolder.hpp"
#include "support/TestInChild.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const StopSteps kQuick = {{SIGTERM, 1}, {SIGKILL, 0}};

ChildProcess shell(const std::string& script, std::optional<fs::path> cwd = std::nullopt) {
  ChildLaunch how;
  how.program = "/bin/sh";
  how.arguments = {"-c", script};
  how.workingDirectory = cwd;
  how.output = how.errors = ChildStream::null;
  return ChildProcesses::launch(how);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The reading end of a pipe connected to the registry as its reaper.
class FakeReaper {
public:
  FakeReaper() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe");
    read_ = fds[0];
    ChildProcesses::connectReaper(fds[1]);
    write_ = fds[1];
  }
  ~FakeReaper() {
    ChildProcesses::connectReaper(-1);
    ::close(read_);
    ::close(write_);
  }
  // Everything written so far, waiting until `expected` bytes arrived or a second passed.
  std::string take(size_t expected = 0) {
    waitUntil(
        [&] {
          drain();
          return text_.size() >= expected;
        },
        1000ms);
    drain();
    return std::exchange(text_, {});
  }

private:
  void drain() {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(read_, buf, sizeof buf)) > 0) text_.append(buf, size_t(n));
  }
  int read_ = -1, write_ = -1;
  std::string text_;
};

struct LogCapture {
  std::vector<std::string> lines;
  std::mutex mutex;
  LogCapture() {
    KorvessanLog::setObserver([this](KorvessanLog::Level l, const std::string& c, const std::string& m) {
      std::lock_guard g(mutex);
      lines.push_back(std::string(KorvessanLog::fileWord(l)) + " [" + c + "] " + m);
    });
  }
  ~LogCapture() { KorvessanLog::setObserver(nullptr); }
  std::vector<std::string> take() {
    std::lock_guard g(mutex);
    return std::exchange(lines, {});
  }
};

std::string id(pid_t pid) {
  return std::to_string(pid);
}

}  // namespace

TEST(ChildProcesses, RegistryTellsTheReaperOfStartsAndEnds) {
  ChildProcess early = shell("exec sleep 30");  // before any reaper: announced on connect
  ChildProcess gone = shell("exit 0");
  gone.wait();
  FakeReaper reaper;
  EXPECT_EQ(reaper.take(), "+" + id(early.pid()) + "\n");
  EXPECT_EQ(ChildProcesses::running(), std::set<int32_t>{early.pid()});

  ChildProcess child = shell("exec sleep 30");
  EXPECT_EQ(reaper.take(), "+" + id(child.pid()) + "\n");
  ASSERT_TRUE(child.signal(SIGKILL));
  auto end = child.wait();
  EXPECT_EQ(end, (ChildTermination{ChildTermination::Reason::signal, SIGKILL}));
  EXPECT_FALSE(child.isRunning());
  EXPECT_FALSE(child.signal(SIGKILL)) << "an ended child is never signalled";
  EXPECT_EQ(reaper.take(2 + id(child.pid()).size()), "-" + id(child.pid()) + "\n");

  // A child that already exited is not registered, and nothing is sent.
  ChildProcesses::started(gone);
  EXPECT_EQ(reaper.take(), "");

  ChildProcesses::stopAll(ChildProcesses::firmly);
  EXPECT_EQ(reaper.take(2 + id(early.pid()).size()), "-" + id(early.pid()) + "\n");
  EXPECT_TRUE(ChildProcesses::running().empty());
  EXPECT_EQ(early.wait().reason, ChildTermination::Reason::signal);
}

TEST(ChildProcesses, StopsGentlyOneStepAtATime) {
  TestFolder tmp;
  fs::path marks = tmp / "marks";
  // Answers SIGINT by leaving: SIGTERM must never follow.
  ChildProcess polite = shell(
      "trap 'echo int >> marks; exit 0' INT; trap 'echo term >> marks' TERM; "
      "echo ready >> marks; while :; do sleep 0.02; done",
      tmp.path());
  ASSERT_TRUE(waitUntil([&] { return readText(marks) == "ready\n"; }));
  auto started = std::chrono::steady_clock::now();
  ChildProcesses::stop(polite.pid(), ChildProcesses::gently);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_EQ(readText(marks), "ready\nint\n");
  EXPECT_FALSE(ChildProcesses::isAlive(polite.pid()));

  // Deaf to SIGTERM: the next step's SIGKILL ends it. An empty list does nothing.
  ChildProcess deaf = shell("trap '' TERM; echo ready > deaf; while :; do sleep 0.02; done", tmp.path());
  ASSERT_TRUE(waitUntil([&] { return readText(tmp / "deaf") == "ready\n"; }));
  ChildProcesses::stop(deaf.pid(), {});
  EXPECT_TRUE(deaf.isRunning());
  ChildProcesses::stop(deaf.pid(), {{SIGTERM, 0.2}, {SIGKILL, 0}});
  EXPECT_EQ(deaf.wait(), (ChildTermination{ChildTermination::Reason::signal, SIGKILL}));
  EXPECT_TRUE(waitUntil([&] { return !ChildProcesses::isAlive(deaf.pid()); }));
}

TEST(ChildProcesses, AGroupOutlivingItsLeaderIsStopped) {
  // The shell leaves at once; its background sleep stays behind in its group.
  ChildProcess leader = shell("sleep 30 & exit 0");
  EXPECT_EQ(leader.wait(), (ChildTermination{ChildTermination::Reason::exit, 0}));
  EXPECT_TRUE(waitUntil([&] { return !ChildProcesses::isAlive(leader.pid()); }));
}

TEST(ChildProcesses, NeverSignalsInitOurGroupOrAReusedId) {
  EXPECT_FALSE(ProcessGroups::mayDeliver(1, -1));
  EXPECT_FALSE(ProcessGroups::mayDeliver(0, -1));
  EXPECT_FALSE(ProcessGroups::mayDeliver(::getpgrp(), -1));
  ChildProcesses::stop(::getpgrp(), {{SIGKILL, 0}});  // we are still here

  // A leader that has ended, and a live process now holding the id: not ours.
  ChildProcess ended = shell("exit 0");
  ended.wait();
  ChildProcess other = shell("exec sleep 30");
  EXPECT_TRUE(ProcessGroups::mayDeliver(other.pid(), -1));
  EXPECT_FALSE(ProcessGroups::mayDeliver(other.pid(), ended.pidfd()));
  ProcessGroups::stop(other.pid(), {{SIGKILL, 0}}, ended.pidfd());
  EXPECT_TRUE(other.isRunning());
  ChildProcesses::stop(other.pid(), {{SIGKILL, 0}});
  EXPECT_EQ(other.wait().status, SIGKILL);

  // The reaper ignores init and its own group.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string lines = "+1\n+" + id(::getpgrp()) + "\n";
  ASSERT_EQ(::write(fds[1], lines.data(), lines.size()), ssize_t(lines.size()));
  ::close(fds[1]);
  LogCapture log;
  Reaper::serve(fds[0], {{SIGKILL, 0}});
  ::close(fds[0]);
  EXPECT_TRUE(log.take().empty());
}

TEST(ChildProcesses, ChildrenGetAnAllowListedEnvironment) {
  ScopedEnv key("KORVESSAN_OPENROUTER_KEY", "sk-or-v1-secret");
  ScopedEnv other("SOME_TOKEN", "t");
  ScopedEnv lang("LC_TIME", "C");
  ChildLaunch how;
  how.program = "env";
  how.passEnvironment = {"SOME_TOKEN"};
  how.environment = {{"EXTRA", "1"}};
  auto run = ChildProcesses::run(how);
  EXPECT_EQ(run.termination, (ChildTermination{ChildTermination::Reason::exit, 0}));
  EXPECT_EQ(run.output.find("KORVESSAN_OPENROUTER_KEY"), std::string::npos);
  EXPECT_NE(run.output.find("\nSOME_TOKEN=t\n"), std::string::npos);
  EXPECT_NE(run.output.find("EXTRA=1\n"), std::string::npos);
  EXPECT_NE(run.output.find("LC_TIME=C\n"), std::string::npos);
  EXPECT_NE(run.output.find("PATH="), std::string::npos);

  // An exact set reaches the child as it stands: no PATH, no locale, nothing passed.
  how.program = "/usr/bin/env";
  how.exactEnvironment = true;
  how.environment = {{"HOME", "/tmp/h"}, {"LANG", "en_US.UTF-8"}};
  run = ChildProcesses::run(how);
  EXPECT_EQ(run.termination, (ChildTermination{ChildTermination::Reason::exit, 0}));
  EXPECT_EQ(run.output, "HOME=/tmp/h\nLANG=en_US.UTF-8\n");

  how.program = "/no/such/program";
  try {
    ChildProcesses::launch(how);
    FAIL();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "program_not_started");
  }
}

// In a child of the test, under a limit that lets it start no task: in a
// control group whose limit is the tasks it holds, or as a user of its own
// held to one process. A start is refused as the shortage of threads it is,
// still known as a shortage; once the limit is lifted the program starts.
void startWhileNoTaskCanStart(const std::string& limit, const std::string& group) {
  rlimit lifted{};
  ASSERT_EQ(::getrlimit(RLIMIT_NPROC, &lifted), 0);
  lifted.rlim_cur = lifted.rlim_max;
  const rlimit none{1, lifted.rlim_max};
  if (limit == "group") {
    std::ofstream(std::filesystem::path(group) / "cgroup.procs") << ::getpid() << "\n";
    std::ofstream(std::filesystem::path(group) / "pids.max")
        << korvessan::testing::readProcFile(std::filesystem::path(group) / "pids.current");
  } else {
    // A user no other process has, whom the limit holds (root it wouldn't).
    const uid_t own = 200000 + static_cast<uid_t>(::getpid());
    ASSERT_EQ(::setresgid(own, own, own), 0);
    ASSERT_EQ(::setresuid(own, own, own), 0);
    ASSERT_EQ(::setrlimit(RLIMIT_NPROC, &none), 0);
  }
  ChildLaunch how;
  how.program = "/bin/true";
  try {
    ChildProcesses::launch(how).wait();
    ADD_FAILURE() << "started";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "threads_unavailable");
    EXPECT_EQ(e.message(),
              "The program /bin/true couldn’t be started: Resource temporarily unavailable. Try again in a moment.");
    EXPECT_TRUE(ChildProcesses::launchShortage(e));
  }
  if (limit == "group")
    std::ofstream(std::filesystem::path(group) / "pids.max") << "max\n";
  else
    ASSERT_EQ(::setrlimit(RLIMIT_NPROC, &lifted), 0);
  EXPECT_EQ(ChildProcesses::launch(how).wait(), (ChildTermination{ChildTermination::Reason::exit, 0}));
}

// A program the limits on tasks let no process start for is refused as the
// shortage of threads it is, under a control group's limit and under the
// user's limit on its processes, which the kernel keeps no count of.
TEST(ChildProcesses, AStartTheLimitsOnTasksRefuseIsTheShortageOfThreads) {
  if (const char* limit = std::getenv("KORVESSAN_TEST_START_LIMIT")) {
    startWhileNoTaskCanStart(limit, std::getenv("KORVESSAN_TEST_START_GROUP"));
    return;
  }
  for (const char* limit : {"group", "user"}) {
    SCOPED_TRACE(limit);
    korvessan::testing::PidsGroup group;
    ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
    const ChildRun run = korvessan::testing::runTestInChild(
        {{"KORVESSAN_TEST_START_LIMIT", limit}, {"KORVESSAN_TEST_START_GROUP", group.path().string()}});
    EXPECT_TRUE(korvessan::testing::passedInChild(run)) << run.output << run.errors;
  }
}

TEST(ChildProcesses, FailuresAreLoggedWithTheOutputsTail) {
  LogCapture log;
  ChildProcess exited = shell("exit 3");
  exited.wait();
  ChildProcess killed = shell("kill -9 $$");
  killed.wait();
  std::string longOutput = std::string(4200, 'a') + std::string(799, 'z') + "\u00e9";
  ChildProcesses::failed("whisper", nullptr, "no model");
  ChildProcesses::failed("ffmpeg", &exited, "");
  ChildProcesses::failed("agent", &killed, longOutput);
  EXPECT_EQ(log.take(), (std::vector<std::string>{
                            "ERROR [programs] whisper failed: no model",
                            // Nothing said: the line ends with what happened, not a colon.
                            "ERROR [programs] ffmpeg exited with status 3.",
                            "ERROR [programs] agent was killed by signal 9: " + std::string(799, 'z') + "\u00e9",
                        }));
}

TEST(ChildProcesses, WorkingDirectoryOfAnyProcess) {
  TestFolder tmp;
  ChildProcess child = shell("exec sleep 30", tmp.path());
  EXPECT_EQ(ChildProcesses::workingDirectory(child.pid()), fs::canonical(tmp.path()).string());
  EXPECT_EQ(ChildProcesses::workingDirectory(::getpid()), fs::current_path().string());
  EXPECT_EQ(ChildProcesses::workingDirectory(-1), std::nullopt);
  ChildProcesses::stop(child.pid(), ChildProcesses::firmly);
  child.wait();
  EXPECT_EQ(ChildProcesses::workingDirectory(child.pid()), std::nullopt);
}

TEST(Reaper, ReadsOnlyWellFormedLines) {
  using M = Reaper::Message;
  struct Case {
    std::string line;
    std::optional<M> message;
  };
  const Case cases[] = {
      {"+12", M{'+', 12}},
      {"-12", M{'-', 12}},
      {"++12", M{'+', 12}},
      {"-+12", M{'-', 12}},
      {"+2147483647", M{'+', 2147483647}},
      {"+", std::nullopt},
      {"+abc", std::nullopt},
      {"+ 12", std::nullopt},
      {"+12\r", std::nullopt},
      {"+0", std::nullopt},
      {"+-5", std::nullopt},
      {"*12", std::nullopt},
      {"", std::nullopt},
      {"+2147483648", std::nullopt},
      {"+99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Reaper::parseLine(c.line), c.message);
  }
}

TEST(Reaper, StopsWhatIsLeftWhenItsInputEnds) {
  ChildProcess a = shell("exec sleep 30");
  ChildProcess b = shell("exec sleep 30");
  ChildProcess c = shell("exec sleep 30");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string input = "+" + id(a.pid()) + "\n\n+" + id(b.pid()) + "\n+x\n-" + id(a.pid()) + "\n+" + id(c.pid());
  std::thread writer([&] {
    // Arrives in pieces, a line split across reads.
    for (size_t i = 0; i < input.size(); i += 5) {
      ASSERT_GT(::write(fds[1], input.data() + i, std::min<size_t>(5, input.size() - i)), 0);
      std::this_thread::sleep_for(1ms);
    }
    ::close(fds[1]);
  });
  LogCapture log;
  Reaper::serve(fds[0], kQuick);
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(log.take(), (std::vector<std::string>{
                            "WARNING [processes] Korvessan went away with 1 program still running; stopping them."}));
  EXPECT_EQ(b.wait(), (ChildTermination{ChildTermination::Reason::signal, SIGTERM}));
  EXPECT_TRUE(a.isRunning());
  EXPECT_TRUE(c.isRunning()) << "a last line without a line feed is dropped";
  ChildProcesses::stopAll(ChildProcesses::firmly);
}

namespace korvessan {
namespace {

// A browser's debugging pipe: our descriptors reach the child as 3 and 4, in
// order, and nothing else of ours does.
TEST(ChildProcesses, HandedOnDescriptorsArriveAsThreeAndFour) {
  int a[2], b[2];
  ASSERT_EQ(::pipe2(a, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(b, O_CLOEXEC), 0);
  ChildLaunch how;
  how.program = "/bin/sh";
  how.arguments = {"-c", "echo three >&3; echo four >&4; ls /proc/self/fd | wc -l"};
  how.descriptors = {a[1], b[1]};
  auto child = ChildProcesses::launch(how);
  ::close(a[1]);
  ::close(b[1]);
  auto [out, err] = child.readAll();
  child.wait();
  auto readAll = [](int fd) {
    std::string text;
    char chunk[256];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(n));
    ::close(fd);
    return text;
  };
  EXPECT_EQ(readAll(a[0]), "three\n");
  EXPECT_EQ(readAll(b[0]), "four\n");
  // 0, 1, 2, 3, 4 and the one ls reads its folder through.
  EXPECT_EQ(out, "6\n") << err;
}

}  // namespace
}  // namespace korvessan
