// The sheets' lists as their rows come and go, read frame by frame on a
// stepped clock: at every frame each row stands at the foot of the one
// above, none drawn over the next, and the rows below move with the place
// that opens or closes, never all the way in one frame.
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/SubModels.hpp"
#include "app_views/KitViewHarness.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace korvessan::testing::listrowsmotiontests {
namespace {

ReviewComment written(int n, const std::string& text) {
  ReviewComment note;
  note.id = "note-" + std::to_string(n);
  note.number = n;
  note.text = text;
  note.noteState = NoteState::written;
  note.status = "open";
  return note;
}

ReviewComment outside(int n, const std::string& text) {
  ReviewComment note;
  note.id = "outside-" + std::to_string(n);
  note.text = text;
  note.authorRole = "outside";
  note.author = "Ines";
  note.createdAt = 1000 + n;
  return note;
}

struct ListOfRows {
  const char* what;
  const char* qml;
  // The rows' name, or the start of it.
  const char* rows;
  std::function<ReviewComment(int, const std::string&)> note;
};

const std::vector<ListOfRows> lists = {
    {"the notes sheet's notes", R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    NotesSheetModel { id: sheet; film: root.film }
    NoteList { width: 380; height: 700; sheet: sheet }
})",
     "noteRow-", written},
    {"the outside inbox's cards", R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    OutsideInbox { id: inbox; film: root.film }
    OutsideTab { width: 380; height: 700; inbox: inbox }
})",
     "outsideCard", outside},
};

double top(QQuickItem* item) {
  return item->mapToScene(QPointF(0, 0)).y();
}

// The shown rows, top to bottom.
std::vector<QQuickItem*> shownRows(QQuickItem* at, const QString& name) {
  std::vector<QQuickItem*> out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (item->objectName().startsWith(name)) {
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

}  // namespace

TEST(ListRowsMotion, EveryFrameOfARowComingAndGoingKeepsTheRowsStacked) {
  registerApplicationViews();
  for (const ListOfRows& list : lists) {
    SCOPED_TRACE(list.what);
    SteppedAnimationTime time;
    FilmModel film;
    std::vector<ReviewComment> notes;
    for (int n : {1, 2, 4, 5})
      notes.push_back(list.note(n, "Hold the wide longer before the cut to the close, take " + std::to_string(n)));
    film.state().setNotes(notes);
    KitView view(QString::fromUtf8(list.qml), QSize(400, 720), "rooms/notes");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    const QString name = QString::fromUtf8(list.rows);
    const auto rows = [&] { return shownRows(view.root(), name); };
    ASSERT_TRUE(view.runUntil([&] {
      (void)view.window().grabWindow();
      return rows().size() == 4;
    }));
    // The first rows come as the list fills; they settle first.
    for (int frame = 0; frame < 40; ++frame) {
      time.step(16);
      view.run();
    }
    (void)view.window().grabWindow();
    const double restingTop = top(rows().back());
    const double rowHeight = rows().front()->height();
    ASSERT_GT(rowHeight, 20);

    // Every row at the foot of the one above, as the frame draws it, and the
    // last row moving a third of a row at most.
    double lastTop = restingTop;
    const auto checkFrame = [&](int frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      // A place that hasn't opened yet draws nothing.
      auto shown = rows();
      shown.erase(std::remove_if(shown.begin(), shown.end(), [](QQuickItem* r) { return shownHeight(r) <= 0; }),
                  shown.end());
      ASSERT_FALSE(shown.empty());
      for (size_t i = 1; i < shown.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const double foot = top(shown[i - 1]) + shownHeight(shown[i - 1]);
        EXPECT_GE(top(shown[i]), foot - 0.51) << "a row is drawn over the next";
        EXPECT_LE(top(shown[i]), foot + 0.51) << "a gap opened between the rows";
      }
      EXPECT_LE(std::fabs(top(shown.back()) - lastTop), rowHeight / 3 + 0.5) << "the rows below jumped";
      lastTop = top(shown.back());
    };
    const auto settledAt = [&](size_t count, bool moved) {
      const auto shown = rows();
      return shown.size() == count &&
             std::all_of(shown.begin(), shown.end(), [](QQuickItem* r) { return r->opacity() == 1; }) &&
             (std::fabs(top(shown.back()) - restingTop) > 1) == moved;
    };

    // A row comes in the middle of the list.
    notes.insert(notes.begin() + 2, list.note(3, "The kettle scene runs long; lose the second pour"));
    film.state().setNotes(notes);
    int frame = 0;
    for (; frame < 200 && !(settledAt(5, true) && frame > 40); ++frame) {
      time.step(16);
      view.run();
      (void)view.window().grabWindow();
      checkFrame(frame);
    }
    ASSERT_TRUE(settledAt(5, true)) << "the new row never came";

    // And goes again.
    notes.erase(notes.begin() + 2);
    film.state().setNotes(notes);
    for (frame = 0; frame < 200 && !(settledAt(4, false) && frame > 40); ++frame) {
      time.step(16);
      view.run();
      (void)view.window().grabWindow();
      checkFrame(frame);
    }
    EXPECT_TRUE(settledAt(4, false)) << "the row never went";
  }
}

}  // namespace korvessan::testing::listrowsmotiontests
