#include "tools/server/CallPool.hpp"

#include "core/support/ThreadRoom.hpp"

#include <algorithm>
#include <system_error>

namespace korvessan {

CallPool::Limits CallPool::standard() {
  size_t processors = std::max(1u, std::thread::hardware_concurrency());
  // Under a process limit, each of a server's two lanes takes an eighth of
  // what it leaves: a call may start a thread of its own beside its worker,
  // and a render worker takes its share too.
  return Limits{std::clamp<size_t>(4 * processors, 16, 64), 1024, std::chrono::seconds(5), 8};
}

CallPool::CallPool(Limits limits)
    : limits_{std::max<size_t>(1, limits.workers), limits.waiting, limits.idle, limits.parts} {}

CallPool::~CallPool() {
  std::map<uint64_t, std::thread> running;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  {
    std::lock_guard lock(mutex_);
    running.swap(threads_);
  }
  for (auto& [key, t] : running) t.join();
  joinEnded();
}

void CallPool::joinEnded() {
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(mutex_);
    ended.swap(ended_);
  }
  for (std::thread& t : ended) t.join();
}

CallPool::Taken CallPool::submit(std::function<void()> task) {
  const Taken taken = take(std::move(task));
  // What parts of the program hold under limits that have since shrunk goes
  // back, so a call again finds a thread.
  if (taken == Taken::noThread) ThreadRoom::giveBack();
  return taken;
}

CallPool::Taken CallPool::take(std::function<void()> task) {
  joinEnded();
  std::lock_guard lock(mutex_);
  // The share is read as the pool grows: a limit set or changed since the
  // last growth holds the next one.
  if (queue_.size() >= free_ && threads_.size() < limits_.workers &&
      (limits_.parts == 0 || threads_.size() < ThreadRoom::share(limits_.workers, limits_.parts))) {
    try {
      const uint64_t key = ++lastThread_;
      // Started under the lock: the thread finds its own entry once it may run.
      threads_.emplace(key, std::thread([this, key] { work(key); }));
      ++free_;
    } catch (const std::exception&) {
      // Out of threads (a process limit) or of memory for one: the ones
      // running take it in turn.
      ThreadRoom::refused();
      if (threads_.empty()) return Taken::noThread;
    }
  }
  if (queue_.size() >= free_ + limits_.waiting) return Taken::full;
  queue_.push_back(std::move(task));
  changed_.notify_one();
  return Taken::queued;
}

void CallPool::work(uint64_t self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    const bool woken = changed_.wait_for(lock, limits_.idle, [&] { return stopping_ || !queue_.empty(); });
    if (!woken && !stopping_) {
      // Idle for its spell: its place is given back, and the next task that
      // finds no free thread starts one.
      auto mine = threads_.find(self);
      if (mine != threads_.end()) {
        ended_.push_back(std::move(mine->second));
        threads_.erase(mine);
      }
      --free_;
      return;
    }
    if (queue_.empty()) return;
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    --free_;
    ++running_;
    lock.unlock();
    try {
      task();
    } catch (...) {
      // A task answers its own failures; nothing may end the thread.
    }
    task = nullptr;
    lock.lock();
    --running_;
    ++free_;
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
}

void CallPool::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

size_t CallPool::threads() {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

}  // namespace korvessan
