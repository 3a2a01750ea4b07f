/*
 * Runs blocking work on detached threads and counts those still going, so `waitForBackground` can
 * sleep until the count is zero. The count lives in shared state that each thread co-owns, so it
 * stays valid even if the loop goes first.
 */
#include "editor/runner/EventLoop.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvessan {

struct EventLoop::Running {
  std::mutex lock;
  std::condition_variable ended;
  int count = 0;
};

EventLoop::EventLoop() : running_(std::make_shared<Running>()) {}

EventLoop::~EventLoop() = default;

void EventLoop::background(Task work) {
  {
    std::lock_guard guard(running_->lock);
    // Counted before the thread starts, so a wait that follows at once can't miss it.
    ++running_->count;
  }
  std::thread([running = running_, work = std::move(work)] {
    struct Ended {
      Running& running;
      ~Ended() {
        std::lock_guard guard(running.lock);
        if (--running.count == 0) running.ended.notify_all();
      }
    } ended{*running};
    work();
  }).detach();
}

void EventLoop::waitForBackground() {
  std::unique_lock guard(running_->lock);
  running_->ended.wait(guard, [&] { return running_->count == 0; });
}

}  // namespace korvessan
