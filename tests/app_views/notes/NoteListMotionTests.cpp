// The notes sheet's rows as notes come and go, read frame by frame on a
// stepped clock: at every frame each row stands at the foot of the one
// above, none drawn over the next, and the rows below move with the place
// that opens or closes, never all the way in one frame.
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/SubModels.hpp"
#include "app_views/KitViewHarness.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace korvessan::testing::notelistmotiontests {
namespace {

const char* listScene = R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    NotesSheetModel { id: sheet; film: root.film }
    NoteList { objectName: "list"; width: 380; height: 700; sheet: sheet }
}
)";

ReviewComment written(int n, const std::string& text) {
  ReviewComment note;
  note.id = "note-" + std::to_string(n);
  note.number = n;
  note.text = text;
  note.noteState = NoteState::written;
  note.status = "open";
  return note;
}

double top(QQuickItem* item) {
  return item->mapToScene(QPointF(0, 0)).y();
}

// The shown rows, top to bottom, with their ids.
std::vector<QQuickItem*> shownRows(QQuickItem* at) {
  std::vector<QQuickItem*> out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (item->objectName().startsWith(QLatin1String("noteRow-"))) {
      out.push_back(item);
      return;
    }
    for (auto* c : item->childItems()) walk(c);
  };
  walk(at);
  std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return top(a) < top(b); });
  return out;
}

// How much of the row shows: the row, cut at the foot of a place that clips it.
double shownHeight(QQuickItem* row) {
  QQuickItem* place = row->parentItem();
  if (place && place->clip()) return std::min(row->height(), top(place) + place->height() - top(row));
  return row->height();
}

QQuickItem* rowNamed(const std::vector<QQuickItem*>& rows, const char* id) {
  for (auto* r : rows)
    if (r->objectName() == QLatin1String("noteRow-") + QLatin1String(id)) return r;
  return nullptr;
}

}  // namespace

TEST(NoteListMotion, EveryFrameOfANoteComingAndGoingKeepsTheRowsStacked) {
  registerApplicationViews();
  SteppedAnimationTime time;
  FilmModel film;
  std::vector<ReviewComment> notes;
  for (int n : {1, 2, 4, 5})
    notes.push_back(written(n, "Hold the wide longer before the cut to the close, take " + std::to_string(n)));
  film.state().setNotes(notes);
  KitView view(listScene, QSize(400, 720), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.runUntil([&] {
    (void)view.window().grabWindow();
    return shownRows(view.root()).size() == 4;
  }));
  // The first rows come in as the list fills; they settle first.
  for (int frame = 0; frame < 40; ++frame) {
    time.step(16);
    view.run();
  }
  (void)view.window().grabWindow();
  QQuickItem* last = rowNamed(shownRows(view.root()), "note-5");
  ASSERT_TRUE(last);
  const double restingTop = top(last);
  const double rowHeight = shownRows(view.root()).front()->height();

  ASSERT_GT(rowHeight, 20);

  // Every row at the foot of the one above, as the frame draws it, and the
  // last row moving a third of a row at most.
  double lastTop = restingTop;
  const auto checkFrame = [&](int frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    // A place that hasn't opened yet draws nothing.
    auto rows = shownRows(view.root());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](QQuickItem* r) { return shownHeight(r) <= 0; }), rows.end());
    for (size_t i = 1; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i]->objectName().toStdString());
      const double foot = top(rows[i - 1]) + shownHeight(rows[i - 1]);
      EXPECT_GE(top(rows[i]), foot - 0.51) << "a row is drawn over the next";
      EXPECT_LE(top(rows[i]), foot + 0.51) << "a gap opened between the rows";
    }
    QQuickItem* now = rowNamed(rows, "note-5");
    ASSERT_TRUE(now);
    EXPECT_LE(std::fabs(top(now) - lastTop), rowHeight / 3 + 0.5) << "the rows below jumped";

    lastTop = top(now);
  };

  // A note comes in the middle of the list.
  notes.insert(notes.begin() + 2, written(3, "The kettle scene runs long; lose the second pour"));
  film.state().setNotes(notes);
  int frame = 0;
  const auto settled = [&](size_t count) {
    const auto rows = shownRows(view.root());
    return rows.size() == count &&
           std::all_of(rows.begin(), rows.end(), [](QQuickItem* r) { return r->opacity() == 1; }) &&
           rowNamed(rows, "note-5") && std::fabs(top(rowNamed(rows, "note-5")) - restingTop) > 1;
  };
  for (; frame < 200 && !(settled(5) && frame > 40); ++frame) {
    time.step(16);
    view.run();
    (void)view.window().grabWindow();
    checkFrame(frame);
  }
  ASSERT_TRUE(settled(5)) << "the new note never came";

  // And goes again.
  notes.erase(notes.begin() + 2);
  film.state().setNotes(notes);
  const auto gone = [&] {
    const auto rows = shownRows(view.root());
    return rows.size() == 4 && rowNamed(rows, "note-5") && std::fabs(top(rowNamed(rows, "note-5")) - restingTop) < 0.01;
  };
  for (frame = 0; frame < 200 && !(gone() && frame > 40); ++frame) {
    time.step(16);
    view.run();
    (void)view.window().grabWindow();
    checkFrame(frame);
  }
  EXPECT_TRUE(gone()) << "the note never went";
}

}  // namespace korvessan::testing::notelistmotiontests
