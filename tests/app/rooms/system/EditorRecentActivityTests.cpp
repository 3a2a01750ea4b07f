// The popover's Recent list: what it gathers, how it orders and cuts it, the
// cut rows' answered count and running-time change (on a real film store,
// counting its reads), the time texts and where a row leads.

#include "app/models/CutProjects.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/system/EditorPopoverModel.hpp"
#include "app/rooms/system/EditorRecentActivity.hpp"
#include "core/store/DirectingFixture.hpp"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;
using Activity = EditorRecentActivity::Activity;

namespace {

// The lines are for notes n0, n1 and so on, and the adjustments go to the first `adjusted` of
// them, so `adjusted` shouldn't exceed `lines`. `at` becomes the time the row is sorted by. With
// no lines the turnover counts as not read back, even when approved.
Turnover readBack(const std::string& id, size_t lines, bool approved, size_t adjusted, double at) {
  Turnover t;
  t.id = id;
  t.kind = "notes";
  t.state = TurnoverState::delivered;
  for (size_t i = 0; i < lines; ++i)
    t.readBack.push_back(ReadBackLine{"n" + std::to_string(i), "Plan", {}, false, {}, {}});
  t.readBackApproved = approved;
  for (size_t i = 0; i < adjusted; ++i) t.adjustments["n" + std::to_string(i)] = "Less";
  t.updatedAt = at;
  return t;
}

// `createdAt` is what places a question among the other rows. The kind picks the wording: "cant"
// speaks of a note, while "question" and "spend" quote the text.
EditorQuestion question(const std::string& id, const std::string& kind, std::vector<std::string> notes,
                        const std::string& text, double at) {
  EditorQuestion q;
  q.id = id;
  q.kind = kind;
  q.noteIDs = std::move(notes);
  q.text = text;
  q.createdAt = at;
  return q;
}

// `answeredIn` is the id of the cut that answered the note. When it's empty, `answers` stays unset
// instead of becoming an empty list. A note without a number is shown by a dash.
ReviewComment numbered(const std::string& id, std::optional<int64_t> number, const std::string& answeredIn = {}) {
  ReviewComment n;
  n.id = id;
  n.number = number;
  if (!answeredIn.empty()) {
    NoteAnswer a(answeredIn, 1, "Done.", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0);
    n.answers = std::vector<NoteAnswer>{a};
  }
  return n;
}

// Each take gets a key of its own; repeated keys would fold together in the map and lower the
// count. Without a time the dailies give no row, since nothing could place it among the others.
Dailies logged(size_t takes, std::optional<double> at) {
  Dailies d;
  for (size_t i = 0; i < takes; ++i)
    d.takes["asset-" + std::to_string(i)] = TakeInfo(std::nullopt, std::nullopt, std::nullopt);
  d.updatedAt = at;
  return d;
}

// Lead and text are joined by a bar so that one string checks both. A row with no lead starts with
// the bar and a cut with nothing to add ends with it: `Cut 1 is ready.|`. A missing lead and an
// empty one look alike here.
std::vector<std::string> texts(const std::vector<Activity>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.lead.value_or("") + "|" + r.text);
  return out;
}

}  // namespace

TEST(EditorRecentActivityTest, RowsSayWhatHappenedInTheirOwnWords) {
  struct Case {
    const char* name;
    std::function<void(FilmModel&)> setUp;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"nothing yet", [](FilmModel&) {}, {}},
      {"read-back not approved",
       [](FilmModel& f) { f.state().setTurnovers({readBack("t1", 1, false, 0, 10)}); },
       {"|Read back 1 note."}},
      {"approved as read",
       [](FilmModel& f) { f.state().setTurnovers({readBack("t1", 3, true, 0, 10)}); },
       {"|Read back 3 notes. You approved all of them."}},
      {"approved with adjustments",
       [](FilmModel& f) { f.state().setTurnovers({readBack("t1", 3, true, 2, 10)}); },
       {"|Read back 3 notes. You adjusted 2."}},
      // Adjustments count only once the director approved.
      {"adjusted, not approved",
       [](FilmModel& f) { f.state().setTurnovers({readBack("t1", 2, false, 1, 10)}); },
       {"|Read back 2 notes."}},
      {"a turnover not read back", [](FilmModel& f) { f.state().setTurnovers({readBack("t1", 0, true, 0, 10)}); }, {}},
      {"dailies without a time", [](FilmModel& f) { f.state().setDailies(logged(4, std::nullopt)); }, {}},
      {"dailies without takes", [](FilmModel& f) { f.state().setDailies(logged(0, 10.0)); }, {}},
      {"one take", [](FilmModel& f) { f.state().setDailies(logged(1, 10.0)); }, {"|Logged 1 take."}},
      {"takes", [](FilmModel& f) { f.state().setDailies(logged(12, 10.0)); }, {"|Logged 12 takes."}},
      {"can't do a note",
       [](FilmModel& f) {
         // The question names n7 and n1, but the film holds only n7, so the row gives number 7.
         // The question's own text, "No such take", isn't shown for this kind.
         f.state().setNotes({numbered("n7", 7)});
         f.state().setQuestions({question("q1", "cant", {"n7", "n1"}, "No such take", 10)});
       },
       {"|Couldn’t do note 7."}},
      {"can't do, no note named",
       [](FilmModel& f) { f.state().setQuestions({question("q1", "cant", {}, "No such take", 10)}); },
       {"|Couldn’t do note –."}},
      {"can't do, the note gone or unnumbered",
       [](FilmModel& f) {
         // Two ways to have no number: q1 names a note the film doesn't hold, q2 one that's there
         // but unnumbered. Both end in the dash. The two share the time 10, so they stay in the
         // order given.
         f.state().setNotes({numbered("n2", std::nullopt)});
         f.state().setQuestions({question("q1", "cant", {"gone"}, "x", 10), question("q2", "cant", {"n2"}, "y", 10)});
       },
       {"|Couldn’t do note –.", "|Couldn’t do note –."}},
      // The question's own words, no full stop added.
      {"asked",
       [](FilmModel& f) { f.state().setQuestions({question("q1", "question", {}, "Which take, 3A or 3B?", 10)}); },
       {"|Asked: Which take, 3A or 3B?"}},
      {"asked without a mark",
       [](FilmModel& f) { f.state().setQuestions({question("q1", "spend", {}, "Spend $4", 10)}); },
       {"|Asked: Spend $4"}},
      {"a cut with nothing answered",
       [](FilmModel& f) { f.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "s", 10)}); },
       {"Cut 1 is ready.|"}},
      {"the first cut with two answers",
       [](FilmModel& f) {
         f.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "s", 10)});
         // Answers are counted by the cut that gave them: n1 and n2 were answered in cut-1, n3 in
         // cut-9, so the row says 2 and not 3.
         f.state().setNotes({numbered("n1", 1, "cut-1"), numbered("n2", 2, "cut-1"), numbered("n3", 3, "cut-9")});
       },
       {"Cut 1 is ready.|Answered 2 notes."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    c.setUp(film);
    EXPECT_EQ(texts(EditorRecentActivity::activity(film)), c.expected);
  }
}

TEST(EditorRecentActivityTest, NewestFirstTiesKeepTheGatheringOrderAndOnlyThreeShow) {
  FilmModel film;
  // All four rows get the time 50, so sorting by time can't part them and the order in which
  // they're gathered has to show through: cuts, read-backs, dailies, questions.
  film.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "s", 50)});
  film.state().setTurnovers({readBack("t1", 1, false, 0, 50)});
  film.state().setDailies(logged(2, 50.0));
  film.state().setQuestions({question("q1", "question", {}, "Why?", 50)});
  auto all = EditorRecentActivity::gathered(film);
  std::vector<std::string> ids;
  for (const auto& r : all) ids.push_back(r.id);
  // A row's id comes from its source: the cut's or question's own id, the turnover's with `-rb`
  // added, and a fixed word for the dailies. `openRecent` finds rows by these ids.
  EXPECT_EQ(ids, (std::vector<std::string>{"cut-1", "t1-rb", "dailies", "q1"}));
  EXPECT_EQ(all[2].room, Room::dailies);
  EXPECT_EQ(all[0].cutID, "cut-1");
  EXPECT_FALSE(all[1].cutID);

  // Five rows at different times: the three newest, newest first.
  film.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "s", 10), ReviewCut("cut-2", "Cut 2", 2, "s", 40)});
  // The times are now 10 and 40 for the cuts, 30 for the read-back, 5 for the dailies and 60 for
  // the question. Newest first that's 60, 40, 30, and the rows at 10 and 5 fall off.
  film.state().setTurnovers({readBack("t1", 1, false, 0, 30)});
  film.state().setDailies(logged(2, 5.0));
  film.state().setQuestions({question("q1", "question", {}, "Why?", 60)});
  ids.clear();
  for (const auto& r : EditorRecentActivity::activity(film)) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"q1", "cut-2", "t1-rb"}));
}

TEST(EditorRecentActivityTest, APreviewHasNoRunningTimeChange) {
  FilmModel film;
  Project earlier("Film");
  earlier.editRevision = 1;
  earlier.sequences[0].id = "s";
  // The preview projects are kept by revision in storage shared by the whole program. Only
  // revision 1, the earlier cut's, is filled in here; cut-2 is at revision 2.
  CutProjects::preview()[1] = earlier;
  film.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "s", 10), ReviewCut("cut-2", "Cut 2", 2, "s", 20)});
  EXPECT_EQ(EditorRecentActivity::previousCutDelta(film, film.cuts()[1]), std::nullopt);
  // The front row is cut-2, the newer one. With no answers and no change to tell, its text is
  // empty rather than a stray full stop.
  EXPECT_EQ(EditorRecentActivity::activity(film).front().text, "");
  // The next test would otherwise find this project under revision 1. The checks above are
  // EXPECTs, which carry on after a failure, so this line is reached even then.
  CutProjects::preview().clear();
}

namespace {

// A real film whose one sequence runs 20 s at revision 1; each later
// revision gives it another length.
class RecentCutsTest : public DirectingFixture {
protected:
  std::unique_ptr<FilmModel> film;
  std::string sequence;

  void SetUp() override {
    // gtest calls only the most derived SetUp, so the base's has to be called by hand, and first,
    // as it prepares what the tests here build on.
    DirectingFixture::SetUp();
    CutProjects::clear();
  }
  void TearDown() override {
    // The film is let go before the shared projects are cleared. Clearing before and after each
    // test matters because revision numbers start again with each new store.
    film.reset();
    CutProjects::clear();
  }
  // A revision whose sequence runs `seconds` in all.
  int64_t runningFor(double seconds) {
    // The update is made against the revision just read, and that number also goes into the second
    // argument, so it differs from one change to the next.
    const int64_t at = store->revision();
    // The rest of the sequence runs 10 s, so the second clip takes what remains: 32.4 s in all
    // gives it 22.4 s. The length is set outright, not added to, so calls don't build on each
    // other. `seconds` has to be above 10 for the clip to have any length.
    store->update(at, "length-" + std::to_string(at), "r", "Length",
                  [&](Project& p) { p.sequences[0].clips[1].sourceRange = MediaRange(sec(0), sec(seconds - 10)); });
    return store->revision();
  }
  void open() {
    // Called after the revisions are made, so the film opens on the last of them. The sequence's
    // id is taken from the project itself, as a cut naming an unknown sequence gets no change.
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    sequence = film->project()->sequences.at(0).id;
  }
};

}  // namespace

TEST_F(RecentCutsTest, TheChangeAgainstTheCutBeforeRoundsHalvesAwayFromZero) {
  // The declarations run from left to right, each committing one revision, so the four numbers
  // differ and each still leads to its own length later.
  const int64_t longer = runningFor(32.4), half = runningFor(32.5), same = runningFor(19.6), shorter = runningFor(17.5);
  open();
  // Every expected change below is measured from these 20 s, so the test stops here if the
  // fixture's length is another.
  ASSERT_EQ(CutProjects::duration(*film, 1, sequence), 20.0);
  const ReviewCut first("cut-1", "Cut 1", 1, sequence, 10);
  // Against 20 s the differences are 12.4, 12.5, -0.4 and -2.5. They round to +12, +13, nothing
  // and -3; rounding halves to even would give 12 and -2 instead. A change that rounds to zero is
  // left out, not shown as 0 s, and the minus is the typographic sign U+2212, not a hyphen.
  struct Case {
    int64_t revision;
    std::optional<std::string> delta;
  } cases[] = {{longer, "+12 s"}, {half, "+13 s"}, {same, std::nullopt}, {shorter, "\u22123 s"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.revision);
    const ReviewCut second("cut-2", "Cut 2", c.revision, sequence, 20);
    film->state().setCuts({first, second});
    EXPECT_EQ(EditorRecentActivity::previousCutDelta(*film, second), c.delta);
    // The first cut has none before it, so there's no change whatever the second one's length.
    EXPECT_EQ(EditorRecentActivity::previousCutDelta(*film, first), std::nullopt);
  }
  // A cut no longer kept, and a revision the store can't give: nothing.
  film->state().setCuts({first, ReviewCut("cut-2", "Cut 2", 999, sequence, 20)});
  EXPECT_EQ(EditorRecentActivity::previousCutDelta(*film, film->cuts()[1]), std::nullopt);
  // The revision can be read here and the sequence exists; the change is missing only because
  // cut-x isn't among the film's cuts, so no cut comes before it.
  EXPECT_EQ(EditorRecentActivity::previousCutDelta(*film, ReviewCut("cut-x", "X", longer, sequence, 0)), std::nullopt);
  // Now the cut and its revision are both good, but that revision holds no sequence of this id, so
  // there's no length to compare.
  film->state().setCuts({first, ReviewCut("cut-2", "Cut 2", longer, "no-such-sequence", 20)});
  EXPECT_EQ(EditorRecentActivity::previousCutDelta(*film, film->cuts()[1]), std::nullopt);
}

TEST_F(RecentCutsTest, CutRowsJoinAnswersAndChangeAndOnlyShownRowsReadTheStore) {
  const int64_t longer = runningFor(32.4);
  // These commits move the film on past `longer`, so neither cut stands at the film's current
  // revision.
  for (int i = 0; i < 3; ++i) commitSomething();
  open();
  film->state().setCuts(
      {ReviewCut("cut-1", "Cut 1", 1, sequence, 10), ReviewCut("cut-2", "Cut 2", longer, sequence, 20)});
  film->state().setNotes({numbered("n1", 1, "cut-2")});
  // The counter is shared and keeps counting, so only the difference from here on means anything.
  const auto reads = CutProjects::reads();
  auto rows = EditorRecentActivity::activity(*film);
  ASSERT_EQ(rows.size(), 2u);
  // Answers and change share one sentence, joined by a comma and closed by one full stop. The
  // change is 32.4 - 20 = 12.4, shown as +12 s.
  EXPECT_EQ(texts(rows), (std::vector<std::string>{"Cut 2 is ready.|Answered 1 note, +12 s.", "Cut 1 is ready.|"}));
  // Two reads for the two revisions that cut-2's change compares. Cut-1's own row needs none
  // beyond that, having no cut before it.
  EXPECT_EQ(CutProjects::reads(), reads + 2);
  // The popover redrawn on the next poll reads nothing again.
  EditorRecentActivity::activity(*film);
  EXPECT_EQ(CutProjects::reads(), reads + 2);

  // Three newer rows push both cuts out: their revisions are never read.
  CutProjects::clear();
  // Times 30 to 32 are all later than the cuts' 10 and 20, so the three places go to the
  // questions.
  film->state().setQuestions({question("q1", "question", {}, "A", 30), question("q2", "question", {}, "B", 31),
                              question("q3", "question", {}, "C", 32)});
  // The count is taken after the clear, when any look at a cut's revision would have to be a real
  // read. With the projects still kept, an unchanged count would prove nothing.
  const auto before = CutProjects::reads();
  rows = EditorRecentActivity::activity(*film);
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(CutProjects::reads(), before);
}

// The clock follows the locale's own hour cycle, two digits of hour and no
// day-period marker, as the films screen's: 23:59 reads 11:59 in English as
// written in the United States, 23:59 in German, with its own order of day
// and month.
TEST(EditorRecentActivityTest, TimesNameTodayYesterdayOrTheDate) {
  // The zone is fixed so that the machine's own doesn't shift the dates. In Berlin the clocks go
  // back on 25 October 2026, the day before `now`, so "Yesterday" here is 25 hours long.
  const QTimeZone zone("Europe/Berlin");
  const QDateTime now(QDate(2026, 10, 26), QTime(14, 5), zone);
  const auto at = [&](QDate day, QTime time) { return double(QDateTime(day, time, zone).toSecsSinceEpoch()); };
  struct Case {
    QLocale locale;
    // The day is decided by the calendar, not by hours passed: 00:01 on the 25th lies 39 hours
    // back and is still "Yesterday", while 23:59 on the 24th, two minutes earlier, gets its date.
    // The year isn't shown, even for March 2025.
    double at;
    const char* expected;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), at(QDate(2026, 10, 26), QTime(9, 30)), "Today 09:30"},
      {QLocale(QLocale::English, QLocale::UnitedStates), at(QDate(2026, 10, 26), QTime(13, 58)), "Today 01:58"},
      {QLocale(QLocale::English, QLocale::UnitedStates), at(QDate(2026, 10, 25), QTime(23, 59)), "Yesterday"},
      {QLocale(QLocale::English, QLocale::UnitedStates), at(QDate(2026, 10, 25), QTime(0, 1)), "Yesterday"},
      {QLocale(QLocale::English, QLocale::UnitedStates), at(QDate(2026, 10, 24), QTime(23, 59)), "Oct 24 11:59"},
      {QLocale(QLocale::English, QLocale::UnitedStates), at(QDate(2025, 3, 2), QTime(7, 5)), "Mar 2 07:05"},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), at(QDate(2026, 10, 26), QTime(0, 0)), "Today 00:00"},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), at(QDate(2026, 10, 24), QTime(23, 59)), "24 Oct 23:59"},
      {QLocale(QLocale::German, QLocale::Germany), at(QDate(2026, 10, 24), QTime(23, 59)), "24. Okt. 23:59"},
  };
  // Each reader's locale is given, not set as the program's default: another
  // case's threads may still read that.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString() + " " + c.expected);
    // `now` is handed in as well, so the result doesn't depend on the day the test runs. The
    // locale goes by its name, such as `en_US`.
    EXPECT_EQ(EditorRecentActivity::when(c.at, now, c.locale.name().toStdString()), c.expected);
  }
}

TEST(EditorRecentActivityTest, ARowLeadsToItsRoomAndACutRowWatchesItsCutFirst) {
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "s", 10), ReviewCut("cut-2", "Cut 2", 2, "s", 20)});
  // The times are 30 for the dailies, 20 for cut-2, 15 for this read-back and 10 for cut-1, so
  // cut-1 is the fourth row and doesn't show.
  film.state().setTurnovers({readBack("t1", 1, false, 0, 15)});
  film.state().setDailies(logged(3, 30.0));
  EditorPopoverModel model;
  model.setFilm(&film);
  const auto rows = model.recent();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toMap()["id"].toString(), "dailies");
  // The newest row's gem is the hollow one.
  EXPECT_FALSE(rows[0].toMap()["solid"].toBool());
  EXPECT_TRUE(rows[1].toMap()["solid"].toBool());
  EXPECT_TRUE(rows[2].toMap()["solid"].toBool());
  EXPECT_EQ(rows[1].toMap()["lead"].toString(), "Cut 2 is ready.");
  // The read-back row has no lead, which reaches the popover as empty text.
  EXPECT_EQ(rows[2].toMap()["lead"].toString(), "");

  struct Case {
    const char* id;
    Room room;
    std::optional<std::string> watched;
  } cases[] = {
      {"dailies", Room::dailies, std::nullopt}, {"t1-rb", Room::cut, std::nullopt}, {"cut-1", Room::cut, "cut-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // No row leads to the finish room, so each case has to move the film to pass. Clearing the
    // watched cut keeps one case's cut from being taken for the next one's.
    film.state().setRoom(Room::finish);
    film.playback().watch(std::nullopt);
    film.layers().setShowEditorPopover(true);
    film.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "s", 10), ReviewCut("cut-2", "Cut 2", 2, "s", 20)});
    film.state().setTurnovers({readBack("t1", 1, false, 0, 15)});
    film.state().setDailies(logged(3, 30.0));
    // Cut-1 is only the fourth newest, and a row outside the list can't be opened. Taking the
    // dailies away moves it up into the third place.
    if (std::string(c.id) == "cut-1") film.state().setDailies(Dailies{});
    model.openRecent(c.id);
    EXPECT_FALSE(film.layers().showEditorPopover());
    EXPECT_EQ(film.room(), c.room);
    // Only a cut row starts watching a cut. The read-back leads to the same room but must leave
    // the watched cut unset.
    EXPECT_EQ(film.playback().watchedCutID(), c.watched);
  }
  // An id the list no longer has opens nothing.
  film.layers().setShowEditorPopover(true);
  // The popover staying open is the sign that nothing was done, since opening a listed row closes
  // it.
  model.openRecent("gone");
  EXPECT_TRUE(film.layers().showEditorPopover());
}
