#include "app/AppTestSupport.hpp"
#include "app/kit/DesktopBus.hpp"
#include "app/kit/PlayerSurface.hpp"
#include "app/rooms/dailies/DailiesTakePlayer.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/SessionBus.hpp"
#include "support/TestPaths.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <fstream>
#include <sstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// An ASSERT in a void helper returns from the helper alone, so after a failed ffmpeg run the
// calling test is marked failed but still carries on to its next line.
void ffmpeg(std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v", "error", "-y"};
  how.arguments.insert(how.arguments.end(), arguments.begin(), arguments.end());
  ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

// Frame `n` of `file` as ffmpeg decodes it, RGBA.
std::string ffmpegFrame(const fs::path& file, int n) {
  // Frames count from 0, so at 25 fps frame 100 is the one at 4.0 s. The comma is escaped because
  // a bare one would end the select filter and start another. EXPECT is used since ASSERT cannot
  // return from a function that has a value to give back.
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v",        "error", "-i", file.string(), "-vf",      "select=eq(n\\," + std::to_string(n) + ")",
                   "-frames:v", "1",     "-f", "rawvideo",    "-pix_fmt", "rgba",
                   "-"};
  ChildRun r = ChildProcesses::run(how);
  EXPECT_EQ(r.termination.status, 0) << r.errors;
  return r.output;
}

// Gives 0 for identical pictures and 1 for the greatest difference; bytes that are all 51 apart
// give 51 / 255 = 0.2. A picture of another size also counts as 1, which keeps the loop from
// reading past the end of the ffmpeg bytes.
double meanDifference(const QImage& picture, const std::string& rgba) {
  QImage image = picture.convertToFormat(QImage::Format_RGBA8888);
  if (static_cast<size_t>(image.width()) * image.height() * 4 != rgba.size()) return 1;
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    // The image is read row by row through its own scan lines, while ffmpeg's output is one packed
    // run: with 160 pixels across, row 1 starts at byte 640. The cast to unsigned char matters
    // where char is signed, as a byte of 200 would otherwise read as -56.
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < image.width() * 4; ++x)
      sum += std::abs(int(row[x]) - int(static_cast<unsigned char>(rgba[size_t(y) * image.width() * 4 + x])));
  }
  return sum / double(rgba.size()) / 255.0;
}

// The id is the same for any path, so two assets made here differ by path alone.
MediaAsset assetAt(const fs::path& path) {
  MediaAsset asset;
  asset.id = "take";
  asset.path = path.string();
  return asset;
}

class DailiesTakePlayerTest : public ::testing::Test {
protected:
  // Must stay declared before the two paths, which are built from its root as the members are
  // initialised in order. The paths name files that do not exist until makeClip or makeSound has
  // run.
  AppPlaces places;
  fs::path clip = places.root / "clip.mp4";
  fs::path sound = places.root / "sound.wav";

  // 10 s at 25 fps whose every frame differs (a moving test picture with its
  // frame counter), key frames 2 s apart so 4 s is decoded on from one.
  void makeClip() {
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=25:d=10", "-c:v", "libx264", "-g", "50", "-bf", "2", "-pix_fmt",
            "yuv420p", clip.string()});
  }
  void makeSound(double seconds) {
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds), "-ac", "2",
            sound.string()});
  }
  // The newest picture the player posted, waiting for one.
  std::optional<QImage> nextPicture(DailiesTakePlayer& player) {
    // The lambda stores what take() gave and tests it in one step, so the picture that ended the
    // wait is the one returned. If the wait runs out the optional is empty, which callers have to
    // assert on before using it.
    std::optional<QImage> picture;
    spinUntil([&] { return (picture = player.surface()->take()).has_value(); }, 60'000);
    return picture;
  }
};

TEST_F(DailiesTakePlayerTest, LoadedAtATimeItShowsTheFrameFFmpegDecodesThere) {
  makeClip();
  DailiesTakePlayer player;
  MediaAsset asset = assetAt(clip);
  player.load(&asset, 4.0, false);
  // The asked time is reported straight after load, before the event loop has run and while the
  // seek may still be under way; the same value must hold once seeking ends.
  EXPECT_DOUBLE_EQ(player.position(), 4.0);
  EXPECT_FALSE(player.missing());
  EXPECT_TRUE(player.player().hasItem());
  EXPECT_TRUE(player.observing());
  std::optional<QImage> picture = nextPicture(player);
  ASSERT_TRUE(picture);
  ASSERT_TRUE(spinUntil([&] { return !player.seeking(); }, 60'000));
  EXPECT_DOUBLE_EQ(player.position(), 4.0);
  // Frame 100 is at 4.0 s; its neighbours show another count and another picture.
  std::map<int, double> differences;
  for (int n : {98, 99, 100, 101, 102}) differences[n] = meanDifference(*picture, ffmpegFrame(clip, n));
  // 0.02 allows a mean error of about 5 levels in 255, room for two decoders to round colours
  // differently. The neighbours need only be further off than frame 100, so the closest match must
  // be the exact frame and not one beside it.
  EXPECT_LT(differences[100], 0.02);
  for (int n : {98, 99, 101, 102}) {
    SCOPED_TRACE(n);
    EXPECT_GT(differences[n], differences[100]);
  }
  EXPECT_FALSE(player.playing());
  EXPECT_FALSE(player.holdsAwake());
}

TEST_F(DailiesTakePlayerTest, TheSamePathOnlySeeksAndAStopForgetsIt) {
  makeClip();
  DailiesTakePlayer player;
  MediaAsset asset = assetAt(clip);
  player.load(&asset, 1.0, false);
  // The item number tells a seek from a reload: it must stay the same when the path is loaded
  // again, and differ once stop has dropped the item.
  uint64_t item = player.player().currentItem();
  ASSERT_TRUE(spinUntil([&] { return !player.seeking(); }, 60'000));

  player.load(&asset, 6.0, true);
  EXPECT_EQ(player.player().currentItem(), item);
  EXPECT_TRUE(player.playing());
  EXPECT_TRUE(player.holdsAwake());
  ASSERT_TRUE(spinUntil([&] { return player.position() > 6.2; }, 60'000));

  player.stop();
  EXPECT_FALSE(player.playing());
  EXPECT_FALSE(player.holdsAwake());
  EXPECT_FALSE(player.observing());
  EXPECT_FALSE(player.player().hasItem());
  EXPECT_FALSE(player.path().has_value());
  // Stopping forgets the path and the item but keeps the last position, so the time still reads
  // past 6 s after the player has been emptied.
  double stoppedAt = player.position();
  EXPECT_GT(stoppedAt, 6.0);

  player.load(&asset, 2.0, false);
  EXPECT_TRUE(player.player().hasItem());
  EXPECT_NE(player.player().currentItem(), item);
  EXPECT_TRUE(player.observing());

  // No asset changes nothing.
  uint64_t now = player.player().currentItem();
  player.load(nullptr, 8.0, true);
  EXPECT_EQ(player.player().currentItem(), now);
  EXPECT_DOUBLE_EQ(player.position(), 2.0);
  EXPECT_FALSE(player.playing());
}

TEST_F(DailiesTakePlayerTest, SeeksShowAtOnceAndOnlyTheNewestEndsSeeking) {
  makeClip();
  DailiesTakePlayer player;
  MediaAsset asset = assetAt(clip);
  player.load(&asset, 0, false);
  ASSERT_TRUE(spinUntil([&] { return !player.seeking(); }, 60'000));
  // The spy is attached after the load's own seek has ended, so its count covers just the three
  // seeks below. They are issued without spinning the loop between them, which lets their
  // completions overlap.
  QSignalSpy seekingChanges(&player, &DailiesTakePlayer::seekingChanged);
  for (double t : {1.0, 2.0, 3.0}) {
    player.seek(t);
    EXPECT_DOUBLE_EQ(player.position(), t);
    EXPECT_TRUE(player.seeking());
  }
  ASSERT_TRUE(spinUntil([&] { return !player.seeking(); }, 60'000));
  EXPECT_DOUBLE_EQ(player.position(), 3.0);
  // On once, off once: the first two completions changed nothing.
  EXPECT_EQ(seekingChanges.count(), 2);

  struct Case {
    double asked, shown;
  };
  // Negative and not-a-number times both become 0, and a time inside the take is kept. The value
  // is checked before and after the seek completes, so a late completion cannot put back the raw
  // number.
  for (Case c : {Case{-3, 0}, Case{std::nan(""), 0}, Case{7.5, 7.5}}) {
    SCOPED_TRACE(c.asked);
    player.seek(c.asked);
    EXPECT_DOUBLE_EQ(player.position(), c.shown);
    ASSERT_TRUE(spinUntil([&] { return !player.seeking(); }, 60'000));
    EXPECT_DOUBLE_EQ(player.position(), c.shown);
  }
}

TEST_F(DailiesTakePlayerTest, ASoundTakePlaysToItsEndAndStaysThere) {
  makeSound(1.5);
  DailiesTakePlayer player;
  MediaAsset asset = assetAt(sound);
  player.load(&asset, 0, true);
  EXPECT_FALSE(player.missing());
  EXPECT_TRUE(player.problem().isEmpty()) << player.problem().toStdString();
  EXPECT_TRUE(player.player().hasItem());
  EXPECT_TRUE(player.playing());
  // Seeing the position pass 0.3 first proves the sound really ran, so the stop awaited next is
  // the end of the take and not a start that failed.
  ASSERT_TRUE(spinUntil([&] { return player.position() > 0.3; }, 60'000));
  ASSERT_TRUE(spinUntil([&] { return !player.playing(); }, 60'000));
  EXPECT_FALSE(player.holdsAwake());
  EXPECT_NEAR(player.position(), 1.5, 0.05);
  // Nothing rewinds: some ticks later it is still at the end.
  QSignalSpy ticks(&player.player(), &FilmPlayer::tick);
  ASSERT_TRUE(spinUntil([&] { return ticks.count() >= 6; }, 60'000));
  EXPECT_NEAR(player.position(), 1.5, 0.05);
  EXPECT_FALSE(player.surface()->take().has_value());
}

TEST_F(DailiesTakePlayerTest, AMissingFileIsMissingWithNoItemAndDoesNotPlay) {
  makeClip();
  DailiesTakePlayer player;
  MediaAsset there = assetAt(clip);
  // A good file is loaded first so that the missing one has an item to clear. The position still
  // follows the load and the seek, though nothing is there to play.
  player.load(&there, 0, false);
  MediaAsset gone = assetAt(places.root / "gone.mov");
  player.load(&gone, 3.0, true);
  EXPECT_TRUE(player.missing());
  EXPECT_FALSE(player.player().hasItem());
  EXPECT_FALSE(player.playing());
  EXPECT_FALSE(player.holdsAwake());
  EXPECT_DOUBLE_EQ(player.position(), 3.0);
  player.seek(5);
  EXPECT_DOUBLE_EQ(player.position(), 5.0);
  // Back to a file that is there: no longer missing.
  player.load(&there, 1.0, false);
  EXPECT_FALSE(player.missing());
  EXPECT_TRUE(player.player().hasItem());
}

TEST_F(DailiesTakePlayerTest, AFileThatIsThereButUnreadableSaysWhy) {
  fs::path junk = places.root / "junk.mov";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the player opens the file.
  std::ofstream(junk) << "not a movie";
  DailiesTakePlayer player;
  MediaAsset asset = assetAt(junk);
  player.load(&asset, 0, true);
  EXPECT_FALSE(player.missing());
  EXPECT_FALSE(player.player().hasItem());
  EXPECT_FALSE(player.playing());
  EXPECT_FALSE(player.problem().isEmpty());
}

TEST_F(DailiesTakePlayerTest, MuteReachesThePlayerEveryTimeAndTellsOnce) {
  DailiesTakePlayer player;
  QSignalSpy changes(&player, &DailiesTakePlayer::mutedChanged);
  player.setMuted(true);
  player.setMuted(true);
  // The second identical call is still passed on to the inner player, but mutedChanged is sent
  // just for the real change.
  EXPECT_EQ(player.muteApplied(), 2);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_TRUE(player.player().muted());
  player.setMuted(false);
  EXPECT_FALSE(player.player().muted());
}

TEST_F(DailiesTakePlayerTest, TheShuttleSetsTheRateAndTheHold) {
  makeClip();
  DailiesTakePlayer player;
  MediaAsset asset = assetAt(clip);
  // Starting in the middle leaves room to run backwards. A rate other than 0 starts play by
  // itself, with no toggle, and 0 ends both play and the hold.
  player.load(&asset, 5.0, false);
  ASSERT_TRUE(spinUntil([&] { return !player.seeking(); }, 60'000));
  player.setRate(-2);
  EXPECT_TRUE(player.playing());
  EXPECT_TRUE(player.holdsAwake());
  EXPECT_DOUBLE_EQ(player.rate(), -2);
  ASSERT_TRUE(spinUntil([&] { return player.position() < 4.5; }, 60'000));
  player.setRate(0);
  EXPECT_FALSE(player.playing());
  EXPECT_FALSE(player.holdsAwake());
}

TEST_F(DailiesTakePlayerTest, PlayingHoldsTheScreenSaverOffForATake) {
  SessionBus bus;
  fs::path log = places.root / "screen-saver.log";
  ChildLaunch how;
  how.program = SCREEN_SAVER_STAND_IN;
  how.arguments = {log.string()};
  how.environment = {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
  how.output = how.errors = ChildStream::null;
  ChildProcess saver = ChildProcesses::launch(how);
  auto calls = [&] {
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("ready\t", 0) != 0) out.push_back(line);
    return out;
  };
  auto ready = [&] {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("ready\t") != std::string::npos;
  };
  ASSERT_TRUE(spinUntil(ready, 30'000));
  makeClip();
  {
    DesktopBus desktop(QString::fromStdString(bus.address()));
    DailiesTakePlayer player({}, desktop);
    MediaAsset asset = assetAt(clip);
    player.load(&asset, 0, false);
    player.toggle();
    EXPECT_TRUE(player.playing());
    ASSERT_TRUE(spinUntil([&] { return calls().size() == 1; }, 30'000));
    // 41 is the cookie for this hold, and the release below has to hand back the same number.
    EXPECT_EQ(calls(), (std::vector<std::string>{"Inhibit\tKorvessan\tPlaying a take\t41"}));
    player.toggle();
    EXPECT_FALSE(player.playing());
    ASSERT_TRUE(spinUntil([&] { return calls().size() == 2; }, 30'000));
    EXPECT_EQ(calls().back(), "UnInhibit\t41");
    player.stop();
  }
  ChildProcesses::stop(saver.pid(), ChildProcesses::firmly);
}

}  // namespace
}  // namespace korvessan
