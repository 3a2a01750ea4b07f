/*
 * Saves a film's brief through the director and checks what becomes of the words, the shape and
 * the cut. The fixture renders a short 16:9 clip and places it in the film's first sequence, so a
 * change of shape has a real picture to act on. A changed shape yields a note and a reshaped
 * sequence, a locked picture refuses the shape but keeps the words, and a failed write keeps the
 * old brief. Results are read from the model, the store and the events table.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// A 16:9 take cut whole into a kept cut, and a brief about it.
class FilmBriefTest : public FilmFixture {
protected:
  AppPlaces places;

  // The base set-up provides the temporary folder and the store used below. A failed ASSERT in
  // here makes GoogleTest skip the test body.
  void SetUp() override {
    FilmFixture::SetUp();
    fs::path take = temp / "wide.mov";
    ChildLaunch how;
    how.program = "ffmpeg";
    // One second of test pattern at 128x72 and 25 frames per second; 128/72 is 16:9.
    how.arguments = {"-v",   "error",   "-y",      "-f",        "lavfi",    "-i",      "testsrc=s=128x72:r=25:d=1",
                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()};
    ChildRun made = ChildProcesses::run(how);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    store->update(store->revision(), "brief-test", "{}", "Cut the take", [&](Project& p) {
      p.assets.push_back(asset);
      Sequence& cut = p.sequences.at(0);
      // The sequence takes the clip's own size and rate, so it starts out as 16:9 and a later 9:16
      // can only come from the brief.
      cut.width = 128;
      cut.height = 72;
      cut.frameRate = FrameRate(25, 1);
      cut.clips = {Clip("clip", asset.id, "Take", ClipKind::video, 0, MediaTime::zero,
                        MediaRange(MediaTime::zero, MediaTime::fromSeconds(1)), 1)};
    });
    // The cut is kept after the update, once the sequence has its clip.
    store->cuts().createCut("Assembly", std::nullopt, std::nullopt);
  }
  // The words are the same on every call, so two briefs made here differ in shape alone.
  static Brief about(std::optional<FilmShape> shape) {
    Brief brief;
    brief.logline = "A baker opens at dawn";
    brief.feeling = "Warm";
    brief.shape = shape;
    return brief;
  }
  std::string cli(const std::string& sql) { return sqliteShell(databasePath(), sql); }
};

}  // namespace

TEST_F(FilmBriefTest, SavingTheBriefReshapesOnlyWhenItsShapeChanged) {
  FilmModel film{fs::path(folder())};
  EXPECT_EQ(film.director().saveBrief(about(std::nullopt), true), std::nullopt);
  EXPECT_EQ(cli("SELECT summary FROM events WHERE kind = 'brief.updated';"), "Updated the brief\n");
  EXPECT_TRUE(film.notes().empty());
  EXPECT_EQ(film.brief().logline, "A baker opens at dawn");

  // Only the shape differs from the first save. The returned value is the id of the note made for
  // the change; it was empty above, when no shape was set.
  const std::optional<std::string> note = film.director().saveBrief(about(FilmShape::tall), true);
  ASSERT_TRUE(note);
  EXPECT_EQ(film.queries().note(note)->text, "Fill the 9:16 frame: crop each shot instead of the black bars.");
  EXPECT_EQ(store->brief().brief().shape, std::optional<FilmShape>(FilmShape::tall));
  EXPECT_EQ(FilmShape::label(film.project()->sequences[0].width, film.project()->sequences[0].height), "9:16");
}

TEST_F(FilmBriefTest, ARefusedShapeChangeStillSavesTheRestOfTheBrief) {
  // The picture is locked before the model is opened, so the model loads the film already locked.
  store->directing().updateDirectingState("Locked picture", [](DirectingState& s) { s.pictureLocked = true; });
  FilmModel film{fs::path(folder())};
  Brief brief = about(FilmShape::tall);
  brief.avoid = "Voice-over";
  // A refusal returns no note id, just as an unchanged shape does. The error is what tells them
  // apart.
  EXPECT_EQ(film.director().saveBrief(brief, true), std::nullopt);
  EXPECT_EQ(film.error(), std::optional<std::string>("Picture is locked. Unlock it to change the shape."));
  const Brief stored = store->brief().brief();
  EXPECT_EQ(stored.avoid, std::optional<std::string>("Voice-over"));
  EXPECT_EQ(stored.shape, std::nullopt);
  EXPECT_EQ(film.brief().shape, std::nullopt);
  EXPECT_TRUE(film.notes().empty());
}

}  // namespace korvessan

namespace korvessan {
namespace {

// While it lives, files this process writes can't grow past a few pages:
// the film's database fails its writes as a full or failing disk does.
class NoRoomToWrite {
public:
  NoRoomToWrite() {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    // SIGXFSZ ends the process by default. Ignored, it lets the oversized write return an error
    // instead, so this must come before the limit is lowered.
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before_;
    // Just the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without privileges.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  // The limit is lifted before the old signal handling returns, so a write is never both limited
  // and fatal.
  ~NoRoomToWrite() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::signal(SIGXFSZ, oldSignal_);
  }

private:
  rlimit before_{};
  void (*oldSignal_)(int) = nullptr;
};

}  // namespace

TEST_F(FilmBriefTest, ABriefTheStoreCantWriteTellsThePlainReasonAndKeepsTheStoredOne) {
  FilmModel film{fs::path(folder())};
  ASSERT_EQ(film.director().saveBrief(about(std::nullopt), true), std::nullopt);
  Brief changed = about(std::nullopt);
  changed.logline = "A baker closes at dusk";
  // Starts as true, so the false checked below must have been set by the call.
  bool stored = true;
  {
    // The limit covers the whole process and is inherited by its children, so the scope ends
    // before the checks run the database shell.
    NoRoomToWrite full;
    film.director().saveBrief(changed, true, &stored);
  }
  EXPECT_FALSE(stored);
  EXPECT_EQ(film.error(), std::optional<std::string>("The film couldn\u2019t be written to the disk, so the change "
                                                     "wasn\u2019t saved."));
  // The film keeps the brief it had.
  EXPECT_EQ(cli("SELECT count(*) FROM events WHERE kind = 'brief.updated';"), "1\n");
  EXPECT_EQ(store->brief().brief().logline, "A baker opens at dawn");
}

}  // namespace korvessan
