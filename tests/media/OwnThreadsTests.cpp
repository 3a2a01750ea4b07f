#include "media/threads/OwnThreads.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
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

}  // namespace
}  // namespace korvessan
