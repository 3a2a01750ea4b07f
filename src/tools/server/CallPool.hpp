#pragma once

#include "core/db/DatabaseQueue.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvessan {

// A bounded number of threads that run the server's requests in turn.
// Threads start as work comes, up to `workers`, and end after `idle` without
// a task, so a burst's threads are not held from the rest of the program
// once it is answered; at most `waiting` tasks queue behind them and the
// next is refused. A thread that cannot be started is not an error while
// another one runs: the task waits its turn on that one.
//
// A task that waits on another (a program's lock, a call of this process)
// lends its place while it waits: up to `workers` more threads may start
// for the tasks behind it, so calls that wait hold no place that a call
// with nothing to wait for needs.
class CallPool {
public:
  struct Limits {
    size_t workers;
    size_t waiting;
    std::chrono::milliseconds idle = std::chrono::seconds(5);
    // When not 0, no more workers than a `parts`-th share of the room the
    // limits on threads leave (ThreadRoom), as they are when the pool grows.
    size_t parts = 0;
  };
  // Workers by the processors (calls mostly wait on a film, a job or a
  // child), an eighth of the room a limit leaves, waiting calls enough for a
  // burst of a thousand.
  static Limits standard();

  explicit CallPool(Limits limits);
  ~CallPool();
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;

  enum class Taken { queued, full, noThread };
  // Queues `task`; `full` when the queue is at its limit, `noThread` when no
  // thread runs and none could be started. Refused tasks are not kept.
  Taken submit(std::function<void()> task);
  // Waits until every task taken so far has run.
  void drain();

  size_t threads();
  // The most threads the pool may have, every place it may lend lent.
  size_t room();
  // What the task this thread runs lends its place through, for the waits
  // of the threads it runs on; none off the pool's threads. It lends
  // nothing once the task has ended.
  static std::shared_ptr<WaitListener> lender();

private:
  class Lender;
  Taken take(std::function<void()> task);
  // Places lent (positive) or taken back (negative).
  void lend(int places) noexcept;
  // The threads the pool may have now, the lent places counted; lock held.
  bool mayGrow();
  // Starts one more thread; false when none could be; lock held.
  bool grow();
  void work(uint64_t self);
  // Joins the threads that have ended; lock not held.
  void joinEnded();

  Limits limits_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::map<uint64_t, std::thread> threads_;
  std::vector<std::thread> ended_;  // threads past their last task, to be joined
  uint64_t lastThread_ = 0;
  size_t free_ = 0;     // threads waiting for a task
  size_t running_ = 0;  // tasks being run
  size_t lent_ = 0;     // places lent by tasks that wait
  bool stopping_ = false;
};

}  // namespace korvessan
