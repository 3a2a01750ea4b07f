// The share sheet over a real film: a screening copy exported through the
// film's own export tool (read back with ffprobe), an existing file refused,
// the request for outside notes, and the expiry line as a table.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/pieces/SystemNotifications.hpp"
#include "app/rooms/system/ShareSheet.hpp"
#include "app/fixtures/SampleFilm.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QDate>

#include <gtest/gtest.h>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

std::string runShare(std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = arguments.front();
  how.arguments.assign(arguments.begin() + 1, arguments.end());
  ChildRun done = ChildProcesses::run(how);
  EXPECT_EQ(done.termination.status, 0) << done.errors;
  return done.output;
}

TEST(ShareSheet, TheExpiryLineNamesTheDaysAndTheDate) {
  const QDate today(2026, 10, 28);
  struct Case {
    int64_t days;
    QString text;
  } cases[] = {
      {0, "Never"},
      {-3, "Never"},
      {1, "In 1 day · " + QLocale().toString(QDate(2026, 10, 29), "MMM d")},
      {7, "In 7 days · " + QLocale().toString(QDate(2026, 11, 4), "MMM d")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(ShareSheet::expiryText(c.days, today), c.text);
  }
}

TEST(ShareSheet, APreviewSharesTheWatchedCutOffersTheOthersNewestFirstAndExportsNothing) {
  auto film = SampleFilm::make(Room::cut);
  FakePlatform platform;
  film->platform = &platform;
  ShareSheet sheet;
  sheet.setFilm(film.get());
  EXPECT_EQ(sheet.title(), "Share Cut 3");
  EXPECT_FALSE(sheet.canExport());
  EXPECT_TRUE(sheet.canCopyRequest());
  const auto others = sheet.otherCuts();
  ASSERT_EQ(others.size(), film->cuts().size());
  EXPECT_EQ(others.front().toMap()["name"].toString().toStdString(), film->cuts().back().name);
  EXPECT_EQ(others.back().toMap()["name"].toString().toStdString(), film->cuts().front().name);
  sheet.startExport();
  EXPECT_TRUE(platform.panels.empty());
  EXPECT_EQ(sheet.exportState(), "idle");
  // A cut picked by id is shared until the film no longer holds it.
  sheet.pickCut(QString::fromStdString(film->cuts().front().id));
  EXPECT_EQ(sheet.title().toStdString(), "Share " + film->cuts().front().name);
  sheet.pickCut("cut-gone");
  EXPECT_EQ(sheet.title(), "Share Cut 3");
  sheet.copyRequest();
  ASSERT_EQ(platform.clipboard.size(), 1u);
  EXPECT_EQ(platform.clipboard[0].rfind("Add outside notes to my Korvessan film at my film on Cut 3 with ", 0), 0u);
  // With no kept cut the sheet names "this cut".
  film->state().setCuts({});
  EXPECT_EQ(sheet.title(), "Share this cut");
  EXPECT_EQ(sheet.exportDetail(), "An H.264 file of this cut to send any way you like.");
  EXPECT_TRUE(sheet.otherCuts().isEmpty());
}

class ShareFilmTest : public ::testing::Test {
protected:
  AppPlaces places;
  TestFolder temp;
  fs::path film = temp / "Harbour.korvessan";
  FakePlatform platform;
  std::unique_ptr<FilmModel> model;

  void SetUp() override {
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    const fs::path take = temp / "take.mov";
    runShare({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=160x90:r=24:d=1", "-c:v", "libx264",
              "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()});
    auto store = ProjectStore::create(film, "Harbour");
    store->update(store->revision(), "share-test", "{}", "Cut", [&](Project& p) {
      MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
      p.assets.push_back(asset);
      Sequence& sequence = p.sequences.front();
      sequence.width = 160;
      sequence.height = 90;
      sequence.clips.push_back(Clip("clip-1", asset.id, "take", ClipKind::video, 0, MediaTime::fromSeconds(0),
                                    MediaRange::fromSeconds(0, 1), 1));
    });
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    model = std::make_unique<FilmModel>(film);
    model->platform = &platform;
    model->refresh(true);
  }
  void TearDown() override {
    if (model && model->runtime()) {
      model->runtime()->cancelAll();
      model->runtime()->waitForJobs(std::chrono::seconds(30));
    }
    model.reset();
  }
};

TEST_F(ShareFilmTest, AScreeningCopyIsAnH264FileAndAnExistingFileIsRefused) {
  ShareSheet sheet;
  sheet.setFilm(model.get());
  ASSERT_TRUE(sheet.canExport());
  EXPECT_EQ(sheet.title(), "Share Cut 1");
  EXPECT_EQ(sheet.exportDetail(), "An H.264 file of Cut 1 to send any way you like.");

  const fs::path copy = temp / "Harbour – Cut 1.mp4";
  platform.chosen = copy;
  sheet.startExport();
  ASSERT_EQ(platform.panels.size(), 1u);
  EXPECT_EQ(platform.panels[0].title, "Export a screening copy");
  EXPECT_EQ(platform.panels[0].acceptLabel, "Export");
  EXPECT_EQ(platform.panels[0].fileName, "Harbour – Cut 1.mp4");
  EXPECT_EQ(sheet.exportState(), "running");
  ASSERT_TRUE(spinUntil([&] { return sheet.exportState() != "running"; }, 240'000));
  ASSERT_EQ(sheet.exportState(), "done") << sheet.exportDetail().toStdString();
  EXPECT_EQ(sheet.exportDetail(), "Saved Harbour – Cut 1.mp4.");
  EXPECT_EQ(runShare({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name", "-of",
                      "csv=p=0", copy.string()}),
            "h264\n");
  ASSERT_TRUE(model->layers().toast().has_value());
  EXPECT_EQ(model->layers().toast()->title, "Cut 1 is exported");
  // The delivery watch passes the copy over.
  bool marked = false;
  for (const auto& job : model->runtime()->store().jobs().jobs())
    if (ScreeningCopy::jobIDs().count(job.id)) marked = true;
  EXPECT_TRUE(marked);
  sheet.showInFiles();
  ASSERT_EQ(platform.shown.size(), 1u);
  EXPECT_EQ(platform.shown[0], std::vector<fs::path>{copy});

  // The same file again: nothing is replaced.
  const auto size = fs::file_size(copy);
  sheet.startExport();
  ASSERT_TRUE(spinUntil([&] { return sheet.exportState() != "running"; }, 240'000));
  EXPECT_EQ(sheet.exportState(), "failed");
  EXPECT_EQ(sheet.exportDetail(), "Choose a new output path; Korvessan does not overwrite existing media.");
  EXPECT_EQ(fs::file_size(copy), size);
}

TEST_F(ShareFilmTest, TheRequestNamesTheFilmAndTheCutAndGoesOnTheClipboard) {
  ShareSheet sheet;
  auto clock = std::make_shared<ManualClock>();
  sheet.setClock(clock);
  sheet.setFilm(model.get());
  sheet.copyRequest();
  ASSERT_EQ(platform.clipboard.size(), 1u);
  EXPECT_EQ(platform.clipboard[0],
            "Add outside notes to my Korvessan film at " + model->runtime()->store().url().string() +
                " on Cut 1 with korvessan_add_outside_note. Use each person's name and role, and the timecode when "
                "they give one. Keep them in my Outside inbox; don't act on them until I accept them. Here are the "
                "notes:\n\n");
  EXPECT_TRUE(sheet.copiedRequest());
  clock->advance(1);
  sheet.copyRequest();
  clock->advance(0.6);
  EXPECT_FALSE(sheet.copiedRequest());
}

}  // namespace
