// The screening stage's timing on a manual clock: idle hiding, the wake-up
// throttle, the mark toast's expiry, the idle-time preference, quiet starts,
// and the stage's texts, on a preview film.

#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/cut/ScreeningStage.hpp"

#include <gtest/gtest.h>

#include <Qt>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

ReviewComment markNote(const std::string& id, int number, double seconds) {
  ReviewComment n;
  n.id = id;
  n.number = number;
  n.author = "Director";
  n.noteState = NoteState::draft;
  n.time = MediaTime::fromSeconds(seconds);
  return n;
}

class ScreeningStageTest : public ::testing::Test {
protected:
  AppPlaces places;
  FilmModel film;  // a preview: no store, no player
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  // Before the stage, which shows the pointer again as it goes.
  bool screenReader = false;
  std::vector<bool> pointer;  // each hide (true) or show (false) of the pointer
  ScreeningStage stage;

  void SetUp() override {
    film.state().setNotes({markNote("note-1", 1, 18), markNote("note-2", 2, 46)});
    film.screenings().setWatchingCut(true);
    film.screenings().setScreeningMarkIDs({"note-1", "note-2"});
    film.playback().setPosition(46.7);
    film.playback().setPlaying(true);
    stage.setClock(clock, [c = clock.get()] { return c->now(); });
    ScreeningDesk desk;
    desk.screenReader = [this] { return screenReader; };
    desk.hidePointer = [this](bool hidden) { pointer.push_back(hidden); };
    desk.keyWindow = [] { return nullptr; };
    stage.setDesk(desk);
    stage.setFilm(&film);
  }
};

}  // namespace

TEST_F(ScreeningStageTest, ControlsHideAfterTwoSecondsOfPlayAndThePointerWithThem) {
  stage.appear();
  clock->advance(1.75);
  EXPECT_TRUE(stage.chromeVisible());
  clock->advance(0.25);
  EXPECT_FALSE(stage.chromeShown());
  EXPECT_FALSE(stage.chromeVisible());
  EXPECT_EQ(pointer, std::vector<bool>{true});
  // Paused, they show however long the mouse rests.
  film.playback().setPlaying(false);
  EXPECT_TRUE(stage.chromeVisible());
  clock->advance(10);
  EXPECT_TRUE(stage.chromeVisible());
  // Moving the mouse shows the pointer again.
  film.playback().setPlaying(true);
  stage.pointerMoved();
  EXPECT_EQ(pointer, (std::vector<bool>{true, false}));
}

// Qt hands a resting pointer's place again when what lies under it changes,
// as the controls fading out do: that is no movement, and the controls stay
// hidden; the pointer moved a point wakes them.
TEST_F(ScreeningStageTest, APointerSeenAgainWhereItRestsWakesNothing) {
  stage.appear();
  stage.pointerAt(300, 40);
  clock->advance(2);
  ASSERT_FALSE(stage.chromeVisible());
  stage.pointerAt(300, 40);
  EXPECT_FALSE(stage.chromeVisible()) << "the resting pointer brought the controls back";
  EXPECT_EQ(pointer, std::vector<bool>{true});
  stage.pointerAt(301, 40);
  EXPECT_TRUE(stage.chromeVisible());
  EXPECT_EQ(pointer, (std::vector<bool>{true, false}));
}

TEST_F(ScreeningStageTest, TheDockHoveredTheVolumeOpenOrAScreenReaderKeepTheControls) {
  struct Row {
    const char* what;
    bool dock, volume, reader;
  };
  const Row rows[] = {{"dock", true, false, false}, {"volume", false, true, false}, {"reader", false, false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ScreeningStage other;
    other.setClock(clock, [c = clock.get()] { return c->now(); });
    ScreeningDesk desk;
    desk.screenReader = [&row] { return row.reader; };
    desk.hidePointer = [](bool) {};
    other.setDesk(desk);
    other.setFilm(&film);
    other.setDockHovered(row.dock);
    other.setShowsVolume(row.volume);
    other.appear();
    clock->advance(5);
    EXPECT_TRUE(other.chromeVisible());
  }
}

TEST_F(ScreeningStageTest, WakeUpsRestartTheIdleTimerAtMostFourTimesASecond) {
  stage.appear();
  const int start = stage.activity();
  clock->advance(1);
  stage.wake();
  clock->advance(0.125);
  stage.wake();  // an eighth of a second later with the controls shown: no restart
  EXPECT_EQ(stage.activity(), start + 1);
  // The idle time counts from the first of the two.
  clock->advance(1.75);
  EXPECT_TRUE(stage.chromeShown());
  clock->advance(0.125);
  EXPECT_FALSE(stage.chromeShown());
  // Hidden, the first wake-up always shows them, however soon.
  stage.wake();
  EXPECT_TRUE(stage.chromeShown());
  EXPECT_EQ(stage.activity(), start + 2);
}

TEST_F(ScreeningStageTest, TheIdleTimeFollowsHideControlsAfter) {
  struct Row {
    SettingsStore::Value stored;
    double hidesAt;  // 0: never
  };
  const Row rows[] = {
      {0.0, 0}, {-3.0, 0}, {std::string("3 seconds"), 3}, {std::string("never"), 0}, {std::int64_t(1), 1}, {true, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.hidesAt);
    AppPreferences::set("hideControlsAfter", row.stored);
    ScreeningStage other;
    auto own = std::make_shared<ManualClock>();
    other.setClock(own, [c = own.get()] { return c->now(); });
    ScreeningDesk desk;
    desk.screenReader = [] { return false; };
    desk.hidePointer = [](bool) {};
    other.setDesk(desk);
    other.setFilm(&film);
    other.appear();
    if (row.hidesAt == 0) {
      own->advance(100);
      EXPECT_TRUE(other.chromeShown());
      EXPECT_EQ(own->pending(), 0u);
    } else {
      own->advance(row.hidesAt - 0.25);
      EXPECT_TRUE(other.chromeShown());
      own->advance(0.25);
      EXPECT_FALSE(other.chromeShown());
    }
  }
}

TEST_F(ScreeningStageTest, AQuietStartHidesTheControlsUntilPaused) {
  ScreeningStage quiet;
  quiet.setStartsQuiet(true);
  ScreeningDesk desk;
  desk.screenReader = [] { return false; };
  desk.hidePointer = [](bool) {};
  quiet.setDesk(desk);
  quiet.setFilm(&film);
  EXPECT_FALSE(quiet.chromeVisible());
  EXPECT_FALSE(quiet.hintShown());
  film.playback().setPlaying(false);
  EXPECT_TRUE(quiet.chromeVisible());
}

TEST_F(ScreeningStageTest, TheMarkToastStaysThreeSecondsLongerWhileHoveredAndRestartsForANewMark) {
  stage.appear();
  stage.dropMark();  // 0.7 s after mark 2: its toast again, no new note
  EXPECT_EQ(film.notes().size(), 2u);
  ASSERT_EQ(stage.toastMarkID(), "note-2");
  EXPECT_EQ(stage.toast().toMap().value("title").toString(), "Mark 2 at ");
  EXPECT_EQ(stage.toast().toMap().value("time").toString(), "0:46");
  clock->advance(2.75);
  EXPECT_TRUE(stage.toastMarkID());
  clock->advance(0.25);
  EXPECT_FALSE(stage.toastMarkID());

  // Hovered, it stays until the pointer leaves, looked at every 0.25 s.
  stage.dropMark();
  stage.setToastHovered(true);
  clock->advance(10);
  EXPECT_TRUE(stage.toastMarkID());
  stage.setToastHovered(false);
  clock->advance(0.25);
  EXPECT_FALSE(stage.toastMarkID());

  // Showing it again at 2 s starts another 3 s.
  stage.dropMark();
  clock->advance(2);
  stage.dropMark();
  clock->advance(2);
  EXPECT_TRUE(stage.toastMarkID());
  clock->advance(1);
  EXPECT_FALSE(stage.toastMarkID());

  // Within half a second of the last mark: nothing at all.
  film.playback().setPosition(46.3);
  const int token = stage.toastToken();
  stage.dropMark();
  EXPECT_EQ(stage.toastToken(), token);
  EXPECT_FALSE(stage.toastMarkID());
}

TEST_F(ScreeningStageTest, KeysIgnoreControlCombinationsAndWakeOnKeysNotTheirs) {
  stage.appear();
  clock->advance(2);
  ASSERT_FALSE(stage.chromeShown());
  EXPECT_FALSE(stage.handleKey(Qt::Key_N, "n", Qt::ControlModifier, false));
  EXPECT_FALSE(stage.handleKey(Qt::Key_N, "n", Qt::MetaModifier, false));
  EXPECT_FALSE(stage.handleKey(Qt::Key_X, "x", 0, true));
  EXPECT_FALSE(stage.chromeShown());
  EXPECT_FALSE(stage.handleKey(Qt::Key_X, "x", 0, false));
  EXPECT_TRUE(stage.chromeShown());
  // Escape ends the screening.
  EXPECT_TRUE(stage.handleKey(Qt::Key_Escape, "\x1b", 0, false));
  EXPECT_FALSE(film.screenings().watchingCut());
  EXPECT_FALSE(film.playback().playing());
}

TEST_F(ScreeningStageTest, TextsOfTheDockQuietLabelsAndTitlebar) {
  auto t = stage.texts();
  EXPECT_EQ(t["markCount"].toString(), "2 marks");
  EXPECT_EQ(t["quietCount"].toString(), "2");
  EXPECT_EQ(t["quietCountLabel"].toString(), "2 marks");
  EXPECT_EQ(t["position"].toString(), "0:46");
  EXPECT_EQ(t["playHelp"].toString(), "Pause (Space)");
  EXPECT_EQ(t["playLabel"].toString(), "Pause, the cut at 46 seconds");
  EXPECT_EQ(t["filmName"].toString(), "Film");
  EXPECT_EQ(t["cutName"].toString(), "Working cut");
  // Volume 0, not muted: the dock says silent, the popover's button offers mute.
  AppPreferences::set("screeningVolume", 0.0);
  t = stage.texts();
  EXPECT_EQ(t["volumeIcon"].toString(), "speaker.slash");
  EXPECT_EQ(t["muteIcon"].toString(), "speaker.wave.2");
  // Moving the slider while muted unmutes.
  AppPreferences::set("screeningMuted", true);
  stage.setVolumeFromSlider(0.4);
  EXPECT_FALSE(ScreeningStage::muted());
  EXPECT_DOUBLE_EQ(ScreeningStage::volume(), 0.4);
  // One mark: "1 mark" in the dock, "1 marks" for the quiet tally.
  film.screenings().setScreeningMarkIDs({"note-1", "gone"});
  t = stage.texts();
  EXPECT_EQ(t["markCount"].toString(), "1 mark");
  EXPECT_EQ(t["quietCountLabel"].toString(), "1 marks");
  film.screenings().setScreeningMarkIDs({});
  EXPECT_EQ(stage.texts()["markCount"].toString(), "No marks");
  EXPECT_TRUE(stage.stripMarks().isEmpty());
}
