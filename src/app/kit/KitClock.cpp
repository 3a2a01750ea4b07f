#include "app/kit/KitClock.hpp"

#include <atomic>
#include <chrono>
#include <cmath>

namespace korvessan::KitClock {

namespace {
// NaN while the clock runs free.
std::atomic<double> pinned_{NAN};
constexpr double referenceDate = 978307200;  // 2001-01-01T00:00:00Z in Unix seconds
}  // namespace

double now() {
  double p = pinned_.load();
  if (!std::isnan(p)) return p;
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since).count() - referenceDate;
}

double unixNow() {
  return now() + referenceDate;
}

void pin(std::optional<double> seconds) {
  pinned_.store(seconds ? *seconds : NAN);
}

}  // namespace korvessan::KitClock

namespace korvessan::KitClock {
bool pinned() {
  return !std::isnan(pinned_.load());
}
}  // namespace korvessan::KitClock
