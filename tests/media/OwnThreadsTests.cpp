#include "core/KorvessanError.hpp"
#include "media/threads/OwnThreads.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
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

}  // namespace
}  // namespace korvessan
