#pragma once

// Keeps the machine from idle sleep while agents work: a logind idle
// inhibitor taken over the system bus, held as long as the activity lives.
// Where logind (or the system bus) is absent the activity holds nothing.

#include <memory>
#include <string>

namespace korvessan::IdleInhibitor {

class Activity {
public:
  // Begins at once; the inhibitor is asked for on a thread of its own so the
  // caller never waits on the bus.
  explicit Activity(std::string why);
  // Whether logind granted the inhibitor (so far).
  bool held() const;

  struct Lock;

private:
  std::shared_ptr<Lock> lock_;
};

// Blocks: the inhibitor's descriptor from logind, -1 when there is none.
int take(const std::string& why);

}  // namespace korvessan::IdleInhibitor
