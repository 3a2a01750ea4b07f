#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvessan {

// A fixed number of threads that run the server's requests in turn. Threads
// start as work comes, up to `workers`; at most `waiting` tasks queue behind
// them and the next is refused. A thread that cannot be started is not an
// error while another one runs: the task waits its turn on that one.
class CallPool {
public:
  struct Limits {
    size_t workers;
    size_t waiting;
  };
  // Workers by the processors (calls mostly wait on a film, a job or a
  // child), waiting calls enough for a burst of a thousand.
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
  void work();

  Limits limits_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  size_t free_ = 0;     // threads waiting for a task
  size_t running_ = 0;  // tasks being run
  bool stopping_ = false;
};

}  // namespace korvessan
