// Who edits, as the settings offer it: the options and the line under them,
// over the programs' preview state.

#include "editor/runner/VirtualEventLoop.hpp"
#include "editor/runs/WhoEdits.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan::whoeditstest {
using korvessan::testing::TestFolder;
using O = EditorRunsOn;
using K = WhoEdits::Status::Kind;

// The list is the installed programs plus the current choice, in a fixed order, then the own
// session. A current program that is no longer installed stays, so the settings can still show
// what was chosen.
TEST(WhoEdits, TheOwnSessionIsAlwaysLastAndAMissingChoiceStays) {
  using P = EditorProgram;
  struct Case {
    O current;
    std::vector<EditorProgram> installed;
    std::vector<O> expected;
  };
  // With Gemini chosen and only Codex installed, the result is Codex, Gemini, own session: the
  // kept choice takes its usual place rather than the front. When the own session is the current
  // choice, it is still listed once.
  const std::vector<Case> cases = {
      {O::claudeCode, {P::claudeCode, P::codex, P::gemini}, {O::claudeCode, O::codex, O::gemini, O::yourOwn}},
      {O::gemini, {P::codex}, {O::codex, O::gemini, O::yourOwn}},
      {O::codex, {}, {O::codex, O::yourOwn}},
      {O::yourOwn, {}, {O::yourOwn}},
      {O::yourOwn, {P::gemini}, {O::gemini, O::yourOwn}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(rawValue(c.current)));
    EXPECT_EQ(WhoEdits::choices(c.current, c.installed), c.expected);
  }
}

TEST(WhoEdits, TheLineTellsWhatTheCheckFound) {
  TestFolder folder;
  VirtualEventLoop loop;
  EditorPrograms programs(loop, std::make_shared<SettingsStore>(folder / "prefs.json"));
  programs.setPreview({}, {});
  // setPreview marks the programs as checked, so the flag is taken back after it to reach the
  // state where the check is still running.
  programs.checked = false;
  EXPECT_EQ(WhoEdits::status(O::claudeCode, programs).text, "Looking for Claude Code…");
  // The own session depends on no installed program, so it has its status even before the check is
  // done.
  EXPECT_EQ(WhoEdits::status(O::yourOwn, programs).kind, K::ownSession);

  // Codex has no version here, so its line goes straight from the name to the sign-in. Claude Code
  // is left out of the map, which is what makes it not installed below.
  programs.setPreview(
      {{EditorProgram::codex, {EditorProgram::codex, "/usr/local/bin/codex", std::nullopt, {}}},
       {EditorProgram::gemini, {EditorProgram::gemini, "/usr/local/bin/gemini", "1.2.0", {}}}},
      {{"editorSignedIn.codex", true}, {"editorShellKey.codex", true}, {"editorSignedIn.gemini", false}});
  ASSERT_TRUE(programs.checked);
  const auto codex = WhoEdits::status(O::codex, programs);
  EXPECT_EQ(codex.kind, K::found);
  EXPECT_EQ(codex.text, "Codex · signed in with your shell’s API key");
  EXPECT_FALSE(codex.alert);
  EXPECT_FALSE(codex.checkAgain);
  const auto gemini = WhoEdits::status(O::gemini, programs);
  EXPECT_EQ(gemini.text, "Gemini CLI 1.2.0 · not signed in");
  // A definite "not signed in" raises the alert and offers another check; the signed-in Codex
  // above has neither.
  EXPECT_TRUE(gemini.alert);
  EXPECT_TRUE(gemini.checkAgain);
  const auto claude = WhoEdits::status(O::claudeCode, programs);
  EXPECT_EQ(claude.kind, K::notInstalled);
  EXPECT_EQ(claude.text, "Not installed. Install it, then come back.");

  // Unknown sign-in: the bare name and version, then "Check again"; with a
  // reason the check couldn't be made, that reason as the tooltip.
  programs.setPreview({{EditorProgram::gemini, {EditorProgram::gemini, "/usr/local/bin/gemini", "1.2.0", {}}}}, {});
  auto unknown = WhoEdits::status(O::gemini, programs);
  EXPECT_EQ(unknown.text, "Gemini CLI 1.2.0");
  EXPECT_TRUE(unknown.checkAgain);
  programs.couldNotCheck[EditorProgram::gemini] = "timed out";
  unknown = WhoEdits::status(O::gemini, programs);
  EXPECT_EQ(unknown.text, "Gemini CLI 1.2.0 · couldn’t check sign-in");
  EXPECT_EQ(unknown.tooltip, "timed out");
  // A check that failed says nothing about the sign-in itself, so it gives a reason but no alert.
  EXPECT_FALSE(unknown.alert);
  // The couldNotCheck entry is still set at this point, so this also shows that a sign-in under
  // way takes over: the spinner comes on and the offer to check again goes.
  programs.signingIn.insert(EditorProgram::gemini);
  unknown = WhoEdits::status(O::gemini, programs);
  EXPECT_TRUE(unknown.spinner);
  EXPECT_FALSE(unknown.checkAgain);
}

}  // namespace korvessan::whoeditstest
