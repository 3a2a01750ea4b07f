// Why a stopped run stopped, and what its row of buttons offers: the
// explanation by reason with the unfinished turnover, the note ranges, the
// copied details and the sign-in command picked out of the text.

#include "editor/runner/VirtualEventLoop.hpp"
#include "editor/runs/EditorRunsModel.hpp"
#include "editor/runs/EditorStopActions.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using korvessan::testing::TestFolder;
using R = EditorRunReason;
using A = EditorStopActions::Action;

namespace {

// The fields a stop explanation reads, held in memory.
class MemoryFilm : public RunsFilm {
public:
  // The film always answers as a preview with no store, so the tests fill its lists by hand.
  bool isPreview() const override { return true; }
  std::shared_ptr<ProjectStore> runsStore() const override { return nullptr; }
  const std::optional<Project>& project() const override { return project_; }
  const DirectingState& directing() const override { return directing_; }
  const std::vector<Turnover>& turnovers() const override { return turnoverList; }
  const std::vector<ReviewComment>& notes() const override { return noteList; }
  const std::vector<ReviewCut>& cuts() const override { return cutList; }
  const std::vector<EditorQuestion>& questions() const override { return questions_; }
  const Dailies& dailies() const override { return dailies_; }
  const std::optional<AVScript>& script() const override { return script_; }
  const std::optional<Breakdown>& breakdown() const override { return breakdown_; }
  std::vector<MediaAsset> footage() const override { return {}; }
  // Walks from the newest turnover back, so with several open ones the last added wins. It hands
  // back a copy, so a test that changes a state must do so in turnoverList and ask again.
  std::optional<Turnover> openTurnover() const override {
    for (auto t = turnoverList.rbegin(); t != turnoverList.rend(); ++t)
      if (isOpen(t->state)) return *t;
    return std::nullopt;
  }
  bool isLogging() const override { return false; }
  bool offline() const override { return false; }
  std::set<std::string> readyToLog(const std::vector<std::string>&) const override { return {}; }
  bool anySheetOpen() const override { return false; }
  bool setupSheetOpen() const override { return false; }
  void openSetupSheet() override {}
  void notify(const std::string&, const std::string&, const std::string&) override {}
  void showError(const std::string&) override {}
  void askToStop(const std::string&, std::function<void()>) override {}
  void reload() override {}

  // Left public so that a test can alter entries after adding them, such as cancelling a turnover
  // between two checks.
  std::vector<Turnover> turnoverList;
  std::vector<ReviewComment> noteList;
  std::vector<ReviewCut> cutList;

  // Notes numbered as given, with ids "note-<number>"; a negative number
  // makes a note without one.
  void numbered(std::initializer_list<int> numbers) {
    for (int n : numbers) {
      ReviewComment note;
      // A negative number still needs an id of its own: -1 gives "note-101" and -2 gives
      // "note-102", clear of the small numbers used for numbered notes. Its number field stays
      // unset.
      note.id = "note-" + std::to_string(n < 0 ? -n + 100 : n);
      if (n >= 0) note.number = n;
      noteList.push_back(note);
    }
  }
  // Ids count up from "turnover-1" within one film, and each turnover starts in the cutting state,
  // which counts as open. The returned reference points into the vector, so a further call may
  // invalidate it.
  Turnover& turnOver(std::vector<std::string> ids, std::string kind = "notes") {
    Turnover t;
    t.id = "turnover-" + std::to_string(turnoverList.size() + 1);
    t.kind = std::move(kind);
    t.noteIDs = std::move(ids);
    t.state = TurnoverState::cutting;
    turnoverList.push_back(t);
    return turnoverList.back();
  }
  // The explanations name the cut after the kept ones, so a count of 2 makes them speak of Cut 3.
  // Ids restart at "cut-0" on every call, so call it once per film to keep them distinct.
  void keptCuts(int count) {
    for (int i = 0; i < count; ++i) cutList.emplace_back("cut-" + std::to_string(i), "Cut", 0, "seq", 0);
  }

private:
  std::optional<Project> project_;
  DirectingState directing_;
  std::vector<EditorQuestion> questions_;
  Dailies dailies_;
  std::optional<AVScript> script_;
  std::optional<Breakdown> breakdown_;
};

// Every run is a failed turnover run whatever its reason, with no detail and no turnover id; tests
// that need those, or another job, set them afterwards. The program is a plain string, so a name
// the editor doesn't know can be passed too.
EditorRun stoppedRun(std::optional<R> reason, std::string program = "claudeCode") {
  EditorRun run("run-7", EditorJob::turnover, EditorRunState::failed, std::move(program), "claude-opus", std::nullopt,
                std::nullopt, std::nullopt, 100);
  run.reason = reason;
  return run;
}

// Member order matters here: the model is built from the programs and the loop, and members are
// destroyed in reverse order, so the model goes before either of them.
class StopBody : public ::testing::Test {
public:
  TestFolder folder;
  VirtualEventLoop loop;
  std::unique_ptr<EditorPrograms> programs;
  std::unique_ptr<EditorRunsModel> model;
  MemoryFilm film;

  void SetUp() override {
    EditorPrograms::Probes probes;
    // Finding nothing means no program has an install record until a test puts one in with
    // setPreview. The update command in the explanations depends on that record.
    probes.find = [](EditorProgram) -> std::optional<EditorInstall> { return std::nullopt; };
    probes.loginPath = [] {};
    probes.checkSignedIn = [](const EditorInstall&, const std::string&, bool) { return SignInCheck::signedIn(); };
    probes.hasShellKey = [](EditorProgram) { return false; };
    // The programs must exist before the model, which is given a reference to them. Settings go to
    // a file in the test's own folder.
    programs = std::make_unique<EditorPrograms>(loop, std::make_shared<SettingsStore>(folder / "prefs.json"), probes);
    model = std::make_unique<EditorRunsModel>(*programs, loop, nullptr);
  }
};

}  // namespace

// A dash joins numbers that follow on without a gap, even just two of them, as 4 and 5 do.
// Otherwise they are listed in ascending order, so 6, 1, 3 reads "1, 3 and 6". Notes without a
// number, or whose id isn't in the film, are passed over, and when no number remains the text
// falls back to "your notes".
TEST_F(StopBody, NoteRangesRunOnlyOverNumbersWithoutGapsOrRepeats) {
  struct Case {
    std::vector<int> numbers;  // negative: a note without a number
    std::vector<std::string> extraIDs;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{2, 3, 4}, {}, "notes 2–4"},
      {{4, 5}, {}, "notes 4–5"},
      {{1, 3, 6}, {}, "notes 1, 3 and 6"},
      {{6, 1, 3}, {}, "notes 1, 3 and 6"},
      {{5}, {}, "note 5"},
      {{}, {}, "your notes"},
      {{-1, -2}, {"note-missing"}, "your notes"},
      {{7, -1}, {"note-missing"}, "note 7"},
      {{3, 1}, {}, "notes 1 and 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // A fresh film for each case, because numbered() only ever appends and notes from an earlier
    // case would remain.
    MemoryFilm f;
    std::vector<std::string> ids;
    for (int n : c.numbers) {
      // Added one at a time so that the last note in the list is the one just made, and its
      // generated id can be collected.
      f.numbered({n});
      ids.push_back(f.noteList.back().id);
    }
    // These ids are turned over without a matching note in the film.
    for (const auto& id : c.extraIDs) ids.push_back(id);
    const Turnover& t = f.turnOver(ids);
    EXPECT_EQ(EditorRunsModel::noteRange(t, f), c.expected);
  }
}

TEST_F(StopBody, ARepeatedNumberBreaksTheRun) {
  MemoryFilm f;
  f.numbered({2, 3});
  // Built by hand because numbered() derives the id from the number and would give both notes the
  // id "note-3".
  ReviewComment twin;
  twin.id = "note-twin";
  twin.number = 3;
  f.noteList.push_back(twin);
  const Turnover& t = f.turnOver({"note-2", "note-3", "note-twin"});
  // From 2 to 3 there are two numbers but three notes, so a range would hide one. The repeated
  // number is listed twice instead.
  EXPECT_EQ(EditorRunsModel::noteRange(t, f), "notes 2, 3 and 3");
}

// The run's own turnover is open in every case, so a missing sentence about it comes from the
// reason alone. Not signed in, offline, out of date and stuck add the sentence; the others leave
// it out.
TEST_F(StopBody, EveryReasonExplainsItselfAndOnlySomeTellOfTheTurnover) {
  film.keptCuts(2);
  film.numbered({2, 3, 4});
  film.turnOver({"note-2", "note-3", "note-4"});
  // Two kept cuts make the unfinished one Cut 3, and the three consecutive notes read as a range.
  // The leading space is part of the text because the sentence follows another.
  const std::string open = " Cut 3 isn’t finished; notes 2–4 are still turned over.";
  struct Case {
    std::optional<R> reason;
    // The detail plays a different part by reason. For programQuit and spendCap it replaces the
    // whole standard text, while for stuck it is quoted inside the sentence as the last thing
    // being done.
    std::optional<std::string> detail;
    std::string expected;
  };
  // A run with no reason gets the same words as stoppedWithoutFinishing. Paused and stopped-by-you
  // runs get an empty body, even with a turnover open.
  const std::vector<Case> cases = {
      {R::notInstalled, std::nullopt, "Korvessan couldn’t find Claude Code on this computer."},
      {R::notSignedIn, std::nullopt, "Open a terminal, run claude, and sign in. Then try again." + open},
      {R::offline, std::nullopt, "It will try again when this computer is back online." + open},
      {R::programQuit, std::nullopt, "It quit without saying why."},
      {R::programQuit, "segfault at 0x0", "segfault at 0x0"},
      {R::stoppedWithoutFinishing, std::nullopt, "It ended without delivering Cut 3."},
      {std::nullopt, std::nullopt, "It ended without delivering Cut 3."},
      {R::spendCap, std::nullopt, "Services can’t make anything more this month."},
      {R::spendCap, "Your $20 limit is spent.", "Your $20 limit is spent."},
      {R::pausedByQuit, std::nullopt, ""},
      {R::stoppedByYou, std::nullopt, ""},
      {R::outOfDate, std::nullopt,
       "It’s older than Korvessan needs. In a terminal, run claude update, then try again." + open},
      {R::stuck, std::nullopt,
       "It stopped answering twice. Korvessan started it again once, and it got stuck again." + open},
      {R::stuck, "Trimming scene 2",
       "It stopped answering twice, the last time while “Trimming scene 2”. Korvessan started it again once, and "
       "it got stuck again." +
           open},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EditorRun run = stoppedRun(c.reason);
    run.detail = c.detail;
    // Must match the id turnOver() gave the film's only turnover, or the added sentence would be
    // missing from the cases that expect it.
    run.turnoverID = "turnover-1";
    EXPECT_EQ(model->stopBody(run, film), c.expected);
  }
}

// The sentence appears only when the run names a turnover, the film has that one and it is still
// open. Each check below changes one of these while the reason stays offline.
TEST_F(StopBody, TheTurnoverSentenceNeedsTheRunsOwnOpenTurnover) {
  film.keptCuts(1);
  film.numbered({5});
  film.turnOver({"note-5"});
  EditorRun run = stoppedRun(R::offline);
  const std::string base = "It will try again when this computer is back online.";
  EXPECT_EQ(model->stopBody(run, film), base);  // the run names no turnover
  // The film does have an open turnover, but under another id, so it must not be described as this
  // run's.
  run.turnoverID = "turnover-9";
  EXPECT_EQ(model->stopBody(run, film), base);
  run.turnoverID = "turnover-1";
  EXPECT_EQ(model->stopBody(run, film), base + " Cut 2 isn’t finished; note 5 is still turned over.");
  // Changed in the film's own list, since openTurnover() reads the state afresh. Cancelled no
  // longer counts as open, so the sentence goes although the id still matches.
  film.turnoverList.back().state = TurnoverState::cancelled;
  EXPECT_EQ(model->stopBody(run, film), base);

  // A second film starts its ids again, so its turnover is "turnover-1" too. An assembly turnover
  // has wording of its own, which names neither a cut number nor the notes it holds.
  MemoryFilm assembly;
  assembly.numbered({1, 2});
  assembly.turnOver({"note-1", "note-2"}, "assembly");
  run.turnoverID = "turnover-1";
  EXPECT_EQ(model->stopBody(run, assembly), base + " The assembly isn’t finished; your circles are safe.");
}

// The reason is the same throughout, so the job alone picks the words. Only the turnover job uses
// the cut count: three kept cuts make it Cut 4.
TEST_F(StopBody, JobsEndingEarlyHaveTheirOwnWords) {
  film.keptCuts(3);
  const std::vector<std::pair<EditorJob, std::string>> cases = {
      {EditorJob::logFootage, "It ended before every take was logged."},
      {EditorJob::assemble, "It ended without delivering the assembly."},
      {EditorJob::turnover, "It ended without delivering Cut 4."},
      {EditorJob::finish, "It ended before finishing was done."},
      {EditorJob::style, "It ended before the style was saved."},
      {EditorJob::technique, "It ended before the technique was saved."},
      {EditorJob::script, "It ended before the picture column was written."},
      {EditorJob::breakdown, "It ended before the breakdown was done."},
  };
  for (const auto& [job, expected] : cases) {
    SCOPED_TRACE(expected);
    EditorRun run = stoppedRun(R::stoppedWithoutFinishing);
    // Replaces the turnover job that stoppedRun() gives every run.
    run.job = job;
    EXPECT_EQ(model->stopBody(run, film), expected);
  }
}

// None of these runs names a turnover, so each body is the bare explanation. An unknown program
// string such as "someAgent" is worded as Claude Code.
TEST_F(StopBody, ProgramsNameTheirOwnCommandsAndAnUnknownOneIsClaudeCode) {
  EXPECT_EQ(model->stopBody(stoppedRun(R::notSignedIn, "codex"), film),
            "Open a terminal, run codex login, and sign in. Then try again.");
  EXPECT_EQ(model->stopBody(stoppedRun(R::notInstalled, "gemini"), film),
            "Korvessan couldn’t find Gemini CLI on this computer.");
  EXPECT_EQ(model->stopBody(stoppedRun(R::notInstalled, "someAgent"), film),
            "Korvessan couldn’t find Claude Code on this computer.");
  // Without an install record the package manager's command; with one, the
  // command for where it was installed.
  EXPECT_EQ(model->stopBody(stoppedRun(R::outOfDate, "codex"), film),
            "It’s older than Korvessan needs. In a terminal, run npm install -g @openai/codex@latest, then try again.");
  programs->setPreview({{EditorProgram::codex, {EditorProgram::codex, "/usr/local/bin/codex", "0.1", std::nullopt}}},
                       {});
  // Without the record the next check would get the package manager's command again, so stop here
  // if it didn't take.
  ASSERT_TRUE(programs->install(EditorProgram::codex));
  // The expected command is computed for the same path, so this checks that the install's location
  // reaches the sentence, not how the command itself is worded.
  EXPECT_EQ(model->stopBody(stoppedRun(R::outOfDate, "codex"), film),
            "It’s older than Korvessan needs. In a terminal, run " +
                EditorProgram(EditorProgram::codex).updateCommand(std::string("/usr/local/bin/codex")) +
                ", then try again.");
}

// Compares the whole row, so the order of buttons and their ghost flags count as well as which
// ones appear. Inside the turnover, offline and notSignedIn lose "try again" and offer to take the
// turnover back, while stuck offers both. Limits, pauses and your own stops give the same row in
// either place.
TEST(StopActions, TheRowFollowsTheReasonAndWhereItSits) {
  using B = std::vector<std::pair<A, bool>>;  // action, ghost
  struct Case {
    std::optional<R> reason;
    bool inTurnover;
    // Taking the turnover back needs this to be true. For stoppedWithoutFinishing inside the
    // turnover, that button is the whole row, so without an open turnover the row is empty.
    bool ownOpen;
    B expected;
  };
  const std::vector<Case> cases = {
      {R::notInstalled, false, true, {{A::copyInstall, false}, {A::chooseEditor, true}}},
      {R::notInstalled, true, true, {{A::copyInstall, false}, {A::chooseEditor, true}}},
      {R::notSignedIn, false, true, {{A::openTerminal, false}, {A::tryAgain, false}}},
      {R::notSignedIn, true, true, {{A::openTerminal, false}, {A::takeBack, true}}},
      {R::offline, false, true, {{A::tryAgain, false}}},
      {R::offline, true, true, {{A::takeBack, true}}},
      {R::programQuit, false, true, {{A::tryAgain, false}, {A::copyDetails, true}}},
      {R::programQuit, true, true, {{A::copyDetails, false}, {A::takeBack, true}}},
      {R::stoppedWithoutFinishing, false, true, {{A::tryAgain, false}, {A::takeBack, true}}},
      {R::stoppedWithoutFinishing, false, false, {{A::tryAgain, false}}},
      {R::stoppedWithoutFinishing, true, true, {{A::takeBack, true}}},
      {R::stoppedWithoutFinishing, true, false, {}},
      {std::nullopt, false, false, {{A::tryAgain, false}}},
      {R::spendCap, false, true, {{A::changeLimit, false}, {A::continueWithoutServices, true}}},
      {R::spendCap, true, false, {{A::changeLimit, false}, {A::continueWithoutServices, true}}},
      {R::pausedByQuit, false, false, {{A::resume, false}, {A::notNow, true}}},
      {R::pausedByQuit, true, false, {{A::resume, false}, {A::notNow, true}}},
      {R::stoppedByYou, false, false, {{A::start, false}}},
      {R::stoppedByYou, true, false, {{A::start, false}}},
      {R::outOfDate, false, true, {{A::copyUpdate, false}, {A::openTerminal, true}, {A::tryAgain, false}}},
      {R::outOfDate, true, true, {{A::copyUpdate, false}, {A::openTerminal, true}, {A::takeBack, true}}},
      {R::stuck, false, true, {{A::tryAgain, false}}},
      {R::stuck, true, true, {{A::tryAgain, false}, {A::takeBack, true}}},
  };
  for (const auto& c : cases) {
    // The reason's value is used as an index into the name table, so the table has to keep the
    // order of the enum.
    SCOPED_TRACE(std::string(c.reason ? EnumNames<R>::names[int(*c.reason)].second : "none") +
                 (c.inTurnover ? " in the turnover" : " elsewhere") + (c.ownOpen ? ", own turnover open" : ""));
    // Keeps just the action and the ghost flag; ids and labels have a test of their own below.
    B got;
    for (const auto& b : EditorStopActions::buttons(c.reason, c.inTurnover, c.ownOpen))
      got.emplace_back(b.action, b.ghost);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(StopActions, EveryButtonHasItsLabel) {
  std::map<std::string, std::string> labels;
  // These reasons, taken both inside and outside the turnover, together bring up every id in the
  // expected map. The own turnover is passed as open because the take-back button depends on it.
  // Equal ids share one entry, so a later label overwrites an earlier one.
  for (auto reason :
       {R::notInstalled, R::notSignedIn, R::programQuit, R::spendCap, R::pausedByQuit, R::stoppedByYou, R::outOfDate})
    for (bool inTurnover : {false, true})
      for (const auto& b : EditorStopActions::buttons(reason, inTurnover, true)) labels[b.id] = b.label;
  EXPECT_EQ(labels, (std::map<std::string, std::string>{{"copyInstall", "Copy install command"},
                                                        {"copyUpdate", "Copy update command"},
                                                        {"copyDetails", "Copy details"},
                                                        {"chooseEditor", "Choose another editor…"},
                                                        {"changeLimit", "Change limit…"},
                                                        {"openTerminal", "Open a terminal"},
                                                        {"tryAgain", "Try again"},
                                                        {"continueWithoutServices", "Continue without services"},
                                                        {"takeBack", "Take the turnover back"},
                                                        {"resume", "Resume"},
                                                        {"notNow", "Not now"},
                                                        {"start", "Start"}}));
}

// The text has a headline, the detail on its own line, and a line for the run. In that last line
// program, version and effort are separated by spaces, the larger parts by dots.
TEST(StopActions, DetailsNameTheStopTheRunAndItsSession) {
  EditorRun run = stoppedRun(R::programQuit);
  run.detail = "panic: out of memory";
  run.effort = "high";
  run.session = "8a1f";
  EXPECT_EQ(
      EditorStopActions::details(run),
      "The editor quit unexpectedly.\npanic: out of memory\nRun run-7 · claudeCode claude-opus high · session 8a1f");
  // A run without a reason gets the same headline as programQuit. With no detail its line
  // disappears rather than staying blank, and a missing session shows as a dash.
  EditorRun bare = stoppedRun(std::nullopt, "codex");
  // stoppedRun() fills the version with "claude-opus"; emptied, it leaves no stray space after the
  // program's name.
  bare.version = "";
  EXPECT_EQ(EditorStopActions::details(bare), "The editor quit unexpectedly.\nRun run-7 · codex · session –");
}

// The sentence is split in three around the command, so that the command can be shown differently
// from the words before and after it. The match is exact about case and needs the comma directly
// after the command.
TEST(StopActions, TheSignInCommandIsPickedOutOfItsSentenceOnly) {
  const auto codex = EditorStopActions::styled("Open a terminal, run codex login, and sign in.", EditorProgram::codex);
  ASSERT_TRUE(codex);
  EXPECT_EQ(*codex, (EditorStopActions::StyledBody{"Open a terminal, run ", "codex login", ", and sign in."}));
  // Claude Code's command without its comma, another program's, and the
  // update sentence stay plain.
  EXPECT_FALSE(
      EditorStopActions::styled("In a terminal, run claude update, then try again.", EditorProgram::claudeCode));
  // The sentence holds Claude Code's command but is asked about for codex, so nothing matches.
  EXPECT_FALSE(EditorStopActions::styled("Open a terminal, run claude, and sign in.", EditorProgram::codex));
  EXPECT_FALSE(EditorStopActions::styled("Open a terminal, Run claude, and sign in.", EditorProgram::claudeCode));
  // The first occurrence only.
  const auto twice = EditorStopActions::styled("run gemini, then run gemini, again", EditorProgram::gemini);
  // Stops before an empty optional is dereferenced below.
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->before, "run ");
  EXPECT_EQ(twice->after, ", then run gemini, again");
}

TEST(StopActions, InstallCommandsAndTheInstallerAddress) {
  // Codex and Gemini come from the package manager, so the address passed in has no effect on
  // their command.
  EXPECT_EQ(EditorStopActions::installCommand(EditorProgram::codex, "x"), "npm install -g @openai/codex");
  EXPECT_EQ(EditorStopActions::installCommand(EditorProgram::gemini, "x"), "npm install -g @google/gemini-cli");
  const std::string fallback(EditorStopActions::defaultClaudeInstaller);
  // Checks the form rather than the full address, so the default may change as long as it meets
  // these two conditions.
  EXPECT_TRUE(fallback.starts_with("https://") && fallback.ends_with("/install.sh"));
  struct Case {
    std::optional<std::string> preference;
    std::string address;
  };
  // A preferred address is used only if it starts with https, names a host and ends in
  // "/install.sh"; otherwise the default takes its place. Spaces, semicolons and "$(" also rule it
  // out, because the address is pasted unquoted into a shell command, where they would have a
  // meaning of their own.
  const std::vector<Case> cases = {
      {std::nullopt, fallback},
      {"https://example.org/cli/install.sh", "https://example.org/cli/install.sh"},
      {"http://example.org/install.sh", fallback},
      {"https://example.org/setup.sh", fallback},
      {"https:///install.sh", fallback},
      {"https://example.org/$(rm -rf ~)/install.sh", fallback},
      {"https://example.org/a;b/install.sh", fallback},
      {"https://example.org/a b/install.sh", fallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preference.value_or("none"));
    const std::string address = EditorStopActions::claudeInstaller(c.preference);
    EXPECT_EQ(address, c.address);
    // Built from the address that was chosen, so a rejected preference never shows up in the
    // command.
    EXPECT_EQ(EditorStopActions::installCommand(EditorProgram::claudeCode, address),
              "curl -fsSL " + address + " | bash");
  }
}
