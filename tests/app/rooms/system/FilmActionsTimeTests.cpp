// The film actions that move the playhead, lock scenes and start notes, on
// preview films of three logged scenes.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/shell/FilmActions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

TEST(TimecodeParse, ReadsTheFormsTheDirectorTypes) {
  struct Case {
    std::string text;
    double fps;
    // Settles how three fields are read. With hours, "1:02:03" is 3600 + 120 + 3 = 3723; without,
    // the last field is frames, so "0:10:12" at 24 is 10 + 12/24 = 10.5. Four fields need no such
    // hint: "1:2:3:12" is hours, minutes, seconds and frames, 3723.5.
    bool hours;
    // No value means the whole text is refused. Spaces and tabs around it are dropped but a
    // newline is not; an empty field is skipped, so "1::2" is 62 seconds. The sum must fit a
    // signed 64-bit number: 153722867280912930 × 60 + 7 lands exactly on the largest,
    // 9223372036854775807, while 2562047788015215 × 3600 + 30 × 60 + 8 is one above it.
    std::optional<double> seconds;
  } cases[] = {
      {"72", 24, false, 72.0},
      {" 1:12 ", 24, false, 72.0},
      {"\t1:12\t", 24, false, 72.0},
      {"1:02:03", 24, true, 3723.0},
      {"0:10:12", 24, false, 10.5},
      {"1:2:3:12", 24, false, 3723.5},
      {"1::2", 24, false, 62.0},
      {"1e2", 24, false, 100.0},
      {"2.5", 24, false, 2.5},
      {"0:90", 24, false, 90.0},
      {"0:0:48", 24, false, 2.0},
      {"-5", 24, false, std::nullopt},
      {"1:-2", 24, false, std::nullopt},
      {"a:10", 24, false, std::nullopt},
      {"1:2.5", 24, false, std::nullopt},
      {"1:2:3:4:5", 24, false, std::nullopt},
      {":", 24, false, std::nullopt},
      {"", 24, false, std::nullopt},
      {"inf", 24, false, std::nullopt},
      {"nan", 24, false, std::nullopt},
      {"12 s", 24, false, std::nullopt},
      {"1:12\n", 24, false, std::nullopt},
      // Past 64 bits there is no time; just below, the sum stands.
      {"9223372036854775807:0", 24, false, std::nullopt},
      {"153722867280912930:7", 24, false, 153722867280912930.0 * 60 + 7},
      {"99999999999999999999:1", 24, false, std::nullopt},
      {"2562047788015215:30:8", 24, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    auto got = FilmActions::parseTimecode(c.text, c.fps, c.hours);
    // Fatal, because the comparison below reads through both optionals; the -1 is just what is
    // printed for no value.
    ASSERT_EQ(got.has_value(), c.seconds.has_value()) << (got ? *got : -1);
    if (c.seconds) {
      EXPECT_DOUBLE_EQ(*got, *c.seconds);
    }
  }
}

// Answers each question with the next of `answers`, field text and button.
class AskingPlatform : public FakePlatform {
public:
  std::deque<AlertAnswer> answers;
  AlertAnswer ask(const AlertRequest& request) override {
    alerts.push_back(request);
    // Out of answers, the last button is pressed with no field text. For the Go and Cancel prompt
    // that is 2 - 1 = 1, Cancel, so an unplanned question is declined.
    if (answers.empty()) return {int(request.buttons.size()) - 1, {}};
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
};

class FilmActionsScenes : public ::testing::Test {
protected:
  // Scenes 1, 2 and 3 at 0–10, 10–20 and 20–30 s; `length` stretches the last.
  void make(bool logged = true, double last = 10) {
    Project p;
    p.name = "Harbour";
    std::vector<Clip> clips;
    const char* ids[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
      MediaAsset take;
      // One id serves for the asset, the clip's media and the key in the dailies; that shared id
      // is what leads from the playhead through the clip to a scene.
      take.id = ids[i];
      p.assets.push_back(take);
      const double length = i == 2 ? last : 10;
      clips.emplace_back(std::string("clip-") + ids[i], ids[i], ids[i], ClipKind::video, 0,
                         MediaTime::fromSeconds(i * 10.0),
                         MediaRange(MediaTime::fromSeconds(0), MediaTime::fromSeconds(length)), 1);
    }
    p.sequences = {Sequence("seq", "Cut", 1920, 1080, FrameRate(25, 1), std::move(clips))};
    film.state().setProject(p);
    if (logged) {
      Dailies d;
      for (int i = 0; i < 3; ++i) {
        DailiesScene scene;
        scene.id = "scene-" + std::to_string(i + 1);
        scene.number = i + 1;
        scene.locked = i == 1;
        d.scenes.push_back(scene);
        TakeInfo t(ids[i]);
        t.sceneID = scene.id;
        d.takes[ids[i]] = t;
      }
      film.state().setDailies(d);
    }
  }
  double at() const { return film.playback().position(); }

  FilmModel film;
  AskingPlatform platform;
  // Declared last because it is built from the two members above, and members are initialised in
  // the order they are declared.
  FilmActions actions{film, &platform};
};

// Going back within the first second of a scene, that second included, moves to the scene before;
// later than that it returns to the current start. So 20.5 and 21 go to 10, and 23 goes to 20.
TEST_F(FilmActionsScenes, JumpingByScenes) {
  make();
  ASSERT_EQ(film.queries().stripScenes().size(), 3u);
  struct Case {
    const char* name;
    double from;
    // Counted in scenes and held at both ends: -2 from 20.2 reaches 0, and 1 from 25 stays in
    // scene 3, at its start. At 30 no scene is current, so forward lands on the first and back on
    // the last.
    int delta;
    double to;
  } cases[] = {
      {"back from just inside scene 3 goes to scene 2", 20.5, -1, 10},
      {"back from well inside scene 3 returns to its start", 23, -1, 20},
      {"back from exactly a second in goes to scene 2", 21, -1, 10},
      {"forward from scene 1", 2, 1, 10},
      {"forward from the last scene stays at its start", 25, 1, 20},
      {"two back from scene 3", 20.2, -2, 0},
      {"back from scene 1 stays at the first", 0.5, -1, 0},
      {"forward past the end goes to the first", 30, 1, 0},
      {"back past the end goes to the last", 30, -1, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    film.playback().seek(c.from);
    ASSERT_DOUBLE_EQ(at(), c.from);
    actions.jumpScene(c.delta);
    EXPECT_DOUBLE_EQ(at(), c.to);
    EXPECT_FALSE(film.playback().playing());
  }
}

// No project is set, so there are no scenes to jump between and the playhead reads 0, not the 4 it
// was sent to.
TEST_F(FilmActionsScenes, NoStripNoJump) {
  film.playback().seek(4);
  actions.jumpScene(1);
  EXPECT_DOUBLE_EQ(at(), 0);
}

TEST_F(FilmActionsScenes, TheReasonsLockingIsOutOfReach) {
  FilmModel empty;
  FilmActions none(empty, nullptr);
  EXPECT_EQ(none.lockSceneUnavailableReason(), "No scenes logged yet");
  EXPECT_EQ(none.lockPictureUnavailableReason(), "No cut yet");
  EXPECT_FALSE(none.currentScene());

  make(true, 10);
  // 12 seconds is in scene 2, the locked one. Being locked already is no bar to the action, so no
  // reason is given.
  film.playback().seek(12);
  ASSERT_TRUE(actions.currentScene());
  EXPECT_EQ(actions.currentScene()->id, "scene-2");
  EXPECT_EQ(actions.lockSceneUnavailableReason(), std::nullopt);
  DirectingState locked;
  locked.pictureLocked = true;
  film.state().setDirecting(locked);
  EXPECT_EQ(actions.lockSceneUnavailableReason(), "Picture is locked");
  EXPECT_EQ(actions.lockPictureUnavailableReason(), "Picture is already locked");
  // Clears the picture lock, which would otherwise hide the reason checked next.
  film.state().setDirecting(DirectingState{});

  // Over a take no scene holds: logged scenes, none under the playhead.
  Dailies d = film.dailies();
  d.scenes.pop_back();
  // The clip stays in the sequence while its scene and its take entry go, so 25 seconds is over
  // footage that belongs to no scene.
  d.takes.erase("c");
  film.state().setDailies(d);
  film.playback().seek(25);
  EXPECT_FALSE(actions.currentScene());
  EXPECT_EQ(actions.lockSceneUnavailableReason(), "No scene under the playhead");
}

TEST_F(FilmActionsScenes, GoingToATypedTime) {
  make();
  film.playback().seek(12);
  // Button index, then field text: Go with a time, Go with a word, Cancel with a time. The last
  // would move the playhead to 5 if the text were read without looking at the button.
  platform.answers = {{0, "0:25"}, {0, "soon"}, {1, "0:05"}};
  actions.askForTimecode();
  ASSERT_EQ(platform.alerts.size(), 1u);
  const auto& asked = platform.alerts[0];
  EXPECT_EQ(asked.message, "Go to a time");
  EXPECT_EQ(asked.informative, "Minutes and seconds (1:12), or seconds (72).");
  EXPECT_EQ(asked.field, "0:12");
  EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Go", "Cancel"}));
  EXPECT_DOUBLE_EQ(at(), 25);
  // Unreadable, or cancelled: the playhead stays.
  actions.askForTimecode();
  EXPECT_DOUBLE_EQ(at(), 25);
  actions.askForTimecode();
  EXPECT_DOUBLE_EQ(at(), 25);

  // From an hour on, the hours form; frames count at the sequence's rate.
  make(true, 3600);
  // The longer last clip brings the film to 20 + 3600 = 3620 seconds. The frames are 5/25 = 0.2 of
  // a second; at 24 a second they would be about 0.208.
  platform.answers = {{0, "0:0:10:5"}};
  actions.askForTimecode();
  EXPECT_EQ(platform.alerts.back().informative,
            "Hours, minutes and seconds (1:02:03), minutes and seconds (12:04), or seconds (72).");
  EXPECT_DOUBLE_EQ(at(), 10.2);
}

// The film has a sequence but no kept cut, and the room is dailies: the call leaves both the room
// and the notes as they were.
TEST_F(FilmActionsScenes, ANoteStartsOnlyWhereThereIsACut) {
  make();
  film.state().setRoom(Room::dailies);
  actions.startNote("Tighter");
  EXPECT_EQ(film.room(), Room::dailies);
  EXPECT_TRUE(film.notes().empty());
}

}  // namespace

#include "app/models/AppModel.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"

#include <QDeadlineTimer>

namespace {

TEST(FilmActionsExport, ACancelledPanelExportsNothingAndARefusalSaysWhy) {
  AppPlaces places;
  auto at = places.root / "Harbour.korvessan";
  {
    // Scoped so that the store is gone before the app opens the same film.
    auto store = ProjectStore::create(at, "Harbour");
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  FakePlatform platform;
  AppModel app(platform, {"korvessan-app"});
  app.open(at);
  ASSERT_NE(app.film(), nullptr);
  FilmModel& film = *app.film();
  film.refresh(true);
  ASSERT_TRUE(film.queries().watchedCut());
  // Clears what opening may have shown, so the check after the cancelled panel is about the
  // export.
  film.layers().setToast(std::nullopt);

  FilmActions actions(film, &platform);
  actions.exportTimeline();
  ASSERT_EQ(platform.panels.size(), 1u);
  const auto& panel = platform.panels[0];
  EXPECT_EQ(panel.mode, PanelRequest::Mode::saveFile);
  EXPECT_EQ(panel.title, "Export for an Editing App");
  EXPECT_EQ(panel.acceptLabel, "Export");
  EXPECT_EQ(panel.fileName, "Harbour – Cut 1 Timeline");
  EXPECT_FALSE(film.layers().toast());

  // A cut whose sequence the film doesn't hold: the export tool refuses.
  platform.chosen = places.root / "Harbour – Cut 1 Timeline";
  actions.exportTimeline();
  ASSERT_TRUE(film.layers().toast());
  EXPECT_EQ(film.layers().toast()->title, "Exporting Cut 1 for an editing app…");
  // The job is waited for off the window's thread; its end comes back here.
  QDeadlineTimer deadline(60'000);
  // Runs the event loop until the toast changes, for up to a minute. If the time runs out, the
  // title check below fails and the test doesn't hang.
  while (film.layers().toast()->title == "Exporting Cut 1 for an editing app…" && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(film.layers().toast()->title, "Cut 1 wasn’t exported");
  EXPECT_TRUE(film.layers().toast()->detail && !film.layers().toast()->detail->empty());
  EXPECT_FALSE(std::filesystem::exists(*platform.chosen));
}

}  // namespace
