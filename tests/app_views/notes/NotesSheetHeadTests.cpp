// The notes sheet's head while an older cut is watched: the back button to a
// latest cut of a long name ends in an ellipsis, leaving the title its place
// and keeping both inside the head's inset; a long title gives way before
// the More menu.
#include "app/models/FilmModel.hpp"
#include "app/models/FilmPlayback.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/SubModels.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

TEST(NotesSheetHead, TheBackButtonToALongNamedCutEndsInAnEllipsisBesideTheTitle) {
  registerApplicationViews();
  FilmModel film;
  film.state().setCuts(
      {ReviewCut("cut-1", "Cut 1", 4, "sequence-1", 100),
       ReviewCut("cut-2", "The long harbour cut with the ridge before her face and the team at the end", 8,
                 "sequence-1", 200)});
  film.playback().setWatchedCutID(std::string("cut-1"));
  ASSERT_TRUE(film.queries().looksBack());
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    NotesSheet { width: 380; height: 600; film: root.film }
}
)",
               QSize(400, 620), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  view.run();
  auto* back = qobject_cast<QQuickItem*>(view.object("notesSheetBack"));
  auto* title = qobject_cast<QQuickItem*>(view.object("notesSheetTitle"));
  ASSERT_TRUE(back && title);
  ASSERT_TRUE(back->isVisible());
  EXPECT_GE(back->mapToScene(QPointF(0, 0)).x(), title->mapToScene(QPointF(title->width(), 0)).x())
      << "the back button stands over the title";
  EXPECT_GE(title->width(), 60) << "the title has no room";
  EXPECT_GE(title->mapToScene(QPointF(0, 0)).x(), 16 - 0.5);
  EXPECT_LT(back->width(), back->implicitWidth()) << "the back button isn't cut short";
}

// A title too long for the head ends in its ellipsis 16 before the More
// menu, the row's 8 standing on both sides of the flexible space.
TEST(NotesSheetHead, ALongTitleGivesWayBothGapsBeforeTheMoreMenu) {
  registerApplicationViews();
  FilmModel film;
  film.state().setCuts({ReviewCut(
      "cut-1", "The long harbour cut with the ridge before her face and the team at the end", 4, "sequence-1", 100)});
  film.playback().setWatchedCutID(std::string("cut-1"));
  ASSERT_FALSE(film.queries().looksBack());
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    NotesSheet { width: 380; height: 600; film: root.film }
}
)",
               QSize(400, 620), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  view.run();
  auto* title = qobject_cast<QQuickItem*>(view.object("notesSheetTitle"));
  auto* more = qobject_cast<QQuickItem*>(view.object("notesSheetMore"));
  ASSERT_TRUE(title && more);
  ASSERT_GT(title->property("implicitWidth").toDouble(), title->width()) << "the title fits: nothing to give way";
  EXPECT_NEAR(more->mapToScene(QPointF(0, 0)).x() - title->mapToScene(QPointF(title->width(), 0)).x(), 16, 0.01);
}

}  // namespace
}  // namespace korvessan::testing
