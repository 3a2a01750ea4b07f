// Quitting the running korvessan-app while the film is being looked at in
// the background: the look is cancelled rather than waited for, and the
// window and the process go. The film's store is read back with sqlite3.
#include "core/store/ProjectStore.hpp"
#include "editor/programs/EditorSetup.hpp"

#include "DesktopSession.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Two minutes of moving picture a take: looking at a dozen takes takes
// longer than the test gives the quit.
fs::path longTake(const DesktopSession& desk, int n = 0) {
  const fs::path take = desk.root / ("harbour" + std::to_string(n) + ".mov");
  ChildRun made = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=120", "-c:v",
                                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()});
  EXPECT_EQ(made.termination.status, 0) << made.errors;
  return take;
}

}  // namespace

TEST(BackgroundQuitDesktop, QuittingWhileTheFootageIsLookedAtCancelsTheLookAndTheWindowGoes) {
  DesktopSession desk;
  desk.sessionBus = false;
  {
    auto made = filmOfOneTake(desk.film, longTake(desk), 120);
    for (int i = 1; i < 12; ++i) {
      MediaAsset more = MediaInspector::inspect(longTake(desk, i), std::nullopt);
      made.store->update(made.store->revision(), "more-" + std::to_string(i), "{}", "Bring a take",
                         [&](Project& p) { p.assets.push_back(more); });
    }
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();

  auto jobStatus = [&] {
    return desk.sql(
        "SELECT json_extract(CAST(payload AS TEXT), '$.status') FROM jobs WHERE json_extract(CAST(payload AS TEXT), "
        "'$.kind') = 'index'");
  };
  // The look is under way: its shots are being found on the vision threads.
  ASSERT_TRUE(waitFor([&] { return jobStatus() == "running"; }, 60s)) << desk.sql("SELECT payload FROM jobs");
  std::this_thread::sleep_for(3s);
  EXPECT_FALSE(desk.shownWindow("Korvessan").empty());
  desk.key("ctrl+q");
  // Generous: the look has minutes of work left, which the quit doesn't wait out.
  auto ended = desk.app->waitFor(60s);
  ASSERT_TRUE(ended) << "the application was still running a minute after the quit";
  EXPECT_EQ(*ended, (ChildTermination{ChildTermination::Reason::exit, 0}));
  desk.app.reset();
  EXPECT_TRUE(desk.shownWindow("Korvessan").empty());
  EXPECT_EQ(jobStatus(), "cancelled") << desk.sql("SELECT payload FROM jobs");
}

namespace {

// Forty seconds of full-size picture with sound and a dozen words on screen
// that change every frame: reading its text takes many seconds.
fs::path wordyTake(const DesktopSession& desk) {
  const fs::path take = desk.root / "crossing.mov";
  const std::string words =
      "testsrc2=s=1920x1080:r=25:d=40,drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:"
      "fontsize=56:fontcolor=white:box=1:boxcolor=black:x=60:y=160:line_spacing=24:text='The night ferry leaves the "
      "harbour at dawn\nwith twelve passengers and three cars on deck\nframe %{n} of the crossing to the island'";
  ChildRun made = desk.run("ffmpeg", {"-v",
                                      "error",
                                      "-y",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      words,
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=f=300:d=40",
                                      "-c:v",
                                      "libx264",
                                      "-preset",
                                      "ultrafast",
                                      "-crf",
                                      "32",
                                      "-pix_fmt",
                                      "yuv420p",
                                      "-c:a",
                                      "pcm_s16le",
                                      take.string()});
  EXPECT_EQ(made.termination.status, 0) << made.errors;
  return take;
}

}  // namespace

// Quitting while the look at the footage reads the text on screen, the stage
// that read on through a dozen frames after the quit asked it to stop: the
// window and the process are gone in seconds.
TEST(BackgroundQuitDesktop, QuittingWhileTheTextOnScreenIsReadEndsInSeconds) {
  DesktopSession desk;
  desk.sessionBus = false;
  { auto made = filmOfOneTake(desk.film, wordyTake(desk), 40); }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();

  auto step = [&] { return desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.step') FROM index_takes"); };
  // The stages before it take what the machine gives them: the wait runs on
  // while the look moves (its record is written anew), for 3 minutes past the
  // last move.
  const auto moved = [&] {
    return desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.updatedAt') FROM index_takes");
  };
  std::string lastMove = moved();
  auto until = std::chrono::steady_clock::now() + 180s;
  while (step() != "text" && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(100ms);
    if (std::string now = moved(); now != lastMove) {
      lastMove = now;
      until = std::chrono::steady_clock::now() + 180s;
    }
  }
  ASSERT_EQ(step(), "text") << desk.sql("SELECT payload FROM index_takes");
  // Into the reading of the shot, past its middle frame.
  std::this_thread::sleep_for(3s);
  ASSERT_EQ(step(), "text");
  desk.key("ctrl+q");
  // A hang guard, not a measure: the stage had many frames left to read.
  auto ended = desk.app->waitFor(20s);
  ASSERT_TRUE(ended) << "the application was still running 20 s after the quit";
  EXPECT_EQ(*ended, (ChildTermination{ChildTermination::Reason::exit, 0}));
  desk.app.reset();
  EXPECT_TRUE(desk.shownWindow("Korvessan").empty());
  EXPECT_EQ(desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.status') FROM jobs WHERE "
                     "json_extract(CAST(payload AS TEXT), '$.kind') = 'index'"),
            "cancelled");
}
