#pragma once

// A pool of the program's own threads for calls that block for a long and
// unknown time (reading the next packet of a media file, picture analysis).
// Threads start on demand, are reused while work keeps coming, and end after
// an idle spell. A pool may be capped: past the cap, jobs wait for a thread,
// so calls stuck in the kernel cannot pile up threads without bound.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

namespace korvessan {

class OwnThreads {
public:
  static constexpr size_t noCap = static_cast<size_t>(-1);

  // `name` names every thread (cut to the 15 bytes the system keeps).
  explicit OwnThreads(std::string name, size_t maxThreads = noCap,
                      std::chrono::milliseconds idleLimit = std::chrono::seconds(60));
  OwnThreads(const OwnThreads&) = delete;
  OwnThreads& operator=(const OwnThreads&) = delete;

  // Queues one job and returns at once. When no thread can be made and none
  // is alive to take it, the job is not kept and "threads_unavailable" is
  // thrown, so no caller waits for a job nothing will run.
  void run(std::function<void()> job);

  // Runs `body` on a pool thread and waits for it: its result, or what it threw.
  template <class Body>
  auto perform(Body body) -> decltype(body()) {
    using Result = decltype(body());
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    run([promise, body = std::move(body)]() mutable {
      try {
        if constexpr (std::is_void_v<Result>) {
          body();
          promise->set_value();
        } else {
          promise->set_value(body());
        }
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    return future.get();
  }

  // Ends the idle threads of every pool of the process now, rather than
  // after their idle spell, and returns once they are gone: a thread the
  // limits refused elsewhere may then start in their place.
  static void giveBackIdle();

  // For tests and figures: threads alive, threads waiting for work, jobs waiting for a thread.
  size_t threads() const;
  size_t idle() const;
  size_t queued() const;
  const std::string& name() const { return state_->name; }

private:
  struct State {
    std::string name;
    size_t maxThreads;
    std::chrono::milliseconds idleLimit;
    mutable std::mutex lock;
    std::condition_variable condition;
    struct Job {
      uint64_t ticket;
      std::function<void()> body;
    };
    std::deque<Job> jobs;
    uint64_t tickets = 0;
    size_t idle = 0;
    size_t threads = 0;
    // Of `threads`, those whose start is still under way: no thread yet to
    // leave a job to, as theirs may be refused too.
    size_t starting = 0;
    std::condition_variable settled;
    // Moved to end the threads idle then; those that end for it say who they were.
    uint64_t givingBack = 0;
    std::vector<pid_t> givenBack;
    std::condition_variable left;
  };
  static void start(const std::shared_ptr<State>& state);
  static void work(std::shared_ptr<State> state);

  // Threads hold the state, so a pool's threads outlive the pool object safely.
  std::shared_ptr<State> state_;
};

}  // namespace korvessan
