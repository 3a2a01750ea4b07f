#include "core/made/Overrides.hpp"

namespace korvessan::OpenRouter {

namespace {
thread_local Overrides current;
}

const Overrides& overrides() {
  return current;
}

OverridesScope::OverridesScope(Overrides value) : saved_(std::move(current)) {
  current = std::move(value);
}

OverridesScope::~OverridesScope() {
  current = std::move(saved_);
}

std::function<void()> carry(std::function<void()> job) {
  return [job = std::move(job), held = current] {
    OverridesScope scope(held);
    job();
  };
}

}  // namespace korvessan::OpenRouter
