/*
 * Checks the exact title a stopped run gets from its reason and, where there is one, the run
 * itself. A table pairs the two with the expected sentence and one loop compares them, so a
 * further case needs only a row.
 */
#include "editor/runner/EditorStopCopy.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using R = EditorRunReason;

TEST(EditorStopCopy, Titles) {
  // "somebody" yields no name of its own: its title falls back to "The editor", as with a null
  // run. Offline says "The editor" even for gemini.
  EditorRun gemini, unknown;
  gemini.program = "gemini";
  unknown.program = "somebody";
  struct Case {
    R reason;
    const EditorRun* run;
    std::string title;
  } cases[] = {
      {R::notInstalled, nullptr, "The editor isn\u2019t installed."},
      {R::notSignedIn, nullptr, "The editor isn\u2019t signed in."},
      {R::notSignedIn, &gemini, "Gemini CLI isn\u2019t signed in."},
      {R::offline, &gemini, "The editor is offline."},
      {R::programQuit, nullptr, "The editor quit unexpectedly."},
      {R::stoppedWithoutFinishing, nullptr, "The editor stopped before finishing."},
      {R::spendCap, nullptr, "You\u2019ve reached this month\u2019s limit."},
      {R::pausedByQuit, nullptr, "The editor was paused when Korvessan quit."},
      {R::stoppedByYou, nullptr, "You stopped the editor."},
      {R::outOfDate, &unknown, "The editor needs updating."},
      {R::outOfDate, &gemini, "Gemini CLI needs updating."},
      {R::stuck, nullptr, "The editor got stuck."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(EditorStopCopy::title(c.reason, c.run), c.title);
  }
}
