// The film assets' atomic write seen from a process that can't see its
// writer (on another computer sharing the folder, or in another process-id
// space): a write under way is left to finish, and what a killed writer left
// is removed.
#include "core/assets/Files.hpp"
#include "support/HeldCalls.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace asset_files {
namespace {

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::string contentsOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The calls of the rename family.
std::vector<long> renames() {
  return {
#ifdef __NR_rename
      __NR_rename,
#endif
      __NR_renameat, __NR_renameat2};
}

// The rename family and the lock a writer takes on its temporary first.
std::vector<long> renamesAndItsLock() {
  std::vector<long> calls = renames();
  calls.push_back(__NR_flock);
  return calls;
}

// The names beside `file` in its folder: its writes' temporaries.
std::set<std::string> besideIt(const fs::path& file) {
  std::set<std::string> names = namesIn(file.parent_path());
  names.erase(file.filename().string());
  return names;
}

// A look at a temporary as another process takes one: opened and held shared.
int lookAt(const fs::path& temporary) {
  const int look = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (look >= 0 && ::flock(look, LOCK_SH | LOCK_NB) != 0) {
    ::close(look);
    return -1;
  }
  return look;
}

// How many temporaries of `file` a process in a process-id space of its own
// removes: none of this one's processes is there to be asked.
int removedFromElsewhere(const fs::path& file) {
  const pid_t outer = ::fork();
  if (outer < 0) return -1;
  if (outer == 0) {
    if (::unshare(CLONE_NEWPID) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) ::_exit(200);
    const pid_t inner = ::fork();
    if (inner < 0) ::_exit(201);
    if (inner == 0) ::_exit(int(std::min<size_t>(AssetFiles::removeEndedWrites(file), 100)));
    int status = 0;
    if (::waitpid(inner, &status, 0) != inner || !WIFEXITED(status)) ::_exit(202);
    ::_exit(WEXITSTATUS(status));
  }
  int status = 0;
  if (::waitpid(outer, &status, 0) != outer || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) > 100 ? -WEXITSTATUS(status) : WEXITSTATUS(status);
}

// A process writing `file` with the film assets' atomic write, held at the
// first of `calls` it makes: by default where it is about to move its
// temporary in.
struct HeldWriter {
  explicit HeldWriter(const fs::path& file, const std::vector<long>& calls = renames()) {
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(channel[0]);
      if (!holdCalls(channel[1], calls)) ::_exit(2);
      try {
        AssetFiles::writeAtomically(file, "the whole new file");
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(channel[1]);
    if (pid > 0) listener = listenerFrom(channel[0]);
    ::close(channel[0]);
    if (listener >= 0 && ::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &asked) == 0) held = true;
  }
  // Let go, the writer's rename fails; a writer still there is ended.
  ~HeldWriter() {
    if (listener >= 0) ::close(listener);
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  HeldWriter(const HeldWriter&) = delete;
  HeldWriter& operator=(const HeldWriter&) = delete;
  // How the writer's process ended.
  int status(bool killed) {
    if (killed) ::kill(pid, SIGKILL);
    seccomp_notif_resp answer{};
    answer.id = asked.id;
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    if (!killed && ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer) != 0) return -1;
    int ended = 0;
    if (::waitpid(pid, &ended, 0) != pid) return -1;
    pid = -1;
    return ended;
  }
  // Lets the held call go on; true where the writer is held at another
  // within `ms` milliseconds (-1: until it is).
  bool goOn() {
    seccomp_notif_resp answer{};
    answer.id = asked.id;
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    return ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer) == 0;
  }
  bool heldAgain(int ms) {
    pollfd ready{listener, POLLIN, 0};
    if (::poll(&ready, 1, ms) != 1 || !(ready.revents & POLLIN)) return false;
    asked = seccomp_notif{};
    return ::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &asked) == 0;
  }
  // How the writer's process ended, let go on with the held call and every
  // one after it.
  int finish() {
    goOn();
    for (;;) {
      int ended = 0;
      const pid_t done = ::waitpid(pid, &ended, WNOHANG);
      if (done == pid) {
        pid = -1;
        return ended;
      }
      if (done != 0) return -1;
      if (heldAgain(20)) goOn();
    }
  }
  pid_t pid = -1;
  int listener = -1;
  seccomp_notif asked{};
  bool held = false;
};

// Whether `pid` waits for a lock on a file another holds.
bool waitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, arrow, kind, advisory, mode, holder;
    if (words >> number >> arrow >> kind >> advisory >> mode >> holder && arrow == "->" &&
        holder == std::to_string(pid))
      return true;
  }
  return false;
}

TEST(AssetFiles, AWriteUnderWayIsLeftToFinishByAProcessThatCantSeeItsWriter) {
  const struct Case {
    const char* what;
    bool killed;
  } cases[] = {{"under way", false}, {"killed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const fs::path file = folder / "kept.labels";
    std::ofstream(file) << "what was there";
    HeldWriter writer(file);
    ASSERT_TRUE(writer.held) << std::strerror(errno);
    // Its temporary, written whole, beside the file.
    ASSERT_EQ(namesIn(folder.path()).size(), 2u);
    if (c.killed) {
      const int ended = writer.status(true);
      ASSERT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == SIGKILL) << ended;
      EXPECT_EQ(removedFromElsewhere(file), 1);
      EXPECT_EQ(contentsOf(file), "what was there");
    } else {
      EXPECT_EQ(removedFromElsewhere(file), 0);
      const int ended = writer.status(false);
      EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << "the write failed: " << ended;
      EXPECT_EQ(contentsOf(file), "the whole new file");
    }
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"kept.labels"});
  }
}

// A process that can't see the writer looks at its temporary just as the
// writer locks it: before the lock is taken (and takes it for one a killed
// writer left), or holding it shared for its look as the writer asks.
TEST(AssetFiles, AWriteFinishesWhenAProcessThatCantSeeItsWriterLooksAsTheWriterLocksItsTemporary) {
  const struct Case {
    const char* what;
    bool looking;
  } cases[] = {{"before the lock", false}, {"during a look", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const fs::path file = folder / "kept.labels";
    std::ofstream(file) << "what was there";
    HeldWriter writer(file, renamesAndItsLock());
    ASSERT_TRUE(writer.held) << std::strerror(errno);
    ASSERT_EQ(writer.asked.data.nr, __NR_flock);
    const std::set<std::string> names = besideIt(file);
    ASSERT_EQ(names.size(), 1u);
    const fs::path temporary = folder / *names.begin();
    if (!c.looking) {
      EXPECT_EQ(removedFromElsewhere(file), 1);
    } else {
      const int look = lookAt(temporary);
      ASSERT_GE(look, 0) << std::strerror(errno);
      ASSERT_TRUE(writer.goOn()) << std::strerror(errno);
      // The writer either waits for the look to end, asking again for its
      // lock or held in the asking, or goes on to its move.
      bool moving = false;
      for (int asking = 0; asking < 3 && !waitsForALock(writer.pid);) {
        if (!writer.heldAgain(10)) continue;
        if (writer.asked.data.nr != __NR_flock) {
          moving = true;
          break;
        }
        ++asking;
        ASSERT_TRUE(writer.goOn()) << std::strerror(errno);
      }
      ::close(look);
      while (!moving) {
        ASSERT_TRUE(writer.heldAgain(-1)) << std::strerror(errno);
        moving = writer.asked.data.nr != __NR_flock;
        if (!moving) ASSERT_TRUE(writer.goOn()) << std::strerror(errno);
      }
      EXPECT_NE(writer.asked.data.nr, __NR_flock);
      EXPECT_EQ(removedFromElsewhere(file), 0);
    }
    const int ended = writer.finish();
    EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << "the write failed: " << ended;
    EXPECT_EQ(contentsOf(file), "the whole new file");
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"kept.labels"});
  }
}

// A look that never ends (a process hung holding its shared lock on the
// temporary) doesn't hold the write for good: the writer leaves that
// temporary to it and writes another.
TEST(AssetFiles, AWriteFinishesWhileALookHoldsItsTemporaryForGood) {
  TestFolder folder;
  const fs::path file = folder / "kept.labels";
  std::ofstream(file) << "what was there";
  HeldWriter writer(file, renamesAndItsLock());
  ASSERT_TRUE(writer.held) << std::strerror(errno);
  ASSERT_EQ(writer.asked.data.nr, __NR_flock);
  const std::set<std::string> names = besideIt(file);
  ASSERT_EQ(names.size(), 1u);
  const int look = lookAt(folder / *names.begin());
  ASSERT_GE(look, 0) << std::strerror(errno);
  ASSERT_TRUE(writer.goOn()) << std::strerror(errno);
  // Held only while the writer is seen waiting on the look's lock for a
  // minute: a writer that gives way ends long before. (By the clock: once
  // the writer is ending, its listener says so at once, and counted turns
  // would run out before the ending is reaped.)
  int ended = -1;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
       std::chrono::steady_clock::now() < until;) {
    const pid_t done = ::waitpid(writer.pid, &ended, WNOHANG);
    if (done == writer.pid) {
      writer.pid = -1;
      break;
    }
    ASSERT_EQ(done, 0) << std::strerror(errno);
    if (writer.heldAgain(10)) ASSERT_TRUE(writer.goOn()) << std::strerror(errno);
  }
  ::close(look);
  ASSERT_EQ(writer.pid, -1) << "the writer still waits for the look's lock";
  EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << "the write failed: " << ended;
  EXPECT_EQ(contentsOf(file), "the whole new file");
  EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"kept.labels"});
}

}  // namespace
}  // namespace asset_files
