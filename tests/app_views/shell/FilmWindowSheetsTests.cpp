// Every sheet the film window presents, drawn at the width its own page
// gives it: the card it hangs in and the sheet's content alike.
#include "app/fixtures/SampleFilm.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing {
namespace {

constexpr const char* filmWindowScene = R"qml(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: FilmWindow { film: root.film }
    }
}
)qml";

QQuickItem* shownNamed(QQuickItem* from, const QString& name) {
  if (!from->isVisible()) return nullptr;
  if (from->objectName() == name) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = shownNamed(child, name)) return found;
  return nullptr;
}

TEST(FilmWindowSheets, EachSheetIsAsWideAsItsOwnPage) {
  registerApplicationViews();
  struct Case {
    ActiveSheet sheet;
    const char* content;
    double width;
  };
  const Case cases[] = {
      {ActiveSheet::turnover, "turnoverSheet", 600},
      {ActiveSheet::lockPicture, "lockPictureSheet", 540},
      {ActiveSheet::deliver, "deliverSheet", 640},
      {ActiveSheet::share, "shareSheet", 580},
      {ActiveSheet::relink, "relinkSheet", 620},
      {ActiveSheet::brief, "briefSheet", 720},
      {ActiveSheet::look, "lookSheet", 1120},
      {ActiveSheet::editorSetup, "editorSetupSheet", 560},
      {ActiveSheet::learnTechnique, "learnTechniqueSheet", 520},
      {ActiveSheet::styleFromVideo, "styleFromVideoSheet", 540},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    auto film = SampleFilm::make(Room::cut);
    film->state().setSheet(c.sheet);
    KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    QQuickItem* layer = nullptr;
    QQuickItem* content = nullptr;
    ASSERT_TRUE(view.runUntil([&] {
      layer = qobject_cast<QQuickItem*>(view.object(QStringLiteral("sheetLayer")));
      content = layer ? shownNamed(layer, QString::fromLatin1(c.content)) : nullptr;
      return content != nullptr;
    })) << "the sheet never showed";
    QQuickItem* panel = shownNamed(layer, QStringLiteral("panel"));
    ASSERT_TRUE(panel);
    EXPECT_DOUBLE_EQ(panel->width(), c.width) << "the card";
    if (content != panel->parentItem()) EXPECT_DOUBLE_EQ(content->width(), c.width) << "the content";
  }
}

}  // namespace
}  // namespace korvessan::testing
