#include "app/models/Part.hpp"
// The floors check is tested on the member heads split over lines below.
namespace korvessan {

namespace {

struct Shared {
  int count();
};

int Shared::count() {
  return 1;
}

}  // namespace

const auto made = Part::make();

Part::~Part() = default;
void Part::act() {
  made.rest();
}
const int Part::most = 3;
bool Part::operator>(const Part&) const {
  return true;
}
int Part::Step::next() const {
  return 0;
}
bool PartStep::done() const {
  return true;
}
int NoteTally::count() const {
  return 0;
}
// clang-format off
int
Part::apart() const {
  return 0;
}
auto
Part::later() -> int {
  return 0;
}
int Part::
    cut() {
  return 0;
}
int
Part::
    broken() {
  return 0;
}
int
    Part::indented() {
  return 0;
}
Part::Step
stepOf(int) {
  return {};
}
[[nodiscard]] int Part::marked() const {
  return 0;
}
decltype(auto) Part::deduced() {
  return 0;
}
std::function<void(int)> Part::handler() {
  return {};
}
struct Stepper : Part::Step {
  int more() const;
};

// A definition indented in a block of its own, beside calls indented the same.
namespace inner {
void use() {
  made.rest();
}
  int Part::spaced() const {
    return 0;
  }
void call() {
  Part::act();
  Part::each([] {
  });
}
}  // namespace inner

}  // namespace korvessan
