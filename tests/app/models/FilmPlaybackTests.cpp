#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/LooksModel.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

class FilmPlaybackTest : public FilmFixture {
protected:
  AppPlaces places;
  std::unique_ptr<FilmModel> film;
  std::mutex lock;
  std::vector<std::pair<double, int>> shown;  // time, the frame its grey names

  void SetUp() override {
    FilmFixture::SetUp();
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    // 25 fps, 2 s: frame n has luma 16 + 4n (BT.709), so a pixel names its frame.
    fs::path take = temp / "counting.mov";
    ChildLaunch how;
    how.program = "ffmpeg";
    how.arguments = {"-v",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     "color=c=black:s=64x48:r=25:d=2",
                     "-vf",
                     "geq=lum='16+4*N':cb=128:cr=128",
                     "-c:v",
                     "libx264",
                     "-qp",
                     "0",
                     "-preset",
                     "ultrafast",
                     "-pix_fmt",
                     "yuv420p",
                     "-colorspace",
                     "bt709",
                     "-color_primaries",
                     "bt709",
                     "-color_trc",
                     "bt709",
                     take.string()};
    ChildRun made = ChildProcesses::run(how);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    store->update(store->revision(), "playback-test", "{}", "Cut the take", [&](Project& p) {
      p.assets.push_back(asset);
      Sequence& cut = p.sequences.at(0);
      cut.width = 64;
      cut.height = 48;
      cut.frameRate = FrameRate(25, 1);
      cut.clips = {Clip("clip", asset.id, "Take", ClipKind::video, 0, MediaTime::zero,
                        MediaRange(MediaTime::zero, MediaTime::fromSeconds(2)), 1)};
    });
    film = std::make_unique<FilmModel>(fs::path(folder()));
    film->playback().player()->setFrameSink([this](const play::VideoFrame& frame) {
      int value = (*frame.rgba)[(24 * frame.width + 32) * 4];
      std::lock_guard guard(lock);
      shown.emplace_back(frame.time, static_cast<int>(std::lround(value * 219.0 / 255.0 / 4.0)));
    });
    ASSERT_TRUE(spinUntil([&] { return !film->playback().isPreparing() && film->playback().compiled(); }));
  }
  void TearDown() override { film.reset(); }

  std::optional<std::pair<double, int>> last() {
    std::lock_guard guard(lock);
    if (shown.empty()) return std::nullopt;
    return shown.back();
  }
  // Seeks and waits until the frame at the playhead shows.
  std::optional<std::pair<double, int>> seekShowing(double t) {
    film->playback().seek(t);
    double at = film->playback().position();
    if (!spinUntil([&] { return last() && last()->first == at; })) return std::nullopt;
    return last();
  }
};

TEST_F(FilmPlaybackTest, SeeksShowTheExactFrameWithinTheCut) {
  EXPECT_EQ(film->playback().compileCount(), 1);
  auto frame = seekShowing(1.25);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->second, 31);
  EXPECT_EQ(film->playback().position(), 1.25);
  film->playback().seek(-5);
  EXPECT_EQ(film->playback().position(), 0);
  film->playback().seek(99);
  EXPECT_EQ(film->playback().position(), 2.0);
  film->playback().seek(std::nan(""));
  EXPECT_EQ(film->playback().position(), 2.0);
  // A burst of seeks lands on the last one.
  for (int i = 0; i < 20; ++i) film->playback().seek(0.04 * i);
  ASSERT_TRUE(spinUntil([&] { return last() && std::abs(last()->first - 0.76) < 1e-9; }));
  EXPECT_EQ(last()->second, 19);
}

TEST_F(FilmPlaybackTest, PreparesOnceForOneKeyAndInstallsOnlyTheNewest) {
  film->playback().preparePlayback(false);
  EXPECT_FALSE(film->playback().isPreparing());
  EXPECT_EQ(film->playback().compileCount(), 1);
  uint64_t item = film->playback().player()->currentItem();
  // Two forced preparations: the first is overtaken and installs nothing.
  film->playback().preparePlayback(true);
  film->playback().preparePlayback(true);
  EXPECT_EQ(film->playback().compileCount(), 3);
  ASSERT_TRUE(spinUntil([&] { return !film->playback().isPreparing(); }));
  // Let the overtaken compile come back too.
  ASSERT_TRUE(spinUntil([&] { return film->playback().player()->currentItem() != item; }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(film->playback().player()->currentItem(), item + 1);
}

TEST_F(FilmPlaybackTest, ALookChangeCompilesTheCutOnScreenAgainWithNoNewRevision) {
  int64_t revision = film->playback().displayed()->editRevision;
  LookSettings warm;
  warm.name = "Warm";
  warm.filters["grain"] = 0.5;
  warm.by = "you";
  film->looks().setLook(*film, warm, std::nullopt);
  EXPECT_EQ(film->playback().displayed()->editRevision, revision);
  EXPECT_EQ(film->playback().compileCount(), 2);
  ASSERT_TRUE(spinUntil([&] { return !film->playback().isPreparing(); }));
  // Nothing else changed: the same key prepares nothing more.
  film->playback().loadDisplayed(false);
  EXPECT_EQ(film->playback().compileCount(), 2);
}

// Looks the store cannot read count as none: the film still opens and its
// cut is prepared, ungraded, rather than the film failing to open.
TEST_F(FilmPlaybackTest, LooksThatCannotBeReadLeaveTheCutUngradedAndTheFilmOpen) {
  store->database().write([](Database& db) {
    db.execute("INSERT OR REPLACE INTO looks (key, payload) VALUES (?, ?)", {std::string("film"), std::string("{not")});
  });
  ASSERT_THROW(store->looks().lookContext(), KorvessanError);
  EXPECT_NO_THROW(film->playback().preparePlayback(true));
  ASSERT_TRUE(spinUntil([&] { return !film->playback().isPreparing() && film->playback().compiled(); }));
  std::unique_ptr<FilmModel> again;
  EXPECT_NO_THROW(again = std::make_unique<FilmModel>(fs::path(folder())));
  ASSERT_TRUE(again);
  EXPECT_TRUE(spinUntil([&] { return !again->playback().isPreparing() && again->playback().compiled(); }));
}

TEST_F(FilmPlaybackTest, TheScreenIsKeptAwakeOnceWhilePlayingAndLetGoOnEveryWayItStops) {
  FakePlatform platform;
  film->platform = &platform;
  struct Case {
    const char* name;
    std::function<void()> stop;
  };
  const std::vector<Case> cases = {
      {"pause", [&] { film->playback().togglePlayback(); }},
      {"a step", [&] { film->playback().step(1); }},
      {"the end of the cut", [&] { ASSERT_TRUE(spinUntil([&] { return !film->playback().playing(); })); }},
      {"closing the film", [&] { film->close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.awake.clear();
    film->playback().seek(c.name == std::string("the end of the cut") ? 1.9 : 0.0);
    film->playback().togglePlayback();
    ASSERT_TRUE(film->playback().playing());
    // The ticks while it plays ask nothing more.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    film->playback().shuttle(1);
    EXPECT_EQ(platform.awake, (std::vector<bool>{true}));
    c.stop();
    EXPECT_FALSE(film->playback().playing());
    EXPECT_EQ(platform.awake, (std::vector<bool>{true, false}));
  }
  film->platform = nullptr;
}

TEST_F(FilmPlaybackTest, PlayingToTheEndPausesAndEndsTheScreening) {
  ASSERT_TRUE(seekShowing(1.97 - 0.01));
  film->screenings().setWatchingCut(true);
  film->playback().togglePlayback();
  EXPECT_TRUE(film->playback().playing());
  ASSERT_TRUE(spinUntil([&] { return !film->screenings().watchingCut(); }));
  EXPECT_FALSE(film->playback().playing());
  EXPECT_NEAR(film->playback().player()->currentTime(), 2.0, 1e-9);
  // Within 0.03 s of the end, playing starts over from 0.
  ASSERT_TRUE(spinUntil([&] { return film->playback().position() == 2.0; }));
  film->playback().togglePlayback();
  EXPECT_TRUE(film->playback().playing());
  EXPECT_EQ(film->playback().position(), 0);
  // The player rewinds and plays on from there, rather than stopping at the end again.
  ASSERT_TRUE(spinUntil([&] {
    return film->playback().player()->currentTime() > 0.1 && film->playback().player()->currentTime() < 1.5;
  }));
  EXPECT_EQ(film->playback().player()->rate(), 1);
  film->playback().togglePlayback();
  EXPECT_FALSE(film->playback().playing());
}

// The end the player reached comes on the main thread later; played again
// from the start before it arrives, the cut plays on.
TEST_F(FilmPlaybackTest, AnEndThatArrivesAfterPlayingAgainDoesNotStopIt) {
  ASSERT_TRUE(seekShowing(1.9));
  film->playback().togglePlayback();
  // Without the event loop the end's message waits in the queue.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (film->playback().player()->rate() != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(film->playback().player()->rate(), 0);
  film->playback().seek(0);
  film->playback().togglePlayback();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_TRUE(film->playback().playing());
  EXPECT_EQ(film->playback().player()->rate(), 1);
  film->playback().togglePlayback();
}

// One take of two is missing: the cut still prepares and the take that is
// there plays; once the file is back, Play prepares the cut again and plays
// the take that was missing too.
TEST_F(FilmPlaybackTest, AMissingTakeLeavesAGapAndPlaysOnceItIsBack) {
  const fs::path second = temp / "second.mov", away = temp / "second.away";
  fs::copy_file(temp / "counting.mov", second);
  MediaAsset asset = MediaInspector::inspect(second, std::nullopt);
  store->update(store->revision(), "playback-test-second", "{}", "Cut the second take", [&](Project& p) {
    p.assets.push_back(asset);
    p.sequences.at(0).clips.push_back(Clip("clip-2", asset.id, "Second", ClipKind::video, 0, MediaTime::fromSeconds(2),
                                           MediaRange(MediaTime::zero, MediaTime::fromSeconds(2)), 1));
  });
  fs::rename(second, away);
  film.reset();
  film = std::make_unique<FilmModel>(fs::path(folder()));
  film->playback().player()->setFrameSink([this](const play::VideoFrame& frame) {
    int value = (*frame.rgba)[(24 * frame.width + 32) * 4];
    std::lock_guard guard(lock);
    shown.emplace_back(frame.time, static_cast<int>(std::lround(value * 219.0 / 255.0 / 4.0)));
  });
  ASSERT_TRUE(spinUntil([&] { return !film->playback().isPreparing(); }));
  ASSERT_TRUE(film->playback().compiled()) << "one missing take stopped the whole cut: " << film->error().value_or("");
  EXPECT_FALSE(film->error()) << *film->error();
  const int compiled = film->playback().compileCount();
  auto present = seekShowing(1.25);
  ASSERT_TRUE(present);
  EXPECT_EQ(present->second, 31);
  // Over the gap a frame shows all the same.
  ASSERT_TRUE(seekShowing(3.25));

  fs::rename(away, second);
  film->playback().togglePlayback();
  EXPECT_EQ(film->playback().compileCount(), compiled + 1) << "the take put back was never prepared";
  ASSERT_TRUE(spinUntil([&] { return !film->playback().isPreparing() && film->playback().playing(); }))
      << "Play did not play once the cut was prepared again";
  film->playback().togglePlayback();
  {
    std::lock_guard guard(lock);
    shown.clear();
  }
  auto back = seekShowing(3.25);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->second, 31);
}

// Played again at the end while an earlier seek's answer still waits on the
// main thread, the seek back to the start waits behind it: the player starts
// from there, not from the end it stands at, where it would stop at once.
TEST_F(FilmPlaybackTest, PlayingAgainWhileASeekWaitsStartsFromTheStart) {
  ASSERT_TRUE(seekShowing(1.9));
  // A second seek whose answer the loop below never lets in.
  film->playback().seek(1.9);
  film->playback().togglePlayback();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((film->playback().player()->rate() != 0 || film->playback().player()->currentTime() < 1.99) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(film->playback().player()->rate(), 0);
  film->playback().seek(0);
  film->playback().togglePlayback();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_TRUE(film->playback().playing());
  EXPECT_EQ(film->playback().player()->rate(), 1);
  EXPECT_LT(film->playback().player()->currentTime(), 1.5);
  film->playback().togglePlayback();
}

// Leaving the room stops the player itself: its next tick would otherwise read
// it playing again.
TEST_F(FilmPlaybackTest, LeavingTheRoomStopsThePlayer) {
  ASSERT_TRUE(seekShowing(0.2));
  film->state().setRoom(Room::cut);
  film->playback().togglePlayback();
  ASSERT_TRUE(film->playback().playing());
  film->rooms().go(Room::dailies, true);
  EXPECT_FALSE(film->playback().playing());
  EXPECT_EQ(film->playback().player()->rate(), 0);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_FALSE(film->playback().playing());
}

TEST_F(FilmPlaybackTest, SmallStepsShowFrames) {
  ASSERT_TRUE(seekShowing(0.4));
  film->playback().step(25);  // one second at 25 fps
  EXPECT_FALSE(film->playback().showsFrames());
  EXPECT_NEAR(film->playback().position(), 1.4, 1e-9);
  film->playback().step(-1);
  EXPECT_TRUE(film->playback().showsFrames());
  EXPECT_NEAR(film->playback().position(), 1.36, 1e-9);
  ASSERT_TRUE(spinUntil([&] { return last() && std::abs(last()->first - 1.36) < 1e-9; }));
  EXPECT_EQ(last()->second, 34);
  film->playback().shuttle(-1);
  EXPECT_TRUE(film->playback().playing());
  film->playback().shuttle(0);
  EXPECT_FALSE(film->playback().playing());
}

}  // namespace
}  // namespace korvessan
