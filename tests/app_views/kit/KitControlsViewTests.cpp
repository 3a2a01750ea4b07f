// The kit's small controls as they are drawn: the progress bar's sweep at
// the track's rounded ends; a button's label colour and key cap, a check
// box's and a chip's labels in the room they are given.
#include "app/kit/Gate.hpp"
#include "app/kit/KitClock.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickItem>

#include <functional>

#include <gtest/gtest.h>

#include <cmath>

namespace korvessan::testing {
namespace {

int kitRedness(QRgb p) {
  return std::abs(qRed(p) - 255) + qGreen(p) + qBlue(p);
}
int kitDistance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The sweep keeps to the track's capsule: with the segment over either end,
// the corners past the curve look as they do with the segment away (the
// ground, and the track's own edge), while the end's middle is lit. Drawn
// eight times over, so the curve spans pixels.
TEST(KitProgress, TheSweepKeepsToTheTracksRoundedEnds) {
  KitClock::pin(0);
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "#ff0000"
    Item {
        x: 8; y: 8
        scale: 8
        transformOrigin: Item.TopLeft
        GateProgress { objectName: "bar"; width: 40 }
    }
}
)",
               QSize(340, 50));
  ASSERT_TRUE(view.root());
  // The time at which the segment's leading edge stands at `start`, a
  // fraction of the track's width.
  const auto at = [&](double start) {
    view.object("bar")->setProperty("now", (start + 0.3) / 1.3 * 2.4);
    view.run();
    const QImage picture = view.window().grabWindow().copy();
    keepGrab(view.window(), QString("progress-sweep-%1").arg(start));
    return picture;
  };
  const QImage away = at(0.35);
  struct End {
    const char* name;
    double start;
    int cornerX, middleX;
  };
  // The track spans 8..328 by 8..40 in the window.
  for (const End& end : {End{"the leading end", -0.15, 9, 11}, End{"the trailing end", 0.85, 326, 324}}) {
    SCOPED_TRACE(end.name);
    const QImage lit = at(end.start);
    for (int y : {9, 38}) {
      SCOPED_TRACE(::testing::Message() << "corner row " << y);
      EXPECT_LT(kitDistance(lit.pixel(end.cornerX, y), away.pixel(end.cornerX, y)), 30)
          << "the segment's square corner shows past the track's curve";
    }
    EXPECT_GT(kitRedness(lit.pixel(end.middleX, 24)), 40) << "the segment does not light the track's end";
    EXPECT_NE(lit.pixel(end.middleX, 24), away.pixel(end.middleX, 24)) << "the end looks as it does with no segment";
  }
  KitClock::pin(std::nullopt);
}

// A rounded banner's bottom rule is cut by its corners: below the curve the
// ground shows, while the rule runs along the middle of the edge. Drawn four
// times over, so the curve spans pixels.
TEST(KitBanner, ARoundedBannersRuleKeepsInsideItsCorners) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "#0000ff"
    Item {
        scale: 4
        transformOrigin: Item.TopLeft
        Banner { objectName: "banner"; width: 200; radius: 10; title: "Less than 10 GB free."; alert: true }
    }
}
)",
               QSize(800, 144));
  ASSERT_TRUE(view.root());
  view.run();
  const QImage picture = view.window().grabWindow().copy();
  keepGrab(view.window(), "banner-rounded-rule");
  const QRgb ground = qRgb(0, 0, 255);
  // The bottom edge's row of pixels, 4 high, from 140 to 144.
  for (int x : {2, 8, 791, 797}) {
    SCOPED_TRACE(x);
    EXPECT_LT(kitDistance(picture.pixel(x, 142), ground), 8) << "the rule runs square past the rounded corner";
  }
  // Just above the rule, the banner's own fill: the rule is drawn on it.
  EXPECT_GT(kitDistance(picture.pixel(400, 142), picture.pixel(400, 130)), 8) << "the rule is not drawn";
}

// A changed scene's prism band runs along the tile's whole top edge and is
// cut by its rounded corners: it neither stops a point short of the ends
// nor runs square past the curve.
TEST(KitSceneStrip, AChangedTilesBandFollowsItsRoundedTop) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "#0000ff"
    Item {
        scale: 8
        transformOrigin: Item.TopLeft
        SceneStrip {
            width: 100
            duration: 10
            showsNames: false
            scenes: [{ id: "s1", number: 1, title: "", start: 0, end: 10, art: "night", changed: true }]
        }
    }
}
)",
               QSize(800, 352));
  ASSERT_TRUE(view.root());
  view.run();
  const QImage picture = view.window().grabWindow().copy();
  keepGrab(view.window(), "strip-changed-band");
  // Points of the tile (its top-left corner at 0, 8 in the strip) in pixels.
  const auto at = [&](double x, double y) { return picture.pixel(int(8 * x), int(8 * (8 + y))); };
  const QRgb band = at(3, 1);
  EXPECT_LT(kitDistance(at(0.7, 1.5), band), 40) << "the band stops short of the tile's end";
  EXPECT_LT(kitDistance(at(99.3, 1.5), at(97, 1)), 40) << "the band stops short of the tile's end";
  // The curve's first point of the top row is mostly the ground (the scene
  // is drawn at its own size, then scaled: a point is a block of pixels).
  EXPECT_GT(kitDistance(at(1.2, 0.2), band), 150) << "the band runs square past the rounded corner";
  EXPECT_GT(kitDistance(at(98.8, 0.2), at(97, 1)), 150) << "the band runs square past the rounded corner";
}

// The text item under `in` that shows `text`.
QQuickItem* kitText(QQuickItem* in, const QString& text) {
  if (!in) return nullptr;
  if (in->inherits("QQuickText") && in->property("text").toString() == text) return in;
  for (auto* c : in->childItems())
    if (auto* found = kitText(c, text)) return found;
  return nullptr;
}

// A button's label takes a colour of its own while its key hint, as a key
// cap, is monospaced in the disabled colour; a check box and a chip laid out
// narrower than their labels end them in an ellipsis inside their width, the
// check box in the font it is given.
TEST(KitControls, LabelsTakeTheColourFontAndRoomTheyAreGiven) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Column {
    GateButton { objectName: "button"; kind: "ghost"; text: "Circle"; keyHint: "C"; keyHintCap: true; labelColor: "#00ff00" }
    GateButton { objectName: "plain"; kind: "ghost"; text: "Watch"; keyHint: "W" }
    GateCheck { objectName: "check"; width: 160; font: Gate.font.small; text: "Learn from how The Long Afternoon Rough Cut is cut" }
    Chip { objectName: "chip"; maxWidth: 80; style: "director"; mono: true; text: "Rows 1, 2, 3, 4, 5, 6, 7, 8, 9, 10" }
}
)",
               QSize(400, 200));
  ASSERT_TRUE(view.root());
  Gate gate;
  const auto token = [&](const char* group, const char* name) {
    return gate.property(group).toMap().value(name).value<QColor>().rgba();
  };
  // As a view draws it, eight bits a channel.
  const auto colour = [](QQuickItem* i) { return i->property("color").value<QColor>().rgba(); };
  const auto item = [&](const char* name) { return qobject_cast<QQuickItem*>(view.object(name)); };

  QQuickItem* label = kitText(item("button"), "Circle");
  QQuickItem* cap = kitText(item("button"), "C");
  ASSERT_TRUE(label && cap);
  EXPECT_EQ(colour(label), QColor("#00ff00").rgba());
  EXPECT_EQ(colour(cap), token("text", "disabled"));
  EXPECT_EQ(cap->opacity(), 1);
  const QFont capFont = cap->property("font").value<QFont>(), mono = Gate::uiFont(11, 500, true);
  EXPECT_EQ(capFont.family(), mono.family());
  EXPECT_EQ(capFont.pixelSize(), mono.pixelSize());
  // A cap's legend is the plain monospaced font; a hint stays medium.
  EXPECT_EQ(capFont.weight(), QFont::Normal);
  // Left alone, the label keeps the kind's ink and the hint its dimmed ink.
  QQuickItem* plainLabel = kitText(item("plain"), "Watch");
  QQuickItem* plainHint = kitText(item("plain"), "W");
  ASSERT_TRUE(plainLabel && plainHint);
  EXPECT_EQ(colour(plainLabel), token("text", "secondary"));
  EXPECT_LT(plainHint->opacity(), 1);
  EXPECT_NE(plainHint->property("font").value<QFont>().family(), mono.family());
  EXPECT_EQ(plainHint->property("font").value<QFont>().weight(), QFont::Medium);

  struct Narrowed {
    const char* name;
    const char* label;
    double room;  // the label's width at most
  };
  for (const Narrowed& n : {Narrowed{"check", "Learn from how The Long Afternoon Rough Cut is cut", 160 - 15 - 8},
                            Narrowed{"chip", "Rows 1, 2, 3, 4, 5, 6, 7, 8, 9, 10", 80 - 14}}) {
    SCOPED_TRACE(n.name);
    QQuickItem* shown = kitText(item(n.name), n.label);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->property("truncated").toBool()) << "the label does not end in an ellipsis";
    EXPECT_LE(shown->width(), n.room + 0.5);
    EXPECT_LE(item(n.name)->width(), n.room + (std::string(n.name) == "check" ? 23 : 14) + 0.5);
  }
  const QFont checkFont = kitText(item("check"), "Learn from how The Long Afternoon Rough Cut is cut")
                              ->property("font")
                              .value<QFont>(),
              small = gate.property("font").toMap().value("small").value<QFont>();
  EXPECT_EQ(checkFont.pixelSize(), small.pixelSize());
  EXPECT_EQ(checkFont.weight(), small.weight());
}

}  // namespace
}  // namespace korvessan::testing
