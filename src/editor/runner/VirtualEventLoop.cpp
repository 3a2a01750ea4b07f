/*
 * Runs posted tasks and timers on simulated clocks that move when `advance` or `sleep` is called.
 * Other threads may reach the queue through `post`, which the lock guards; the timers and clocks
 * have no lock and belong to the loop's thread.
 */
#include "editor/runner/VirtualEventLoop.hpp"

#include <limits>

namespace korvessan {

VirtualEventLoop::VirtualEventLoop(double start, double wallStart)
    : start_(start), now_(start), wallStart_(wallStart) {}

VirtualEventLoop::~VirtualEventLoop() {
  // Called while the queue and its lock still exist, since background work may post to them.
  waitForBackground();
}

void VirtualEventLoop::post(Task task) {
  {
    std::lock_guard g(lock_);
    queue_.push_back(std::move(task));
  }
  posted_.notify_all();
}

EventLoop::TimerID VirtualEventLoop::postAfter(double seconds, Task task, Clock clock) {
  TimerID id = nextTimer_++;
  // The due time is kept on the timer's own clock.
  double base = clock == Clock::bootTime ? bootTime() : monotonic();
  timers_[id] = {base + seconds, clock, 0, std::move(task)};
  return id;
}

EventLoop::TimerID VirtualEventLoop::repeat(double seconds, Task task) {
  TimerID id = nextTimer_++;
  timers_[id] = {monotonic() + seconds, Clock::monotonic, seconds, std::move(task)};
  return id;
}

void VirtualEventLoop::cancel(TimerID timer) {
  timers_.erase(timer);
}

bool VirtualEventLoop::drain() {
  bool ran = false;
  for (;;) {
    Task task;
    {
      std::lock_guard g(lock_);
      if (queue_.empty()) return ran;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // The lock is released by now, so the task can post more work without deadlock.
    task();
    ran = true;
  }
}

bool VirtualEventLoop::runDueTimer() {
  auto due = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    double clockNow = it->second.clock == Clock::bootTime ? bootTime() : monotonic();
    if (it->second.due > clockNow + 1e-9) continue;
    if (due == timers_.end() || it->second.due < due->second.due) due = it;
  }
  if (due == timers_.end()) return false;
  // The task is copied and its timer moved on or erased before it runs, so it may cancel its own
  // timer.
  Task task = due->second.task;
  if (due->second.every > 0)
    due->second.due += due->second.every;
  else
    timers_.erase(due);
  task();
  return true;
}

void VirtualEventLoop::advance(double seconds) {
  double target = now_ + seconds;
  for (;;) {
    drain();
    // The earliest timer before the target, on the clock it runs on.
    double next = std::numeric_limits<double>::infinity();
    for (const auto& [id, t] : timers_) {
      // Converts to monotonic time: due at 1060 on the boot clock after 50 s asleep means 1010
      // here.
      double at = t.clock == Clock::bootTime ? t.due - slept_ : t.due;
      next = std::min(next, at);
    }
    if (next > target + 1e-9) break;
    if (next > now_) now_ = next;
    while (runDueTimer()) drain();
  }
  now_ = target;
  drain();
  while (runDueTimer()) drain();
}

void VirtualEventLoop::sleep(double seconds) {
  slept_ += seconds;
  // Boot-time timers may now be due; monotonic ones have not moved.
  drain();
  while (runDueTimer()) drain();
}

bool VirtualEventLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Timers are not run here, just posted work.
    drain();
    if (done()) return true;
    std::unique_lock g(lock_);
    if (!posted_.wait_until(g, deadline, [&] { return !queue_.empty(); })) {
      g.unlock();
      drain();
      return done();
    }
  }
}

}  // namespace korvessan
