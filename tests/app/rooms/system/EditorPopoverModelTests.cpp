// The status popover's locks, its page choice, its Escape and what its
// choices write: preview films for the states, a real film store for writes.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/system/EditorPopoverModel.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing::editorpopovermodeltests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// A notes turnover in the cutting state is enough by itself to lock the latitude rows and the
// quality slider; no run is needed beside it.
Turnover cuttingNotes() {
  Turnover t;
  t.id = "t1";
  t.kind = "notes";
  t.state = TurnoverState::cutting;
  t.noteIDs = {"n1"};
  return t;
}

EditorRun run(EditorJob job, EditorRunState state) {
  EditorRun r;
  r.id = "run-1";
  r.job = job;
  r.state = state;
  return r;
}

TEST(EditorPopoverModelTest, LocksFollowThePillAndTheRuns) {
  struct Case {
    const char* name;
    std::function<void(FilmModel&)> setUp;
    // The expected flags are separate because they can part: the rows dimmed, the line that
    // explains it, and the slider held. Offline sets the first alone.
    bool latitudeLocked, latitudeNote, qualityLocked;
  };
  const Case cases[] = {
      {"idle", [](FilmModel&) {}, false, false, false},
      {"cutting", [](FilmModel& f) { f.state().setTurnovers({cuttingNotes()}); }, true, true, true},
      // Offline: the rows dim without the turnover line; the slider stays.
      {"offline", [](FilmModel& f) { f.layers().setOffline(true); }, true, false, false},
      // The pill says "Starting" for a run the application started.
      {"run starting",
       [](FilmModel& f) {
         // A preview has no real start to look at, so it's told that the application began the
         // run. Without this the run counts as the director's own agent's, as the "own agent" case
         // in the next test has it.
         f.runs().setPreviewStarts(true);
         f.runs().setRuns({run(EditorJob::logFootage, EditorRunState::working)});
       },
       true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    c.setUp(film);
    EditorPopoverModel model;
    model.setFilm(&film);
    // The pill's words are printed on a failure, as the locks follow from what the pill says.
    EXPECT_EQ(model.latitudeLocked(), c.latitudeLocked) << film.queries().pill().words();
    EXPECT_EQ(model.latitudeNote(), c.latitudeNote);
    EXPECT_EQ(model.qualityLocked(), c.qualityLocked);
  }
}

TEST(EditorPopoverModelTest, OnlyTheApplicationsLiveRunShowsItsActivity) {
  struct Case {
    const char* name;
    // `starts` says whether the application began the run. It's needed but not enough: a run that
    // waits for the director or has failed shows no activity though the application started it,
    // and a working run it didn't start shows none either.
    bool starts;
    EditorRunState state;
    bool activity;
  } cases[] = {
      {"working", true, EditorRunState::working, true},   {"paused", true, EditorRunState::paused, true},
      {"starting", true, EditorRunState::starting, true}, {"waiting", true, EditorRunState::waitingForYou, false},
      {"failed", true, EditorRunState::failed, false},    {"own agent", false, EditorRunState::working, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    film.runs().setPreviewStarts(c.starts);
    film.runs().setRuns({run(EditorJob::turnover, c.state)});
    EditorPopoverModel model;
    model.setFilm(&film);
    EXPECT_EQ(model.showsActivity(), c.activity);
    // The connect page holds while the director is on it.
    model.setConnecting(true);
    // This tells most in the working, paused and starting cases, where the activity was showing a
    // line earlier and the connect page now has to win over it.
    EXPECT_FALSE(model.showsActivity());
  }
}

TEST(EditorPopoverModelTest, EscapeLeavesTheConnectPageFirstThenCloses) {
  FilmModel film;
  film.layers().setShowEditorPopover(true);
  EditorPopoverModel model;
  model.setFilm(&film);
  model.setConnecting(true);
  // One Escape undoes one layer. The first only clears `connecting` and must leave the popover
  // open; with no connect page in the way, the second closes it.
  model.escape();
  EXPECT_FALSE(model.connecting());
  EXPECT_TRUE(film.layers().showEditorPopover());
  model.escape();
  EXPECT_FALSE(film.layers().showEditorPopover());
}

TEST(EditorPopoverModelTest, RowsAndSliderShowTheFilmAndChoicesReachTheStore) {
  AppPlaces places;
  auto at = places.root / "Harbour.korvessan";
  // The store has to exist before the FilmModel is made on its path. Given a path the model works
  // on that store, where the films in the tests above are previews without one.
  ProjectStore::create(at, "Harbour");
  FilmModel film(at);
  film.refresh(true);
  EditorPopoverModel model;
  model.setFilm(&film);

  // No stored quality reads as balanced.
  EXPECT_EQ(model.quality(), "balanced");
  // The rows are plain maps read by key, so the keys are part of what the popover relies on:
  // QVariantMap gives an invalid value for a missing key, which reads as empty text or false.
  const auto rows = model.latitudes();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toMap()["title"].toString(), "Do what I wrote");
  EXPECT_EQ(rows[2].toMap()["detail"].toString(), "May suggest changes you didn’t ask for, marked Unasked.");
  // A new film starts on the middle row, so choosing "free" below has to move the mark to the last
  // one.
  EXPECT_TRUE(rows[1].toMap()["on"].toBool());

  model.chooseLatitude("free");
  // A second store opened on the same path reads what was really written, not what the first model
  // remembers.
  EXPECT_EQ(ProjectStore(at).directing().directingState().latitude, Latitude::free);
  // The model shows the choice at once; no refresh is called in between.
  EXPECT_TRUE(model.latitudes()[2].toMap()["on"].toBool());
  model.chooseQuality("best");
  EXPECT_EQ(ProjectStore(at).directing().directingState().quality, FilmQuality(FilmQuality::best));
  EXPECT_EQ(model.quality(), "best");

  // Unknown names change nothing.
  const auto before = ProjectStore(at).eventCursor();
  // The event cursor is compared instead of the two values, so a write that stored the old value
  // again would be noticed too, provided it recorded an event.
  model.chooseLatitude("wild");
  model.chooseQuality("slow");
  EXPECT_EQ(ProjectStore(at).eventCursor(), before);

  EXPECT_FALSE(model.paused());
  EXPECT_EQ(model.property("paused").toBool(), false);
  model.togglePaused();
  // Both sides are checked after the toggle: the stored flag through a fresh store, then the
  // model's own answer.
  EXPECT_TRUE(ProjectStore(at).directing().directingState().editorPaused);
  EXPECT_TRUE(model.paused());
}

}  // namespace

}  // namespace korvessan::testing::editorpopovermodeltests
