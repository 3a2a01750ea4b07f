#include "app/kit/MotionTransaction.hpp"

#include <utility>

namespace korvessan::MotionTransaction {

namespace {

// The views live on one thread; so does every change they follow.
std::string& now() {
  static std::string motion;
  return motion;
}

}  // namespace

void animate(const std::string& motion, const std::function<void()>& change) {
  std::string outer = std::exchange(now(), motion);
  // Given back however the change ends.
  struct Restore {
    std::string& at;
    std::string value;
    ~Restore() { at = std::move(value); }
  } restore{now(), std::move(outer)};
  if (change) change();
}

const std::string& current() {
  return now();
}

}  // namespace korvessan::MotionTransaction
