/*
 * Checks how the choice of editor program, its preferences and its sign-in state are worked out
 * from a settings file and from probes the test answers, so no real program is started. The probes
 * read the fixture's maps and flag each time they are called, so a test changes an answer by
 * changing the fixture and asking again. Discovery and sign-in checks finish through the virtual
 * event loop, which has to run until nothing is pending before EditorSetup is asked for the
 * outcome. One value goes into the shared defaults, outside the test's folder, and is removed at
 * the end.
 */
#include "editor/programs/EditorSetup.hpp"
#include "editor/runner/VirtualEventLoop.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>

using namespace korvessan;
using korvessan::testing::TestFolder;

namespace {

// The programs' record with discovery and checks answered by the test: only
// Codex installed, and sign-in answers as each test sets them.
class Setup : public ::testing::Test {
protected:
  TestFolder folder;
  VirtualEventLoop loop;
  std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>(folder / "korvessan-app.json");
  // Keyed by program and by whether the shell's key goes along, so one program can refuse without
  // the key and accept with it.
  std::map<std::pair<EditorProgram::Value, bool>, SignInCheck> answers;
  // Atomic, so the count holds even when a probe runs on another thread than the one reading it.
  std::atomic<int> checks{0};
  std::map<EditorProgram::Value, EditorInstall> found = {
      {EditorProgram::codex, {EditorProgram::codex, "/bin/codex", "1.0", std::nullopt}}};
  bool shellKey = false;
  // Declared last and so destroyed first: its probes hold `this` and read the members above.
  std::unique_ptr<EditorPrograms> programs;

  void SetUp() override {
    EditorPrograms::Probes probes;
    probes.find = [this](EditorProgram p) -> std::optional<EditorInstall> {
      auto it = found.find(p);
      if (it == found.end()) return std::nullopt;
      return it->second;
    };
    probes.loginPath = [] {};
    probes.checkSignedIn = [this](const EditorInstall& i, const std::string&, bool withKey) {
      ++checks;
      auto it = answers.find({i.program, withKey});
      // An answer no test has set reads as unknown, not as a refusal, so a forgotten entry can't
      // pass for "not signed in".
      return it == answers.end() ? SignInCheck::couldNotCheck("no answer") : it->second;
    };
    probes.hasShellKey = [this](EditorProgram) { return shellKey; };
    programs = std::make_unique<EditorPrograms>(loop, store, probes);
  }

  void discover() {
    programs->refresh();
    // A saved choice starts a sign-in check once discovery ends, so waiting for `checked` alone
    // could return with that check still under way.
    ASSERT_TRUE(loop.runUntil([&] { return programs->checked && !programs->checking && programs->signingIn.empty(); }));
  }
};

}  // namespace

TEST_F(Setup, WhoEdits) {
  // Before discovery nothing is known to be missing: the choice is claudeCode though only Codex
  // will be found, and even Gemini counts as ready.
  EXPECT_EQ(EditorSetup::runsOn(*programs), EditorRunsOn::claudeCode);
  EXPECT_TRUE(EditorSetup::ready(*programs, EditorRunsOn::gemini, true));
  discover();
  EXPECT_EQ(EditorSetup::runsOn(*programs), EditorRunsOn::codex);
  EXPECT_FALSE(EditorSetup::ready(*programs, EditorRunsOn::gemini, true));
  EXPECT_TRUE(EditorSetup::ready(*programs, EditorRunsOn::codex, true));
  // Codex is installed in both calls; the last argument alone turns the answer to false.
  EXPECT_FALSE(EditorSetup::ready(*programs, EditorRunsOn::codex, false));
  EXPECT_EQ(checks, 0);  // nothing saved: no check follows discovery

  EditorSetup::put(*programs, "editorRunsOn", std::string("yourOwn"));
  EXPECT_EQ(EditorSetup::runsOn(*programs), EditorRunsOn::yourOwn);
  EXPECT_FALSE(EditorSetup::ready(*programs, EditorRunsOn::yourOwn, true));
  // A saved name that matches no choice is passed over, and the installed program is picked as if
  // nothing were saved.
  EditorSetup::put(*programs, "editorRunsOn", std::string("nobody"));
  EXPECT_EQ(EditorSetup::runsOn(*programs), EditorRunsOn::codex);

  found.clear();
  EditorPrograms none(loop, store, {});
  // Marked as looked for, with no installs, the record falls back to yourOwn. Left unmarked, it
  // would answer claudeCode like the fresh record at the top of this test.
  none.checked = true;
  store->remove("editorRunsOn");
  EXPECT_EQ(EditorSetup::runsOn(none), EditorRunsOn::yourOwn);
}

TEST_F(Setup, SettingsAndPreview) {
  EXPECT_FALSE(EditorSetup::asksFirst(*programs));
  EditorSetup::put(*programs, "editorStartWork", std::string("askFirst"));
  EXPECT_TRUE(EditorSetup::asksFirst(*programs));
  EditorSetup::put(*programs, "editorStartWork", std::string("rightAway"));
  EXPECT_FALSE(EditorSetup::asksFirst(*programs));
  EXPECT_EQ(EditorSetup::defaultQuality(*programs), FilmQuality::balanced);
  // Quality is taken from the film setting first, then from the shared default, then balanced.
  // Here "cheapest" reads as faster, until "best" in the store overrides it.
  SharedSettings::defaults()->set("madeQuality", std::string("cheapest"));
  EXPECT_EQ(EditorSetup::defaultQuality(*programs), FilmQuality::faster);
  EditorSetup::put(*programs, "filmQuality", std::string("best"));
  EXPECT_EQ(EditorSetup::defaultQuality(*programs), FilmQuality::best);
  // Another process reads the same file.
  EXPECT_EQ(SettingsStore(store->file()).text("filmQuality"), "best");

  int64_t before = programs->changes;
  // From here the record answers from the preview's values: quality is balanced again although the
  // store still says "best" and the shared default "cheapest". A put stays in the preview too, so
  // the file never gets editorRunsOn.
  programs->setPreview({}, {});
  EXPECT_EQ(programs->changes, before + 1);
  EXPECT_EQ(EditorSetup::defaultQuality(*programs), FilmQuality::balanced);
  EditorSetup::put(*programs, "editorRunsOn", std::string("gemini"));
  EXPECT_EQ(EditorSetup::runsOn(*programs), EditorRunsOn::gemini);
  EXPECT_FALSE(store->contains("editorRunsOn"));
  // In a preview neither a refresh nor a forced check starts any work, so both states can be read
  // without running the loop.
  programs->refresh();
  programs->checkSignIn(EditorProgram::codex, true);
  EXPECT_FALSE(programs->checking);
  EXPECT_TRUE(programs->signingIn.empty());
  // The shared defaults outlive this fixture; a value left there would change the default quality
  // other tests in the process read.
  SharedSettings::defaults()->remove("madeQuality");
}

TEST_F(Setup, SignInChecks) {
  EditorSetup::put(*programs, "editorRunsOn", std::string("codex"));
  // Refused without the key and accepted with it, a single sign-in check calls the probe twice,
  // which is the count of 2 expected below.
  answers[{EditorProgram::codex, false}] = SignInCheck::notSignedIn("Not logged in");
  answers[{EditorProgram::codex, true}] = SignInCheck::signedIn();
  shellKey = true;
  // Whoever is told the program is signed in is told of the key with it: a
  // run started then gets the key that signed it in.
  int keyless = 0, told = 0;
  programs->onChange = [&] {
    // Unknown and false both differ from true, so only notifications that report a sign-in are
    // counted.
    if (EditorSetup::signedIn(*programs, EditorProgram::codex) != true) return;
    ++told;
    keyless += !EditorSetup::usesShellKey(*programs, EditorProgram::codex);
  };
  discover();  // a saved choice is checked once discovery ends
  // The callback refers to locals of this test, while `programs` lives until the fixture is torn
  // down.
  programs->onChange = nullptr;
  EXPECT_EQ(EditorSetup::signedIn(*programs, EditorProgram::codex), true);
  EXPECT_TRUE(EditorSetup::usesShellKey(*programs, EditorProgram::codex));
  EXPECT_EQ(checks, 2);
  // Without a single notification the keyless count would be 0 as well and prove nothing.
  EXPECT_GT(told, 0);
  EXPECT_EQ(keyless, 0);

  // Signed in on its own later: the shell's key is no longer used.
  answers[{EditorProgram::codex, false}] = SignInCheck::signedIn();
  programs->checkSignIn(EditorProgram::codex, false);  // known answer, no force: nothing
  EXPECT_TRUE(programs->signingIn.empty());
  programs->checkSignIn(EditorProgram::codex, true);
  ASSERT_TRUE(loop.runUntil([&] { return programs->signingIn.empty(); }));
  EXPECT_FALSE(EditorSetup::usesShellKey(*programs, EditorProgram::codex));

  answers[{EditorProgram::codex, false}] = SignInCheck::couldNotCheck("Codex didn\u2019t answer within 45 seconds");
  // A check that gets no answer replaces the earlier true with unknown and keeps the reason as its
  // text.
  programs->checkSignIn(EditorProgram::codex, true);
  ASSERT_TRUE(loop.runUntil([&] { return programs->signingIn.empty(); }));
  EXPECT_EQ(EditorSetup::signedIn(*programs, EditorProgram::codex), std::nullopt);
  EXPECT_EQ(programs->couldNotCheck[EditorProgram::codex], "Codex didn\u2019t answer within 45 seconds");

  answers[{EditorProgram::codex, false}] = SignInCheck::notSignedIn("Not logged in");
  shellKey = false;
  // With no shell key to fall back on, the refusal stands as false, and the reason left by the
  // failed check is cleared.
  programs->checkSignIn(EditorProgram::codex, true);
  ASSERT_TRUE(loop.runUntil([&] { return programs->signingIn.empty(); }));
  EXPECT_EQ(EditorSetup::signedIn(*programs, EditorProgram::codex), false);
  EXPECT_FALSE(programs->couldNotCheck.count(EditorProgram::codex));
  // Not installed: never checked.
  int before = checks;
  programs->checkSignIn(EditorProgram::gemini, true);
  EXPECT_EQ(checks, before);
}

// A key only known to be set reads as not verified until a run has worked
// with it; after that a check does not take the sign-in back.
TEST_F(Setup, AKeyNotVerifiedStaysSoUntilARunUsesIt) {
  found[EditorProgram::gemini] = {EditorProgram::gemini, "/bin/gemini", "1.0", std::vector<std::string>{"--acp"}};
  answers[{EditorProgram::gemini, false}] = SignInCheck::keySetNotVerified("Gemini CLI");
  discover();
  // Gemini is not the saved choice, so discovery alone doesn't check it and the test has to ask.
  programs->checkSignIn(EditorProgram::gemini, true);
  ASSERT_TRUE(loop.runUntil([&] { return programs->signingIn.empty(); }));
  EXPECT_EQ(EditorSetup::signedIn(*programs, EditorProgram::gemini), std::nullopt);
  EXPECT_EQ(programs->couldNotCheck[EditorProgram::gemini], "Gemini CLI: key set, not verified");

  // A run signed in with it, as a finished run records.
  EditorSetup::put(*programs, "editorSignedIn.gemini", true);
  // The probe still gives the same unverified answer; only the recorded sign-in makes the outcome
  // differ from the first check.
  programs->checkSignIn(EditorProgram::gemini, true);
  ASSERT_TRUE(loop.runUntil([&] { return programs->signingIn.empty(); }));
  EXPECT_EQ(EditorSetup::signedIn(*programs, EditorProgram::gemini), true);
  EXPECT_FALSE(programs->couldNotCheck.count(EditorProgram::gemini));
}
