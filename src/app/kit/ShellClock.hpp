#pragma once

// Waits of the film window: a callback after some seconds, bound to an owner
// so that a window gone meanwhile is never touched. Tests use the manual
// clock and move time on by hand.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace korvessan {

class ShellClock {
public:
  virtual ~ShellClock() = default;
  // Runs `then` after `seconds` unless `owner` is gone by then.
  virtual void after(double seconds, QObject* owner, std::function<void()> then) = 0;

  // Qt's timers on the main thread, or the frozen clock once frozen.
  static std::shared_ptr<ShellClock> system();
  // A snapshot draws one moment: from here on no wait of the process ends,
  // however long a loaded machine takes to draw.
  static void freeze();
};

class ManualClock : public ShellClock {
public:
  void after(double seconds, QObject* owner, std::function<void()> then) override;
  // Moves time on, running every wait that ends by then in the order they end.
  void advance(double seconds);
  double now() const { return now_; }
  std::size_t pending() const { return waits_.size(); }

private:
  struct Wait {
    double due;
    QPointer<QObject> owner;
    std::function<void()> then;
  };
  double now_ = 0;
  std::vector<Wait> waits_;
};

}  // namespace korvessan
