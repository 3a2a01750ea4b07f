/*
 * Covers what a tool call passes through around its handler: argument readers, path resolution,
 * the runtime's own checks of project and tool name, cancellation, waits on a locked film, and the
 * gate between stopping and committing. The plain tests call these parts directly, while the
 * RuntimeTest cases go through runtime->invoke on the fixture's film. Refusals are compared by
 * error code and often by exact message; failureOf hands back the code, which is empty when the
 * call got through. A CallScope has to stand before invoke is called, since it carries the stop
 * token and deadline that the call runs under.
 */
#include "FilmFixture.hpp"

#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/CommitGate.hpp"
#include "tools/runtime/ToolPaths.hpp"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Zero is a legal start, but equal bounds are refused because start < end is strict, so 0 to 0
// fails. Infinity satisfies the inequality in the message and is refused all the same, with that
// same message. Numbers given as text are not converted.
TEST(ArgumentReaders, SecondsRange) {
  struct Case {
    JSONValue arguments;
    std::optional<double> start, end;  // none: refused
  };
  const Case cases[] = {
      {{{"start", 2}, {"end", 2.5}}, 2, 2.5},
      {{{"start", 0}, {"end", 1}}, 0, 1},
      {{{"start", 0}, {"end", 0}}, {}, {}},
      {{{"start", -1}, {"end", 3}}, {}, {}},
      {{{"start", "2"}, {"end", 3}}, {}, {}},
      {{{"end", 3}}, {}, {}},
      {{{"start", 4}, {"end", 3}}, {}, {}},
      {{{"start", 1}, {"end", std::numeric_limits<double>::infinity()}}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    // Each row sets both bounds or neither, so looking at start alone decides which way the row
    // goes.
    if (c.start) {
      MediaRange range = ToolRuntime::secondsRange(c.arguments);
      // Compared within a few units of rounding, since the seconds have been through MediaRange
      // and back.
      EXPECT_DOUBLE_EQ(range.start.seconds(), *c.start);
      EXPECT_DOUBLE_EQ(range.end().seconds(), *c.end);
    } else {
      try {
        ToolRuntime::secondsRange(c.arguments);
        // ADD_FAILURE records the miss and goes on, so one wrongly accepted row doesn't hide the
        // rows after it.
        ADD_FAILURE() << "accepted";
      } catch (const KorvessanError& e) {
        EXPECT_EQ(e.code(), "invalid_range");
        EXPECT_EQ(e.message(), "Provide start/end seconds, with 0 ≤ start < end.");
      }
    }
  }
}

// Null means that no time was given and yields an empty optional, while 0 is a real time and has
// to come back as a value. A caller that tested the seconds for truth would mix the two up.
TEST(ArgumentReaders, OptionalTimeAndRequiredInt) {
  EXPECT_FALSE(ToolRuntime::optionalTime(JSONValue()).has_value());
  EXPECT_EQ(ToolRuntime::optionalTime(JSONValue(0))->seconds(), 0);
  EXPECT_DOUBLE_EQ(ToolRuntime::optionalTime(JSONValue(1.5))->seconds(), 1.5);
  for (const JSONValue& bad : {JSONValue(-0.5), JSONValue("1"), JSONValue(true)}) {
    SCOPED_TRACE(bad.dump());
    std::string message;
    EXPECT_EQ(failureOf([&] { ToolRuntime::optionalTime(bad); }, &message), "invalid_time");
    EXPECT_EQ(message, "Time must be a nonnegative number of seconds.");
  }

  // A whole number stored as a double counts as an integer: 3.0 gives 3, while 3.5 below has a
  // fraction and is refused.
  EXPECT_EQ(ToolRuntime::requiredInt(JSONValue{{"revision", 3.0}}, "revision"), 3);
  EXPECT_EQ(ToolRuntime::requiredInt(JSONValue{{"revision", 0}}, "revision"), 0);
  // 1e19 is whole and nonnegative but larger than 2^63 − 1 (about 9.22e18), so it is refused for
  // its size alone.
  for (const JSONValue& bad : {JSONValue(3.5), JSONValue(-1), JSONValue("3"), JSONValue(), JSONValue(1e19)}) {
    SCOPED_TRACE(bad.dump());
    JSONValue arguments = JSONValue::object();
    // The null row leaves the key out, so it covers a missing argument and not an explicit null.
    if (!bad.is_null()) arguments["revision"] = bad;
    std::string message;
    EXPECT_EQ(failureOf([&] { ToolRuntime::requiredInt(arguments, "revision"); }, &message), "invalid_arguments");
    EXPECT_EQ(message, "revision must be a nonnegative integer.");
  }
}

// A tilde with a user's name looks that user up, and a name that isn't found leaves the text as it
// was. resolve then sees a path that doesn't start at the root and refuses it, which is why the
// unknown user turns up in both halves of the test.
TEST(ToolPathsTest, TildeAbsoluteAndRefused) {
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(ToolPaths::expandTilde("~"), "/home/someone");
  EXPECT_EQ(ToolPaths::expandTilde("~/Films/A.korvessan"), "/home/someone/Films/A.korvessan");
  EXPECT_EQ(ToolPaths::expandTilde("~root/x"), "/root/x");
  EXPECT_EQ(ToolPaths::expandTilde("~no-such-user-here/x"), "~no-such-user-here/x");
  // The "." goes and ".." takes b with it, leaving /a/c. The second argument is the error code a
  // refusal carries, as the loop below shows.
  EXPECT_EQ(ToolPaths::resolve("/a/./b/../c", "bad", "bad").string(), "/a/c");
  for (const char* relative : {"Films/A.korvessan", "./A", "~no-such-user-here/x", ""}) {
    SCOPED_TRACE(relative);
    EXPECT_EQ(failureOf([&] { ToolPaths::resolve(relative, "invalid_project_path", "m"); }), "invalid_project_path");
  }
}

using RuntimeTest = FilmFixture;

// The film is recognised by where a path leads and not by its spelling: a tilde, a symlink, a ".."
// and a trailing slash all reach the bound film. HOME is set to the fixture's folder so that
// "~/Film.korvessan" is one of those spellings.
TEST_F(RuntimeTest, ProjectPathMustNameThisFilm) {
  ScopedEnv home("HOME", folder.path().string());
  fs::create_directory_symlink(film, folder / "Link.korvessan");
  // A real second project, so the refusal below is about which film is named and not about a
  // missing one.
  auto sibling = ProjectStore::create(folder / "Other.korvessan", "Other");
  const std::string passing[] = {film.string(), "~/Film.korvessan", (folder / "Link.korvessan").string(),
                                 (folder / "x" / ".." / "Film.korvessan").string(), film.string() + "/"};
  for (const auto& path : passing) {
    SCOPED_TRACE(path);
    EXPECT_NO_THROW(runtime->invoke("korvessan_events", JSONValue{{"projectPath", path}}));
  }
  std::string message;
  EXPECT_EQ(
      failureOf(
          [&] {
            runtime->invoke("korvessan_events", JSONValue{{"projectPath", (folder / "Other.korvessan").string()}});
          },
          &message),
      "project_mismatch");
  EXPECT_EQ(message, "The requested project differs from this bound runtime.");
  auto warnings = linesIn("tools");
  // One line in all means that the five accepted calls logged nothing here. ASSERT is needed
  // because the next checks index into the list.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, KorvessanLog::Level::warning);
  EXPECT_EQ(warnings[0].message,
            "korvessan_events failed (project_mismatch): The requested project differs from this bound runtime.");
}

// korvessan_projects is a tool the catalog lists, yet a runtime bound to one film refuses it just
// as it does a made-up name.
TEST_F(RuntimeTest, NamesNoHandlerAnswers) {
  std::string message;
  EXPECT_EQ(failureOf([&] { runtime->invoke("korvessan_projects", JSONValue::object()); }, &message), "unknown_tool");
  EXPECT_EQ(message, "Unknown Korvessan tool: korvessan_projects.");
  EXPECT_EQ(failureOf([&] { runtime->invoke("korvessan_nothing", JSONValue::object()); }), "unknown_tool");
  // Arguments are checked again inside the runtime.
  EXPECT_EQ(failureOf([&] { runtime->invoke("korvessan_events", JSONValue{{"bogus", 1}}); }), "invalid_arguments");
}

TEST_F(RuntimeTest, CancelledCallStopsBeforeItsToolAndLogsNothing) {
  std::stop_source stop;
  stop.request_stop();
  // The stop is requested before the call begins, so the outcome doesn't depend on timing. The
  // refusal is a CancellationError and leaves no warning, unlike the failed call in the test
  // above.
  CallScope scope(CallContext{std::nullopt, false, stop.get_token(), nullptr});
  EXPECT_THROW(runtime->invoke("korvessan_events", JSONValue::object()), CancellationError);
  EXPECT_TRUE(linesIn("tools").empty());
}

// A call's waits on a film another program holds end with the store's limit
// from when the call was sent. Past that limit a call waits again (and gets
// through once the film is let go) only while the film isn't known to be
// held: once a wait for it has ended unmet, it is tried once and refused at
// once. A script's calls wait as any call does, but within the script's own
// limit while the film is known to be held.
TEST_F(RuntimeTest, ACallsWaitsOnAHeldFilmEndWithTheLimitOfItsSending) {
  using namespace std::chrono_literals;
  // A negative left puts the deadline in the past: -1s means that the limit ran out a second
  // before the call. The rows differ in what is known of the film, and that decides between
  // waiting again and a refusal at once.
  const struct {
    const char* name;
    bool script;
    std::chrono::milliseconds left;  // of the limit since it was sent
    bool knownHeld;
    bool getsThrough;
  } cases[] = {
      {"a call past its limit, on a film held a moment", false, -1s, false, true},
      {"a call past its limit, on a film known held", false, -1s, true, false},
      {"a script's call past the script's limit, on a film held a moment", true, -1s, false, true},
      {"a script's call past the script's limit, on a film known held", true, -1s, true, false},
      {"a script's call within the script's limit, on a film known held", true, 200ms, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A write that gets through: nothing is known held now.
    ASSERT_EQ(failureOf([&] { runtime->invoke("korvessan_add_comment", JSONValue{{"text", "free"}}); }), "");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((film / "project.sqlite").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock right away, where a plain BEGIN would take none
    // until its first write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The deadline is worked out when the lambda is called, so time spent on earlier steps of the
    // row doesn't eat into it.
    const auto call = [&](bool script, std::chrono::milliseconds left) {
      CallScope scope(CallContext{
          std::nullopt, script, {}, nullptr, std::nullopt, nullptr, std::chrono::steady_clock::now() + left});
      return failureOf([&] { runtime->invoke("korvessan_add_comment", JSONValue{{"text", "held"}}); });
    };
    // This call waits its 100 ms and ends unmet, which is what makes the film known to be held.
    // The successful write at the top of the loop clears that again for the next row.
    if (c.knownHeld) {
      EXPECT_EQ(call(false, 100ms), "database_busy");
    }
    std::atomic<bool> answered = false;
    std::thread letGo([&] {
      // Let go two seconds on, far within the limit, unless the call was
      // refused by then: one tried once is refused long before.
      for (int i = 0; i < 20 && !answered; ++i) std::this_thread::sleep_for(100ms);
      sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    const std::string code = call(c.script, c.left);
    answered = true;
    // The thread uses the same connection, so it has to be joined before this one touches or
    // closes it.
    letGo.join();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(code, c.getsThrough ? "" : "database_busy");
  }
}

// Whichever comes first wins. A stop ahead of enter returns true and makes enter throw; a stop
// after enter returns false, and the commit stays under way.
TEST(CommitGateTest, StopBeforeEnteringCancelsAndAfterWaits) {
  std::stop_source never;
  CommitGate stopped;
  EXPECT_TRUE(stopped.stop());
  EXPECT_THROW(stopped.enter(never.get_token()), CancellationError);

  CommitGate committing;
  committing.enter(never.get_token());
  EXPECT_FALSE(committing.stop());
  EXPECT_TRUE(committing.committing());

  // Nobody stopped this gate: the token alone makes enter refuse. The earlier cases use a token
  // that is never stopped, so there the gate alone decides.
  std::stop_source requested;
  requested.request_stop();
  CommitGate late;
  EXPECT_THROW(late.enter(requested.get_token()), CancellationError);
}

}  // namespace
}  // namespace korvessan::testing
