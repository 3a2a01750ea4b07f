#include "app/models/EditorSetup.hpp"

#include "tools/index/IndexJobs.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <time.h>

#include <map>
#include <memory>

namespace korvessan {

namespace {

double clockSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class QtEventLoop : public EventLoop {
public:
  QtEventLoop() : context_(std::make_unique<QObject>()) {}

  void post(Task task) override { QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection); }

  TimerID postAfter(double seconds, Task task, Clock clock) override {
    TimerID id = next_++;
    // The boot-time clock counts a sleep; Qt's timers do not, so a boot-time
    // wait checks its clock when it fires and waits out what is left.
    double due = (clock == Clock::bootTime ? bootTime() : monotonic()) + seconds;
    arm(
        id, seconds,
        [this, id, due, clock, task = std::move(task)]() mutable {
          double left = due - (clock == Clock::bootTime ? bootTime() : monotonic());
          if (left > 0.001) {
            arm(id, left, std::move(task), false);
            return;
          }
          timers_.erase(id);
          task();
        },
        false);
    return id;
  }

  TimerID repeat(double seconds, Task task) override {
    TimerID id = next_++;
    arm(id, seconds, std::move(task), true);
    return id;
  }

  void cancel(TimerID timer) override { timers_.erase(timer); }

  double monotonic() const override { return clockSeconds(CLOCK_MONOTONIC); }
  double bootTime() const override { return clockSeconds(CLOCK_BOOTTIME); }
  double wall() const override { return clockSeconds(CLOCK_REALTIME); }

private:
  void arm(TimerID id, double seconds, Task task, bool repeating) {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(!repeating);
    timer->setTimerType(Qt::CoarseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, context_.get(), std::move(task));
    timer->start(int(std::min(seconds * 1000.0, 2.0e9)));
    timers_[id] = std::move(timer);
  }

  std::unique_ptr<QObject> context_;
  std::map<TimerID, std::unique_ptr<QTimer>> timers_;
  TimerID next_ = 1;
};

}  // namespace

EventLoop& applicationEventLoop() {
  // Never destroyed: a probe still running on its own thread as the process
  // ends (the login shell's PATH, an agent's sign-in) posts its answer here,
  // and posting to a destroyed loop called a pure virtual function.
  static QtEventLoop* loop = new QtEventLoop;
  return *loop;
}

EditorPrograms& applicationEditorPrograms() {
  static EditorPrograms programs(applicationEventLoop());
  return programs;
}

EditorRunner& applicationEditorRunner() {
  static EditorRunner runner(applicationEventLoop(), &applicationEditorPrograms());
  return runner;
}

namespace {
std::stop_source& backgroundWorkSource() {
  static std::stop_source source;
  return source;
}
}  // namespace

std::stop_token backgroundWorkStop() {
  return backgroundWorkSource().get_token();
}

void stopBackgroundWork() {
  backgroundWorkSource().request_stop();
  IndexJob::askEveryLookToStop();
}

void endBackgroundWork() {
  stopBackgroundWork();
  IndexJob::stopEveryLook();
}

void quitAfterPausingEditor() {
  static bool quitting = false;
  // A second ask while the agents are being paused changes nothing.
  if (quitting) return;
  quitting = true;
  applicationEditorRunner().pauseAllForQuit([] { QCoreApplication::quit(); });
}

}  // namespace korvessan
