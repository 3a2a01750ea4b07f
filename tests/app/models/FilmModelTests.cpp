/*
 * Covers the film model from its single values up to a film that other processes write to. The
 * state tests mostly fill a model without a folder through its setters and read the derived views:
 * default room, notes sheet, reel of changes, editor pill, room bar and scene strip. The live
 * tests open a film folder twice, as the model and as the fixture's `store`; a write through
 * `store` adds events, and film->refresh reads those past its cursor and reloads what their kinds
 * call for. Some live tests damage or lock the database files to check how the model opens the
 * film again.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "core/db/DatabaseQueue.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/timeline/SpanSignature.hpp"
#include "editor/jobs/FinishingPass.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <gtest/gtest.h>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Counts lines that contain the text, not occurrences within a line. The whole log is read, so the
// text has to be one that no unrelated line carries. A file that can't be opened gives 0.
int logCount(const std::string& text) {
  std::ifstream in(KorvessanLog::file());
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line.find(text) != std::string::npos;
  return n;
}

// A plain director's note: written, and placed at the moment 3 s. Tests that need another state,
// author or place change the returned value; clearing `time` makes it a note on the whole cut
// unless a range is given.
ReviewComment sheetNote(const std::string& id, std::optional<int64_t> number, double createdAt) {
  ReviewComment n;
  n.id = id;
  n.number = number;
  n.createdAt = createdAt;
  n.scope = "moment";
  n.time = MediaTime::fromSeconds(3);
  n.noteState = NoteState::written;
  return n;
}

// `length` is a duration and not an end point: answerIn("cut-2", 10, 2) covers 10–12 s. The cut is
// given by ID, and the views match answers to cuts by it, so a mistyped ID makes the answer drop
// out silently.
NoteAnswer answerIn(const std::string& cutID, double start, double length, const std::string& state = "unreviewed") {
  NoteAnswer a;
  a.cutID = cutID;
  a.range = MediaRange(MediaTime::fromSeconds(start), MediaTime::fromSeconds(length));
  a.state = state;
  return a;
}

ReviewCut cut(const std::string& id, const std::string& name, double createdAt) {
  return ReviewCut(id, name, 1, "seq", createdAt);
}

// Approval and open questions are independent here: script(true, 2) is OK'd and still has two rows
// waiting for an answer. The time in `okAt` has no meaning beyond being set.
AVScript script(bool approved, int openQuestions = 0) {
  AVScript s;
  for (int i = 0; i < openQuestions; ++i) {
    AVRow row = AVRow::make("row-" + std::to_string(i), std::nullopt, {"A hand"}, {});
    row.question = PrepQuestion{};
    s.rows.push_back(row);
  }
  if (approved) s.okAt = 100;
  return s;
}

}  // namespace

// --- State: change-only signals, in-place changes, the error line -----------------------------

class FilmModelStateTest : public ::testing::Test {
protected:
  AppPlaces places;
};

// Each setter is called twice to learn its rule for telling observers. Brief, notes, project and
// draft text compare by value and stay silent on a repeat. Events, marks and the sweep token tell
// every time. A toast falls between: the same toast again is silent, another one with equal words
// is not.
TEST_F(FilmModelStateTest, AFreshModelAndWhatTellsItsObservers) {
  FilmModel film;
  EXPECT_EQ(film.room(), Room::cut);
  EXPECT_FALSE(film.sheet());
  EXPECT_EQ(film.writing().notesTab(), NotesTab::sheet);
  EXPECT_FALSE(film.writing().draftKind());
  EXPECT_EQ(film.cursor(), -1);
  EXPECT_EQ(film.runs().previewStarts(), false);
  EXPECT_FALSE(film.runtime());

  QSignalSpy brief(&film.state(), &FilmState::briefChanged);
  QSignalSpy notes(&film.state(), &FilmState::notesChanged);
  QSignalSpy project(&film.state(), &FilmState::projectChanged);
  QSignalSpy events(&film.state(), &FilmState::eventsChanged);
  QSignalSpy toast(&film.layers(), &FilmLayers::toastChanged);
  QSignalSpy marks(&film.screenings(), &FilmScreenings::screeningMarkIDsChanged);
  QSignalSpy sweep(&film.layers(), &FilmLayers::sweepTokenChanged);
  QSignalSpy draft(&film.writing(), &FilmWriting::draftTextChanged);
  QSignalSpy derived(&film, &FilmModel::derivedChanged);

  Brief b;
  b.logline = "A quiet film";
  film.state().setBrief(b);
  film.state().setBrief(b);
  film.state().setNotes({sheetNote("n1", 1, 1)});
  film.state().setNotes({sheetNote("n1", 1, 1)});
  Project p;
  p.name = "Harbour";
  film.state().setProject(p);
  film.state().setProject(p);
  EXPECT_EQ(brief.count(), 1);
  EXPECT_EQ(notes.count(), 1);
  EXPECT_EQ(project.count(), 1);
  // The same text in another normal form is the same text.
  film.writing().setDraftText("caf\u00e9");
  film.writing().setDraftText("cafe\u0301");
  EXPECT_EQ(draft.count(), 1);

  // The list is empty both times and still tells twice, so a listener can't take the signal to
  // mean that the events differ.
  film.state().setEvents({});
  film.state().setEvents({});
  EXPECT_EQ(events.count(), 2);
  auto shown = Toast::make("Saved");
  film.layers().setToast(shown);
  film.layers().setToast(shown);
  // Built anew with the same title, so it counts as a different toast: two signals from three
  // calls.
  film.layers().setToast(Toast::make("Saved"));
  EXPECT_EQ(toast.count(), 2);
  film.screenings().addScreeningMark("n1");
  film.screenings().addScreeningMark("n1");
  film.layers().raiseSweepToken();
  film.layers().raiseSweepToken();
  EXPECT_EQ(marks.count(), 2);
  EXPECT_EQ(sweep.count(), 2);
  EXPECT_EQ(film.layers().sweepToken(), 2);

  // Derived views hear once per turn of the event loop, however much changed.
  EXPECT_EQ(derived.count(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(derived.count(), 1);
}

// A preview shows its error without logging it. For an opened film the log follows changes of the
// text: the first setting writes a line, the repeat doesn't, and the same words after a clearing
// count as new. The signal also tells the clearing, which makes three signals for two lines.
TEST_F(FilmModelStateTest, TheErrorLineIsLoggedOncePerNewText) {
  FilmModel preview;
  preview.state().setError(std::string("Shown in a preview"));
  EXPECT_EQ(logCount("Shown in a preview"), 0);

  ProjectStore::create(places.root / "Harbour.korvessan", "Harbour");
  FilmModel film(places.root / "Harbour.korvessan");
  QSignalSpy error(&film.state(), &FilmState::errorChanged);
  film.state().setError(std::string("The disk is full."));
  film.state().setError(std::string("The disk is full."));
  EXPECT_EQ(logCount("Alert in Harbour: The disk is full."), 1);
  film.state().setError(std::nullopt);
  film.state().setError(std::string("The disk is full."));
  EXPECT_EQ(logCount("Alert in Harbour: The disk is full."), 2);
  EXPECT_EQ(error.count(), 3);

  // With no project to take a name from, the log line falls back to "Film".
  film.state().setProject(std::nullopt);
  film.state().setError(std::string("No project."));
  EXPECT_EQ(logCount("Alert in Film: No project."), 1);
}

TEST(FilmValuesTest, RawNamesAreExact) {
  for (auto room : allRooms) EXPECT_EQ(roomFromRaw(rawValue(room)), room);
  // The match is case-sensitive: the stored names are the lower-case ones, so neither a display
  // title nor an almost right spelling is accepted.
  EXPECT_FALSE(roomFromRaw("Cut"));
  EXPECT_EQ(sheetFromRaw("styleFromVideo"), ActiveSheet::styleFromVideo);
  EXPECT_FALSE(sheetFromRaw("lockpicture"));
  EXPECT_EQ(notesTabFromRaw("outside"), NotesTab::outside);
  EXPECT_TRUE(OnboardingStep::brief < OnboardingStep::footage);
  EXPECT_FALSE(onboardingStepFromRaw(2));
  // 760 s is 12 × 60 + 40. Hours appear when there are any, minutes are then padded to two digits,
  // and a fraction of a second is dropped: 3725.4 s gives 1:02:05. A negative length reads as
  // zero, and 360000 s, which is 100 hours, gives the dashes.
  EXPECT_EQ(Timecode::duration(760), "12:40");
  EXPECT_EQ(Timecode::duration(3725.4), "1:02:05");
  EXPECT_EQ(Timecode::duration(-3), "0:00");
  EXPECT_EQ(Timecode::duration(360000), "–:––");
}

// --- The room an opened film shows first --------------------------------------------------------

TEST_F(FilmModelStateTest, DefaultRoom) {
  MediaAsset take;
  take.id = "a";
  Project withFootage;
  withFootage.assets = {take};
  ReviewComment answered = sheetNote("n1", 1, 1);
  answered.noteState = NoteState::answered;
  answered.answers = std::vector<NoteAnswer>{answerIn("cut-1", 1, 2)};

  // With a cut the film opens in the cut room, unless picture is locked and no answer waits, which
  // leads to finish. Without one the script decides: not approved opens the script, approved opens
  // the dailies if there is footage and the breakdown if not. No script at all means the dailies.
  struct Case {
    const char* name;
    bool cuts;
    std::optional<bool> scriptApproved;
    bool footage;
    bool locked;
    bool unreviewed;
    Room room;
  } cases[] = {
      {"unapproved script, no cut", false, false, true, false, false, Room::script},
      {"approved script with footage", false, true, true, false, false, Room::dailies},
      {"approved script, no footage", false, true, false, false, false, Room::breakdown},
      {"no script, no cut, no footage", false, std::nullopt, false, false, false, Room::dailies},
      {"a cut, picture open", true, std::nullopt, true, false, true, Room::cut},
      {"locked with answers to review", true, std::nullopt, true, true, true, Room::cut},
      {"locked, nothing to review", true, std::nullopt, true, true, false, Room::finish},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    if (c.cuts) film.state().setCuts({cut("cut-1", "Cut 1", 1)});
    if (c.scriptApproved) film.state().setScript(script(*c.scriptApproved));
    if (c.footage) film.state().setProject(withFootage);
    DirectingState directing;
    directing.pictureLocked = c.locked;
    film.state().setDirecting(directing);
    // The answer belongs to "cut-1", the one cut these cases set, so it counts as waiting in the
    // newest cut.
    if (c.unreviewed) film.state().setNotes({answered});
    EXPECT_EQ(film.rooms().defaultRoom(), c.room);
  }
}

// --- Derived views ------------------------------------------------------------------------------

TEST_F(FilmModelStateTest, TitlesCutsAndTheNotesSheet) {
  FilmModel film;
  EXPECT_EQ(film.queries().filmTitle(), "Film");
  // A generated name is shown as "New film", while "Untitled" alone is taken as a name somebody
  // chose.
  for (auto [name, title] :
       {std::pair{"Untitled film 2", "New film"}, std::pair{"Untitled", "Untitled"}, std::pair{"Harbour", "Harbour"}}) {
    Project p;
    p.name = name;
    film.state().setProject(p);
    EXPECT_EQ(film.queries().filmTitle(), title);
  }
  // A generated name is exactly "Untitled film", or that followed by a space and digits. A number
  // in words or a trailing space makes it an ordinary name.
  for (auto [name, untitled] : {std::pair{"Untitled film", true}, std::pair{"Untitled film 12", true},
                                std::pair{"Untitled film two", false}, std::pair{"Untitled film ", false}}) {
    Project p;
    p.name = name;
    film.state().setProject(p);
    EXPECT_EQ(film.queries().isUntitled(), untitled) << name;
  }
  EXPECT_EQ(film.queries().cutName(std::nullopt), "Working cut");
  film.state().setCuts({cut("cut-1", "Assembly", 1), cut("cut-2", "Cut 2", 2)});
  EXPECT_EQ(film.queries().cutName(std::string("cut-9")), "Working cut");
  // A watched cut that no longer exists falls back to the newest cut, so the room still has
  // something to show.
  film.playback().setWatchedCutID(std::string("cut-gone"));
  EXPECT_EQ(film.queries().watchedCut()->id, "cut-2");
  film.playback().setWatchedCutID(std::string("cut-1"));
  EXPECT_EQ(film.queries().watchedCut()->id, "cut-1");

  auto dropped = sheetNote("dropped", 4, 1);
  dropped.noteState = NoteState::dropped;
  auto accepted = sheetNote("accepted", 5, 1);
  accepted.noteState = NoteState::accepted;
  auto declined = sheetNote("declined", 6, 1);
  declined.authorRole = "outside";
  declined.outsideState = "declined";
  auto inbox = sheetNote("inbox", 7, 1);
  inbox.authorRole = "outside";
  auto editors = sheetNote("editors", 8, 1);
  editors.authorRole = "editor";
  auto wholeCut = sheetNote("whole", std::nullopt, 5);
  wholeCut.time.reset();
  auto stretch = sheetNote("stretch", 1, 1);
  stretch.time.reset();
  stretch.range = MediaRange(MediaTime::fromSeconds(61), MediaTime::fromSeconds(4));
  // Given out of order on purpose, together with notes that the sheet must leave out: an accepted
  // one, two from outside and one by the editor. The dropped note is there to appear later.
  film.state().setNotes({sheetNote("three", 3, 1), sheetNote("late", std::nullopt, 9), wholeCut, stretch, dropped,
                         accepted, declined, inbox, editors});
  film.screenings().setFreshMarkID(std::string("three"));

  auto ids = [](const std::vector<ReviewComment>& notes) {
    std::vector<std::string> out;
    for (const auto& n : notes) out.push_back(n.id);
    return out;
  };
  // Numbered notes come first, by number (1, 3); notes without a number follow by the time they
  // were written (5, 9). Showing dropped notes puts number 4 at its place after 3, not at the end.
  EXPECT_EQ(ids(film.queries().sheetNotes()), (std::vector<std::string>{"stretch", "three", "whole", "late"}));
  film.writing().setShowDropped(true);
  EXPECT_EQ(ids(film.queries().sheetNotes()),
            (std::vector<std::string>{"stretch", "three", "dropped", "whole", "late"}));
  // The declined outside note is absent: the inbox holds what the director still has to decide on.
  EXPECT_EQ(ids(film.queries().inbox()), (std::vector<std::string>{"inbox"}));

  auto marks = film.queries().noteMarks();
  ASSERT_EQ(marks.size(), 4u);  // the whole-cut note has no place on the strip
  // A note on a stretch is marked at the start of its range, here 61 s. The last value is true for
  // the note set as the fresh mark above.
  EXPECT_EQ(marks[0], (StripMark{"stretch", 61, StripMarkKind::director, false}));
  EXPECT_EQ(marks[1], (StripMark{"three", 3, StripMarkKind::director, true}));
  EXPECT_EQ(film.writing().anchorText(stretch), "1:01–1:05");
  EXPECT_EQ(film.writing().anchorText(wholeCut), "Whole cut");
}

// Builds one note answered twice in the newest cut, one answered in an older cut and one whose
// answer was already accepted. That separates three questions: which answer of a note counts,
// which answers still wait for the director, and which changes the reel plays. The accepted answer
// no longer waits but stays in the reel.
TEST_F(FilmModelStateTest, AnswersQuestionsAndTheReelOfChanges) {
  FilmModel film;
  film.state().setCuts({cut("cut-1", "Assembly", 1), cut("cut-2", "Cut 2", 2)});
  auto twice = sheetNote("twice", 2, 1);
  twice.noteState = NoteState::answered;
  twice.answers = std::vector<NoteAnswer>{answerIn("cut-2", 10, 2), answerIn("cut-2", 15, 5)};
  auto older = sheetNote("older", 1, 1);
  older.noteState = NoteState::answered;
  older.answers = std::vector<NoteAnswer>{answerIn("cut-1", 1.5, 1)};
  auto reviewed = sheetNote("reviewed", 3, 1);
  reviewed.noteState = NoteState::answered;
  reviewed.answers = std::vector<NoteAnswer>{answerIn("cut-2", 10, 2, "accepted")};
  film.state().setNotes({twice, older, reviewed});
  film.playback().setWatchedCutID(std::string("cut-1"));

  // Both answers are in "cut-2"; the later one in the list is taken, so the range starts at 15 s
  // and not at 10.
  EXPECT_EQ(film.queries().answer(twice, film.queries().latestCut())->range->start.seconds(), 15);
  // The newest cut's answers count, whichever cut is watched.
  auto unreviewed = film.queries().unreviewedAnswers();
  ASSERT_EQ(unreviewed.size(), 1u);
  EXPECT_EQ(unreviewed[0].id, "twice");

  auto reel = [&](const std::string& cutID) { return film.changes().changeReel(cut(cutID, "", 0)); };
  // No sequence: a running time of 0, so a change keeps its own end.
  // The later answer of a note answered twice counts; each change is
  // widened by the 2 s handle, but never past 0 or (with no running time)
  // past its own end.
  EXPECT_EQ(reel("cut-2"), (std::vector<CutStretch>{{8, 12}, {13, 20}}));
  EXPECT_EQ(reel("cut-1"), (std::vector<CutStretch>{{0, 2.5}}));
  // The stretches add up with their handles: 4 s from 8–12 and 7 s from 13–20.
  EXPECT_EQ(film.changes().changesDuration(cut("cut-2", "", 0)), 11);

  EditorQuestion open;
  open.id = "q1";
  EditorQuestion answered = open;
  answered.id = "q2";
  // An empty answer is enough to close a question; what counts is that one is present.
  answered.answer = QuestionAnswer{};
  film.state().setQuestions({open, answered});
  ASSERT_EQ(film.queries().openQuestions().size(), 1u);

  Turnover first;
  first.id = "t1";
  first.state = TurnoverState::cutting;
  Turnover delivered;
  delivered.id = "t2";
  delivered.state = TurnoverState::delivered;
  film.state().setTurnovers({first, delivered});
  EXPECT_EQ(film.queries().openTurnover()->id, "t1");

  // The count runs over script and breakdown together, and the room is the first that has a
  // question. Two rows and one shot give 3 with the script room; once the script is gone, 1
  // remains and the room becomes the breakdown.
  EXPECT_EQ(film.queries().prepQuestions(), (PrepQuestions{0, std::nullopt}));
  film.state().setScript(script(true, 2));
  Breakdown b;
  BreakdownShot shot;
  shot.id = "s1";
  shot.question = PrepQuestion{};
  b.shots = {shot};
  film.state().setBreakdown(b);
  EXPECT_EQ(film.queries().prepQuestions(), (PrepQuestions{3, Room::script}));
  film.state().setScript(std::nullopt);
  EXPECT_EQ(film.queries().prepQuestions(), (PrepQuestions{1, Room::breakdown}));
}

// --- A live film: polling, partial and full reloads, announcements -----------------------------

class FilmModelLiveTest : public DirectingFixture {
protected:
  AppPlaces places;
  // The application's own store; `store` plays the other processes.
  std::unique_ptr<FilmModel> film;

  void SetUp() override {
    DirectingFixture::SetUp();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
  }

  // Turns the event loop until the model holds the film open again, at most
  // a minute; the longest the loop went without turning meanwhile.
  std::chrono::milliseconds untilOpenedAgain() {
    std::chrono::milliseconds longest{0};
    auto last = std::chrono::steady_clock::now();
    QTimer turns;
    // The timer fires on the same loop that is being measured, so a gap far above 10 ms means
    // something held the loop up.
    turns.setInterval(10);
    QObject::connect(&turns, &QTimer::timeout, [&] {
      const auto now = std::chrono::steady_clock::now();
      longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
      last = now;
    });
    turns.start();
    // The time limit just ends the waiting. A caller that depends on the film being open again has
    // to check isGone() itself.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         film->runtime()->store().isGone() && std::chrono::steady_clock::now() < until;)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The stretch since the last tick is counted too; otherwise a stall right before the end would
    // go unnoticed, because the timer had no turn to record it.
    return std::max(longest,
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last));
  }

  // All kinds go into one write, so the next poll meets them together and not a part of them.
  void append(const std::vector<std::string>& kinds) {
    store->database().write([&](Database& db) {
      for (const auto& kind : kinds) DirectingValues::appendEvent(db, kind, 1, "test");
    });
  }

  // Which of the five sub-models the next refresh refreshed, in the order
  // index, runs, looks, graphics, made.
  std::string refreshedBy(bool force = false) {
    // The callbacks append to this local string during the refresh call itself. They must
    // therefore be taken off before returning, or a later refresh would write to a string that is
    // gone. `runs` has a single callback slot in place of a signal, so it is emptied by hand.
    std::string seen;
    std::vector<QMetaObject::Connection> connections;
    connections.push_back(QObject::connect(&film->index(), &FilmSubModel::refreshed, [&] { seen += 'i'; }));
    film->runs().onRefreshed = [&] { seen += 'r'; };
    connections.push_back(QObject::connect(&film->looks(), &FilmSubModel::refreshed, [&] { seen += 'l'; }));
    connections.push_back(QObject::connect(&film->graphics(), &FilmSubModel::refreshed, [&] { seen += 'g'; }));
    connections.push_back(QObject::connect(&film->made(), &FilmSubModel::refreshed, [&] { seen += 'm'; }));
    film->refresh(force);
    film->runs().onRefreshed = nullptr;
    for (auto& c : connections) QObject::disconnect(c);
    return seen;
  }
};

TEST_F(FilmModelLiveTest, OpeningReadsEverythingOnce) {
  // The model's cursor stands at the newest event after opening, so what is already in the film
  // isn't taken for news by the first poll.
  EXPECT_EQ(film->cursor(), lastEvent());
  ASSERT_TRUE(film->project());
  EXPECT_EQ(film->project()->name, "Film");
  EXPECT_EQ(film->transcripts().size(), 1u);
  // No cut and no script: the dailies.
  EXPECT_EQ(film->room(), Room::dailies);
  // Nothing new: one query, nothing refreshed.
  QSignalSpy reloaded(film.get(), &FilmModel::reloaded);
  EXPECT_EQ(refreshedBy(), "");
  EXPECT_EQ(reloaded.count(), 0);
}

TEST_F(FilmModelLiveTest, WhatAPollReloadsDependsOnTheKindsThatArrived) {
  struct Case {
    const char* name;
    std::vector<std::string> kinds;
    std::string refreshed;
    bool full;
  };
  // These two sit on either side of the page size of 500. A poll that gets 499 rows knows it has
  // seen them all and can go by their kinds. A full page may have more behind it, so the kinds
  // seen don't settle what changed, and the whole film is read.
  std::vector<std::string> activity499(499, "editor.activity");
  std::vector<std::string> activity500(500, "editor.activity");
  std::vector<std::string> mixed = {"editor.activity", "job.updated", "edit.committed", "editor.status"};
  Case cases[] = {
      {"499 activity rows", activity499, "r", false},
      {"a full page of activity rows", activity500, "irlgm", true},
      {"one commit among working kinds", mixed, "irlgm", true},
      {"a camera look", {"look.camera"}, "rl", false},
      {"job progress", {"job.updated"}, "ir", false},
      {"graphics and made media", {"graphic.words", "made.created"}, "rgm", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    append(c.kinds);
    QSignalSpy reloaded(film.get(), &FilmModel::reloaded);
    EXPECT_EQ(refreshedBy(), c.refreshed);
    ASSERT_EQ(reloaded.count(), 1);
    // The signal's argument tells a full reload (true) from a partial one (false).
    EXPECT_EQ(reloaded[0][0].toBool(), c.full);
    // Must hold for the full page as well: the cursor may not stop short of, or run past, the
    // newest event.
    EXPECT_EQ(film->cursor(), lastEvent());
  }
}

// Notes written and changed by other processes, many at a time: a poll
// that brings only notes reads the notes changed since and merges them, and
// the film's notes and the sheet's order are what a full read would give.
TEST_F(FilmModelLiveTest, NotesFromOtherProcessesAreMergedByWhatChanged) {
  const auto sheetOrder = [&] {
    std::vector<std::string> ids;
    for (const auto& n : film->queries().sheetNotes()) ids.push_back(n.id);
    return ids;
  };
  const auto storeOrder = [&] {
    auto notes = store->notes().notes();
    std::vector<std::string> ids;
    for (const auto& n : notes) ids.push_back(n.id);
    return ids;
  };
  const auto expectedSheet = [&] {
    // Opening a second model on the same folder gives the order a complete read produces. The
    // merged sheet is held against this and not against a list worked out by the test.
    FilmModel fresh{std::filesystem::path(folder())};
    std::vector<std::string> ids;
    for (const auto& n : fresh.queries().sheetNotes()) ids.push_back(n.id);
    return ids;
  };
  std::vector<std::string> written;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    (void)sheetOrder();  // the sheet's order is held before the notes arrive
    for (int i = 0; i < 30; ++i)
      written.push_back(store->notes()
                            .addComment("Note " + std::to_string(round) + "." + std::to_string(i), "director",
                                        std::nullopt, store->revision(), std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt)
                            .id);
    // An earlier note renumbered, one dropped: each moves on the sheet.
    store->notes().modifyNote(written[size_t(round)], "feedback.updated", "Renumbered",
                              [&](ReviewComment& n, Database&) { n.number = 1000 - round; });
    // The offset of 10 keeps the two edits apart: rounds 0 to 3 renumber notes 0 to 3, and rounds
    // 1 to 3 drop notes 11 to 13. From the second round on, the edited notes came in with an
    // earlier poll, so the merge has to replace them and not just append.
    if (round > 0)
      store->notes().modifyNote(written[size_t(round) + 10], "feedback.updated", "Dropped",
                                [](ReviewComment& n, Database&) { n.noteState = NoteState::dropped; });
    QSignalSpy reloaded(film.get(), &FilmModel::reloaded);
    film->refresh(false);
    ASSERT_EQ(reloaded.count(), 1);
    EXPECT_FALSE(reloaded[0][0].toBool()) << "the whole film was read again for its notes";
    std::vector<std::string> held;
    for (const auto& n : film->notes()) held.push_back(n.id);
    // The order is compared as well as the contents, so a merge that put changed notes at the end
    // would fail here.
    EXPECT_EQ(held, storeOrder());
    EXPECT_EQ(sheetOrder(), expectedSheet());
    EXPECT_EQ(film->cursor(), lastEvent());
  }
}

TEST_F(FilmModelLiveTest, TheEventsListKeepsTheLatest200) {
  std::vector<std::string> batch(125, "editor.activity");
  const int64_t before = lastEvent();
  // Each batch stays well under a full page, so the events are added to the list by partial
  // refreshes. Of 250 new rows the last 200 remain, which makes the oldest kept one number 51.
  append(batch);
  film->refresh(false);
  append(batch);
  film->refresh(false);
  const auto& events = film->events();
  ASSERT_EQ(events.size(), 200u);
  EXPECT_EQ(events.back().id, before + 250);
  EXPECT_EQ(events.front().id, before + 51);
  for (size_t i = 1; i < events.size(); ++i) EXPECT_LT(events[i - 1].id, events[i].id);
}

TEST_F(FilmModelLiveTest, AStoreErrorKeepsTheCursorAndLogsOnce) {
  const int64_t cursor = film->cursor();
  store->database().write([](Database& db) {
    // A lone brace isn't valid JSON, so reading the brief fails. The row is written without an
    // event of its own; the commit appended next makes the model read the whole film and meet it.
    db.execute("INSERT OR REPLACE INTO directing (key, payload) VALUES ('brief', ?)", {Blob{std::string("{")}});
  });
  append({"edit.committed"});
  film->refresh(false);
  ASSERT_TRUE(film->error());
  // The cursor may not pass events whose reload failed, or the change would be lost to the window
  // once the film is readable again. Each later poll thus tries the same events and fails with the
  // same text, which the log takes once.
  EXPECT_EQ(film->cursor(), cursor);
  const std::string alert = "Alert in Film: " + *film->error();
  film->refresh(false);
  EXPECT_EQ(film->cursor(), cursor);
  EXPECT_EQ(logCount(alert), 1);
}

// The film's log deleted under the model: the polls that meet it say
// nothing; the next change is refused with the film-level sentence, once;
// the model opens the film again, and the change after the alert is stored.
TEST_F(FilmModelLiveTest, AChangeAfterTheLogIsDeletedIsRefusedOnceAndTheFilmIsOpenedAgain) {
  film->director().renameFilm("Before");
  ASSERT_FALSE(film->error());
  ASSERT_EQ(film->project()->name, "Before");
  // SQLite keeps recent commits in this file beside the database until they are moved into it. The
  // open connection goes on holding the deleted file, which is why the loss has to be noticed by
  // the store.
  const std::filesystem::path log = std::filesystem::path(folder()) / "project.sqlite-wal";
  ASSERT_TRUE(std::filesystem::remove(log));
  for (int poll = 0; poll < 3; ++poll) film->refresh(false);
  EXPECT_FALSE(film->error()) << *film->error();

  film->director().renameFilm("Refused");
  ASSERT_TRUE(film->error());
  EXPECT_EQ(*film->error(), "The film at " + std::filesystem::path(folder()).lexically_normal().string() +
                                " was deleted, moved or cut short while it was open, so this change wasn’t saved.");
  // The film is opened again while the event loop turns, so without this wait the polls below
  // could still meet the old store.
  untilOpenedAgain();
  film->state().setError(std::nullopt);  // the alert dismissed
  // Several polls, since one that met the old state again would bring the dismissed alert back.
  for (int poll = 0; poll < 3; ++poll) film->refresh(false);
  EXPECT_FALSE(film->error()) << "the alert came back: " << *film->error();
  EXPECT_EQ(film->project()->name, "Before");

  film->director().renameFilm("After");
  EXPECT_FALSE(film->error()) << *film->error();
  EXPECT_EQ(film->project()->name, "After");
  // Read through a separate store, so the name comes from what was saved and not from the model's
  // memory.
  EXPECT_EQ(ProjectStore(folder()).read().name, "After");
}

// The film opened again while another program holds it (its write lock,
// up to the store's limit) is opened off the window's thread: the loop
// keeps turning while the open waits, and the change after it is stored.
TEST_F(FilmModelLiveTest, TheFilmOpenedAgainWhileAnotherProgramHoldsItKeepsTheWindowAnswering) {
  film->director().renameFilm("Before");
  ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(folder()) / "project.sqlite-wal"));
  std::atomic<bool> holding = false;
  std::thread other;
  const auto holdFor = [&](std::chrono::milliseconds hold) {
    // `hold` is captured by value: it is a parameter of holdFor, which returns while the thread is
    // still sleeping. The names taken by reference belong to the test body, which joins the thread
    // before it ends.
    other = std::thread([&, hold] {
      DatabaseQueue connection(std::filesystem::path(folder()) / "project.sqlite");
      connection.write([&](Database&) {
        // Set from inside the write, when the lock is already held. The spin below thus can't let
        // the test go on before the film is really locked.
        holding = true;
        std::this_thread::sleep_for(hold);
      });
    });
    while (!holding) std::this_thread::yield();
  };
  film->director().renameFilm("Refused");
  ASSERT_TRUE(film->error());
  // Held from the moment the film is opened again.
  holdFor(std::chrono::seconds(5));
  const auto longest = untilOpenedAgain();
  other.join();
  EXPECT_FALSE(film->runtime()->store().isGone()) << "the film wasn't opened again";
  // The limit lies below the 5 s the lock is held. An open that waited on the window's thread
  // would stop the loop for about the whole hold and go over it, while a loop that merely shares a
  // busy machine has room to spare.
  EXPECT_LT(longest, std::chrono::seconds(3)) << "the window's loop stood still while the film opened";
  film->state().setError(std::nullopt);
  film->director().renameFilm("After");
  EXPECT_FALSE(film->error()) << *film->error();
  EXPECT_EQ(ProjectStore(folder()).read().name, "After");
}

// The film's index (its -shm) cut short under the application: nothing of
// the film is gone, and the refusal of the change it met says what was cut,
// not that the film was deleted; the next change is saved.
TEST_F(FilmModelLiveTest, AChangeAfterTheIndexIsCutShortSaysSoAndTheNextIsSaved) {
  film->director().renameFilm("Before");
  ASSERT_FALSE(film->error());
  const std::filesystem::path index = std::filesystem::path(folder()) / "project.sqlite-shm";
  ASSERT_TRUE(std::filesystem::exists(index));
  // SQLite's shared index into the log. It can be rebuilt from the log, so cutting it loses no
  // commit, unlike deleting the log itself.
  std::filesystem::resize_file(index, std::filesystem::file_size(index) / 2);

  film->director().renameFilm("Refused");
  ASSERT_TRUE(film->error());
  EXPECT_EQ(*film->error(), "The film’s index beside its database at " +
                                std::filesystem::path(folder()).lexically_normal().string() +
                                " was cut short while it was open, so this change wasn’t saved. Nothing saved was "
                                "lost: make the change again.");
  untilOpenedAgain();
  film->state().setError(std::nullopt);  // the alert dismissed
  for (int poll = 0; poll < 3; ++poll) film->refresh(false);
  EXPECT_FALSE(film->error()) << "the alert came back: " << *film->error();
  EXPECT_EQ(film->project()->name, "Before");

  film->director().renameFilm("After");
  EXPECT_FALSE(film->error()) << *film->error();
  EXPECT_EQ(ProjectStore(folder()).read().name, "After");
}

TEST_F(FilmModelLiveTest, PollingRunsUntilClosed) {
  // A polling film moves new takes on by itself; this one's take is looked
  // at, logged, heard and compared, so only the test writes events.
  TakeIndex looked("asset-1", IndexState::done, TakeIndex::fingerprintOf(store->read().assets.front()), 1);
  looked.screenTextVersion = 1;
  store->index().saveTakeIndex(looked);
  store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "logged", [](Dailies& d) {
    d.takes["asset-1"] = TakeInfo("asset-1");
    d.syncChecked = std::vector<std::string>{"asset-1"};
  });
  // Takes in the index and the dailies written through `store` before polling begins; otherwise
  // the model would still see a take that needs work.
  film->refresh(true);
  film->startPolling();
  EXPECT_TRUE(film->isPolling());
  append({"edit.committed"});
  ASSERT_TRUE(waitForSignal(film.get(), &FilmModel::reloaded));
  EXPECT_EQ(film->cursor(), lastEvent());
  film->close();
  EXPECT_FALSE(film->isPolling());
  // Written after closing. One turn of the loop gives a poll left running its chance, and the
  // cursor must still lie behind the newest event.
  append({"edit.committed"});
  QCoreApplication::processEvents();
  EXPECT_LT(film->cursor(), lastEvent());
  FilmModel preview;
  preview.startPolling();
  EXPECT_FALSE(preview.isPolling());
}

TEST_F(FilmModelLiveTest, ADeliveredTurnoverIsAnnouncedOnce) {
  struct Posted {
    std::string title, body, key;
  };
  std::vector<Posted> posted;
  film->onNotify = [&](const std::string& t, const std::string& b, const std::string& k) {
    posted.push_back({t, b, k});
  };
  film->startPolling();
  // Lets whatever startPolling queued run before the delivery exists, so the announcement below
  // comes from the refresh the test calls.
  QCoreApplication::processEvents();

  auto n1 = note("Tighter at the top");
  auto n2 = note("Warmer ending");
  auto turnover =
      store->turnovers().turnOver({n1.id, n2.id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  AnswerInput a1(n1.id, "Took out the pause.", std::nullopt, 4.0, 7.0);
  // Answered without a range. It counts among the two answers but adds nothing to the running time
  // of the changes.
  AnswerInput a2(n2.id, "Held the last shot.");
  auto delivery = store->turnovers().completeTurnover(turnover.id, std::nullopt, std::nullopt, {a1, a2});
  // Taken after the delivery was stored but before the model has read it, so the rise by one
  // belongs to the next refresh.
  const int sweep = film->layers().sweepToken();
  film->refresh(false);

  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, delivery.cut.name + " is ready");
  // One change of 3 s widened by 2 s each side.
  EXPECT_EQ(film->layers().toast()->detail, "2 answers · 0:07 of changes to watch");
  EXPECT_EQ(film->layers().toast()->actionTitle, "Play changes");
  EXPECT_EQ(film->layers().toast()->secondTitle, "Watch through");
  EXPECT_EQ(film->layers().sweepToken(), sweep + 1);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].title, delivery.cut.name + " is ready");
  EXPECT_EQ(posted[0].body, "Film · 2 answers to review");
  EXPECT_EQ(posted[0].key, "notifyCutReady");
  // The new cut is displayed at once, since the newest cut is followed.
  ASSERT_TRUE(film->playback().displayed());
  EXPECT_EQ(film->playback().displayed()->editRevision, delivery.cut.editRevision);

  // An unrelated commit makes the model read everything again, the delivered turnover included. It
  // was announced already, so neither the sweep nor the message may repeat.
  append({"edit.committed"});
  film->refresh(false);
  EXPECT_EQ(film->layers().sweepToken(), sweep + 1);
  EXPECT_EQ(posted.size(), 1u);

  // Opened again, the cut is told of while an answer waits for the
  // director, and no more once they are all looked at or picture is locked.
  auto reopened = [&] { return FilmModel(std::filesystem::path(folder())).layers().toast().has_value(); };
  EXPECT_TRUE(reopened()) << "an answer still waits";
  store->turnovers().acceptAnswer(n1.id);
  EXPECT_TRUE(reopened()) << "an answer still waits";
  store->turnovers().acceptAnswer(n2.id);
  EXPECT_FALSE(reopened()) << "every answer was looked at";
  auto assembly = store->turnovers().turnOver({}, "assembly", Latitude::faithful, false, std::nullopt, std::nullopt);
  // An assembly has no notes and so no answers to wait for; here the cut itself is what the
  // director still has to look at.
  store->turnovers().completeTurnover(assembly.id, std::nullopt, std::nullopt, {});
  EXPECT_TRUE(reopened()) << "the assembly waits to be screened";
  store->directing().lockPicture(delivery.cut.id, true);
  EXPECT_FALSE(reopened()) << "picture is locked";
}

// The program's own finishing pass runs before a finish run's agent starts:
// at each of its steps the pill tells that step, read from the film as the
// window reads it; once the agent is at work the pill counts the items.
TEST_F(FilmModelLiveTest, ThePillCountsTheEditorsItemsThroughTheProgramsOwnFinishingPass) {
  // Written to the record shared by the whole test process, hence the clearing at the end of this
  // test.
  EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::string("yourOwn"));
  store->directing().updateDirectingState("Fixture", [](DirectingState& s) { s.credits = "Director\nAnna Berg"; });
  store->directing().lockPicture(store->cuts().createCut("Cut 1", std::nullopt, std::nullopt).id, true);
  EditorRun run;
  run.id = "run-finish";
  run.job = EditorJob::finish;
  run.state = EditorRunState::starting;
  store->runs().saveRun(run);
  std::vector<std::string> told;
  // The tools answer the edits as the operations would; before each answer
  // the film is read again and its pill noted.
  const ToolInvokerMaker tools = [&] {
    return ToolInvoker([&](const std::string& name, const JSONValue& arguments, std::stop_token) -> JSONValue {
      // Answered before the film is read, so this call leaves no entry in `told`. The three
      // entries expected below come from the captions, the credits and the mix.
      if (name == "korvessan_measure_audio") return JSONValue{{"target", {{"ready", false}}}};
      film->refresh(true);
      told.push_back(film->queries().pill().text);
      const std::string op = arguments["operations"][0]["op"];
      if (op == "captions")
        return JSONValue{{"operations", {{{"summary", "Laid captions from the words in 0:00–0:20"}}}}};
      if (op == "credits") return JSONValue{{"operations", {{{"summary", "Rolled the credits at 0:20"}}}}};
      return JSONValue{{"operations", {{{"summary", "Set the mix to −16 LUFS"}}}}};
    });
  };
  // Runs to its end within this call, with the tool answers given on the way, so `told` is
  // complete on the next line.
  FinishingPass::run(*store, run.id, tools);
  // Not the pass's own steps: the editor's items, the first of them under way.
  EXPECT_EQ(told, (std::vector<std::string>{"Finishing 1 of 4", "Finishing 1 of 4", "Finishing 1 of 4"}));
  // The agent's first call: the run at work, the items counted.
  store->runs().updateRun(run.id, [](EditorRun& r) {
    r.state = EditorRunState::working;
    r.invocations = 1;
  });
  film->refresh(true);
  const EditorPillState pill = film->queries().pill();
  EXPECT_EQ(pill.text, "Finishing 1 of 4");
  EXPECT_EQ(pill.kind, EditorPillState::Case::working);
  EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::nullopt);
}

TEST_F(FilmModelLiveTest, QuestionsPresentAtOpeningAreNeverAnnounced) {
  std::vector<std::string> titles;
  int asked = 0;
  auto ask = [&](const std::string& kind, std::vector<std::string> noteIDs) {
    EditorQuestion q;
    q.id = "question-" + std::to_string(++asked);
    q.kind = kind;
    // A plain question is given two choices to pick from; one of kind "cant" is asked without any.
    if (kind == "question")
      q.choices = {QuestionChoice("a", "A", std::nullopt, std::nullopt, false),
                   QuestionChoice("b", "B", std::nullopt, std::nullopt, false)};
    q.text = "Which take?";
    q.noteIDs = std::move(noteIDs);
    return store->turnovers().ask(q);
  };
  ask("question", {});
  // Opened anew with one question already in the film. Listening starts after that, so the titles
  // hold what the refresh below finds new.
  film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
  film->onNotify = [&](const std::string& t, const std::string&, const std::string&) { titles.push_back(t); };
  film->startPolling();
  QCoreApplication::processEvents();
  auto numbered = note("Tighter");
  ask("cant", {numbered.id});
  ask("cant", {"note-missing"});
  ask("cant", {});
  ask("question", {});
  film->refresh(false);
  // The first question names its note's number, the second refers to a note that doesn't exist and
  // shows a dash, and the third names no note, so nothing follows the word. The fourth is a
  // question proper.
  EXPECT_EQ(titles, (std::vector<std::string>{"The editor can't do note " + std::to_string(*numbered.number),
                                              "The editor can't do note –", "The editor can't do note ",
                                              "The editor has a question"}));
  // The one present at opening is known as well, though it wasn't announced: 1 + 4.
  EXPECT_EQ(film->knownQuestions().size(), 5u);
}

// --- The editor pill, the room bar and onboarding --------------------------------------------

TEST_F(FilmModelStateTest, ThePillsDecisionList) {
  // The progress keys "n0", "n1" and so on match the note IDs the cases pass in, so `done` marks
  // that many of them as finished from the front.
  auto cutting = [](std::vector<std::string> noteIDs, int done, std::optional<double> percent = std::nullopt) {
    Turnover t;
    t.id = "t1";
    t.kind = "notes";
    t.state = TurnoverState::cutting;
    t.noteIDs = std::move(noteIDs);
    for (int i = 0; i < done; ++i) t.progress["n" + std::to_string(i)] = NoteProgress::done;
    t.percent = percent;
    return t;
  };
  auto question = [](const std::string& id, const std::string& kind) {
    EditorQuestion q;
    q.id = id;
    q.kind = kind;
    return q;
  };
  auto locked = [](std::vector<FinishingItem> items) {
    DirectingState d;
    d.pictureLocked = true;
    d.finishing = std::move(items);
    return d;
  };
  auto item = [](const std::string& title, const std::string& state, std::optional<double> progress = std::nullopt) {
    FinishingItem i;
    i.title = title;
    i.state = state;
    i.by = {"editor"};
    i.progress = progress;
    return i;
  };

  struct Case {
    const char* name;
    std::function<void(FilmModel&)> setUp;
    EditorPillState pill;
    std::string words;
  };
  using C = EditorPillState::Case;
  // Most cases set up more than one state at a time, so that they fix which one wins: offline over
  // paused, paused over missing takes, something the editor can't do over a question. A new rule
  // in the pill needs a case here that puts it beside its neighbours.
  Case cases[] = {
      {"offline, paused and missing takes",
       [](FilmModel& f) {
         f.layers().setOffline(true);
         DirectingState d;
         d.editorPaused = true;
         f.state().setDirecting(d);
         f.layers().setMissingTakes(2);
       },
       EditorPillState::of(C::offline), "Offline"},
      {"paused with missing takes",
       [](FilmModel& f) {
         DirectingState d;
         d.editorPaused = true;
         f.state().setDirecting(d);
         f.layers().setMissingTakes(2);
       },
       EditorPillState::of(C::paused), "Paused"},
      {"an empty film", [](FilmModel&) {}, EditorPillState::of(C::ready), "Ready"},
      {"the application starts an editor nobody chose, no program checked yet",
       [](FilmModel& f) {
         // An earlier film's first refresh may have looked for the programs.
         applicationEditorPrograms().checked = false;
         EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::nullopt);
         f.runs().setPreviewStarts(std::nullopt);
       },
       EditorPillState::of(C::notSetUp), "Editor not set up"},
      {"cutting a turnover without notes", [&](FilmModel& f) { f.state().setTurnovers({cutting({}, 0)}); },
       EditorPillState::withText(C::working, "Cutting 1 of 1", 0.0), "Cutting 1 of 1"},
      {"all three notes cut",
       [&](FilmModel& f) {
         // The text names the note being worked on, which is the number done plus one, held to the
         // total: three of three done still reads "Cutting 3 of 3" and not 4. The fraction is 3/3.
         f.state().setTurnovers({cutting({"n0", "n1", "n2"}, 3)});
       },
       EditorPillState::withText(C::working, "Cutting 3 of 3", 1.0), "Cutting 3 of 3"},
      {"a can't-do beside a question",
       [&](FilmModel& f) {
         f.state().setTurnovers({cutting({"n0"}, 0)});
         f.state().setQuestions({question("q1", "cant"), question("q2", "question")});
       },
       EditorPillState::counting(C::cant, 1), "Can't do 1"},
      {"an approved read-back with a question open",
       [&](FilmModel& f) {
         // An approved read-back means the editor is free to begin, so the open question must not
         // turn the pill to asking.
         Turnover t = cutting({"n0"}, 0);
         t.state = TurnoverState::readBack;
         t.readBackApproved = true;
         f.state().setTurnovers({t});
         f.state().setQuestions({question("q1", "question")});
       },
       EditorPillState::withText(C::working, "Starting"), "Starting"},
      {"two questions and a script question",
       [&](FilmModel& f) {
         // Questions from the editor and from the script add up: 2 + 1.
         f.state().setQuestions({question("q1", "question"), question("q2", "question")});
         f.state().setScript(script(false, 1));
       },
       EditorPillState::counting(C::asks, 3), "3 questions"},
      {"the editor finishing four items",
       [&](FilmModel& f) {
         // An item that waits for the director counts as settled for the editor, like a done one.
         // Two of the four are settled, so the third is next and the fraction is 2/4.
         f.state().setDirecting(locked({item("Colour", "done"), item("Sound mix", "needsYou"), item("Titles", "todo"),
                                        item("Captions", "todo")}));
         EditorRun run;
         run.id = "run-1";
         run.job = EditorJob::finish;
         run.state = EditorRunState::working;
         f.runs().setRuns({run});
       },
       EditorPillState::withText(C::working, "Finishing 3 of 4", 0.5), "Finishing 3 of 4"},
      {"the program's own finishing pass, before any item is under way",
       [&](FilmModel& f) {
         f.state().setDirecting(locked(
             {item("Colour", "todo"), item("Captions", "todo"), item("Titles", "todo"), item("Sound mix", "todo")}));
         EditorRun run;
         run.id = "run-1";
         run.job = EditorJob::finish;
         run.state = EditorRunState::starting;
         f.runs().setRuns({run});
       },
       EditorPillState::withText(C::working, "Finishing 1 of 4", 0.0), "Finishing 1 of 4"},
      {"the sound mix under way",
       [&](FilmModel& f) {
         f.state().setDirecting(locked({item("Colour", "done"), item("Sound mix", "working", 0.25)}));
         EditorRun run;
         run.id = "run-1";
         // Not a finishing run, unlike the cases around it. That is why the pill names the item
         // under way and takes over its own measure of 0.25.
         run.job = EditorJob::turnover;
         run.state = EditorRunState::working;
         f.runs().setRuns({run});
       },
       EditorPillState::withText(C::working, "Mixing sound", 0.25), "Mixing sound"},
      {"a sound mix a failed run left working, no run at work",
       [&](FilmModel& f) {
         f.state().setDirecting(locked({item("Colour", "done"), item("Sound mix", "working", 0.25)}));
         EditorRun run;
         run.id = "run-1";
         run.job = EditorJob::finish;
         // The item still says "working", but the run that worked on it has failed. A pill that
         // went by the item alone would show work forever.
         run.state = EditorRunState::failed;
         f.runs().setRuns({run});
         f.runs().setPreviewStarts(false);
       },
       EditorPillState::of(C::ready), "Ready"},
      {"the editor finishing, captions half done",
       [&](FilmModel& f) {
         // The captions are half done, yet the fraction stays at 1/4: while items are counted,
         // only settled ones move it. The next case has no measure for the captions and expects
         // the same pill.
         f.state().setDirecting(locked({item("Colour", "done"), item("Captions", "working", 0.5),
                                        item("Titles", "todo"), item("Sound mix", "todo")}));
         EditorRun run;
         run.id = "run-1";
         run.job = EditorJob::finish;
         run.state = EditorRunState::working;
         f.runs().setRuns({run});
       },
       EditorPillState::withText(C::working, "Finishing 2 of 4", 0.25), "Finishing 2 of 4"},
      {"the editor finishing, captions under way without a measure",
       [&](FilmModel& f) {
         f.state().setDirecting(locked(
             {item("Colour", "done"), item("Captions", "working"), item("Titles", "todo"), item("Sound mix", "todo")}));
         EditorRun run;
         run.id = "run-1";
         run.job = EditorJob::finish;
         run.state = EditorRunState::working;
         f.runs().setRuns({run});
       },
       EditorPillState::withText(C::working, "Finishing 2 of 4", 0.25), "Finishing 2 of 4"},
      {"a new film's delivered assembly",
       [&](FilmModel& f) {
         f.state().setCuts({cut("cut-1", "Assembly", 1)});
         Turnover t;
         t.kind = "assembly";
         t.state = TurnoverState::delivered;
         t.resultCutID = "cut-1";
         f.state().setTurnovers({t});
         f.layers().setPreviewAssemblyReady(true);
       },
       EditorPillState::withText(C::cutReady, "Assembly ready"), "Assembly ready"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new model for each case, so no state from an earlier one can decide the pill.
    FilmModel film;
    c.setUp(film);
    EXPECT_EQ(film.queries().pill(), c.pill);
    EXPECT_EQ(film.queries().pill().words(), c.words);
  }
}

TEST_F(FilmModelStateTest, TheRoomBarAndOnboarding) {
  FilmModel film;
  // A new, empty film lists every room but can enter only three.
  for (auto room : allRooms) EXPECT_TRUE(film.rooms().isShown(room));
  EXPECT_FALSE(film.rooms().isEnabled(Room::breakdown));
  EXPECT_FALSE(film.rooms().isEnabled(Room::cut));
  EXPECT_FALSE(film.rooms().isEnabled(Room::finish));
  EXPECT_EQ(film.rooms().onboardingStep(), OnboardingStep::brief);

  // Footage without a script hides the script rooms; only force enters them.
  MediaAsset take;
  take.id = "a1";
  Project p;
  p.assets = {take};
  film.state().setProject(p);
  // Being shown and being enterable are separate: the room disappears from the bar once footage
  // arrives without a script, and a plain go() is then ignored with no error.
  EXPECT_FALSE(film.rooms().isShown(Room::script));
  film.state().setRoom(Room::dailies);
  film.rooms().go(Room::script);
  EXPECT_EQ(film.room(), Room::dailies);
  film.rooms().go(Room::script, true);
  EXPECT_EQ(film.room(), Room::script);

  // A script not yet OK'd leaves the breakdown shut.
  film.state().setScript(script(false));
  EXPECT_FALSE(film.rooms().isEnabled(Room::breakdown));
  film.state().setScript(script(true));
  EXPECT_TRUE(film.rooms().isEnabled(Room::breakdown));
  EXPECT_EQ(film.rooms().onboardingStep(), std::nullopt);

  // The cut room's badge: the editor's answers and questions first, else the
  // director's own drafts and inbox.
  film.state().setScript(std::nullopt);
  auto draft = sheetNote("draft", 1, 1);
  draft.noteState = NoteState::draft;
  auto outside = sheetNote("outside", 2, 1);
  outside.authorRole = "outside";
  auto extra = sheetNote("draft2", 3, 1);
  extra.noteState = NoteState::draft;
  film.state().setNotes({draft, outside, extra});
  // Two drafts and one note in the inbox make 3. The flag beside the number is true for the
  // director's own matters; the question added next takes over the badge with a count of its own
  // and the flag false, and the two counts are not added.
  EXPECT_EQ(film.rooms().badge(Room::cut), (std::pair<std::string, bool>{"3", true}));
  EditorQuestion q;
  q.id = "q1";
  film.state().setQuestions({q});
  EXPECT_EQ(film.rooms().badge(Room::cut), (std::pair<std::string, bool>{"1", false}));

  // Leaving the cut room ends a screening; staying keeps it.
  film.state().setCuts({cut("cut-1", "Assembly", 1)});
  film.state().setRoom(Room::cut);
  film.screenings().setWatchingCut(true);
  film.rooms().go(Room::cut);
  EXPECT_TRUE(film.screenings().watchingCut());
  film.changes().setPlayingChanges(true);
  film.rooms().go(Room::dailies);
  EXPECT_FALSE(film.screenings().watchingCut());
  EXPECT_FALSE(film.changes().playingChanges());
  EXPECT_EQ(film.room(), Room::dailies);
}

// --- The scene strip ----------------------------------------------------------------------------

TEST_F(FilmModelStateTest, TheSceneStrip) {
  // The source range begins at 0 and the speed is 1, so a clip covers exactly start to start +
  // length on the timeline. Layer 0 video is the picture the strip is cut from.
  auto clip = [](const std::string& id, const std::string& asset, double start, double length,
                 ClipKind kind = ClipKind::video, int64_t layer = 0) {
    return Clip(id, asset, "name-" + id, kind, layer, MediaTime::fromSeconds(start),
                MediaRange(MediaTime::fromSeconds(0), MediaTime::fromSeconds(length)), 1);
  };
  // With `scenes`, takes "a", "b" and "c" are filed in scene 12 and "u" is in none. Without it
  // there are no scenes at all, which changes how the strip is divided.
  auto filmOf = [](std::vector<Clip> clips, bool scenes) {
    auto film = std::make_unique<FilmModel>();
    Project p;
    for (const char* id : {"a", "b", "c", "u"}) {
      MediaAsset take;
      take.id = id;
      take.thumbnailPath = std::string("/thumbs/") + id + ".jpg";
      p.assets.push_back(take);
    }
    p.sequences = {Sequence("seq", "Cut", 1920, 1080, FrameRate(24, 1), std::move(clips))};
    film->state().setProject(p);
    if (scenes) {
      Dailies d;
      DailiesScene twelve;
      twelve.id = "scene-12";
      twelve.number = 12;
      twelve.title = "The ridge";
      twelve.locked = true;
      d.scenes = {twelve};
      for (const char* id : {"a", "b", "c"}) {
        TakeInfo t(id);
        t.sceneID = "scene-12";
        d.takes[id] = t;
      }
      film->state().setDailies(d);
    }
    return film;
  };
  // Writes the strip as "id@start-end" entries with exact times, so one comparison covers order,
  // borders and the number of entries.
  auto shape = [](const std::vector<StripScene>& strip) {
    std::string out;
    for (const auto& e : strip)
      out += (out.empty() ? "" : " ") + e.id + "@" + TimelineLocks::exactText(e.start) + "-" +
             TimelineLocks::exactText(e.end);
    return out;
  };

  // Three neighbouring clips of the same scene become one entry, 3–18 s. The empty 3 s before them
  // get an entry of their own, so the strip covers the film from 0.
  auto joined = filmOf({clip("1", "a", 3, 5), clip("2", "b", 8, 5), clip("3", "c", 13, 5)}, true);
  EXPECT_EQ(shape(joined->queries().stripScenes()), "passage-0.0@0.0-3.0 scene-12@3.0-18.0");
  EXPECT_EQ(joined->queries().stripScenes()[1].number, 12);
  EXPECT_TRUE(joined->queries().stripScenes()[1].locked);
  EXPECT_EQ(joined->queries().stripScenes()[1].art, FootageArt::room);

  // The second clip ends at 10.04 and the third starts at 10.24, and that gap of 0.2 s splits the
  // scene in two. The 0.04 s before the first clip is too short for an entry. The music runs to 60
  // s and stretches the strip that far, while the clip on layer 2 divides nothing, although it
  // lies over the scene from 9 to 12 s.
  auto gapped = filmOf({clip("1", "a", 0.04, 5), clip("2", "b", 5.04, 5), clip("3", "c", 10.24, 5),
                        clip("music", "u", 0, 60, ClipKind::audio, 0), clip("over", "u", 9, 3, ClipKind::video, 2)},
                       true);
  EXPECT_EQ(shape(gapped->queries().stripScenes()),
            "scene-12@0.04-10.04 passage-10.04@10.04-10.24 scene-12@10.24-15.24 passage-15.24@15.24-60.0");
  // The passage's picture is the topmost clip over it.
  EXPECT_EQ(gapped->queries().stripScenes()[1].thumbnail, "/thumbs/u.jpg");
  // The film's very end belongs to the last entry, so a playhead resting at 60 s still has a scene
  // to show.
  EXPECT_EQ(gapped->queries().stripScene(60)->id, "passage-15.24");
  EXPECT_EQ(gapped->queries().stripScene(10.1)->id, "passage-10.04");

  // With no scenes to file clips under, each clip is an entry with its own ID and name, numbered
  // by its position.
  auto unfiled = filmOf({clip("1", "a", 0, 5), clip("2", "b", 5, 5)}, false);
  auto strip = unfiled->queries().stripScenes();
  ASSERT_EQ(strip.size(), 2u);
  EXPECT_EQ(strip[0].id, "1");
  EXPECT_EQ(strip[1].number, 2);
  EXPECT_EQ(strip[1].title, "name-2");
  EXPECT_EQ(strip[1].art, FootageArt::room);

  // A change ending exactly where an entry starts marks both.
  auto changed = filmOf({clip("1", "a", 0, 5), clip("2", "u", 5, 5)}, true);
  changed->state().setCuts({cut("cut-1", "Cut 1", 1)});
  auto answered = sheetNote("n1", 1, 1);
  // Starts at 3 s and lasts 2, so the change ends at 5 s, the border between the two clips.
  answered.answers = std::vector<NoteAnswer>{answerIn("cut-1", 3, 2)};
  changed->state().setNotes({answered});
  strip = changed->queries().stripScenes();
  ASSERT_EQ(strip.size(), 2u);
  EXPECT_TRUE(strip[0].changed);
  EXPECT_TRUE(strip[1].changed);
  EXPECT_EQ(strip[1].title, "");  // unfiled in a film that has scenes
}
