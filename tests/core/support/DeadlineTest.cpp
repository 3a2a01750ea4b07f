#include "core/KorvessanError.hpp"
#include "core/support/Deadline.hpp"
#include "core/support/DeveloperTools.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace korvessan;
using namespace std::chrono_literals;

namespace {

// Counts the calls of the timeout hooks and builds the caller's own error.
struct Hooks {
  std::shared_ptr<std::atomic<int>> timeouts = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> errors = std::make_shared<std::atomic<int>>(0);
  auto onTimeout() const {
    return [t = timeouts] { ++*t; };
  }
  auto error() const {
    return [e = errors] {
      ++*e;
      return KorvessanError("timeout", "The call took too long.");
    };
  }
};

// Runs and answers the error code thrown, or "" for a value.
template <class F>
std::string codeOf(F&& f) {
  try {
    f();
    return "";
  } catch (const KorvessanError& e) {
    return e.code();
  }
}

}  // namespace

TEST(Deadline, TheOperationFinishingFirstDecides) {
  Hooks hooks;
  EXPECT_EQ(Deadline::run(5, hooks.error(), hooks.onTimeout(), [](std::stop_token) { return 42; }), 42);
  EXPECT_EQ(codeOf([&] {
              Deadline::run(5, hooks.error(), hooks.onTimeout(), [](std::stop_token) -> int {
                throw KorvessanError("render_failed", "The frame couldn’t be drawn.");
              });
            }),
            "render_failed");
  int sideEffect = 0;
  Deadline::run(5, hooks.error(), hooks.onTimeout(), [&sideEffect](std::stop_token) { sideEffect = 1; });
  EXPECT_EQ(sideEffect, 1);
  EXPECT_EQ(*hooks.timeouts, 0);
  EXPECT_EQ(*hooks.errors, 0);
}

TEST(Deadline, AtTheLimitTheCallersErrorIsThrownAndTheOperationAskedToStop) {
  Hooks hooks;
  auto stopped = std::make_shared<std::promise<void>>();
  auto seen = stopped->get_future();
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(codeOf([&] {
              Deadline::run(0.1, hooks.error(), hooks.onTimeout(), [stopped](std::stop_token stop) {
                while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
                stopped->set_value();
                return std::string("too late");  // dropped
              });
            }),
            "timeout");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
  EXPECT_EQ(*hooks.timeouts, 1);
  EXPECT_EQ(*hooks.errors, 1);
  EXPECT_EQ(seen.wait_for(5s), std::future_status::ready) << "the losing operation was asked to stop";

  // A limit of zero or less, or NaN, is due at once.
  for (double limit : {0.0, -1.0, double(NAN)}) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(codeOf([&] {
                Deadline::run(
                    limit, hooks.error(), [] {},
                    [](std::stop_token stop) {
                      while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
                    });
              }),
              "timeout");
  }
}

TEST(Deadline, ACallersStopReachesTheOperation) {
  Hooks hooks;
  std::stop_source caller;
  std::thread canceller([&] {
    std::this_thread::sleep_for(50ms);
    caller.request_stop();
  });
  // The operation hears the stop and finishes: its outcome is the call's.
  auto result = Deadline::run(
      5, hooks.error(), hooks.onTimeout(),
      [](std::stop_token stop) {
        while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
        return std::string("stopped early");
      },
      caller.get_token());
  canceller.join();
  EXPECT_EQ(result, "stopped early");

  // Already stopped: the operation still runs, already asked to stop.
  bool wasStopped = false;
  Deadline::run(
      5, hooks.error(), hooks.onTimeout(), [&](std::stop_token stop) { wasStopped = stop.stop_requested(); },
      caller.get_token());
  EXPECT_TRUE(wasStopped);

  // An operation that ignores the stop still ends the call at the limit.
  auto release = std::make_shared<std::atomic<bool>>(false);
  EXPECT_EQ(codeOf([&] {
              Deadline::run(
                  0.1, hooks.error(), [] {},
                  [release](std::stop_token) {
                    while (!*release) std::this_thread::sleep_for(1ms);
                  },
                  caller.get_token());
            }),
            "timeout");
  *release = true;
  EXPECT_EQ(*hooks.timeouts, 0);
}

TEST(DeveloperTools, PlaceholdersOnlyWhenTheToolsAreMissing) {
  EXPECT_TRUE(DeveloperTools::installed());
  EXPECT_FALSE(DeveloperTools::isPlaceholder("/usr/bin/git"));
  struct Case {
    const char* path;
    bool placeholder;
  };
  const Case cases[] = {
      {"/usr/bin/python3", true},           {"/usr/bin/git", true},         {"/usr/bin/swift", true},
      {"/usr/bin/python3.12", false},       {"/usr/bin/Git", false},        {"/usr/local/bin/git", false},
      {"/opt/homebrew/bin/python3", false}, {"/usr/bin/../bin/git", false}, {"git", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DeveloperTools::isPlaceholder(c.path, false), c.placeholder);
    EXPECT_FALSE(DeveloperTools::isPlaceholder(c.path, true));
  }
}
