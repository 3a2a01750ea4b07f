// The cutting panel's rules as tables: time left, the status line, the order
// of the rows, spoken progress, the conflict card's ranges and words, the
// error card's lines and the questions tab's foot.
#include "app/kit/KeyedRows.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NoteTexts.hpp"
#include "app/models/NotesUI.hpp"
#include "app/rooms/notes/CuttingModel.hpp"
#include "app/rooms/notes/CuttingRules.hpp"
#include "app/rooms/notes/NotesFixtures.hpp"
#include "app/rooms/notes/NotesSheetRules.hpp"
#include "app/rooms/notes/QuestionsModel.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Builds a turnover with id "t" and number 3. Notes missing from the progress map count as queued.
// The creation time isn't set, and the status lines below expect it to read as clockTime(0).
Turnover turnoverOf(std::vector<std::string> ids, std::map<std::string, NoteProgress> progress,
                    TurnoverState state = TurnoverState::cutting) {
  Turnover t;
  t.id = "t";
  t.number = 3;
  t.noteIDs = std::move(ids);
  t.progress = std::move(progress);
  t.state = state;
  return t;
}

// Takes the number from the id by dropping its first character, so "n6" gives "6". A shorter id
// gives the dash used for a note without a number.
const auto numberText = [](const std::string& id) { return id.size() > 1 ? id.substr(1) : std::string("–"); };

TEST(CuttingTime, RemainingSecondsAndTheirWords) {
  using P = NoteProgress;
  struct Case {
    const char* name;
    Turnover turnover;
    std::optional<double> started;
    double now;
    std::optional<double> left;
  };
  // The time per finished note is applied to the rest: one done in 90 s with two to go gives 180.
  // There is no estimate without a start, with none or all done, or a single second in. A note
  // that can't be done still counts among those to go, so one done in 60 s gives 120.
  const std::vector<Case> cases = {
      {"one of three after 90 s", turnoverOf({"n1", "n2", "n3"}, {{"n1", P::done}}), 0, 90, 180},
      {"none done", turnoverOf({"n1", "n2"}, {}), 0, 90, std::nullopt},
      {"all done", turnoverOf({"n1"}, {{"n1", P::done}}), 0, 90, std::nullopt},
      {"no start", turnoverOf({"n1", "n2"}, {{"n1", P::done}}), std::nullopt, 90, std::nullopt},
      {"a second in", turnoverOf({"n1", "n2"}, {{"n1", P::done}}), 0, 1, std::nullopt},
      {"cant counts as not done", turnoverOf({"n1", "n2", "n3"}, {{"n1", P::done}, {"n2", P::cant}}), 0, 60, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(remainingSeconds(c.turnover, c.started, c.now), c.left);
  }
  struct Words {
    double seconds;
    bool suffix;
    const char* text;
  };
  // Under 60 s the phrase is fixed. From there the minutes are rounded to the nearest: 89 s gives
  // 1, 90 s gives 2, and 149.9 s is just short of two and a half, so it stays at 2.
  for (const Words& w : std::vector<Words>{{59.9, true, "less than a minute left"},
                                           {60, false, "about 1 min"},
                                           {89, true, "about 1 min left"},
                                           {90, false, "about 2 min"},
                                           {180, true, "about 3 min left"},
                                           {149.9, false, "about 2 min"}}) {
    SCOPED_TRACE(w.text);
    EXPECT_EQ(minutesLeft(w.seconds, w.suffix), w.text);
  }
}

TEST(CuttingSubline, EveryFormOfTheStatusLine) {
  using P = NoteProgress;
  // The notes decide how a question counts: one with notes holds up those notes, one with none
  // holds up the turnover as a whole.
  const auto question = [](std::vector<std::string> notes, double at = 0) {
    EditorQuestion q;
    q.noteIDs = std::move(notes);
    q.createdAt = at;
    return q;
  };
  // started and remaining are handed in ready made, so the wording is tested apart from the
  // estimate in the test above.
  struct Case {
    const char* name;
    Turnover turnover;
    std::vector<EditorQuestion> blockers;
    bool conflict;
    std::optional<double> started, remaining;
    std::string text;
  };
  const double at = 0;  // the local clock of 1970 varies: compare the clock part by clockTime
  // Taken from the same function the line uses, so the expected text holds in whatever time zone
  // the test runs.
  const std::string t0 = clockTime(at);
  // The number after "Cutting" is the notes done plus one, so one done of three reads "2 of 3".
  // Two questions that share n4 make two waiting notes, not three. A read-back says "starting"
  // even with a note done. Of a remaining 100 s the line makes "about 2 min left".
  const std::vector<Case> cases = {
      {"no notes", turnoverOf({}, {}), {}, false, {}, {}, "Turned over 0 notes at " + t0 + " · starting"},
      {"all queued",
       turnoverOf({"n1"}, {{"n1", P::queued}}),
       {},
       false,
       {},
       {},
       "Turned over 1 note at " + t0 + " · starting"},
      {"read-back",
       turnoverOf({"n1", "n2"}, {{"n1", P::done}}, TurnoverState::readBack),
       {},
       false,
       {},
       {},
       "Turned over 2 notes at " + t0 + " · starting"},
      {"two distinct notes wait",
       turnoverOf({"n1", "n4", "n7"}, {{"n1", P::done}}),
       {question({"n4", "n7"}), question({"n4"})},
       false,
       {},
       {},
       "Cutting 2 of 3 · 2 notes waiting on you"},
      {"a question on no note",
       turnoverOf({"n1", "n2"}, {}),
       {question({})},
       false,
       {},
       {},
       "Cutting 1 of 2 · waiting for you"},
      {"started and left",
       turnoverOf({"n1", "n2"}, {{"n1", P::done}}),
       {},
       false,
       at,
       100,
       "Turned over 2 notes at " + t0 + " · started " + t0 + " · about 2 min left"},
      {"every note done",
       turnoverOf({"n1"}, {{"n1", P::done}}),
       {},
       false,
       at,
       std::nullopt,
       "Turned over 1 note at " + t0 + " · started " + t0},
      {"a conflict",
       turnoverOf({"n1", "n2", "n3"}, {{"n1", P::done}, {"n2", P::working}}),
       {},
       true,
       at,
       30,
       "Cutting 2 of 3 · less than a minute left"},
      {"failed at a stopped note",
       turnoverOf({"n1", "n6"}, {{"n1", P::done}, {"n6", P::stopped}}, TurnoverState::failed),
       {},
       false,
       {},
       {},
       "Stopped at note 6 · 1 of 2 done"},
      {"failed with none stopped",
       turnoverOf({"n1", "n2"}, {{"n1", P::done}}, TurnoverState::failed),
       {},
       false,
       {},
       {},
       "Stopped · 1 of 2 done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SublineInputs in;
    // The inputs hold a pointer, not a copy, so the case's turnover must live until the line is
    // built.
    in.turnover = &c.turnover;
    in.blockers = c.blockers;
    in.conflict = c.conflict;
    in.started = c.started;
    in.remaining = c.remaining;
    in.number = numberText;
    EXPECT_EQ(cuttingSubline(in), c.text);
  }
  // A failed turnover names the note it stopped at when one is marked stopped, and otherwise
  // speaks of where it stopped. While cutting goes on, the foot reassures instead.
  const auto failed = turnoverOf({"n1", "n6"}, {{"n6", P::stopped}}, TurnoverState::failed);
  EXPECT_EQ(cuttingFoot(failed, false, numberText, std::nullopt), "Retry picks up at note 6.");
  EXPECT_EQ(cuttingFoot(turnoverOf({"n1"}, {}, TurnoverState::failed), true, numberText, std::nullopt),
            "Try again picks up where it stopped.");
  EXPECT_EQ(cuttingFoot(turnoverOf({"n1"}, {}), true, numberText, std::nullopt),
            "You can keep watching this cut. Nothing changes in it.");
  // Newest first; equal times keep their order.
  auto a = question({"n1"}, 5), b = question({"n2"}, 9), c = question({"n3"}, 5);
  a.id = "a", b.id = "b", c.id = "c";
  std::vector<std::string> order;
  for (const auto& q : cuttingBlockers({a, b, c})) order.push_back(q.id);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(CuttingRows, DoneInTheOrderSeenThenStuckWorkingAndQueued) {
  using P = NoteProgress;
  std::vector<ReviewComment> notes;
  for (int i = 1; i <= 7; ++i) {
    ReviewComment n;
    n.id = "n" + std::to_string(i);
    // Note 6 has no number, which puts it behind the numbered note 3 among the done notes that
    // weren't seen finishing.
    if (i != 6) n.number = i;
    notes.push_back(n);
  }
  // The map sorts by id, so the order of the rows has to come from elsewhere. The id "gone" is
  // done in the turnover but has no note in the list, and gets no row.
  const auto t = turnoverOf({"n1", "n2", "n3", "n4", "n5", "n6", "n7", "gone"}, {{"n1", P::done},
                                                                                 {"n5", P::done},
                                                                                 {"n3", P::done},
                                                                                 {"n6", P::done},
                                                                                 {"n2", P::working},
                                                                                 {"n7", P::stopped},
                                                                                 {"n4", P::cant},
                                                                                 {"gone", P::done}});
  std::vector<std::string> ids;
  // The last argument is the order in which notes were seen to finish. Each row points at its
  // note, so the list of notes must outlive the rows.
  for (const auto& [note, progress] : cuttingRows(t, notes, {"n5", "n1"})) ids.push_back(note->id);
  // Seen done n5 then n1; n3 (numbered) before n6 (no number); stuck in turnover order.
  EXPECT_EQ(ids, (std::vector<std::string>{"n5", "n1", "n3", "n6", "n4", "n7", "n2"}));
}

TEST(ConflictRanges, TimecodesAndRanges) {
  struct Case {
    const char* text;
    std::optional<std::pair<double, double>> range;
  };
  // The last part of a longer timecode counts frames at 24 to the second: 0:10:12 is 10 + 12/24 =
  // 10.5, and 1:00:00:12 is 3600.5. Either dash may part the two ends. An end that isn't after its
  // start gives no range, nor does a bare number, a single time or a third end.
  for (const Case& c : std::vector<Case>{{"1:05.0–1:20.0", std::pair{65.0, 80.0}},
                                         {"0:12 - 0:18", std::pair{12.0, 18.0}},
                                         {"1:00:00:12–1:00:01:00", std::pair{3600.5, 3601.0}},
                                         {"0:10:12–0:11", std::pair{10.5, 11.0}},
                                         {"0:20–0:10", std::nullopt},
                                         {"0:10–0:10", std::nullopt},
                                         {"12–18", std::nullopt},
                                         {"0:10", std::nullopt},
                                         {"0:10–0:20–0:30", std::nullopt},
                                         {"", std::nullopt},
                                         {"inf:00–inf:10", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseRange(c.text), c.range);
  }
  // The middle part isn't a number and adds nothing, so the rest reads as 1:30, which is 60 + 30 =
  // 90.
  EXPECT_EQ(timecodeSeconds("1:xx:30"), 90);
  // A leading space and a hex prefix are forms that strtod would accept; here neither makes a
  // timecode.
  EXPECT_FALSE(timecodeSeconds("1: 05"));
  EXPECT_FALSE(timecodeSeconds("0x1:05"));
}

TEST(ConflictCardWords, TheSampleConflictWordedAndSwitched) {
  auto film = NotesFixtures::cuttingConflict();
  // A copy, so the variants below can be changed without touching the film.
  const Turnover t = film->turnovers().front();
  const auto line = *film->writing().readBackLine("note-2", t);
  auto card = conflictCard(*film, t, line);
  EXPECT_EQ(card.title, "Notes 2 and 1 pull against each other");
  EXPECT_EQ(
      card.words,
      "Between 00:25 and 00:46, note 2 wants more time on her and note 1 wants to get there sooner. I’m following "
      "2, because Feeling comes before Pace.");
  EXPECT_EQ(card.choiceLabel, "Which note wins between 00:25–00:46");
  ASSERT_EQ(card.segments.size(), 2u);
  EXPECT_EQ(card.segments[0].label, "Follow Feeling");
  EXPECT_TRUE(card.segments[0].selected);
  // rfind from position 0 asks whether the text starts with these words; what follows them is left
  // open.
  EXPECT_EQ(card.small.rfind("Note 1 still lands: Drop the second street wide.", 0), 0u) << card.small;
  Turnover flipped = t;
  // The flip is kept as the note's id on the turnover, while the read-back line stays the same.
  // The segments keep their places and labels: the selection and the closing sentence are what
  // change.
  flipped.flipped = {"note-2"};
  card = conflictCard(*film, flipped, line);
  EXPECT_EQ(card.words.substr(card.words.find("I’m")), "I’m following 1, as you asked.");
  EXPECT_EQ(card.segments[0].label, "Follow Feeling");
  EXPECT_TRUE(card.segments[1].selected);
  // A detail that begins with "Following" gives way to the built sentence.
  Turnover plain = t;
  plain.readBack[1].conflict->detail = "Following 2 (Feeling) over 1 (Pace) there.";
  EXPECT_EQ(conflictCard(*film, plain, plain.readBack[1])
                .words.rfind("Between 00:25 and 00:46, notes 2 and 1 pull different ways. ", 0),
            0u);
}

TEST(ErrorCard, MessageSpaceAndTheReport) {
  Turnover t = turnoverOf({"n1", "n2"}, {{"n1", NoteProgress::done}}, TurnoverState::failed);
  // The index counts from zero, so 2 is worded as Cut 3. Without a name for the cut the sentence
  // says "this cut".
  EXPECT_EQ(failureMessage(t, 2, std::string("Rough cut")),
            "Something went wrong while I was cutting Cut 3. Rough cut and your notes are safe.");
  EXPECT_EQ(failureMessage(t, 0, std::nullopt),
            "Something went wrong while I was cutting Cut 1. this cut and your notes are safe.");
  // An empty message is not the same as no message: it comes back as it is, where an unset one
  // gets the built sentence.
  t.message = "";
  EXPECT_EQ(failureMessage(t, 0, std::nullopt), "");
  // The test goes by words in the text, whatever their case, so a cut named after room tone counts
  // as well. The word "left" alone isn't enough.
  for (const char* yes : {"The disk is full.", "Not enough ROOM left", "…cutting Cut 4. Room tone pass and your notes"})
    EXPECT_TRUE(aboutSpace(yes)) << yes;
  EXPECT_FALSE(aboutSpace("Nothing left to do"));
  // A gigabyte is 10^9 bytes here, shown to one decimal: 12345678901 gives 12.3, and 49999999 is
  // just under 0.05 and gives 0.0. An empty disk name becomes "This disk".
  EXPECT_EQ(freeSpaceSentence("", 12345678901), "This disk has 12.3 GB free.");
  EXPECT_EQ(freeSpaceSentence("Internal disk", 49999999), "Internal disk has 0.0 GB free.");
  t.id = "turnover-1";
  // The report takes the time of the stop from here.
  t.updatedAt = 0;
  // Note 2 has no entry in the progress map and is reported as queued. An unset phase shows as a
  // dash.
  EXPECT_EQ(failureReport(t, "Boom.", numberText), "Turnover 3 (turnover-1) stopped at " + clockTime(0) +
                                                       ".\nBoom.\nProgress: note 1: done, note 2: queued\nPhase: –");
  // With no notes the Progress line stays, with its label and the space after it, so the report
  // keeps its four lines.
  t.noteIDs.clear();
  t.phase = "rendering";
  EXPECT_EQ(failureReport(t, "Boom.", numberText),
            "Turnover 3 (turnover-1) stopped at " + clockTime(0) + ".\nBoom.\nProgress: \nPhase: rendering");
}

TEST(StatusFoot, CountsTheBarAndWaitingForYou) {
  // A turnover without notes still counts as one, so the line never reads "0 of 0". The cut's
  // index counts from zero here too.
  EXPECT_EQ(cuttingStatus(turnoverOf({}, {}), 0, {}), "Cutting Cut 1 · 0 of 1 notes");
  EXPECT_EQ(cuttingStatus(turnoverOf({"n1"}, {{"n1", NoteProgress::done}}), 3, {}), "Cutting Cut 4 · 1 of 1 notes");
  EditorQuestion held;
  // A question tied to a note leaves the line at "Cutting", even when that is the sole note.
  // Adding a question with no notes turns it to "Waiting for you".
  held.noteIDs = {"n1"};
  EXPECT_EQ(cuttingStatus(turnoverOf({"n1"}, {}), 0, {held}), "Cutting Cut 1 · 0 of 1 notes");
  EXPECT_EQ(cuttingStatus(turnoverOf({"n1"}, {}), 0, {held, EditorQuestion{}}), "Waiting for you");
  // One done of four gives 0.25 as long as no percentage is set.
  Turnover t = turnoverOf({"n1", "n2", "n3", "n4"}, {{"n1", NoteProgress::done}});
  EXPECT_DOUBLE_EQ(cuttingFraction(t), 0.25);
  // A set percentage replaces the count of notes. It is held to at most 1, so 1.7 fills the bar.
  t.percent = 0.9;
  EXPECT_DOUBLE_EQ(cuttingFraction(t), 0.9);
  t.percent = 1.7;
  EXPECT_DOUBLE_EQ(cuttingFraction(t), 1);
  // NaN fails every comparison and would pass through a plain std::clamp, so it needs an answer of
  // its own: an empty bar.
  t.percent = NAN;
  EXPECT_DOUBLE_EQ(cuttingFraction(t), 0);
}

TEST(CuttingPanelModel, TrackingRecordsTheStartAndTheDoneOrderOnce) {
  auto film = NotesFixtures::cuttingFilm({}, {}, 0, std::nullopt);
  NotesUI& ui = film->writing().notesUI();
  // Start times and the done order live in the film's NotesUI, not in the model, so both are
  // emptied to let this test see them being written.
  ui.setCuttingStarted({});
  ui.setDoneOrder({});
  // Set before tracking is turned on, because tracking stamps the start with the clock's current
  // value.
  ui.setClock(1000);
  CuttingModel model;
  model.setFilm(film.get());
  model.setTracking(true);
  EXPECT_EQ(ui.cuttingStarted().at("turnover-3"), 1000);
  auto turnovers = film->turnovers();
  // Note 4 is marked first, yet note 2 leads the recorded order: finished in one update, they
  // don't follow the order of these assignments.
  turnovers[0].progress["note-4"] = NoteProgress::done;
  turnovers[0].progress["note-2"] = NoteProgress::done;
  film->state().setTurnovers(turnovers);
  EXPECT_EQ(ui.doneOrder(), (std::vector<std::string>{"note-2", "note-4"}));
  ui.setClock(1090);
  // Reads the last part of the line. Two of the film's seven notes took 90 s, 45 each, so five
  // more need 225 s, which rounds to 4 minutes.
  EXPECT_EQ(model.subline().toStdString().substr(model.subline().toStdString().rfind(" · ")), " · about 4 min left");
  // The later update and the moved clock leave the recorded start alone.
  EXPECT_EQ(ui.cuttingStarted().at("turnover-3"), 1000);
}

// The ids the rows show, in order, and the row of one id.
std::vector<std::string> rowIDs(const KeyedRows& rows) {
  std::vector<std::string> out;
  for (int i = 0; i < rows.rowCount(); ++i)
    out.push_back(rows.data(rows.index(i), KeyedRows::keyRole).toString().toStdString());
  return out;
}

// A persistent index follows its row when the row moves and turns invalid when the row is removed,
// which is what the tests below rely on. An id that isn't shown gives an invalid one.
QPersistentModelIndex rowOf(const KeyedRows& rows, const std::string& id) {
  for (int i = 0; i < rows.rowCount(); ++i)
    if (rows.data(rows.index(i), KeyedRows::keyRole).toString().toStdString() == id) return rows.index(i);
  return {};
}

TEST(CuttingPanelModel, ProgressChangesARowInPlaceAndMovesItWithoutRemakingTheOthers) {
  using P = NoteProgress;
  auto film = NotesFixtures::cuttingFilm({}, {}, 0, std::nullopt);
  // With no done order left from the fixture, the order of the rows comes from the progress set in
  // this test.
  film->writing().notesUI().setDoneOrder({});
  CuttingModel model;
  model.setFilm(film.get());
  model.setTracking(true);
  // Replaces the whole map, so each call has to name every note that isn't queued. The posted
  // events are sent here, so the rows are up to date when it returns.
  const auto progress = [&](std::map<std::string, NoteProgress> p) {
    auto turnovers = film->turnovers();
    turnovers[0].progress = std::move(p);
    film->state().setTurnovers(turnovers);
    // The film tells its views of the change on the next turn of the loop.
    QCoreApplication::sendPostedEvents();
  };
  // Done before the rows are connected and watched, so the starting arrangement adds nothing to
  // the counts below.
  progress({{"note-1", P::done}, {"note-3", P::working}});
  // The panel's rows, as its view binds them: fed afresh on each change.
  KeyedRows rows;
  // rows is the context object, so the connection ends with it.
  QObject::connect(&model, &CuttingModel::changed, &rows, [&] { rows.setSource(model.rows()); });
  rows.setSource(model.rows());
  ASSERT_EQ(rowIDs(rows),
            (std::vector<std::string>{"note-1", "note-3", "note-2", "note-4", "note-5", "note-6", "note-7"}));
  // Checks the model's signals against its contents from here on, and aborts the run at the first
  // breach.
  QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Created after the first fill, so they count the later changes alone.
  QSignalSpy reset(&rows, &QAbstractItemModel::modelReset), moved(&rows, &QAbstractItemModel::rowsMoved),
      inserted(&rows, &QAbstractItemModel::rowsInserted), removed(&rows, &QAbstractItemModel::rowsRemoved),
      changed(&rows, &QAbstractItemModel::dataChanged);
  const QPersistentModelIndex three = rowOf(rows, "note-3"), five = rowOf(rows, "note-5");

  // Note 3 done: it stays where it was and its row says so, alone.
  progress({{"note-1", P::done}, {"note-3", P::done}});
  EXPECT_EQ(rowIDs(rows),
            (std::vector<std::string>{"note-1", "note-3", "note-2", "note-4", "note-5", "note-6", "note-7"}));
  // One signal for the whole update: rows whose content stayed the same must not report a change.
  // It is required here because the next line reads the first entry.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toModelIndex(), QModelIndex(three));
  EXPECT_EQ(rows.data(three, KeyedRows::rowRole).toMap().value("statusText").toString().toStdString(), "Done");
  EXPECT_EQ(moved.count(), 0);

  // Note 5 taken up: its row moves above the queue, the same row as before.
  progress({{"note-1", P::done}, {"note-3", P::done}, {"note-5", P::working}});
  EXPECT_EQ(rowIDs(rows),
            (std::vector<std::string>{"note-1", "note-3", "note-5", "note-2", "note-4", "note-6", "note-7"}));
  // A single move with no insertion, removal or reset means the view can keep the items it has
  // built for the rows.
  EXPECT_EQ(moved.count(), 1);
  // Still valid after the move and now at row 2, so note 5 kept its identity on the way up from
  // row 4.
  ASSERT_TRUE(five.isValid());
  EXPECT_EQ(five.row(), 2);
  EXPECT_EQ(rows.data(five, KeyedRows::rowRole).toMap().value("status").toString().toStdString(), "working");
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(removed.count(), 0);
  EXPECT_EQ(reset.count(), 0);
}

class SpokenProgressTest : public DirectingFixture {
protected:
  std::vector<std::pair<std::string, AnnouncementPriority>> heard;
  // The sink is one for the whole program. Each spoken line lands in heard with its priority, in
  // the order it was said.
  void SetUp() override {
    DirectingFixture::SetUp();
    setAnnouncementSink([this](const std::string& words, AnnouncementPriority p) { heard.emplace_back(words, p); });
  }
  void TearDown() override {
    // The sink holds a pointer to this test, so it is taken away before the fixture goes and
    // nothing can be announced into a test that has ended.
    setAnnouncementSink(nullptr);
    DirectingFixture::TearDown();
  }
};

TEST_F(SpokenProgressTest, TheFirstPassRecordsThenQuestionsAndProgressAreSpokenOnce) {
  // The notes are numbered in the order they are created, so c is note 3 in the lines below.
  const std::string a = note("One").id, b = note("Two").id, c = note("Three").id;
  FilmModel film{std::filesystem::path(folder())};
  NotesUI& ui = film.writing().notesUI();
  ui.setClock(100);
  Turnover t = turnoverOf({a, b, c}, {{a, NoteProgress::done}});
  // The first call takes the state as its baseline: note a is already done, but that isn't news.
  announceProgress(film, t);
  EXPECT_TRUE(heard.empty());
  // Two notes done at once: one line naming the later.
  t.progress[b] = NoteProgress::done;
  t.progress[c] = NoteProgress::done;
  announceProgress(film, t);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, "Note 3 done. 3 of 3 notes cut.");
  EXPECT_EQ(heard[0].second, AnnouncementPriority::low);
  // Set back and done again 4 s later: held back; 11 s later it speaks.
  t.progress[c] = NoteProgress::working;
  announceProgress(film, t);
  t.progress[c] = NoteProgress::done;
  ui.setClock(104);
  announceProgress(film, t);
  EXPECT_EQ(heard.size(), 1u);
  t.progress[c] = NoteProgress::working;
  announceProgress(film, t);
  t.progress[c] = NoteProgress::done;
  ui.setClock(111);
  announceProgress(film, t);
  EXPECT_EQ(heard.size(), 2u);
  // A question is spoken once, before progress.
  EditorQuestion q;
  q.kind = "cant";
  q.noteIDs = {a};
  q.text = "Locked.";
  q.choices = {QuestionChoice("x", "Skip", std::nullopt, std::nullopt, false)};
  // The question goes into the store, and the film learns of it through the refresh, so both steps
  // come before the announcement.
  store->turnovers().ask(q);
  film.refresh(true);
  announceProgress(film, t);
  // The second call finds nothing new: the count rises by one for the pair.
  announceProgress(film, t);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[2].first, "The editor can’t do note 1: Locked.");
  EXPECT_EQ(heard[2].second, AnnouncementPriority::high);
}

TEST_F(SpokenProgressTest, QuestionsAskedAndAnsweredComeAndGoAsCardsOfTheirOwn) {
  FilmModel film{std::filesystem::path(folder())};
  QuestionsModel questions;
  questions.setProperty("newestFirst", true);
  questions.setFilm(&film);
  KeyedRows cards;
  // Connected before the first question, so each refresh of the film reaches the cards through
  // this one path.
  QObject::connect(&questions, &QuestionsModel::changed, &cards, [&] { cards.setSource(questions.cards()); });
  cards.setSource(questions.cards());
  QAbstractItemModelTester tester(&cards, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The cards are still empty here, so the two questions account for every insertion counted
  // below.
  QSignalSpy reset(&cards, &QAbstractItemModel::modelReset), inserted(&cards, &QAbstractItemModel::rowsInserted),
      removed(&cards, &QAbstractItemModel::rowsRemoved);
  // Stores a question, then refreshes the film and sends its posted events, so the cards show it
  // on return. The id is taken from the stored question, since that is the one the cards use as
  // their key.
  const auto ask = [&](const std::string& id, const std::string& text) {
    EditorQuestion q;
    q.id = id;
    q.kind = "question";
    q.text = text;
    q.choices = {QuestionChoice("x", "Yes", std::nullopt, std::nullopt, false),
                 QuestionChoice("y", "No", std::nullopt, std::nullopt, false)};
    const auto asked = store->turnovers().ask(q);
    film.refresh(true);
    QCoreApplication::sendPostedEvents();
    return asked.id;
  };
  const std::string first = ask("q-wide", "Keep the wide?");
  ASSERT_EQ(cards.rowCount(), 1);
  // Held while the second card arrives, to show that a new card doesn't take over the old one's
  // row.
  const QPersistentModelIndex firstCard = cards.index(0);
  const std::string second = ask("q-music", "Music under the ridge?");
  ASSERT_EQ(cards.rowCount(), 2);
  EXPECT_EQ(inserted.count(), 2);
  EXPECT_EQ(cards.data(firstCard, KeyedRows::keyRole).toString().toStdString(), first);
  // Answered, the first card goes; the second is the card it was.
  const QPersistentModelIndex secondCard = rowOf(cards, second);
  store->turnovers().answerQuestion(first, std::string("x"), std::nullopt);
  film.refresh(true);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(rowIDs(cards), (std::vector<std::string>{second}));
  EXPECT_EQ(removed.count(), 1);
  // Invalid means the first row was really removed, not filled with the second question's content.
  EXPECT_FALSE(firstCard.isValid());
  ASSERT_TRUE(secondCard.isValid());
  EXPECT_EQ(cards.data(secondCard, KeyedRows::keyRole).toString().toStdString(), second);
  EXPECT_EQ(reset.count(), 0);
}

}  // namespace

#include "app/AppTestSupport.hpp"

namespace {

TEST(CuttingPanelCopies, TheLinkAndTheDetailsGoToTheDesktopsClipboard) {
  // The order matters: locals go in reverse, so the model ends before the film, and the film
  // before the platform it holds a bare pointer to.
  korvessan::testing::AppPlaces places;
  korvessan::testing::FakePlatform platform;
  auto film = NotesFixtures::cuttingError();
  film->platform = &platform;
  CuttingModel model;
  model.setFilm(film.get());
  model.copyLink("note-3");
  ASSERT_EQ(platform.clipboard.size(), 1u);
  EXPECT_EQ(platform.clipboard.back(), "korvessan://note/note-3");
  // Copies the same four parts that failureReport builds above, here with the turnover's own
  // message in place of a passed one.
  model.copyDetails();
  ASSERT_EQ(platform.clipboard.size(), 2u);
  EXPECT_EQ(
      platform.clipboard.back(),
      "Turnover 3 (turnover-3) stopped at 14:06.\n"
      "The disk ran out of room while I was rendering note 6. Cut 3 and your notes are safe, and the four notes I "
      "finished are kept.\n"
      "Progress: note 1: done, note 2: done, note 3: done, note 4: queued, note 5: done, note 6: stopped, note 7: "
      "queued\n"
      "Phase: –");
  // Required before the title is read, as there may be no toast to read it from.
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Copied the details");
  // Free up space: the settings tab is remembered; with no application window
  // to open the settings beside, the film says so.
  model.freeUpSpace();
  EXPECT_EQ(AppPreferences::text("settingsTab"), std::optional<std::string>("storage"));
  EXPECT_EQ(film->error(), "The settings window couldn’t be opened.");
}

}  // namespace
