// The icon font's symbols drawn at the weights asked for: the font has one
// face, which the font engine draws alike at every weight short of bold, so
// the kit's icon draws the heavier weights itself. Each weight puts down more
// ink than the one below it, centred on the regular glyph and within its box
// grown by the stroke, in the colour asked for laid once.
#include "app/kit/WeightedGlyph.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;
using namespace korvessan::testing;

namespace korvessan::kit_icon_weights {
namespace {

// The ink of a white symbol on black inside a box: its amount, its centre
// and the box its pixels reach.
struct Ink {
  double amount = 0, x = 0, y = 0;
  QRect reach;
  int brightest = 0;
};

Ink inkIn(const QImage& image, const QRect& box) {
  Ink ink;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const int v = qRed(image.pixel(x, y));
      if (v == 0) continue;
      const double a = v / 255.0;
      ink.amount += a;
      ink.x += a * (x + 0.5);
      ink.y += a * (y + 0.5);
      ink.reach |= QRect(x, y, 1, 1);
      ink.brightest = std::max(ink.brightest, v);
    }
  if (ink.amount > 0) {
    ink.x /= ink.amount;
    ink.y /= ink.amount;
  }
  return ink;
}

// One icon per weight in a row, each in a cell of its own.
QString iconsAt(const QString& symbol, int pixels, const QString& colour, const QString& weighting) {
  return QStringLiteral(R"qml(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    Repeater {
        model: [400, 500, 600, 700]
        Item {
            required property int modelData
            required property int index
            x: 20 + index * 80; y: 20; width: 60; height: 60
            KitIcon {
                objectName: "icon" + modelData
                anchors.centerIn: parent
                symbol: "%1"
                pixels: %2
                color: "%3"
                %4
            }
        }
    }
}
)qml")
      .arg(symbol)
      .arg(pixels)
      .arg(colour)
      .arg(weighting);
}

QRect cellOf(KitView& view, int weight) {
  auto* icon = qobject_cast<QQuickItem*>(view.object(QStringLiteral("icon%1").arg(weight)));
  EXPECT_TRUE(icon);
  if (!icon) return {};
  return icon->parentItem()->mapRectToScene(QRectF(0, 0, 60, 60)).toRect();
}

TEST(KitIconWeights, EachWeightDrawsMoreInkCentredOnTheRegularGlyph) {
  struct Case {
    const char* symbol;
    int pixels;
  };
  const std::vector<Case> cases = {{"checkmark", 9}, {"chevron.left", 11}, {"xmark", 12}, {"plus", 14}, {"folder", 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " at " + std::to_string(c.pixels));
    KitView view(iconsAt(c.symbol, c.pixels, "white", "font.weight: modelData"), QSize(360, 100));
    const QImage picture = view.window().grabWindow();
    ASSERT_FALSE(picture.isNull());
    keepGrab(view.window(), QStringLiteral("weights-%1-%2").arg(c.symbol).arg(c.pixels));
    const Ink regular = inkIn(picture, cellOf(view, 400));
    ASSERT_GT(regular.amount, 1.0) << "the regular glyph is drawn";
    double below = regular.amount;
    for (int weight : {500, 600, 700}) {
      SCOPED_TRACE("weight " + std::to_string(weight));
      auto* icon = qobject_cast<QQuickItem*>(view.object(QStringLiteral("icon%1").arg(weight)));
      ASSERT_TRUE(icon);
      EXPECT_EQ(icon->property("font").value<QFont>().weight(), weight) << "the icon keeps the weight asked for";
      const QRect cell = cellOf(view, weight);
      const Ink ink = inkIn(picture, cell);
      EXPECT_GT(ink.amount, below) << "heavier than the weight below";
      below = ink.amount;
      // The same glyph at the same place in its cell as the regular one.
      EXPECT_NEAR(ink.x - cell.left(), regular.x - cellOf(view, 400).left(), 0.25);
      EXPECT_NEAR(ink.y - cell.top(), regular.y - cellOf(view, 400).top(), 0.25);
      // Nothing past the regular glyph's box grown by the stroke, a pixel
      // of antialiasing aside.
      const int grown = int(std::ceil(WeightedGlyph::growth(weight, c.pixels) / 2)) + 1;
      const QRect allowed =
          regular.reach.translated(cell.left() - cellOf(view, 400).left(), 0).adjusted(-grown, -grown, grown, grown);
      EXPECT_TRUE(allowed.contains(ink.reach)) << "ink reaches " << ink.reach.x() << "," << ink.reach.y() << " "
                                               << ink.reach.width() << "x" << ink.reach.height();
    }
  }
}

// Bold asked as `font.bold` draws as weight 700 does, and at least as heavy
// as the font engine's own synthetic bold of the face.
TEST(KitIconWeights, BoldIsAtLeastAsHeavyAsTheEnginesSyntheticBold) {
  for (int pixels : {9, 12, 16}) {
    SCOPED_TRACE(std::to_string(pixels) + " pixels");
    KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    KitIcon { objectName: "kit"; x: 20; y: 20; symbol: "checkmark"; pixels: %1; color: "white"; font.bold: true }
    Text {
        objectName: "engine"; x: 120; y: 20; color: "white"
        text: Gate.glyph("checkmark")
        font.family: Gate.iconFamily; font.pointSize: Gate.uiFont(%1, 400).pointSize; font.weight: 700
    }
}
)qml")
                     .arg(pixels),
                 QSize(220, 80));
    const QImage picture = view.window().grabWindow();
    auto boxOf = [&](const char* name) {
      auto* item = qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(name)));
      return item ? item->mapRectToScene(QRectF(-6, -6, item->width() + 12, item->height() + 12)).toRect() : QRect();
    };
    const Ink kit = inkIn(picture, boxOf("kit")), engine = inkIn(picture, boxOf("engine"));
    ASSERT_GT(engine.amount, 1.0);
    EXPECT_GE(kit.amount, engine.amount);
  }
}

// A translucent colour is laid once over the glyph: inside, the ink is as
// bright as the colour's alpha makes it, never the text's ink and the
// heavier one's over each other; and it follows a change of colour,
// opacity, size and symbol.
TEST(KitIconWeights, TheHeavierInkTakesTheIconsColourOpacitySizeAndSymbol) {
  KitView view(iconsAt("folder", 20, "#80ffffff", "font.weight: modelData"), QSize(360, 100));
  QImage picture = view.window().grabWindow();
  for (int weight : {400, 500, 600, 700}) {
    SCOPED_TRACE("weight " + std::to_string(weight));
    EXPECT_NEAR(inkIn(picture, cellOf(view, weight)).brightest, 128, 3);
  }
  auto* icon = qobject_cast<QQuickItem*>(view.object(QStringLiteral("icon600")));
  ASSERT_TRUE(icon);
  const double before = inkIn(picture, cellOf(view, 600)).amount;
  icon->setProperty("color", QColor(Qt::white));
  view.run();
  picture = view.window().grabWindow();
  EXPECT_NEAR(inkIn(picture, cellOf(view, 600)).brightest, 255, 3) << "the new colour";
  icon->setOpacity(0.25);
  view.run();
  picture = view.window().grabWindow();
  EXPECT_NEAR(inkIn(picture, cellOf(view, 600)).brightest, 64, 3) << "the icon's opacity";
  icon->setOpacity(1);
  icon->setProperty("pixels", 30);
  view.run();
  picture = view.window().grabWindow();
  EXPECT_GT(inkIn(picture, cellOf(view, 600)).amount, 2 * 2 * before) << "the larger size";
  const Ink folder = inkIn(picture, cellOf(view, 600));
  icon->setProperty("symbol", QStringLiteral("plus"));
  view.run();
  picture = view.window().grabWindow();
  EXPECT_LT(inkIn(picture, cellOf(view, 600)).amount, folder.amount * 0.8) << "the new symbol";
  // Back at regular the text's own ink shows again, and only it.
  icon->setProperty("font", [&] {
    QFont f = icon->property("font").value<QFont>();
    f.setWeight(QFont::Normal);
    return f;
  }());
  view.run();
  picture = view.window().grabWindow();
  auto* regular = qobject_cast<QQuickItem*>(view.object(QStringLiteral("icon400")));
  regular->setProperty("symbol", QStringLiteral("plus"));
  regular->setProperty("pixels", 30);
  regular->setProperty("color", QColor(Qt::white));
  view.run();
  picture = view.window().grabWindow();
  EXPECT_NEAR(inkIn(picture, cellOf(view, 600)).amount, inkIn(picture, cellOf(view, 400)).amount, 1.0);
}

// The outline filled alone, at regular, lies on the text's own glyph: the
// two inks coincide, so the stroke alone makes the weight.
TEST(KitIconWeights, TheOutlineLiesOnTheTextsOwnGlyph) {
  struct Case {
    const char* symbol;
    int pixels;
    const char* alignment;
  };
  const std::vector<Case> cases = {{"checkmark", 9, "Text.AlignHCenter"},
                                   {"chevron.left", 11, "Text.AlignLeft"},
                                   {"folder", 20, "Text.AlignRight"},
                                   {"xmark", 13, "Text.AlignHCenter"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " at " + std::to_string(c.pixels) + ", " + c.alignment);
    KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    Repeater {
        model: 2
        Item {
            required property int index
            x: 20 + index * 80; y: 20; width: 60; height: 60
            KitIcon {
                objectName: "icon" + index
                x: 10; y: 15; width: 40; height: 30
                symbol: "%1"; pixels: %2; color: "white"
                horizontalAlignment: %3
            }
        }
    }
}
)qml")
                     .arg(c.symbol)
                     .arg(c.pixels)
                     .arg(c.alignment),
                 QSize(200, 100));
    // The second icon's outline drawn at regular in place of its text's glyph.
    auto* icon = qobject_cast<QQuickItem*>(view.object(QStringLiteral("icon1")));
    ASSERT_TRUE(icon);
    QObject* outline = nullptr;
    for (auto* child : icon->childItems())
      if (child->inherits("korvessan::WeightedGlyph")) outline = child;
    ASSERT_TRUE(outline);
    outline->setProperty("always", true);
    view.run();
    ASSERT_TRUE(outline->property("drawing").toBool());
    const QImage picture = view.window().grabWindow();
    keepGrab(view.window(), QStringLiteral("outline-%1-%2").arg(c.symbol).arg(c.pixels));
    const QRect textCell(20, 20, 60, 60), outlineCell(100, 20, 60, 60);
    const Ink text = inkIn(picture, textCell), drawn = inkIn(picture, outlineCell);
    ASSERT_GT(text.amount, 1.0);
    EXPECT_NEAR(drawn.x - outlineCell.left(), text.x - textCell.left(), 0.25);
    EXPECT_NEAR(drawn.y - outlineCell.top(), text.y - textCell.top(), 0.25);
    EXPECT_NEAR(drawn.amount, text.amount, text.amount * 0.08) << "the same glyph, laid once";
  }
}

}  // namespace
}  // namespace korvessan::kit_icon_weights
