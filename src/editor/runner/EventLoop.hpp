#pragma once

// The one thread the editor's objects live on. The application binds it to
// its own loop; tests drive a virtual clock. Pipe readers, exit watches and
// blocking work run on threads of their own and post their results here.

#include <cstdint>
#include <functional>
#include <memory>

namespace korvessan {

class EventLoop {
public:
  using Task = std::function<void()>;
  using TimerID = uint64_t;
  // The monotonic clock stops while the machine sleeps; the boot-time clock
  // counts the sleep too.
  enum class Clock { monotonic, bootTime };

  EventLoop();
  virtual ~EventLoop();

  // From any thread: runs `task` on the loop, in posting order.
  virtual void post(Task task) = 0;
  // On the loop: runs `task` once, `seconds` later on `clock`.
  virtual TimerID postAfter(double seconds, Task task, Clock clock = Clock::monotonic) = 0;
  // On the loop: runs `task` every `seconds` until cancelled.
  virtual TimerID repeat(double seconds, Task task) = 0;
  virtual void cancel(TimerID timer) = 0;

  // Seconds on each clock; `wall` is seconds since 1970.
  virtual double monotonic() const = 0;
  virtual double bootTime() const = 0;
  virtual double wall() const = 0;

  // Blocking work on a thread of its own; its answer comes back through post.
  virtual void background(Task work);

protected:
  // Waits until the work started by `background` has ended. A loop whose
  // owner goes away before the process ends calls it first in its destructor:
  // a thread still reading a film while the process exits tears down what it
  // is using.
  void waitForBackground();

private:
  struct Running;
  std::shared_ptr<Running> running_;
};

}  // namespace korvessan
