/*
 * Keeps one count for the whole process under a mutex: constructing an object raises it,
 * destroying one lowers it and wakes the waiters at zero. `endAll` closes the count before it
 * waits, so from then on it can only fall.
 */
#include "core/support/UnwaitedWork.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/ProcessEnding.hpp"

#include <condition_variable>
#include <mutex>

namespace korvessan {

namespace {

struct Count {
  std::mutex lock;
  std::condition_variable ended;
  size_t underWay = 0;
  bool closed = false;
};

Count& count() {
  // Never destroyed: pieces may still end while statics are torn down.
  static auto* shared = new Count;
  return *shared;
}

}  // namespace

UnwaitedWork::UnwaitedWork() {
  Count& c = count();
  std::lock_guard held(c.lock);
  // Thrown before the count is raised: an object whose constructor throws gets no destructor call
  // to lower it again.
  if (c.closed) throw KorvessanError(ProcessEnding::refusedCode, "Korvessan is closing, so nothing new is begun now.");
  ++c.underWay;
}

UnwaitedWork::~UnwaitedWork() {
  Count& c = count();
  std::lock_guard held(c.lock);
  if (--c.underWay == 0) c.ended.notify_all();
}

size_t UnwaitedWork::underWay() noexcept {
  Count& c = count();
  std::lock_guard held(c.lock);
  return c.underWay;
}

bool UnwaitedWork::waitForNone(std::chrono::milliseconds bound) noexcept {
  Count& c = count();
  std::unique_lock held(c.lock);
  return c.ended.wait_for(held, bound, [&] { return c.underWay == 0; });
}

bool UnwaitedWork::endAll(std::chrono::milliseconds bound) noexcept {
  {
    Count& c = count();
    std::lock_guard held(c.lock);
    c.closed = true;
  }
  // The lock is given back first, as `waitForNone` takes the same mutex.
  return waitForNone(bound);
}

}  // namespace korvessan
