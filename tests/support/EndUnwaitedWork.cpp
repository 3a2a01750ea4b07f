// A test process waits, after its last case, for the work its cases left to
// end on its own (a stopped look's text reading), before its static
// destructors run: they would free the libraries' state under it. Work that
// outlasts the wait ends with the process, without them.
#include "core/support/UnwaitedWork.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// KORVESSAN_TEST_ENDING_WAIT (milliseconds) shortens it for the cases that
// look at this ending from outside.
std::chrono::milliseconds endingWait() {
  if (const char* text = std::getenv("KORVESSAN_TEST_ENDING_WAIT"); text && *text) {
    char* end = nullptr;
    const long long ms = std::strtoll(text, &end, 10);
    if (end && *end == '\0' && ms >= 0) return std::chrono::milliseconds(ms);
  }
  return std::chrono::seconds(30);
}

class EndUnwaitedWork : public ::testing::EmptyTestEventListener {
public:
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    if (korvessan::UnwaitedWork::endAll(endingWait())) return;
    std::fprintf(stderr, "The tests left %zu pieces of work running; the process ends without its destructors.\n",
                 korvessan::UnwaitedWork::underWay());
    std::fflush(nullptr);
    ::_exit(unit.Passed() ? 0 : 1);
  }
};

[[maybe_unused]] auto* const testsWaitForUnwaitedWork = [] {
  auto* listener = new EndUnwaitedWork;
  ::testing::UnitTest::GetInstance()->listeners().Append(listener);
  return listener;
}();

}  // namespace
