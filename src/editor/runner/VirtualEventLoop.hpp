#pragma once

// An event loop whose clocks move only when told to: the tests' loop, and a
// loop for headless tools. Work posted from other threads waits until the
// loop's thread drains it.

#include "editor/runner/EventLoop.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace korvessan {

class VirtualEventLoop : public EventLoop {
public:
  explicit VirtualEventLoop(double start = 1000, double wallStart = 1.8e9);
  ~VirtualEventLoop() override;

  void post(Task task) override;
  TimerID postAfter(double seconds, Task task, Clock clock = Clock::monotonic) override;
  TimerID repeat(double seconds, Task task) override;
  void cancel(TimerID timer) override;
  double monotonic() const override { return now_; }
  double bootTime() const override { return now_ + slept_; }
  double wall() const override { return wallStart_ + (now_ - start_) + slept_; }

  // Runs what was posted so far (and what that posts in turn); true when
  // anything ran.
  bool drain();
  // Moves the clocks forward, running every timer that falls due, in time
  // order, with posted work drained before each.
  void advance(double seconds);
  // The machine sleeps: only the boot-time clock and the wall clock move.
  void sleep(double seconds);
  // Drains posted work until `done` holds or `limit` of real time has passed
  // waiting for other threads to post. True when `done` held.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // The timers still pending.
  size_t pendingTimers() const { return timers_.size(); }

private:
  struct Timer {
    double due;
    Clock clock;
    double every;  // 0: once
    Task task;
  };
  bool runDueTimer();

  mutable std::mutex lock_;
  std::condition_variable posted_;
  std::deque<Task> queue_;
  std::map<TimerID, Timer> timers_;
  TimerID nextTimer_ = 1;
  double start_, now_, slept_ = 0, wallStart_;
};

}  // namespace korvessan
