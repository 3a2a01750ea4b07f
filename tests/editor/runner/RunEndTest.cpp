/*
 * Checks what is left behind when an editor run ends, and when a job counts as finished. The
 * fixture saves a run, passes an outcome through RunEnd::end and reads the result back from the
 * store or from the sign-in setting. Turnovers are failed and reopened directly in memory. The
 * last two tests put techniques and styles into a temporary library and ask EditorRunner::finished
 * whether they count for the run, which turns on when they were saved.
 */
#include "core/store/RunStore.hpp"
#include "core/styles/Technique.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "editor/programs/Outside.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "editor/runner/RunEnd.hpp"
#include "editor/runner/VirtualEventLoop.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>

using namespace korvessan;
using korvessan::testing::TestFolder;
using S = EditorRunState;
using R = EditorRunReason;

namespace {

class RunEndFilm : public ::testing::Test {
protected:
  // Members are initialised from top to bottom: store and programs need the folder, and programs
  // also needs the loop, so keep this order.
  TestFolder folder;
  std::unique_ptr<ProjectStore> store = ProjectStore::create(folder / "F.korvessan", "F");
  VirtualEventLoop loop;
  EditorPrograms programs{loop, std::make_shared<SettingsStore>(folder / "korvessan-app.json")};

  EditorRun save(S state = S::working) {
    EditorRun run("run-1", EditorJob::assemble, state, "codex", "gpt", std::nullopt, std::nullopt, std::nullopt, 100);
    // Set so that the tests can see the ending clear it.
    run.pid = 42;
    store->runs().saveRun(run);
    return run;
  }
  // Ends the saved run at time 500, with no tokens, result or question unless a test calls
  // RunEnd::end itself.
  std::optional<EditorRun> end(RunStateMachine::Outcome outcome, std::optional<double> cost = std::nullopt) {
    return RunEnd::end("run-1", *store, outcome, cost, std::nullopt, std::nullopt, std::nullopt, &programs, 500);
  }
};

}  // namespace

TEST_F(RunEndFilm, SpendAcrossSessions) {
  save();
  end({S::waitingForYou, {}, {}}, 0.40);
  auto run = *store->runs().run("run-1");
  EXPECT_DOUBLE_EQ(*run.spend, 0.40);
  EXPECT_DOUBLE_EQ(*run.sessionSpend, 0.40);
  // The cost is a running total for the session, so only the rise counts: 0.40 + (0.90 - 0.40) =
  // 0.90.
  end({S::waitingForYou, {}, {}}, 0.90);  // the same session, resumed
  EXPECT_DOUBLE_EQ(*store->runs().run("run-1")->spend, 0.90);
  // 0.25 is below the 0.90 last reported, which a running total can't be, so it's added whole:
  // 0.90 + 0.25 = 1.15.
  end({S::done, {}, {}}, 0.25);  // a new session starts again from nothing
  run = *store->runs().run("run-1");
  EXPECT_DOUBLE_EQ(*run.spend, 1.15);
  EXPECT_EQ(run.endedAt, 500);
  EXPECT_FALSE(run.pid);
  // Nothing here set this: the endings above recorded that codex is signed in.
  EXPECT_EQ(EditorSetup::signedIn(programs, EditorProgram::codex), true);
}

TEST_F(RunEndFilm, PausedRunsStayPaused) {
  save(S::paused);
  // A failure that arrives after the pause changes neither state nor reason, but cost, tokens,
  // summary and question are still kept and the pid is cleared.
  auto stored = RunEnd::end("run-1", *store, {S::failed, R::programQuit, "boom"}, 1.0, 10,
                            EditorResult{false, "Half", {"a"}}, RunEnd::Asked{300, true}, &programs, 500);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->state, S::paused);
  EXPECT_FALSE(stored->reason);
  EXPECT_EQ(stored->spend, 1.0);
  EXPECT_EQ(stored->tokens, 10);
  EXPECT_EQ(stored->summary, "Half");
  EXPECT_EQ(stored->askedAt, 300);
  EXPECT_EQ(stored->askedForOK, true);
  EXPECT_FALSE(stored->pid);
  // Done is let through: finished work replaces the pause.
  EXPECT_EQ(end({S::done, {}, {}})->state, S::done);
}

TEST_F(RunEndFilm, NotSignedInIsLearned) {
  save();
  // Starts from true, so the false below must come from the ending and not from a setting that was
  // never written.
  EditorSetup::put(programs, "editorSignedIn.codex", true);
  auto stored = end({S::failed, R::notSignedIn, "Not logged in"});
  EXPECT_EQ(stored->reason, R::notSignedIn);
  EXPECT_EQ(EditorSetup::signedIn(programs, EditorProgram::codex), false);
  // An unknown run id gives an empty result.
  EXPECT_FALSE(RunEnd::end("run-missing", *store, {S::done, {}, {}}, {}, {}, {}, {}, &programs, 1));
}

TEST(RunEnd, TurnoverChanges) {
  EditorRun run;
  run.program = "gemini";
  Turnover t;
  t.state = TurnoverState::cutting;
  // One note under way and one done, because failing stops only the first.
  t.progress = {{"a", NoteProgress::working}, {"b", NoteProgress::done}};
  RunEnd::failTurnover(t, R::notSignedIn, run);
  EXPECT_EQ(t.state, TurnoverState::failed);
  EXPECT_EQ(t.message, "Gemini CLI isn\u2019t signed in.");
  EXPECT_EQ(t.progress["a"], NoteProgress::stopped);
  EXPECT_EQ(t.progress["b"], NoteProgress::done);

  t.readBack.resize(1);
  // With the read-back approved, reopening goes straight to cutting; it also clears the message
  // and queues the stopped note again.
  t.readBackApproved = true;
  RunEnd::reopenTurnover(t);
  EXPECT_EQ(t.state, TurnoverState::cutting);
  EXPECT_FALSE(t.message);
  EXPECT_EQ(t.progress["a"], NoteProgress::queued);

  // An assembly returns to cutting even with waitForOK set and a read-back not approved here.
  Turnover assembly;
  assembly.kind = "assembly";
  assembly.state = TurnoverState::failed;
  assembly.waitForOK = true;
  assembly.readBack.resize(1);
  RunEnd::reopenTurnover(assembly);
  EXPECT_EQ(assembly.state, TurnoverState::cutting);
  // The copy keeps waitForOK and the read-back, so only the kind differs: notes go back to the
  // read-back for an OK.
  Turnover notes = assembly;
  notes.kind = "notes";
  notes.state = TurnoverState::failed;
  RunEnd::reopenTurnover(notes);
  EXPECT_EQ(notes.state, TurnoverState::readBack);

  // A late failure must not undo a delivery.
  Turnover delivered;
  delivered.state = TurnoverState::delivered;
  RunEnd::failTurnover(delivered, R::stuck, run);
  EXPECT_EQ(delivered.state, TurnoverState::delivered);
}

TEST(TechniqueJobDone, CountsOnlyATechniqueSavedSinceTheRunBegan) {
  TestFolder folder;
  // finished() takes no library path, so the environment has to point it at the test's folder.
  korvessan::testing::ScopedEnv techniques("KORVESSAN_TECHNIQUES_PATH", (folder / "Techniques").string());
  auto store = ProjectStore::create(folder / "F.korvessan", "F");
  EditorRun run("run-1", EditorJob::technique, S::working, "codex", "gpt", std::nullopt, std::nullopt, std::nullopt,
                100);
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A start 100 seconds ahead makes whatever is saved now older than the run, without any waiting.
  run.startedAt = now + 100;
  EXPECT_FALSE(EditorRunner::finished(run, *store)) << "no technique yet";
  TechniqueLibrary::save(
      std::nullopt,
      {{"name", "Glitch"}, {"kind", "recipe"}, {"summary", "S."}, {"when", "W."}, {"steps", JSONValue::array({"cut"})}},
      {}, folder / "Techniques");
  EXPECT_FALSE(EditorRunner::finished(run, *store)) << "saved before the run began";
  // The clock was read before the save, so the same technique now falls after the start.
  run.startedAt = now;
  EXPECT_TRUE(EditorRunner::finished(run, *store));
  // A folder that isn't a technique counts for nothing, however new.
  std::filesystem::create_directories(folder / "Techniques" / "loose");
  run.startedAt = now + 100;
  EXPECT_FALSE(EditorRunner::finished(run, *store));
}

// A style job is done by a style of the library saved since the run began:
// the house style, a folder that holds no readable style and files touched
// on the disk count for nothing.
TEST(StyleJobDone, CountsOnlyAStyleOfTheLibrarySavedSinceTheRunBegan) {
  TestFolder folder;
  const auto styles = folder / "Styles";
  korvessan::testing::ScopedEnv env("KORVESSAN_STYLES_PATH", styles.string());
  auto store = ProjectStore::create(folder / "F.korvessan", "F");
  EditorRun run("run-1", EditorJob::style, S::working, "codex", "gpt", std::nullopt, std::nullopt, std::nullopt, 100);
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  run.startedAt = now;
  struct Case {
    const char* what;
    const char* folder;
    std::optional<std::string> document;
  };
  // Doubled braces are literal ones in fmt. The time goes inside the document, so a row can date a
  // style apart from when its file is written.
  const auto saved = [](const char* name, double at) {
    return fmt::format(R"({{"name":"{}","updatedAt":{}}})", name, at);
  };
  // The rows stay on disk as the loop goes on, so each check also covers the ones before it. The
  // "old" file is written just now, yet its updatedAt of now - 2 rules it out.
  const std::vector<Case> nothing = {
      {"the house style saved", "house", saved("House style", now)},
      {"an empty new folder", "empty", std::nullopt},
      {"a style.json that doesn't read", "broken", "{not json"},
      {"a style.json with no name", "nameless", fmt::format(R"({{"summary":"S.","updatedAt":{}}})", now)},
      {"a style saved two seconds before", "old", saved("Old", now - 2)},
  };
  for (const auto& c : nothing) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(styles / c.folder);
    if (c.document) korvessan::testing::writeText(styles / c.folder / "style.json", *c.document);
    EXPECT_FALSE(EditorRunner::finished(run, *store));
  }
  // Half a second early still counts while two seconds doesn't, so the allowance before the start
  // lies between them.
  korvessan::testing::writeText(styles / "new" / "style.json", saved("New", now - 0.5));
  EXPECT_TRUE(EditorRunner::finished(run, *store)) << "saved half a second before the run began";
}
