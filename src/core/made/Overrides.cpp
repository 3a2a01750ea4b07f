#include "core/made/Overrides.hpp"

namespace korvessan::OpenRouter {

namespace {
// The innermost scope's value by a plain pointer: a thread-local with a
// destructor is registered at a thread's first use, and that registration
// ends the process when memory has run out.
thread_local const Overrides* current = nullptr;

const Overrides& none() {
  static const Overrides* empty = new Overrides;
  return *empty;
}
}  // namespace

const Overrides& overrides() {
  return current ? *current : none();
}

OverridesScope::OverridesScope(Overrides value) : value_(std::move(value)), saved_(current) {
  current = &value_;
}

OverridesScope::~OverridesScope() {
  current = saved_;
}

std::function<void()> carry(std::function<void()> job) {
  return [job = std::move(job), held = overrides()] {
    OverridesScope scope(held);
    job();
  };
}

}  // namespace korvessan::OpenRouter
