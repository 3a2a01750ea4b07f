// The cut room's main button in every state of the note cycle, when scenes
// may be locked, and the lock command on a real film.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/SubModels.hpp"
#include "app/models/UndoManager.hpp"
#include "app/rooms/cut/CutPrimary.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingStateStore.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The answers list is filled only when an answer is given, and then holds exactly one. status is
// left at its default; the two "Lock picture" cases rely on that, since they differ in that field
// alone.
ReviewComment noteIn(const std::string& id, NoteState state, std::optional<NoteAnswer> answer = std::nullopt) {
  ReviewComment n;
  n.id = id;
  n.text = "Tighter";
  n.noteState = state;
  if (answer) n.answers = std::vector{*answer};
  return n;
}

// The answer's state stays as the constructor leaves it, which the tests treat as still to be
// looked at. A test that needs an accepted answer sets state on its own copy.
NoteAnswer primaryAnswerIn(const std::string& cutID, std::optional<std::vector<NoteOption>> options = std::nullopt) {
  NoteAnswer a(cutID, 2, "Done.", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0);
  a.options = std::move(options);
  return a;
}

// approved is kept apart from state because an approved read-back is expected to behave like
// cutting even while state still says readBack. The id is fixed, so a list should hold only one of
// these.
Turnover primaryTurnover(TurnoverState state, bool approved = false) {
  Turnover t;
  t.id = "turnover-1";
  t.kind = "notes";
  t.state = state;
  t.readBackApproved = approved;
  return t;
}

// A read-back whose line for its one note has come in.
void readBackIn(FilmModel& f) {
  // The turnover's noteIDs, the read-back line and the note itself all name n1, so the line
  // belongs to a note that is both in the turnover and in the film.
  Turnover t = primaryTurnover(TurnoverState::readBack);
  t.noteIDs = {"n1"};
  ReadBackLine line;
  line.noteID = "n1";
  line.plan = "Trim the pause before the door.";
  t.readBack = {line};
  f.state().setNotes({noteIn("n1", NoteState::turnedOver)});
  f.state().setTurnovers({t});
}

// The id is built from the kind, so "cant" and "question" can share a list as question-cant and
// question-question. Two questions of the same kind would get the same id.
EditorQuestion primaryQuestion(const std::string& kind) {
  EditorQuestion q;
  q.id = "question-" + kind;
  q.kind = kind;
  q.text = "Which take?";
  return q;
}

// A plain copy of the five compared fields, so one EXPECT_EQ checks the whole button. The defaults
// keep the table short: ShownPrimary{"Retry"} expects an enabled button with no count, help or
// key, and fails if the button carries one of them.
struct ShownPrimary {
  std::string title;
  std::optional<std::string> count;
  bool enabled = true;
  std::optional<std::string> help;
  std::optional<std::string> key;
  friend bool operator==(const ShownPrimary&, const ShownPrimary&) = default;
};

// GoogleTest prints both sides with this when a case fails. An empty optional becomes a dash, so
// ShownPrimary{"Turn over", "2"} reads "Turn over count 2 enabled help - key -".
std::ostream& operator<<(std::ostream& out, const ShownPrimary& s) {
  return out << s.title << " count " << s.count.value_or("-") << (s.enabled ? " enabled" : " disabled") << " help "
             << s.help.value_or("-") << " key " << s.key.value_or("-");
}

// An empty result means there is no main button at all, which is not the same as a disabled one.
// The table below expects both.
std::optional<ShownPrimary> shownPrimary(FilmModel& film) {
  const auto action = CutPrimary::primary(film);
  if (!action) return std::nullopt;
  return ShownPrimary{action->title, action->count, action->enabled, action->help, action->key};
}

// cut-2 is the later one. Answers made in it are answers in the latest cut, and watching cut-1
// while both exist means going back to an older cut.
const ReviewCut primaryCut1{"cut-1", "Cut 1", 1, "seq-1", 100};
const ReviewCut primaryCut2{"cut-2", "Cut 2", 2, "seq-1", 200};

}  // namespace

TEST(CutPrimary, EveryStateOfTheNoteCycle) {
  // One case captures this by reference and runs only in the loop at the end, so it has to outlive
  // the table.
  std::vector<NoteOption> twoWays{NoteOption{"A", "One way"}, NoteOption{"B", "The other"}};
  // std::function lets the table mix lambdas with and without captures and the plain function
  // readBackIn. expected is empty where no button should show.
  struct Case {
    const char* name;
    std::function<void(FilmModel&)> set;
    std::optional<ShownPrimary> expected;
  };
  const std::vector<Case> cases{
      {"nothing written", [](FilmModel&) {}, ShownPrimary{"Turn over", std::nullopt, false, "Write a note first"}},
      {"picture locked",
       [](FilmModel& f) {
         // A failed turnover alone leads to "Retry", as a later case shows. The empty result here
         // therefore proves that the locked picture wins over it.
         DirectingState d;
         d.pictureLocked = true;
         f.state().setDirecting(d);
         f.state().setTurnovers({primaryTurnover(TurnoverState::failed)});
       },
       std::nullopt},
      {"reel open", [](FilmModel& f) { f.changes().setReelOpen(true); }, std::nullopt},
      {"failed turnover, even on the questions tab",
       [](FilmModel& f) {
         // The same question on the same tab removes the button further down, where the turnover
         // is a read-back. Here the turnover has failed, and that takes precedence.
         f.state().setTurnovers({primaryTurnover(TurnoverState::failed)});
         f.state().setQuestions({primaryQuestion("question")});
         f.writing().setNotesTab(NotesTab::questions);
       },
       ShownPrimary{"Retry"}},
      {"waiting for the read-back",
       [](FilmModel& f) { f.state().setTurnovers({primaryTurnover(TurnoverState::waiting)}); },
       ShownPrimary{"Start cutting", std::nullopt, false}},
      {"read-back arrived", readBackIn, ShownPrimary{"Start cutting", std::nullopt, true, std::nullopt, "Ctrl+↩"}},
      // As the read-back's own foot offers it, before its lines come too.
      {"read-back state before its lines came",
       [](FilmModel& f) { f.state().setTurnovers({primaryTurnover(TurnoverState::readBack)}); },
       ShownPrimary{"Start cutting", std::nullopt, true, std::nullopt, "Ctrl+↩"}},
      {"a real question on the questions tab",
       [](FilmModel& f) {
         // One real question is enough to take the button away, even with a "cant" notice beside
         // it. The next case has the notice alone and keeps the button.
         f.state().setTurnovers({primaryTurnover(TurnoverState::readBack)});
         f.state().setQuestions({primaryQuestion("cant"), primaryQuestion("question")});
         f.writing().setNotesTab(NotesTab::questions);
       },
       std::nullopt},
      {"only a can't-do notice",
       [](FilmModel& f) {
         readBackIn(f);
         f.state().setQuestions({primaryQuestion("cant")});
         f.writing().setNotesTab(NotesTab::questions);
       },
       ShownPrimary{"Start cutting", std::nullopt, true, std::nullopt, "Ctrl+↩"}},
      {"cutting before any cut",
       [](FilmModel& f) { f.state().setTurnovers({primaryTurnover(TurnoverState::cutting)}); },
       ShownPrimary{"Watch this cut", std::nullopt, false}},
      {"cutting with a cut",
       [](FilmModel& f) {
         // The approval makes this read-back count as cutting. Since a cut already exists, the
         // button names it and is enabled, unlike "Watch this cut" in the case before.
         f.state().setCuts({primaryCut1});
         f.state().setTurnovers({primaryTurnover(TurnoverState::readBack, true)});
       },
       ShownPrimary{"Watch Cut 1"}},
      {"an older cut picked comes first",
       [](FilmModel& f) {
         f.state().setCuts({primaryCut1, primaryCut2});
         f.playback().setWatchedCutID("cut-1");
         f.state().setNotes({noteIn("n1", NoteState::written)});
       },
       ShownPrimary{"Watch Cut 1"}},
      {"two ready notes",
       [](FilmModel& f) {
         f.state().setNotes({noteIn("n1", NoteState::written), noteIn("n2", NoteState::written)});
       },
       ShownPrimary{"Turn over", "2"}},
      {"answers to accept, one with two options and no pick",
       [&](FilmModel& f) {
         // Three answers wait, but the one with two options needs a pick first, so the count is 3
         // - 1 = 2. The shortcut appears in the help text here and key stays empty.
         f.state().setCuts({primaryCut1, primaryCut2});
         f.state().setNotes({noteIn("n1", NoteState::answered, primaryAnswerIn("cut-2")),
                             noteIn("n2", NoteState::answered, primaryAnswerIn("cut-2")),
                             noteIn("n3", NoteState::answered, primaryAnswerIn("cut-2", twoWays))});
       },
       ShownPrimary{"Accept", "2", true, "Accept every answer still to look at (Ctrl+↩)"}},
      {"every answer looked at, a note still open: lock picture, not yet",
       [](FilmModel& f) {
         f.state().setCuts({primaryCut1, primaryCut2});
         auto accepted = primaryAnswerIn("cut-2");
         accepted.state = "accepted";
         f.state().setNotes({noteIn("n1", NoteState::answered, accepted)});
       },
       ShownPrimary{"Lock picture\u2026", std::nullopt, false}},
      {"every note accepted: lock picture",
       [](FilmModel& f) {
         f.state().setCuts({primaryCut1, primaryCut2});
         auto accepted = primaryAnswerIn("cut-2");
         accepted.state = "accepted";
         auto done = noteIn("n1", NoteState::answered, accepted);
         // noteState stays answered, as in the case before, so it is status that turns the
         // disabled button into an enabled one.
         done.status = "accepted";
         f.state().setNotes({done});
       },
       ShownPrimary{"Lock picture\u2026"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new film for each case, so tabs, cuts and turnovers set by one can't reach the next.
    FilmModel film;
    c.set(film);
    EXPECT_EQ(shownPrimary(film), c.expected);
  }
}

TEST(CutPrimary, ScenesLockOnlyAfterEveryAnswerOfTheLatestCutAndBeforeANewNote) {
  auto accepted = primaryAnswerIn("cut-2");
  accepted.state = "accepted";
  // The starting point where scenes may lock: two cuts, and one accepted answer in the later one.
  // Each case below changes one thing from here, so a failure points straight at the condition
  // that broke.
  const auto lockable = [&](FilmModel& f) {
    f.state().setCuts({primaryCut1, primaryCut2});
    f.state().setNotes({noteIn("n1", NoteState::answered, accepted)});
  };
  struct Case {
    const char* name;
    std::function<void(FilmModel&)> spoil;
  };
  const std::vector<Case> cases{
      {"an older cut watched", [](FilmModel& f) { f.playback().setWatchedCutID("cut-1"); }},
      {"an answer to look at",
       [&](FilmModel& f) {
         // The accepted note is listed again because setNotes is given the whole list. Only n2,
         // whose answer is still to be looked at, is new.
         f.state().setNotes({noteIn("n1", NoteState::answered, accepted),
                             noteIn("n2", NoteState::answered, primaryAnswerIn("cut-2"))});
       }},
      {"a new draft",
       [&](FilmModel& f) {
         f.state().setNotes({noteIn("n1", NoteState::answered, accepted), noteIn("n2", NoteState::draft)});
       }},
      {"a turnover open", [](FilmModel& f) { f.state().setTurnovers({primaryTurnover(TurnoverState::cutting)}); }},
      {"comparing options", [](FilmModel& f) { f.changes().setComparingNoteID("n1"); }},
      {"comparing cuts", [](FilmModel& f) { f.changes().setComparingCuts(true); }},
      {"picture locked",
       [](FilmModel& f) {
         DirectingState d;
         d.pictureLocked = true;
         f.state().setDirecting(d);
       }},
      {"no answers in the latest cut", [](FilmModel& f) { f.state().setNotes({}); }},
  };
  FilmModel film;
  lockable(film);
  // Checked before the table, because the refusals below mean nothing unless the starting point
  // itself can lock.
  EXPECT_TRUE(CutPrimary::canLockScenes(film));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel spoiled;
    lockable(spoiled);
    c.spoil(spoiled);
    EXPECT_FALSE(CutPrimary::canLockScenes(spoiled));
  }
}

namespace {

// undo is declared before film, so film is destroyed first and the pointer it was given stays
// valid until then. The base SetUp has to run before the film is opened on folder().
class CutLockTest : public DirectingFixture {
protected:
  AppPlaces places;
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  void SetUp() override {
    DirectingFixture::SetUp();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
  }
  // Returns the summaries of events after since, one per line in id order. Comparing the whole
  // string also shows that no further event was written.
  std::string summaries(int64_t since) {
    return cli("SELECT summary FROM events WHERE id > " + std::to_string(since) + " ORDER BY id;");
  }
};

}  // namespace

TEST_F(CutLockTest, TheSceneUnderThePlayheadLocksAndUndoUnlocksIt) {
  const DailiesScene kitchen = store->dailies().addScene("Kitchen");
  store->dailies().setTakeScene("asset-1", kitchen.id);
  // The scene was written straight to the store, so the film has to reload before it can find it.
  film->refresh(true);
  // Past the last scene the last one is taken.
  film->playback().setPosition(400);
  const int64_t since = lastEvent();
  CutPrimary::toggleLockOnCurrentScene(*film);
  EXPECT_EQ(summaries(since), "Locked a scene\n");
  EXPECT_TRUE(film->dailies().scenes.at(0).locked);
  EXPECT_EQ(undo.undoName(), "Lock Scene");
  // Undo adds an event of its own and leaves the first in place, which is why the summaries now
  // hold two lines.
  undo.undo();
  EXPECT_EQ(summaries(since), "Locked a scene\nUnlocked a scene\n");
  EXPECT_FALSE(film->dailies().scenes.at(0).locked);

  // Outside the lock stage a locked scene unlocks at once; in it, the unlock is asked first.
  CutPrimary::toggleLockOnCurrentScene(*film);
  CutPrimary::toggleLockOnCurrentScene(*film);
  EXPECT_FALSE(film->dailies().scenes.at(0).locked);
  EXPECT_EQ(undo.undoName(), "Unlock Scene");

  // A locked picture: nothing.
  store->directing().lockPicture(std::nullopt, true);
  film->refresh(true);
  // Read after the picture lock has been written, so an unchanged id means that the toggle itself
  // wrote no event.
  const int64_t locked = lastEvent();
  CutPrimary::toggleLockOnCurrentScene(*film);
  EXPECT_EQ(lastEvent(), locked);
}
