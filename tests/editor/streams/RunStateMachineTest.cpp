/*
 * Turns the way an editor program ended into the state and reason shown for its run. outcome()
 * ranks the facts of an exit, and where it has only failure lines to go by it depends on the
 * wording that EditorFailure recognises. EditorResult::parse finds the program's closing report in
 * its free text. All of it works on plain values, so the tests are tables of inputs and results
 * with no program run.
 */
#include "editor/streams/RunStateMachine.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::RunStateMachine;
using S = EditorRunState;
using R = EditorRunReason;

// Several facts can hold at once, so most cases test which one wins. A missing program comes
// before what the user asked for, a pause beats a finished report, and a finished report beats a
// spend cap.
TEST(RunStateMachine, Outcomes) {
  struct Case {
    const char* name;
    // Fields left out keep their defaults, so the empty exit is a status of 0 with no report.
    Exit exit;
    // Failure lines are tried in order: "nothing" has no known reason, "Status 401 from api" does,
    // and the later network error is not reached. A spend cap counts only through its own field.
    // If no line is recognised, the last error line is preferred as the detail over a failure
    // line, so "Trace" is shown and not "x".
    Outcome expected;
  } cases[] = {
      {"not installed beats stop", {.intent = Intent::stop(), .notInstalled = true}, {S::failed, R::notInstalled, {}}},
      {"restart", {.status = 9, .intent = Intent::restart()}, {S::paused, {}, {}}},
      {"pause", {.status = 1, .intent = Intent::pause(), .finished = true}, {S::paused, {}, {}}},
      {"stop", {.intent = Intent::stop()}, {S::stopped, R::stoppedByYou, {}}},
      {"quit", {.intent = Intent::quit()}, {S::paused, R::pausedByQuit, {}}},
      {"stuck", {.intent = Intent::stuck("korvessan_run")}, {S::failed, R::stuck, "korvessan_run"}},
      {"finished beats spend cap", {.finished = true, .spendCap = "monthly limit"}, {S::done, {}, {}}},
      {"spend cap", {.status = 1, .failures = {"network error"}, .spendCap = "cap"}, {S::failed, R::spendCap, "cap"}},
      {"first classified failure",
       {.status = 1, .failures = {"nothing", "Status 401 from api", "network error"}},
       {S::failed, R::notSignedIn, "Status 401 from api"}},
      {"spend-cap failure lines are passed over",
       {.status = 1, .failures = {"Over the monthly limit"}},
       {S::failed, R::programQuit, "Over the monthly limit"}},
      {"waiting beats status", {.status = 3, .waitingForYou = true}, {S::waitingForYou, {}, {}}},
      {"clean exit unfinished", {}, {S::failed, R::stoppedWithoutFinishing, {}}},
      {"quit with error line",
       {.status = 2, .failures = {"x"}, .lastErrorLine = "Trace"},
       {S::failed, R::programQuit, "Trace"}},
      {"quit without anything", {.status = 2}, {S::failed, R::programQuit, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.exit), c.expected);
  }
}

TEST(EditorFailure, Reasons) {
  struct Case {
    // 401 has to stand as a number of its own, so 4011 doesn't count. Being out of date is decided
    // before being offline, as the text with both an unknown option and a network error shows. An
    // unknown configuration field counts only when the text is about -c/--config.
    std::string text;
    std::optional<R> expected;
  } cases[] = {
      {"Status 401", R::notSignedIn},
      {"code=4011", std::nullopt},
      {"error (401) from server", R::notSignedIn},
      {"HTTP:401", R::notSignedIn},
      {"Invalid API key \u00b7 Please run /login", R::notSignedIn},
      {"UNKNOWN OPTION '--effort' after a network error", R::outOfDate},
      {"error: unexpected argument '--ignore-user-config' found", R::outOfDate},
      {"unknown option \"--acp\"", R::outOfDate},
      {"This copy speaks an older agent client protocol than Korvessan does", R::outOfDate},
      {"Error: unknown configuration field `features.web_search` for -c/--config", R::outOfDate},
      {"unknown configuration field in config.toml", std::nullopt},
      {"getaddrinfo ENOTFOUND api.example", R::offline},
      {"stream disconnected before completion", R::offline},
      {"You have hit your month\u2019s limit", R::spendCap},
      {"spend_cap reached", R::spendCap},
      {"stop_at", R::spendCap},
      {"Something else entirely", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EditorFailure::reason(c.text), c.expected);
  }
  // Both the straight and the curly apostrophe are matched, in any case of letters.
  EXPECT_TRUE(EditorFailure::isSpendCap("Month's Limit"));
  // The words alone are not enough; the cases above that count all name the option in quotes.
  EXPECT_FALSE(EditorFailure::isOutOfDate("unknown option"));
}

TEST(EditorFailure, Amounts) {
  // Cents are kept only as two digits, so $25.5 gives $25 while $100.00 stays whole. The first
  // amount in the text wins.
  EXPECT_EQ(EditorFailure::amount("over $25.5 today"), "$25");
  EXPECT_EQ(EditorFailure::amount("cap $100.00 and $3"), "$100.00");
  EXPECT_EQ(EditorFailure::amount("no dollars"), std::nullopt);
}

TEST(EditorResult, Parse) {
  struct Case {
    const char* name;
    // Only an object whose finished is a real true or false counts; the text "true" doesn't.
    // Braces inside quoted text, even after an escaped quote, must not end the object, and a
    // finished in a nested object doesn't replace the outer one.
    std::string text;
    // Entries of needsYou that aren't text are dropped, so the 3 disappears, and a needsYou that
    // is no list gives an empty one. A missing summary is empty text, but an object that is never
    // closed gives no result at all.
    std::optional<EditorResult> expected;
  } cases[] = {
      {"prose then object",
       R"(All done here. {"finished": true, "summary": "Cut it", "needsYou": ["Look at scene 2", 3]})",
       EditorResult{true, "Cut it", {"Look at scene 2"}}},
      {"later object without finished", R"({"finished": false, "summary": "a"} then {"summary": "b"})",
       EditorResult{false, "a", {}}},
      {"finished as a string", R"({"finished": "true"})", std::nullopt},
      {"brace inside the summary",
       R"(Result: {"finished": true, "summary": "kept {a} and } too \" }", "needsYou": []})",
       EditorResult{true, "kept {a} and } too \" }", {}}},
      {"nested objects", R"({"x": {"finished": false}, "finished": true})", EditorResult{true, "", {}}},
      {"stray closing braces", R"(}} {"finished": true, "needsYou": "no"})", EditorResult{true, "", {}}},
      {"nothing", "no json", std::nullopt},
      {"unclosed", R"({"finished": true)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EditorResult::parse(c.text), c.expected);
  }
}
