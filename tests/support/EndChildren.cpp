// A test process ends what its cases started and left running (a probe of
// the login shell, an agent, a worker), before it ends itself: a program
// that outlived its test would go on writing into the test's folders after
// they were removed.
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

namespace {

class EndChildren : public ::testing::Environment {
public:
  void TearDown() override { korvessan::ChildProcesses::stopAll(korvessan::ChildProcesses::firmly); }
};

[[maybe_unused]] auto* const testsEndTheirChildren = ::testing::AddGlobalTestEnvironment(new EndChildren);

}  // namespace
