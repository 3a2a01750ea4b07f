#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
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

private:
  Taken take(std::function<void()> task);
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
  bool stopping_ = false;
};

}  // namespace korvessan
