// The editor popover's chip and sentence, on preview films set up to give
// each pill state.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/notes/NotesFixtures.hpp"
#include "app/rooms/runs/RunsFixtures.hpp"
#include "app/rooms/system/EditorStatusText.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

using C = EditorPillState::Case;

// The kind decides what the film says is being made: "assembly" names the assembly, "notes" the
// next numbered cut. Phase, message and progress keep their defaults for a test to fill.
Turnover cutting(std::string kind, std::vector<std::string> noteIDs) {
  Turnover t;
  t.id = "t1";
  t.kind = std::move(kind);
  t.state = TurnoverState::cutting;
  t.noteIDs = std::move(noteIDs);
  return t;
}

EditorQuestion question(const std::string& id, const std::string& kind, const std::string& text) {
  EditorQuestion q;
  q.id = id;
  q.kind = kind;
  q.text = text;
  return q;
}

std::vector<ReviewCut> kept(int n) {
  std::vector<ReviewCut> cuts;
  // Numbers start at 1, so kept(2) holds Cut 1 and Cut 2 and the next one is Cut 3; kept(0) would
  // be an empty list.
  for (int i = 1; i <= n; ++i) cuts.emplace_back("cut-" + std::to_string(i), "Cut " + std::to_string(i), i, "s", i);
  return cuts;
}

// Runs each row on a film of its own: the row's setup puts state straight into the model, then the
// pill, the chip and the sentence are read from that same film.
TEST(EditorStatusWords, EachPillStateHasItsChipAndSentence) {
  struct Case {
    const char* name;
    std::function<void(FilmModel&)> setUp;
    C pill;
    EditorStatusText::Chip chip;
    std::string sentence;
  };
  const Case cases[] = {
      {"an empty film",
       [](FilmModel&) {},
       C::ready,
       {"Ready", "ok"},
       "Nothing in progress. Circle takes in Dailies, then ask for the assembly."},
      {"kept cuts and no notes",
       [](FilmModel& f) { f.state().setCuts(kept(2)); },
       C::ready,
       {"Ready", "ok"},
       "Nothing in progress. Write notes on Cut 2 and turn them over when you’re done."},
      {"cutting after two kept cuts",
       [](FilmModel& f) {
         f.state().setCuts(kept(2));
         f.state().setTurnovers({cutting("notes", {"n1"})});
       },
       C::working,
       {"Cutting", "agent"},
       "Cutting Cut 3."},
      {"the editor's detail gains a full stop",
       [](FilmModel& f) {
         f.state().setCuts(kept(2));
         f.state().setTurnovers({cutting("notes", {"n1"})});
         EditorStatus s;
         s.phase = "cutting";
         // No full stop here: the sentence has to add it, giving "Cutting Cut 3." and then
         // "Trimming the opening."
         s.detail = "Trimming the opening";
         f.state().setEditorStatus(s);
       },
       C::working,
       {"Cutting", "agent"},
       "Cutting Cut 3. Trimming the opening."},
      {"a detail with its full stop stays",
       [](FilmModel& f) {
         f.state().setCuts(kept(2));
         f.state().setTurnovers({cutting("notes", {"n1"})});
         EditorStatus s;
         // The stop is already there and must not be doubled. The phase is left unset, unlike the
         // row above, so the detail is enough by itself.
         s.detail = "Trimming the opening.";
         f.state().setEditorStatus(s);
       },
       C::working,
       {"Cutting", "agent"},
       "Cutting Cut 3. Trimming the opening."},
      {"no editor detail: the turnover's phase",
       [](FilmModel& f) {
         f.state().setCuts(kept(2));
         auto t = cutting("notes", {"n1"});
         t.phase = "Reading the notes";
         f.state().setTurnovers({t});
         // A status is present but has no detail, which is what sends the sentence on to the
         // turnover's phase.
         f.state().setEditorStatus(EditorStatus{});
       },
       C::working,
       {"Cutting", "agent"},
       "Cutting Cut 3. Reading the notes."},
      {"footage still to log, no turnover: the pill's own words",
       [](FilmModel& f) {
         Project p;
         MediaAsset take;
         take.id = "asset-1";
         take.path = "/footage/quay.mov";
         // One take in the project and no dailies: nothing is logged yet, so the count reads 0 of
         // 1. With no turnover to describe, the sentence is the chip's words with a full stop.
         p.assets.push_back(take);
         f.state().setProject(p);
       },
       C::working,
       {"Logging 0 of 1", "agent"},
       "Logging 0 of 1."},
      {"the assembly, whatever cuts exist",
       [](FilmModel& f) {
         f.state().setCuts(kept(2));
         // The kind outranks the kept cuts. Judged by the cuts alone this would be announced as
         // Cut 3.
         f.state().setTurnovers({cutting("assembly", {})});
       },
       C::assembling,
       {"Assembling", "agent"},
       "Building the assembly from your circled takes."},
      {"one question",
       [](FilmModel& f) {
         f.state().setCuts(kept(2));
         f.state().setTurnovers({cutting("notes", {"n1"})});
         // The turnover is still cutting, yet the question moves the pill from working to asks;
         // the sentence goes on naming Cut 3 as the one to finish.
         f.state().setQuestions({question("q1", "question", "Which take?")});
       },
       C::asks,
       {"1 question", "agent"},
       "I need your call on one thing before I finish Cut 3."},
      {"two can't-dos: the first one's words",
       [](FilmModel& f) {
         f.state().setTurnovers({cutting("notes", {"n1"})});
         // The chip counts both questions while the sentence quotes the first, so "Nor this." must
         // not appear and the order of the list matters.
         f.state().setQuestions({question("q1", "cant", "The shot isn’t there."), question("q2", "cant", "Nor this.")});
       },
       C::cant,
       {"Can’t do 2", "bad"},
       "The shot isn’t there."},
      {"offline",
       [](FilmModel& f) { f.layers().setOffline(true); },
       C::offline,
       {"Offline", "plain"},
       "You’re offline. An editor that works online picks up when you’re back."},
      {"paused",
       [](FilmModel& f) {
         DirectingState d;
         d.editorPaused = true;
         f.state().setDirecting(d);
       },
       C::paused,
       {"Paused", "plain"},
       "Paused. Nothing will change until you resume."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    c.setUp(film);
    // Checked first and fatally: with the wrong pill, the chip and sentence would be compared for
    // a case the row isn't about. A failure ends the test here, so later rows don't run.
    ASSERT_EQ(film.queries().pill().kind, c.pill) << film.queries().pill().words();
    EXPECT_EQ(EditorStatusText::chip(film), c.chip);
    EXPECT_EQ(EditorStatusText::sentence(film), c.sentence);
  }
}

TEST(EditorStatusWords, NextCutNoteNumberAndWork) {
  FilmModel film;
  // No cuts and no turnover: the first thing to be made is the assembly.
  EXPECT_EQ(EditorStatusText::nextCut(film), "the assembly");
  film.state().setCuts(kept(2));
  EXPECT_EQ(EditorStatusText::nextCut(film), "Cut 3");
  film.state().setTurnovers({cutting("assembly", {})});
  EXPECT_EQ(EditorStatusText::nextCut(film), "the assembly");

  ReviewComment four;
  four.id = "n4";
  four.number = 4;
  ReviewComment unnumbered;
  unnumbered.id = "n5";
  film.state().setNotes({four, unnumbered});
  // Three kinds of note id: n9 is not among the film's notes, n4 has the number 4, n5 is there
  // without a number.
  auto t = cutting("notes", {"n9", "n4", "n5"});
  film.state().setTurnovers({t});
  // No progress has been reported, so no note is current and there is no value at all, as opposed
  // to the dash below.
  EXPECT_EQ(EditorStatusText::currentNoteNumber(film), std::nullopt);
  // n9 is passed over because it is done. n4 and n5 are both being worked on, and the one listed
  // first gives the number.
  t.progress = {{"n9", NoteProgress::done}, {"n4", NoteProgress::working}, {"n5", NoteProgress::working}};
  film.state().setTurnovers({t});
  EXPECT_EQ(EditorStatusText::currentNoteNumber(film), "4");
  // Work is under way on a note that has no number: the dash says so, where an empty value would
  // mean no note is being worked on.
  t.progress = {{"n5", NoteProgress::working}};
  film.state().setTurnovers({t});
  EXPECT_EQ(EditorStatusText::currentNoteNumber(film), "–");
  t.progress = {{"gone", NoteProgress::working}};
  // An id with no matching note reads the same as a note without a number.
  t.noteIDs = {"gone"};
  film.state().setTurnovers({t});
  EXPECT_EQ(EditorStatusText::currentNoteNumber(film), "–");

  const std::pair<EditorJob, const char*> phrases[] = {{EditorJob::logFootage, "Your footage is in"},
                                                       {EditorJob::assemble, "You asked for the assembly"},
                                                       {EditorJob::turnover, "Your notes are turned over"},
                                                       {EditorJob::finish, "Picture is locked"},
                                                       {EditorJob::style, "You asked for a style"},
                                                       {EditorJob::technique, "You gave it a video to learn from"},
                                                       {EditorJob::script, "Your script is in"},
                                                       {EditorJob::breakdown, "You OK’d the script"}};
  for (auto [job, phrase] : phrases) EXPECT_EQ(EditorStatusText::work(job), phrase);
  // A preview never shows the own-session note.
  EXPECT_FALSE(EditorStatusText::showsOwnSessionNote(film));
}

}  // namespace

// Every row ends at the stopped pill but takes its sentence from a different source: a failed run
// speaks through its reason, one that is done through the turnover's message or the fallback.
TEST(EditorStatusWords, AFailedRunSaysTheStoppedNoticesWordsTitleThenBody) {
  struct Case {
    const char* name;
    std::optional<EditorRunReason> reason;
    EditorRunState state;
    std::optional<std::string> message;
    std::string sentence;
  };
  const Case cases[] = {
      {"not signed in, the turnover left unfinished",
       EditorRunReason::notSignedIn,
       EditorRunState::failed,
       {},
       "Claude Code isn’t signed in. Open a terminal, run claude, and sign in. Then try again. "
       "Cut 4 isn’t finished; notes 1–7 are still turned over."},
      // A body with nothing to add leaves the title alone, no blank after it.
      {"stopped by the director", EditorRunReason::stoppedByYou, EditorRunState::failed, {}, "You stopped the editor."},
      // A run that didn't fail: the turnover's own message, else the fallback.
      {"done, with a message", std::nullopt, EditorRunState::done, std::string("The editor isn’t signed in."),
       "The editor isn’t signed in."},
      {"done, no message",
       std::nullopt,
       EditorRunState::done,
       {},
       "I stopped before finishing. Your notes are safe; try again when you’re ready."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The numbers in the first row's sentence, Cut 4 and notes 1–7, come from this fixture film
    // and not from the row.
    auto film = NotesFixtures::cuttingFilm(
        {{1, NoteProgress::done}, {5, NoteProgress::done}, {3, NoteProgress::stopped}}, {1, 5}, 96, std::nullopt);
    auto turnovers = film->turnovers();
    turnovers.front().state = TurnoverState::failed;
    turnovers.front().message = c.message;
    // The list was copied out above, so the edits reach the film when it is set back here.
    film->state().setTurnovers(turnovers);
    film->runs().setPreviewStarts(true);
    film->runs().setRuns({RunsFixtures::run(c.state, c.reason)});
    ASSERT_EQ(film->queries().pill().kind, C::stopped) << film->queries().pill().words();
    EXPECT_EQ(EditorStatusText::sentence(*film), c.sentence);
  }
}
