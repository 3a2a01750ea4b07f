#include "tools/server/CallPool.hpp"

#include "core/support/ThreadRoom.hpp"

#include <algorithm>
#include <system_error>

namespace korvessan {

// One task's place, lent to its pool while the task waits, given back as the
// wait ends and when the task does (its threads may wait on after that,
// a call given up at its limit, but they lend nothing then).
class CallPool::Lender final : public WaitListener {
public:
  explicit Lender(CallPool& pool) : pool_(&pool) {}
  void began() noexcept override {
    std::lock_guard lock(mutex_);
    if (waits_++ == 0 && pool_) pool_->lend(1);
  }
  void ended() noexcept override {
    std::lock_guard lock(mutex_);
    if (waits_ > 0 && --waits_ == 0 && pool_) pool_->lend(-1);
  }
  void close() noexcept {
    std::lock_guard lock(mutex_);
    if (waits_ > 0 && pool_) pool_->lend(-1);
    pool_ = nullptr;
  }

private:
  std::mutex mutex_;
  CallPool* pool_;
  int waits_ = 0;
};

namespace {
// The lender of the task this thread runs. A plain pointer: a thread-local
// with a destructor is registered at a thread's first use, and that
// registration ends the process when memory has run out.
thread_local const std::shared_ptr<WaitListener>* tLender = nullptr;
}  // namespace

std::shared_ptr<WaitListener> CallPool::lender() {
  return tLender ? *tLender : nullptr;
}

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
  Taken taken = take(task);
  // What parts of the program hold idle, or under limits that have since
  // shrunk, goes back, and the call is taken again in its room.
  if (taken == Taken::noThread) {
    ThreadRoom::giveBack();
    taken = take(std::move(task));
  }
  return taken;
}

bool CallPool::mayGrow() {
  // Each waiting task's place is lent, to at most as many again.
  const size_t most = limits_.workers + std::min(lent_, limits_.workers);
  // The share is read as the pool grows: a limit set or changed since the
  // last growth holds the next one.
  return threads_.size() < most && (limits_.parts == 0 || threads_.size() < ThreadRoom::share(most, limits_.parts));
}

bool CallPool::grow() {
  try {
    const uint64_t key = ++lastThread_;
    // Started under the lock: the thread finds its own entry once it may run.
    threads_.emplace(key, std::thread([this, key] { work(key); }));
    ++free_;
    return true;
  } catch (const std::exception&) {
    // Out of threads (a process limit) or of memory for one: the ones
    // running take it in turn.
    ThreadRoom::refused();
    return false;
  }
}

void CallPool::lend(int places) noexcept {
  std::lock_guard lock(mutex_);
  lent_ = places < 0 ? lent_ - std::min(lent_, size_t(-places)) : lent_ + size_t(places);
  try {
    // Tasks already queued get the lent place at once.
    if (places > 0 && !stopping_ && queue_.size() > free_ && mayGrow() && grow()) changed_.notify_one();
  } catch (...) {
    // They wait their turn, as they would have.
  }
}

CallPool::Taken CallPool::take(std::function<void()> task) {
  joinEnded();
  std::lock_guard lock(mutex_);
  if (queue_.size() >= free_ && mayGrow() && !grow() && threads_.empty()) return Taken::noThread;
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
    std::shared_ptr<WaitListener> lender;
    try {
      lender = std::make_shared<Lender>(*this);
    } catch (const std::bad_alloc&) {
      // Without one the task's waits hold its place.
    }
    tLender = &lender;
    try {
      task();
    } catch (...) {
      // A task answers its own failures; nothing may end the thread.
    }
    tLender = nullptr;
    if (lender) static_cast<Lender&>(*lender).close();
    lender.reset();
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

size_t CallPool::room() {
  std::lock_guard lock(mutex_);
  const size_t most = 2 * limits_.workers;
  return limits_.parts == 0 ? most : ThreadRoom::share(most, limits_.parts);
}

size_t CallPool::threads() {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

}  // namespace korvessan
