#include "core/KorvessanError.hpp"
#include "core/support/Deadline.hpp"
#include "media/threads/OwnThreads.hpp"

#include "support/PidsGroup.hpp"
#include "support/ProcFile.hpp"
#include "support/TestInChild.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace korvessan {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) until `ready` holds.
bool eventually(const std::function<bool()>& ready) {
  for (int i = 0; i < 400; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return ready();
}

// Jobs that block until released.
struct Gate {
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
  std::atomic<int> inside{0};
  void wait() {
    ++inside;
    std::unique_lock guard(lock);
    opened.wait(guard, [&] { return open; });
  }
  void release() {
    std::lock_guard guard(lock);
    open = true;
    opened.notify_all();
  }
};

TEST(OwnThreads, StartsThreadsOnDemandAndReusesIdleOnes) {
  OwnThreads pool("korvessan.test-pool");
  EXPECT_EQ(pool.threads(), 0u);
  std::string name = pool.perform([] {
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return std::string(buffer);
  });
  EXPECT_EQ(name, "korvessan.test-");
  EXPECT_EQ(pool.threads(), 1u);
  ASSERT_TRUE(eventually([&] { return pool.idle() == 1; }));
  // A job while one thread is idle wakes it; no new thread.
  EXPECT_EQ(pool.perform([] { return 7; }), 7);
  EXPECT_EQ(pool.threads(), 1u);
  EXPECT_THROW(pool.perform([]() -> int { throw std::runtime_error("no"); }), std::runtime_error);

  // Ten blocking jobs at once run at the same time: the idle threads take
  // some and new threads start for the rest.
  ASSERT_TRUE(eventually([&] { return pool.idle() == pool.threads(); }));
  size_t before = pool.threads();
  Gate gate;
  for (int i = 0; i < 10; ++i) pool.run([&] { gate.wait(); });
  EXPECT_TRUE(eventually([&] { return gate.inside == 10; }));
  EXPECT_EQ(pool.threads(), std::max<size_t>(before, 10));
  gate.release();
  EXPECT_TRUE(eventually([&] { return pool.idle() == pool.threads(); }));
}

TEST(OwnThreads, CapHoldsStuckJobsBackAndIdleThreadsEnd) {
  OwnThreads pool("capped", 2, 150ms);
  Gate gate;
  std::atomic<int> done{0};
  for (int i = 0; i < 5; ++i)
    pool.run([&] {
      gate.wait();
      ++done;
    });
  ASSERT_TRUE(eventually([&] { return gate.inside == 2; }));
  EXPECT_EQ(pool.threads(), 2u);
  EXPECT_EQ(pool.queued(), 3u);
  gate.release();
  EXPECT_TRUE(eventually([&] { return done == 5; }));
  // Threads without work end after their idle spell.
  EXPECT_TRUE(eventually([&] { return pool.threads() == 0; }));
}

// While it lives, no thread can be made in this process: every new thread's
// stack is asked for more memory than the address space holds.
class NoNewThreads {
public:
  NoNewThreads() {
    EXPECT_EQ(::pthread_getattr_default_np(&before_), 0);
    pthread_attr_t huge;
    ::pthread_attr_init(&huge);
    ::pthread_attr_setstacksize(&huge, size_t(1) << 50);
    EXPECT_EQ(::pthread_setattr_default_np(&huge), 0);
    ::pthread_attr_destroy(&huge);
  }
  ~NoNewThreads() {
    ::pthread_setattr_default_np(&before_);
    ::pthread_attr_destroy(&before_);
  }

private:
  pthread_attr_t before_{};
};

// A thread that can't be made leaves no job queued that nothing will run and
// no thread counted that isn't there; a live thread still takes the job.
TEST(OwnThreads, AThreadThatCantBeMadeLeavesNoJobWaitingForIt) {
  OwnThreads pool("unmade", OwnThreads::noCap, 150ms);
  auto held = std::make_shared<int>(0);
  {
    NoNewThreads none;
    try {
      pool.run([held] { ++*held; });
      ADD_FAILURE() << "queued with no thread";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "threads_unavailable");
    }
  }
  EXPECT_EQ(pool.queued(), 0u);
  EXPECT_EQ(pool.threads(), 0u);
  EXPECT_EQ(held.use_count(), 1) << "the refused job was kept";

  // Once threads can be made again, the pool starts them as before; with
  // one alive and busy, a thread that can't be made leaves the job to it.
  Gate gate;
  std::atomic<int> done{0};
  pool.run([&] {
    gate.wait();
    ++done;
  });
  ASSERT_TRUE(eventually([&] { return gate.inside == 1; }));
  {
    NoNewThreads none;
    pool.run([&] { ++done; });
    EXPECT_EQ(pool.threads(), 1u);
    EXPECT_EQ(pool.queued(), 1u);
  }
  gate.release();
  EXPECT_TRUE(eventually([&] { return done == 2; }));
  EXPECT_EQ(pool.perform([] { return 7; }), 7);
}

// Two jobs whose threads are both refused at once: neither is left queued
// with no thread to run it, each caller hears of its own. The second start
// still under way when the first fails is no live thread to leave a job to.
TEST(OwnThreads, StartsRefusedTogetherLeaveNoJobWithoutAThread) {
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    OwnThreads pool("racing", OwnThreads::noCap, 150ms);
    std::atomic<int> ready{0}, ran{0}, taken{0}, refused{0};
    std::atomic<bool> go{false};
    auto racer = [&] {
      ++ready;
      while (!go) std::this_thread::yield();
      try {
        pool.run([&] { ++ran; });
        ++taken;
      } catch (const KorvessanError& e) {
        EXPECT_EQ(e.code(), "threads_unavailable");
        ++refused;
      }
    };
    std::thread first(racer), second(racer);
    while (ready < 2) std::this_thread::yield();
    {
      NoNewThreads none;
      go = true;
      first.join();
      second.join();
    }
    EXPECT_EQ(taken + refused, 2);
    // A job taken has a thread that runs it; one refused is not kept.
    EXPECT_TRUE(eventually([&] { return ran == taken; })) << taken << " taken, " << ran << " ran";
    EXPECT_FALSE(pool.queued() > 0 && pool.threads() == 0) << pool.queued() << " queued with no thread";
    if (::testing::Test::HasFailure()) break;
  }
}

// In a process moved into `group`, under a limit that leaves it no room: a
// call bounded by its time and a job of another pool each get their thread
// in place of those a pool holds idle, given back at once rather than after
// their idle spell.
void idleThreadsGiveWay(const std::filesystem::path& group) {
  std::ofstream(group / "cgroup.procs") << ::getpid() << "\n";
  const struct {
    const char* name;
    std::function<std::string()> call;
  } cases[] = {
      {"a call bounded by its time",
       [] {
         return Deadline::run(
             30, [] { return KorvessanError("late", "late"); }, [] {},
             [](std::stop_token) { return std::string("answered"); });
       }},
      {"a job of another pool",
       [] {
         OwnThreads other("other pool", OwnThreads::noCap, 60s);
         return other.perform([] { return std::string("answered"); });
       }},
  };
  OwnThreads held("held idle", OwnThreads::noCap, 60s);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(group / "pids.max") << "max\n";
    Gate gate;
    for (int i = 0; i < 4; ++i) held.run([&] { gate.wait(); });
    ASSERT_TRUE(eventually([&] { return gate.inside == 4; }));
    gate.release();
    ASSERT_TRUE(eventually([&] { return held.idle() == 4; }));
    std::ofstream(group / "pids.max") << testing::readProcFile(group / "pids.current");
    bool refused = false;
    try {
      std::thread([] {}).join();
    } catch (const std::system_error&) {
      refused = true;
    }
    ASSERT_TRUE(refused) << "the limit left room for a thread";
    std::string got;
    try {
      got = c.call();
    } catch (const KorvessanError& e) {
      got = e.code() + " " + e.message();
    }
    EXPECT_EQ(got, "answered");
    EXPECT_LT(held.threads(), 4u);
  }
  std::ofstream(group / "pids.max") << "max\n";
}

}  // namespace

TEST(OwnThreads, IdleThreadsGiveWayToAThreadALimitLeavesNoRoomFor) {
  if (const char* group = std::getenv("KORVESSAN_TEST_IDLE_GROUP")) {
    idleThreadsGiveWay(group);
    return;
  }
  testing::PidsGroup group;
  ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
  const ChildRun run = testing::runTestInChild(
      {{"KORVESSAN_TEST_IDLE_GROUP", group.path().string()}, {"LSAN_OPTIONS", "detect_leaks=0"}});
  EXPECT_TRUE(testing::passedInChild(run)) << run.output << run.errors;
}

}  // namespace korvessan
