// The screening's titlebar keeps a long film and cut name on its one line,
// ending in an ellipsis clear of the editor's pill and the way back.
#include "app/models/FilmModel.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

TEST(WatchTitlebar, LongNamesEndInAnEllipsisBeforeTheTrailingButtons) {
  registerApplicationViews();
  FilmModel film;
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Shell
import Korvessan.Cut
Item {
    id: root
    property var film: null
    FilmWindowView { id: window; film: root.film }
    Loader {
        width: 900
        active: root.film !== null
        sourceComponent: WatchTitlebar {
            width: 900
            view: window
            texts: ({ filmName: "The long harbour film about the team that built the boat over one winter",
                      cutName: "The long harbour cut with the ridge before her face and the team at the end" })
        }
    }
}
)",
               QSize(920, 120), QStringLiteral("rooms/cut"));
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem* pill = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    pill = qobject_cast<QQuickItem*>(view.object("watchEditorPill"));
    return pill && pill->width() > 0;
  }));
  // The row's 10 points, the least gap of 12 and 10 again before the pill.
  const double room = pill->mapToScene(QPointF(0, 0)).x() - 10 - 12 - 10;
  for (const char* name : {"watchFilmName", "watchCutName"}) {
    SCOPED_TRACE(name);
    auto* text = qobject_cast<QQuickItem*>(view.object(name));
    ASSERT_TRUE(text);
    EXPECT_LE(text->mapToScene(QPointF(text->width(), 0)).x(), room + 0.5) << "runs under the trailing buttons";
    EXPECT_TRUE(text->property("truncated").toBool()) << "not cut with an ellipsis";
  }
}

}  // namespace
}  // namespace korvessan::testing
