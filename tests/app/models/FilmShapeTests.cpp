/*
 * Reshapes a film cut from 16:9 footage and checks what the change leaves behind: the sequence's
 * new size, a note to the editor, a toast, or an error. The fixture renders a real take with
 * ffmpeg, inspects it and stores it as a one-clip sequence before a model opens the folder. Each
 * test then opens its own FilmModel there, so whatever the store wrote first is what the model
 * loads. A FilmModel built without a folder is a preview and has no footage to measure.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

class FilmShapeTest : public ::testing::Test {
protected:
  AppPlaces places;
  TestFolder temp;
  // Built from temp, so temp has to be declared first; the store, declared last, is released
  // before either.
  fs::path folder = temp / "Film.korvessan";
  std::unique_ptr<ProjectStore> store;

  // A 16:9 take cut whole into a kept cut named "Assembly".
  void SetUp() override {
    store = ProjectStore::create(folder, "Film");
    fs::path take = temp / "wide.mov";
    ChildLaunch how;
    how.program = "ffmpeg";
    // 128x72 divides by 8 to 16:9, and both sides are even, as yuv420p needs with libx264. One
    // second at 25 fps fills the clip cut below.
    how.arguments = {"-v",   "error",   "-y",      "-f",        "lavfi",    "-i",      "testsrc=s=128x72:r=25:d=1",
                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()};
    ChildRun made = ChildProcesses::run(how);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a missing
    // take.
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    store->update(store->revision(), "shape-test", "{}", "Cut the take", [&](Project& p) {
      p.assets.push_back(asset);
      Sequence& cut = p.sequences.at(0);
      cut.width = 128;
      cut.height = 72;
      cut.frameRate = FrameRate(25, 1);
      cut.clips = {Clip("clip", asset.id, "Take", ClipKind::video, 0, MediaTime::zero,
                        MediaRange(MediaTime::zero, MediaTime::fromSeconds(1)), 1)};
    });
    // Comes after the update, so the sequence already has its size and clip when the cut is kept.
    store->cuts().createCut("Assembly", std::nullopt, std::nullopt);
  }
};

TEST_F(FilmShapeTest, TallWithFillGivesANumberedPictureNoteAndTheToast) {
  FilmModel film(folder);
  EXPECT_EQ(film.imports().footageShapeLabel(), std::optional<std::string>("16:9"));
  EXPECT_EQ(film.imports().shapeBlocker(), std::nullopt);
  // The same aspect is no change.
  EXPECT_FALSE(film.imports().shapeChange(FilmShape::wide));
  // No shape means the footage's own, which is 16:9 here and so equals the current one.
  EXPECT_FALSE(film.imports().shapeChange(std::nullopt));
  auto change = film.imports().shapeChange(FilmShape::tall);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->cut.name, "Assembly");
  EXPECT_EQ(change->from, "16:9");
  EXPECT_EQ(change->to, "9:16");
  EXPECT_TRUE(change->taller);

  // The second argument asks to fill the frame, and that is what adds the note; the call further
  // down passes false and gets none.
  FilmImports::ReshapeResult result = film.imports().reshape(FilmShape::tall, true);
  EXPECT_TRUE(result.ok);
  ASSERT_TRUE(result.note);
  EXPECT_EQ(film.error(), std::nullopt);
  std::optional<ReviewComment> note = film.queries().note(result.note);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->text, "Fill the 9:16 frame: crop each shot instead of the black bars.");
  EXPECT_EQ(note->author, "Director");
  EXPECT_EQ(note->kind, std::optional(NoteKind::picture));
  EXPECT_EQ(note->noteState, std::optional(NoteState::written));
  // The toast text below dereferences the number, so the test must stop here without one.
  ASSERT_TRUE(note->number);
  ASSERT_TRUE(film.layers().toast());
  EXPECT_EQ(film.layers().toast()->title, "Assembly is 9:16 now");
  EXPECT_EQ(film.layers().toast()->detail, "Note " + std::to_string(*note->number) +
                                               " asks the editor to fill the frame. It goes in your next turnover.");
  // Read back through the label, so the test fixes the aspect and not the pixel size chosen for
  // it.
  EXPECT_EQ(FilmShape::label(film.project()->sequences[0].width, film.project()->sequences[0].height), "9:16");

  // Back to the footage's own shape, without a note.
  result = film.imports().reshape(std::nullopt, false);
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(result.note);
  EXPECT_EQ(film.layers().toast()->title, "Assembly is 16:9 now");
}

TEST_F(FilmShapeTest, ALockedPictureRefusesTheChange) {
  // Locked through the store before the model opens, so the model's first load already sees the
  // lock.
  store->directing().updateDirectingState("Locked picture", [](DirectingState& s) { s.pictureLocked = true; });
  FilmModel film(folder);
  EXPECT_EQ(film.imports().shapeBlocker(),
            std::optional<std::string>("Picture is locked. Unlock it to change the shape."));
  FilmImports::ReshapeResult result = film.imports().reshape(FilmShape::tall, true);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(film.error(), std::optional<std::string>("Picture is locked. Unlock it to change the shape."));
  // The refusal comes before any write: the width is still the fixture's 128, and no note exists
  // although filling was asked for.
  EXPECT_EQ(film.project()->sequences[0].width, 128);
  EXPECT_TRUE(film.notes().empty());
  // A preview changes nothing and answers ok.
  FilmModel preview;
  EXPECT_TRUE(preview.imports().reshape(FilmShape::tall, true).ok);
  EXPECT_FALSE(preview.imports().footageShapeLabel());
}

}  // namespace
}  // namespace korvessan
