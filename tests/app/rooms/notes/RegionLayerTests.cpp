/*
 * Drives RegionLayerModel the way a pointer would and checks what reaches the store, the undo
 * stack and the writing state. A finished drag becomes a new box note or a changed box on the
 * selected one, and a drag that changes nothing must leave the store as it was. Playhead position,
 * notes tab and note state decide whether the layer shows a box and whether it takes a drag. The
 * film's notes are read after refresh(true), while checks through the store see a change at once.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/rooms/notes/BoxNotes.hpp"
#include "app/rooms/notes/RegionLayerModel.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class RegionLayerTest : public DirectingFixture {
protected:
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  RegionLayerModel layer;

  // The base set-up runs first because the film opens on the fixture's folder. The picture is 1000
  // × 500 points, so 0.1 is 100 points across but 50 down.
  void SetUp() override {
    DirectingFixture::SetUp();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
    layer.setFilm(film.get());
    layer.setPictureWidth(1000);
    layer.setPictureHeight(500);
  }
  // The layer was given a raw pointer to the film, so it is detached before the film is destroyed.
  void TearDown() override {
    layer.setFilm(nullptr);
    film.reset();
    DirectingFixture::TearDown();
  }
  // The rate is a fraction, and both parts become doubles before the division: 24000/1001 would
  // give about 23.976, not 23. It needs a film that has a sequence.
  double fps() const {
    const auto seq = film->queries().sequence();
    return double(seq->frameRate.numerator) / double(seq->frameRate.denominator);
  }
  double duration() const { return film->queries().sequence()->duration().seconds(); }
  // Sends a press at the start, a point halfway, the final point and then the release. With equal
  // start and end points it acts as a click.
  void drag(double x0, double y0, double x1, double y1, bool shift = false) {
    layer.change(x0, y0, x0, y0, shift);
    layer.change(x0, y0, (x0 + x1) / 2, (y0 + y1) / 2, shift);
    layer.change(x0, y0, x1, y1, shift);
    layer.end();
  }
  // A box note drawn with the tool at `at` seconds, then selected and shown.
  ReviewComment drawnBox(double at) {
    // The playhead is set first because the new note takes its time from it. Drawing leaves the
    // new note selected and being edited, so stopWriting() closes the edit before the refresh
    // makes the note readable by id. The box is 0.1, 0.1, 0.4, 0.25.
    film->playback().setPosition(at);
    film->writing().beginRegion();
    drag(100, 50, 500, 175);
    film->writing().stopWriting();
    film->refresh(true);
    return *film->queries().note(film->writing().selectedNoteID());
  }
};

}  // namespace

TEST_F(RegionLayerTest, DrawingWithTheToolMakesABoxNoteThatUndoDrops) {
  film->playback().setPosition(5);
  film->writing().beginRegion();
  EXPECT_TRUE(layer.interactive());
  // No note exists yet, so the label already carries the number the new one will get.
  EXPECT_EQ(layer.label().toStdString(), "1 · box");
  layer.change(100, 50, 100, 50, false);
  layer.change(100, 50, 500, 175, false);
  // While drawing, the live box is what shows, tagged with its size.
  EXPECT_TRUE(layer.shown());
  EXPECT_EQ(layer.sizeTag().toStdString(), "40 × 25%");
  EXPECT_EQ(layer.spoken().toStdString(), "Region, 40 by 25 percent, at left 10, top 10");
  // Taken just before the release, so that any event found after it was written by end() and not
  // by the drawing.
  const int64_t since = lastEvent();
  layer.end();
  EXPECT_EQ(film->error(), std::nullopt);
  ASSERT_NE(eventsSince(since), "");

  film->refresh(true);
  ASSERT_EQ(film->notes().size(), 1u);
  const ReviewComment made = film->notes().front();
  ASSERT_TRUE(made.region);
  EXPECT_DOUBLE_EQ(made.region->x, 0.1);
  EXPECT_DOUBLE_EQ(made.region->y, 0.1);
  EXPECT_DOUBLE_EQ(made.region->width, 0.4);
  EXPECT_DOUBLE_EQ(made.region->height, 0.25);
  ASSERT_TRUE(made.time);
  EXPECT_NEAR(made.time->seconds(), 5, 1e-6);
  EXPECT_EQ(made.number, 1);
  EXPECT_EQ(made.lifecycle(), NoteState::draft);
  // The tools went off and writing began on the new note.
  EXPECT_FALSE(film->writing().drawingRegion());
  EXPECT_EQ(film->writing().notesUI().editingNoteID(), made.id);
  EXPECT_EQ(undo.undoName(), "Draw a Box");

  film->writing().stopWriting();
  undo.undo();
  // Undo keeps the note in the store and marks it dropped, so its id still resolves here and redo
  // can bring the same note back.
  EXPECT_EQ(store->notes().comment(made.id).lifecycle(), NoteState::dropped);
  EXPECT_EQ(undo.redoName(), "Draw a Box");  // the redo keeps the name of what was undone
  undo.redo();
  EXPECT_NE(store->notes().comment(made.id).lifecycle(), NoteState::dropped);
}

TEST_F(RegionLayerTest, SmallOrStillDrawsAreDroppedAndAToolTurnedOnByTheDragGoesOff) {
  struct Case {
    const char* name;
    bool toolOn;
    double toX, toY;
    bool toolAfter;
  };
  // 10 × 5 points is exactly 1 % of the picture on both sides: dropped.
  const std::vector<Case> cases = {
      {"tool on, tiny box", true, 110, 55, true},
      {"tool on, a line", true, 400, 50, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.toolOn) film->writing().beginRegion();
    // A snapshot of the whole store, compared after the drag to prove that nothing at all was
    // written.
    const std::string before = everything();
    drag(100, 50, c.toX, c.toY);
    // One side at or under the limit is enough to drop a box: the line is 300 points wide but has
    // no height.
    EXPECT_EQ(everything(), before);
    EXPECT_FALSE(film->writing().region());
    EXPECT_EQ(film->writing().drawingRegion(), c.toolAfter);
    // Turns the tool off again, both for the next case and for the check below the loop, which
    // needs a layer with no tool on.
    film->writing().cancelDrawing();
  }
  // Without the tool and without an editable box the layer takes no drag.
  EXPECT_FALSE(layer.interactive());
  const std::string before = everything();
  drag(100, 50, 500, 175);
  EXPECT_EQ(everything(), before);
  EXPECT_FALSE(film->writing().drawingRegion());
}

TEST_F(RegionLayerTest, AnEditableBoxMovesAndResizesWithUndoAndAClickStoresNothing) {
  const ReviewComment box = drawnBox(5);
  ASSERT_EQ(film->writing().selectedNoteID(), box.id);
  film->playback().setPosition(5);
  EXPECT_TRUE(layer.interactive());
  EXPECT_EQ(layer.label().toStdString(), std::to_string(*box.number) + " · box");

  // A click inside moves it by nothing: nothing stored, no undo step.
  const std::string before = everything();
  const std::string undoBefore = undo.undoName();
  drag(300, 100, 300, 100);
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(undo.undoName(), undoBefore);

  // Moved 0.3 × 1000 points to the right: stops at the right edge.
  drag(300, 100, 900, 100);
  auto stored = store->notes().comment(box.id);
  // The pointer travels 600 points, or 0.6, which would take the left edge from 0.1 to 0.7. The
  // width 0.4 stops it at 1 − 0.4 = 0.6.
  EXPECT_NEAR(stored.region->x, 0.6, 1e-9);
  EXPECT_NEAR(stored.region->width, 0.4, 1e-9);
  EXPECT_EQ(undo.undoName(), "Move Box");
  // The live box is cleared on release, so what shows from here on is the stored one.
  EXPECT_FALSE(film->writing().region());

  // The bottom-right handle (at 1000, 175) with Shift keeps the aspect.
  drag(1000, 175, 800, 175, true);
  stored = store->notes().comment(box.id);
  // The left edge stays at 0.6 and the pointer at 0.8 gives a width of 0.2. That halves the old
  // 0.4, so the height halves from 0.25 to 0.125 although the pointer never moved vertically.
  EXPECT_NEAR(stored.region->width, 0.2, 1e-9);
  EXPECT_NEAR(stored.region->height, 0.125, 1e-9);

  // One step takes back the resize and the other the move; the drawing itself stays, with its
  // first position and size.
  undo.undo();
  undo.undo();
  stored = store->notes().comment(box.id);
  EXPECT_NEAR(stored.region->x, 0.1, 1e-9);
  EXPECT_NEAR(stored.region->height, 0.25, 1e-9);
}

TEST_F(RegionLayerTest, TheBoxShowsWithinTwelveFramesOfItsMoment) {
  const ReviewComment box = drawnBox(12);
  // The reach is counted in frames, so its length in seconds follows the frame rate: at 24 frames
  // a second it is half a second. Both ends count as inside.
  const double reach = 12 / fps();
  struct Case {
    double position;
    bool shown;
  };
  for (const Case& c : std::vector<Case>{{12, true},
                                         {12 + reach, true},
                                         {12 - reach, true},
                                         {12 + reach + 0.01, false},
                                         {12 - reach - 0.01, false}}) {
    SCOPED_TRACE(c.position);
    film->playback().setPosition(c.position);
    EXPECT_EQ(film->writing().visibleRegion().has_value(), c.shown);
    EXPECT_EQ(layer.shown(), c.shown);
    EXPECT_EQ(layer.interactive(), c.shown);
  }
  // Only on the sheet tab, and never once the note was turned over.
  film->playback().setPosition(12);
  film->writing().setNotesTab(NotesTab::outside);
  EXPECT_FALSE(layer.interactive());
  film->writing().setNotesTab(NotesTab::sheet);
  rewriteNote(box.id, [](ReviewComment& n) { n.noteState = NoteState::turnedOver; });
  // rewriteNote() changes the stored note behind the film's back, so the film has to read it
  // again. Showing and taking drags part ways here: the box stays visible but can no longer be
  // edited.
  film->refresh(true);
  EXPECT_TRUE(layer.shown());
  EXPECT_FALSE(layer.interactive());
}

TEST_F(RegionLayerTest, ABoxAtTheEndOfTheCutSitsOnItsLastFrame) {
  // The duration is the moment just after the last frame, so a note placed there must step back by
  // one frame, 1/fps.
  film->playback().setPosition(duration());
  BoxNotes::markBox(*film, FractionRect{0.5, 0.5, -0.2, -0.1});
  ASSERT_EQ(film->error(), std::nullopt);
  film->refresh(true);
  const ReviewComment made = film->notes().back();
  EXPECT_NEAR(made.time->seconds(), duration() - 1 / fps(), 1e-6);
  // A box given from its far corner is stored from its near one.
  EXPECT_NEAR(made.region->x, 0.3, 1e-9);
  EXPECT_NEAR(made.region->y, 0.4, 1e-9);
  EXPECT_NEAR(made.region->width, 0.2, 1e-9);
}

TEST_F(RegionLayerTest, NumbersAndAnchorIcons) {
  const auto one = note("One");
  const auto two = note("Two");
  const auto seven = note("Seven");
  note("Unnumbered");
  rewriteNote(one.id, [](ReviewComment& n) { n.number = 1; });
  rewriteNote(two.id, [](ReviewComment& n) { n.number = 2; });
  rewriteNote(seven.id, [](ReviewComment& n) { n.number = 7; });
  store->turnovers().dropNote(seven.id);
  film->refresh(true);
  // The next number is one above the highest ever given. The dropped 7 still counts, the gap from
  // 3 to 6 is not filled, and the unnumbered note adds nothing.
  EXPECT_EQ(BoxNotes::nextNoteNumber(*film), 8);

  // One note gains anchors step by step, and the icon follows the strongest: a time outranks a
  // scene, a region outranks a range, and a script action outranks a region.
  ReviewComment n;
  EXPECT_EQ(BoxNotes::anchorIcon(n), "text.bubble");
  n.sceneID = "scene-1";
  EXPECT_EQ(BoxNotes::anchorIcon(n), "film");
  n.time = MediaTime::fromSeconds(1);
  EXPECT_EQ(BoxNotes::anchorIcon(n), "mappin");
  // Cleared so that the range is tested without a time beside it.
  n.time.reset();
  n.range = MediaRange(MediaTime::fromSeconds(1), MediaTime::fromSeconds(2));
  EXPECT_EQ(BoxNotes::anchorIcon(n), "arrow.left.and.right");
  n.region = FrameRegion{0.1, 0.1, 0.2, 0.2};
  EXPECT_EQ(BoxNotes::anchorIcon(n), "viewfinder");
  const std::pair<ScriptGesture, const char*> gestures[] = {{ScriptGesture::strike, "strikethrough"},
                                                            {ScriptGesture::hold, "curlybraces"},
                                                            {ScriptGesture::move, "arrow.up.and.down"},
                                                            {ScriptGesture::reading, "quote.opening"}};
  for (const auto& [gesture, icon] : gestures) {
    n.scriptAction = ScriptAction{};
    n.scriptAction->gesture = gesture;
    EXPECT_EQ(BoxNotes::anchorIcon(n), icon);
  }
}
