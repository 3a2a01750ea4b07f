// The notes sheet's list scrolls: it shows the desktop's indicator, and a
// selection further down brings its row into view with the kit's snap.
#include "app/kit/Gate.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/FilmWriting.hpp"
#include "app/models/SubModels.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

const char* listScene = R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    NotesSheetModel { id: sheet; film: root.film }
    NoteList { objectName: "list"; width: 380; height: 300; sheet: sheet }
}
)";

TEST(NoteListView, ItShowsItsIndicatorAndSnapsToASelectionBelow) {
  registerApplicationViews();
  FilmModel film;
  std::vector<ReviewComment> notes;
  for (int n = 1; n <= 30; ++n) {
    ReviewComment note;
    note.id = "note-" + std::to_string(n);
    note.number = n;
    note.text = "Hold the wide longer, take " + std::to_string(n);
    note.noteState = NoteState::written;
    note.status = "open";
    notes.push_back(note);
  }
  film.state().setNotes(notes);
  KitView view(listScene, QSize(400, 320), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* list = qobject_cast<QQuickItem*>(view.object("noteListView"));
  ASSERT_TRUE(list);
  ASSERT_TRUE(view.runUntil([&] {
    (void)view.window().grabWindow();
    return list->property("count").toInt() == 30 && list->property("contentHeight").toDouble() > list->height();
  })) << list->property("count").toInt()
      << " rows, " << list->property("contentHeight").toDouble() << " high";

  QQuickItem* indicator = nullptr;
  for (auto* item : view.root()->findChildren<QQuickItem*>())
    if (item->inherits("QQuickScrollBar") && item->isVisible()) indicator = item;
  EXPECT_TRUE(indicator) << "no indicator shows";

  QObject* snap = view.object("noteListScroll");
  ASSERT_TRUE(snap);
  const double from = list->property("contentY").toDouble();
  film.writing().setSelectedNoteID(std::string("note-25"));
  view.run();
  ASSERT_TRUE(snap->property("running").toBool()) << "the list jumped";
  EXPECT_EQ(snap->property("duration").toInt(), Gate::animation("snap").value("duration").toInt());
  EXPECT_GT(snap->property("to").toDouble(), from);
  ASSERT_TRUE(view.runUntil([&] { return !snap->property("running").toBool(); }));
  EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), snap->property("to").toDouble());
}

}  // namespace
}  // namespace korvessan::testing
