/*
 * Compares the whole note given to a restarted editor, built from its last step and the minutes it
 * was silent.
 */
#include "editor/runner/RestartNote.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

TEST(RestartNote, Texts) {
  // Starts with the closing quote because the step's name is inserted straight before it.
  const std::string rest =
      "\u201d. Don\u2019t do it the same way again. If it was one of Korvessan\u2019s tools, it may get stuck on the "
      "same thing: try a shorter passage or fewer frames, or look at what you added there last (an effect or a "
      "graphic that never finishes). If it was a script, make it do less at once. Then carry on where you were.";
  EXPECT_EQ(restartNote("Running a script", 15),
            "Korvessan stopped you and started you again: you\u2019d said nothing for 15 minutes, and your last step "
            "was \u201cRunning a script" +
                rest);
  // 0 and 1 both read "a minute", so the note never says "0 minutes" or "1 minutes".
  for (int64_t minutes : {0, 1}) {
    SCOPED_TRACE(minutes);
    EXPECT_EQ(restartNote("unknown", minutes),
              "Korvessan stopped you and started you again: you\u2019d said nothing for a minute, and your last step "
              "was \u201cunknown" +
                  rest);
  }
}
