/*
 * Keeps one process-wide clock, on Qt's timers until `freeze` puts a manual one in its place.
 * Whoever already holds the old clock keeps it.
 */
#include "app/kit/ShellClock.hpp"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace korvessan {

namespace {

class SystemClock : public ShellClock {
public:
  void after(double seconds, QObject* owner, std::function<void()> then) override {
    // The owner is the timer's context: a window destroyed first drops it.
    QTimer::singleShot(std::chrono::milliseconds(qint64(seconds * 1000)), owner, std::move(then));
  }
};

}  // namespace

namespace {

std::shared_ptr<ShellClock>& current() {
  static std::shared_ptr<ShellClock> clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace

std::shared_ptr<ShellClock> ShellClock::system() {
  return current();
}

void ShellClock::freeze() {
  current() = std::make_shared<ManualClock>();
}

void ManualClock::after(double seconds, QObject* owner, std::function<void()> then) {
  waits_.push_back({now_ + seconds, owner, std::move(then)});
}

void ManualClock::advance(double seconds) {
  const double until = now_ + seconds;
  // The earliest wait is sought anew each round, as a callback may add more. It is taken out
  // before it runs, and `now_` stands at its due time: in advance(5), a wait due at 2 that asks
  // for 1 more second gets 3 and still runs.
  for (;;) {
    auto next =
        std::min_element(waits_.begin(), waits_.end(), [](const Wait& a, const Wait& b) { return a.due < b.due; });
    if (next == waits_.end() || next->due > until) break;
    Wait wait = std::move(*next);
    waits_.erase(next);
    now_ = std::max(now_, wait.due);
    if (wait.owner) wait.then();
  }
  now_ = until;
}

}  // namespace korvessan
