// The activity popover's model over the sample film: which run it shows,
// the collapsed and full lists, the step in progress, the stuck hint and the
// controls' effects on the film.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/pieces/EditorActivityModel.hpp"
#include "app/rooms/notes/NotesFixtures.hpp"
#include "app/rooms/runs/EditorPlayheadSource.hpp"
#include "app/rooms/runs/RunsFixtures.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Builds the film the tests below share: one run in the given state, the fixture's activity rows,
// and as many older rows as a test needs to go past the collapsed list's limit.
std::shared_ptr<FilmModel> filmWith(EditorRunState state, std::size_t extraRows = 0) {
  auto film = NotesFixtures::cuttingFilm({{1, NoteProgress::done}, {3, NoteProgress::working}}, {1}, 60, std::nullopt);
  film->runs().setPreviewStarts(true);
  film->runs().setRuns({RunsFixtures::run(state, std::nullopt)});
  auto rows = RunsFixtures::activity();
  for (std::size_t i = 0; i < extraRows; ++i) {
    // Copies the last row, which from the second pass on is the row just added.
    EditorActivity older = rows.back();
    // Ids from 100 keep the added rows apart from one another.
    older.id = 100 + int64_t(i);
    older.verb = "Adding";
    // The steps add up, because each copy starts from the one before: the first extra row is 60 s
    // older than the fixture's last, the second 120 s older again, so 180 s in all. The list stays
    // ordered from newest to oldest.
    older.at -= 60 * double(i + 1);
    rows.push_back(older);
  }
  film->runs().setActivity(rows);
  return film;
}

// Reads the verbs in row order from the maps the model hands to the view.
std::vector<std::string> verbs(const EditorActivityModel& model) {
  std::vector<std::string> out;
  for (const auto& r : model.rows()) out.push_back(r.toMap().value("verb").toString().toStdString());
  return out;
}

}  // namespace

// A failed run and one waiting for the director are still set on the film here, yet the popover
// must treat them as nothing to show.
TEST(EditorActivityModel, ShowsStartingWorkingAndPausedRunsOnly) {
  for (auto [state, shown] : std::vector<std::pair<EditorRunState, bool>>{{EditorRunState::starting, true},
                                                                          {EditorRunState::working, true},
                                                                          {EditorRunState::paused, true},
                                                                          {EditorRunState::failed, false},
                                                                          {EditorRunState::waitingForYou, false}}) {
    SCOPED_TRACE(int(state));
    auto film = filmWith(state);
    EditorActivityModel model;
    model.setFilm(film.get());
    EXPECT_EQ(model.present(), shown);
  }
}

// Moves one model through a working run, the edge of the stuck hint, a paused run and an empty
// list. The clock is set by hand through setNow(), so ages and the hint don't depend on when the
// test runs.
TEST(EditorActivityModel, TheNewestStepIsInProgressOnlyWhileTheRunWorks) {
  auto film = filmWith(EditorRunState::working);
  EditorActivityModel model;
  model.setFilm(film.get());
  model.setNow(RunsFixtures::now());
  EXPECT_EQ(model.title(), "Cutting Cut 4");
  EXPECT_FALSE(model.paused());
  auto rows = model.rows();
  ASSERT_EQ(rows.size(), 5);
  EXPECT_TRUE(rows[0].toMap().value("now").toBool());
  EXPECT_EQ(rows[0].toMap().value("label").toString().toStdString(), "Now: Watching 1:12–1:14");
  EXPECT_FALSE(rows[1].toMap().value("now").toBool());
  // Finished rows carry an age where the newest has "Now:", and the note number comes last in the
  // label.
  EXPECT_EQ(rows[1].toMap().value("label").toString().toStdString(), "12 s ago: Reframed 3B T2 to 1.6×, note 3");
  EXPECT_EQ(model.spend(), "$0.84");
  EXPECT_EQ(model.stuckHint(), "");

  // Ten minutes after the newest line, the hint; exactly at the edge too.
  model.setNow(RunsFixtures::now() - 1 + 600);
  EXPECT_EQ(model.stuckHint().toStdString(),
            "This step has taken 10 min. If nothing moves in a few minutes, Stop and turn over again.");
  // The newest row lies one second before the fixture's now, so this is 599 s after it, one short
  // of the ten minutes that bring the hint.
  model.setNow(RunsFixtures::now() - 1 + 599);
  EXPECT_EQ(model.stuckHint(), "");

  auto paused = filmWith(EditorRunState::paused);
  model.setFilm(paused.get());
  // 4001 s after the newest row: far beyond ten minutes, yet a paused run gives no hint, and its
  // newest row gets an age, "1 h ago", in place of "Now:".
  model.setNow(RunsFixtures::now() + 4000);
  EXPECT_TRUE(model.paused());
  EXPECT_EQ(model.stuckHint(), "");
  EXPECT_FALSE(model.rows()[0].toMap().value("now").toBool());
  EXPECT_EQ(model.rows()[0].toMap().value("label").toString().toStdString(), "1 h ago: Watching 1:12–1:14");
  EXPECT_EQ(verbs(model)[1], "Reframed");
  // The model gets no new setFilm() or setNow() after this; it must read the changed list from the
  // film.
  paused->runs().setActivity({});
  EXPECT_EQ(model.emptyText(), "Nothing yet. Resume to pick up where it stopped.");
  EXPECT_TRUE(model.rows().isEmpty());
}

// The fixture has five rows, so two extra make seven: six show until showAll() is called, then the
// seventh as well.
TEST(EditorActivityModel, SixRowsThenShowAllWhichStaysSet) {
  auto film = filmWith(EditorRunState::working, 2);
  EditorActivityModel model;
  model.setFilm(film.get());
  EXPECT_EQ(model.rows().size(), 6);
  EXPECT_TRUE(model.offersShowAll());
  model.showAll();
  EXPECT_EQ(model.rows().size(), 7);
  EXPECT_FALSE(model.offersShowAll());
  EXPECT_TRUE(model.showsAll());
  // A new popover for the same film lists them all again.
  EditorActivityModel again;
  // This model never had showAll() called, so the choice must be kept somewhere that outlasts a
  // single model.
  again.setFilm(film.get());
  EXPECT_EQ(again.rows().size(), 7);

  auto six = filmWith(EditorRunState::working, 0);
  // Exactly six rows is the edge: all fit, so there is nothing more to offer. The copied row gets
  // its own id so that two rows don't share one.
  six->runs().setActivity([&] {
    auto rows = RunsFixtures::activity();
    rows.push_back(rows.back());
    rows.back().id = 99;
    return rows;
  }());
  model.setFilm(six.get());
  EXPECT_EQ(model.rows().size(), 6);
  EXPECT_FALSE(model.offersShowAll());
}

// stop() only raises the question. The popover has to be closed by then, and the question's text
// must match what stopDetail() makes for the current run.
TEST(EditorActivityModel, StopClosesThePopoverThenAsks) {
  auto film = filmWith(EditorRunState::working);
  film->layers().setShowEditorPopover(true);
  EditorActivityModel model;
  model.setFilm(film.get());
  model.stop();
  EXPECT_FALSE(film->layers().showEditorPopover());
  ASSERT_TRUE(film->runsLink().stopQuestion().has_value());
  EXPECT_EQ(*film->runsLink().stopQuestion(), EditorRunsModel::stopDetail(*film->runs().current(), film->runsLink()));
}

TEST(EditorPlayheadSource, TheWindowGivesTheEditorsMomentExceptWhileACutIsWatched) {
  auto film = filmWith(EditorRunState::working);
  // An invalid variant turns into an empty map, so the check on the next line also catches a
  // missing value.
  const QVariantMap value = EditorPlayheadSource::of(*film).toMap();
  ASSERT_FALSE(value.isEmpty());
  // The newest line of the active run that has a time: "Watching" at 217/3 s.
  EXPECT_DOUBLE_EQ(value.value("time").toDouble(), 217.0 / 3);
  EXPECT_DOUBLE_EQ(value.value("at").toDouble(), RunsFixtures::now() - 1);
  EXPECT_TRUE(value.value("hold").toBool());

  // With the newest row's time gone, the source must look further down to the next row that has
  // one, at 65 s. When no row has a time, it gives an invalid value and not a zero.
  auto rows = RunsFixtures::activity();
  rows.front().time.reset();
  film->runs().setActivity(rows);
  EXPECT_DOUBLE_EQ(EditorPlayheadSource::of(*film).toMap().value("time").toDouble(), 65);
  for (auto& r : rows) r.time.reset();
  film->runs().setActivity(rows);
  EXPECT_FALSE(EditorPlayheadSource::of(*film).isValid());

  // The full activity is put back first, so that watching the cut is the only reason left for
  // having no value.
  film->runs().setActivity(RunsFixtures::activity());
  film->screenings().setWatchingCut(true);
  EXPECT_FALSE(EditorPlayheadSource::of(*film).isValid());
}
