// The place that makes another room's panel: the panel's required properties
// come from the place and follow it, a new component or the place turned off
// replaces or removes the panel, and the panel is sized as a loader sizes
// what it loads.
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <QPointer>

namespace korvessan::testing {
namespace {

const char* placeView = R"(
import QtQuick
import Korvessan.Kit
Item {
    property string word: "first"
    property int count: 0
    property bool second: false
    property bool on: true
    Component {
        id: one
        Item {
            objectName: "panel"
            required property var word
            property int count: 0
            property int changes: 0
            onWordChanged: changes++
            implicitWidth: 40
            implicitHeight: 30
        }
    }
    Component {
        id: two
        Item { objectName: "panel"; required property var word; implicitWidth: 70; implicitHeight: 20 }
    }
    PanelPlace {
        objectName: "widthPlace"
        width: 200
        active: parent.on
        properties: ({ word: { text: parent.word }, count: parent.count })
        sourceComponent: parent.second ? two : one
    }
    PanelPlace {
        objectName: "freePlace"
        y: 100
        properties: ({ word: "free" })
        sourceComponent: one
    }
    PanelPlace {
        objectName: "fixedPlace"
        y: 200
        width: 120
        height: 90
        properties: ({ word: "fixed" })
        sourceComponent: two
    }
}
)";

QObject* madeIn(KitView& view, const char* place) {
  return view.get(QString::fromLatin1(place), "item").value<QObject*>();
}

TEST(PanelPlace, GivesThePanelWhatItShowsAndKeepsItUpToDate) {
  KitView view(QString::fromLatin1(placeView));
  QPointer<QObject> panel = madeIn(view, "widthPlace");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->property("word").toMap().value("text").toString(), "first");
  EXPECT_EQ(madeIn(view, "freePlace")->property("word").toString(), "free");

  const int changes = panel->property("changes").toInt();
  view.set("word", QStringLiteral("second"));
  EXPECT_EQ(madeIn(view, "widthPlace"), panel.data()) << "a new value is written, the panel is not remade";
  EXPECT_EQ(panel->property("word").toMap().value("text").toString(), "second");
  EXPECT_EQ(panel->property("changes").toInt(), changes + 1);
  // Another value changing leaves this one be.
  view.set("count", 3);
  EXPECT_EQ(panel->property("count").toInt(), 3);
  EXPECT_EQ(panel->property("changes").toInt(), changes + 1);

  // The second panel has no count: it is made with the word alone, and told
  // nothing of the count.
  QStringList warnings;
  static QStringList* seen = nullptr;
  seen = &warnings;
  const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    if (seen) seen->append(text);
  });
  view.set("second", true);
  view.set("count", 4);
  qInstallMessageHandler(previous);
  seen = nullptr;
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
  QObject* replaced = madeIn(view, "widthPlace");
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced, panel.data());
  EXPECT_FALSE(panel) << "the old panel goes";
  EXPECT_EQ(replaced->property("word").toMap().value("text").toString(), "second");

  QPointer<QObject> last = replaced;
  view.set("on", false);
  EXPECT_EQ(madeIn(view, "widthPlace"), nullptr);
  EXPECT_FALSE(last);
  view.set("on", true);
  ASSERT_TRUE(madeIn(view, "widthPlace"));
  EXPECT_EQ(madeIn(view, "widthPlace")->property("word").toMap().value("text").toString(), "second");
}

TEST(PanelPlace, SizesThePanelAsALoaderDoes) {
  KitView view(QString::fromLatin1(placeView));
  struct Case {
    const char* place;
    double panelWidth, panelHeight, placeWidth, placeHeight;
  };
  // A given width or height goes to the panel; what the place was not given
  // it takes from the panel.
  const Case cases[] = {
      {"widthPlace", 200, 30, 200, 30},
      {"freePlace", 40, 30, 40, 30},
      {"fixedPlace", 120, 90, 120, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    auto* panel = qobject_cast<QQuickItem*>(madeIn(view, c.place));
    auto* place = qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(c.place)));
    ASSERT_TRUE(panel && place);
    EXPECT_EQ(panel->parentItem(), place);
    EXPECT_DOUBLE_EQ(panel->width(), c.panelWidth);
    EXPECT_DOUBLE_EQ(panel->height(), c.panelHeight);
    EXPECT_DOUBLE_EQ(place->width(), c.placeWidth);
    EXPECT_DOUBLE_EQ(place->height(), c.placeHeight);
  }
  // The panel growing grows a place that takes its height.
  auto* panel = qobject_cast<QQuickItem*>(madeIn(view, "widthPlace"));
  panel->setImplicitHeight(55);
  view.run();
  EXPECT_DOUBLE_EQ(view.get(QStringLiteral("widthPlace"), "height").toDouble(), 55);
}

}  // namespace
}  // namespace korvessan::testing
