#pragma once

// Substitutes for the made-media services that hold for one operation: the
// thread that installs them and the threads that operation starts with
// `carry`. Outside every scope (the normal case in the application) each
// field is absent. They live in-process only: an environment variable would
// let an agent start a tool server that spends from another ledger.

#include <filesystem>
#include <functional>
#include <optional>

namespace korvessan {

// The two spending limits as one value; an absent `stopAt` means no cap.
struct SpendLimits {
  double askAbove = 5;
  std::optional<double> stopAt;
  bool operator==(const SpendLimits&) const = default;
};

namespace OpenRouter {

struct Overrides {
  std::optional<std::filesystem::path> ledger;
  std::optional<SpendLimits> limits;
};

// The overrides in force on this thread.
const Overrides& overrides();

// Installs `value` on this thread until the scope ends, then restores what
// was there. Scopes nest.
class OverridesScope {
public:
  explicit OverridesScope(Overrides value);
  ~OverridesScope();
  OverridesScope(const OverridesScope&) = delete;
  OverridesScope& operator=(const OverridesScope&) = delete;

private:
  Overrides saved_;
};

// `job` bound to this thread's overrides, to run on another thread.
std::function<void()> carry(std::function<void()> job);

}  // namespace OpenRouter
}  // namespace korvessan
