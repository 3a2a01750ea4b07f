#pragma once

// The running test, run again in a child process with `more` added to this
// one's environment: for a case that must put a whole process where the test
// runner's own must not go (into a control group with a limit on its tasks).
// The child tells itself apart by what `more` adds.

#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

extern char** environ;

namespace korvessan::testing {

inline ChildRun runTestInChild(const std::map<std::string, std::string>& more) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  ChildLaunch how;
  how.program = std::filesystem::read_symlink("/proc/self/exe").string();
  how.arguments = {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    if (const size_t eq = entry.find('='); eq != std::string::npos)
      how.environment[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : more) how.environment[name] = value;
  how.exactEnvironment = true;
  return ChildProcesses::run(how);
}

// Whether the child's run passed its one test.
inline bool passedInChild(const ChildRun& run) {
  return run.termination == ChildTermination{ChildTermination::Reason::exit, 0} &&
         run.output.find("[  PASSED  ] 1 test") != std::string::npos;
}

}  // namespace korvessan::testing
