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

// The banner's words end 10 and the spacer's 8 before its controls, and,
// with no controls, 18 before its right padding: no room is kept for
// controls it has not got.
TEST(KitBanner, TheWordsEndWhereTheRowGivesThemWithOrWithoutControls) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Column {
    Banner { objectName: "bare"; width: 400; icon: "externaldrive"; title: "Less than 10 GB free."; detail: "Clear caches to make room." }
    Banner {
        objectName: "withControls"; width: 400; icon: "externaldrive"; title: "Less than 10 GB free."; detail: "Clear caches."
        Item { width: 60; height: 20 }
    }
}
)",
               QSize(400, 80));
  struct Case {
    const char* banner;
    double controls;  // the trailing row's width
  };
  for (const Case& c : {Case{"bare", 0}, Case{"withControls", 60}}) {
    SCOPED_TRACE(c.banner);
    auto* banner = qobject_cast<QQuickItem*>(view.object(c.banner));
    ASSERT_TRUE(banner);
    auto* line = banner->findChild<QQuickItem*>("bannerLine");
    ASSERT_TRUE(line);
    const double end = line->x() + line->width();
    const double expected = 400 - 16 - c.controls - (c.controls > 0 ? 10 : 0) - 8 - 10;
    EXPECT_EQ(end, expected);
  }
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
    Chip { objectName: "iconChip"; style: "agent"; icon: "sparkles"; text: "Editor" }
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
  // Checked, its mark is the symbol at 9, bold.
  item("check")->setProperty("on", true);
  view.run();
  auto* mark = qobject_cast<QQuickItem*>(item("check")->findChild<QObject*>("checkMark"));
  ASSERT_TRUE(mark);
  EXPECT_TRUE(mark->isVisible());
  EXPECT_EQ(mark->property("pixels").toDouble(), 9);
  const QFont markFont = mark->property("font").value<QFont>();
  EXPECT_EQ(markFont.pointSizeF(), Gate::uiFont(9, 400).pointSizeF());
  EXPECT_EQ(markFont.weight(), QFont::Bold);
  // A chip's symbol is 9.5 points, semibold.
  QQuickItem* chipIcon = nullptr;
  for (auto* child : item("iconChip")->findChildren<QQuickItem*>())
    if (child->property("symbol").toString() == "sparkles") chipIcon = child;
  ASSERT_TRUE(chipIcon);
  EXPECT_TRUE(chipIcon->isVisible());
  const QFont chipIconFont = chipIcon->property("font").value<QFont>();
  EXPECT_EQ(chipIconFont.pointSizeF(), Gate::uiFont(9.5, 400).pointSizeF());
  EXPECT_EQ(chipIconFont.weight(), QFont::DemiBold);
}

}  // namespace
}  // namespace korvessan::testing

namespace korvessan::testing {
namespace {

// The offline and paused pills draw their symbols semibold, at 10 and 9.
TEST(KitEditorPill, TheOfflineAndPausedSymbolsAreSemibold) {
  struct Case {
    const char* kind;
    const char* mark;
    double pixels;
  };
  for (const Case& c : {Case{"offline", "mark-wifi", 10}, Case{"paused", "mark-pause", 9}}) {
    SCOPED_TRACE(c.kind);
    KitView view(QString(R"(
import QtQuick
import Korvessan.Kit
EditorPill { objectName: "pill"; pillState: ({ "kind": "%1" }) }
)")
                     .arg(c.kind),
                 QSize(300, 40));
    ASSERT_TRUE(view.root());
    auto* loader = view.root()->findChild<QObject*>(c.mark);
    ASSERT_TRUE(loader);
    auto* symbol = loader->property("item").value<QQuickItem*>();
    ASSERT_TRUE(symbol);
    const QFont font = symbol->property("font").value<QFont>();
    EXPECT_EQ(font.pointSizeF(), Gate::uiFont(c.pixels, 400).pointSizeF());
    EXPECT_EQ(font.weight(), QFont::DemiBold);
  }
}

// The prism runs along its slanted line: across a wide fill its colour
// changes from top to bottom at one x, as a horizontal gradient's never does,
// and the gem and the progress bar's agent fill are drawn with it.
TEST(KitPrism, ThePrismFillRunsAlongItsSlantedLine) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    PrismFill { objectName: "fill"; x: 10; y: 10; width: 400; height: 200; radius: 8 }
    GemMark { objectName: "gem"; x: 430; y: 10; size: 9 }
    GateProgress { objectName: "progress"; x: 430; y: 40; width: 100; value: 0.5; agent: true }
}
)",
               QSize(560, 240));
  ASSERT_TRUE(view.root());
  view.run();
  const QImage shot = view.window().grabWindow();
  const double scale = shot.width() / double(view.window().width());
  const auto at = [&](double x, double y) { return QColor(shot.pixel(int(x * scale), int(y * scale))); };
  // Half way across, near the top and near the bottom.
  const QColor top = at(10 + 200, 10 + 20), bottom = at(10 + 200, 10 + 180);
  const int apart = std::abs(top.red() - bottom.red()) + std::abs(top.green() - bottom.green()) +
                    std::abs(top.blue() - bottom.blue());
  EXPECT_GT(apart, 20) << top.name().toStdString() << " over " << bottom.name().toStdString();
  // The corner is round.
  EXPECT_EQ(at(10.5, 10.5).rgb(), QColor(Qt::black).rgb());
  auto* gem = qobject_cast<QQuickItem*>(view.object("gem"));
  ASSERT_TRUE(gem);
  auto* gemPrism = gem->findChild<QQuickItem*>("gemPrism");
  ASSERT_TRUE(gemPrism);
  EXPECT_TRUE(gemPrism->isVisible());
  bool agentPrism = false;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->inherits("korvessan::PrismFill") && item->isVisible()) agentPrism = true;
    for (auto* child : item->childItems()) walk(child);
  };
  walk(qobject_cast<QQuickItem*>(view.object("progress")));
  EXPECT_TRUE(agentPrism) << "the agent's progress fill is no prism fill";
}

}  // namespace
}  // namespace korvessan::testing

namespace korvessan::testing {
namespace {

// A fresh mark's halo is a ring with its own glow, its middle left dark; the
// glass's lip is its rounded edge's stroke, fading out down the top 8 %.
TEST(KitMarks, TheFreshHaloGlowsAsARingAndTheGlassLipFollowsTheRoundedTopEdge) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    Item {
        x: 20; y: 20
        scale: 4
        transformOrigin: Item.TopLeft
        FreshHalo { objectName: "halo" }
    }
    GlassBackground { objectName: "glass"; x: 140; y: 20; width: 200; height: 100; radius: 12 }
}
)",
               QSize(360, 140));
  ASSERT_TRUE(view.root());
  view.run();
  const QImage shot = view.window().grabWindow();
  const double scale = shot.width() / double(view.window().width());
  const auto light = [&](double x, double y) {
    const QRgb p = shot.pixel(int(x * scale), int(y * scale));
    return qRed(p) + qGreen(p) + qBlue(p);
  };
  // Points of the halo, drawn four times its size from 20, 20.
  const auto halo = [&](double x, double y) { return light(20 + 4 * x, 20 + 4 * y); };
  EXPECT_GT(halo(9, 0.75), 60) << "no ring";
  EXPECT_LT(halo(9, 9), 20) << "the glow fills the halo's middle";

  auto* lip = qobject_cast<QQuickItem*>(view.object("glassLip"));
  ASSERT_TRUE(lip);
  EXPECT_TRUE(lip->inherits("korvessan::GlassLip"));
  EXPECT_EQ(lip->property("radius").toDouble(), 12);
  // One point out from the glass all round, for the stroke centred on its edge.
  const QRectF glass = qobject_cast<QQuickItem*>(view.object("glass"))->mapRectToScene(QRectF(0, 0, 200, 100));
  const QRectF placed = lip->mapRectToScene(QRectF(0, 0, lip->width(), lip->height()));
  EXPECT_EQ(placed, glass.adjusted(-1, -1, 1, 1));
}

}  // namespace
}  // namespace korvessan::testing

namespace korvessan::testing {
namespace {

// A scene tile's label casts a soft black shadow a point below it: past the
// glyphs' own edges the shadow still darkens the tile a little.
TEST(KitSceneStrip, ATilesLabelCastsASoftBlackShadowAPointLower) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "white"
    SceneStrip {
        objectName: "strip"
        width: 200
        duration: 10
        showsNames: true
        scenes: [{ id: "s1", number: 1, title: "Kitchen", label: "1 Kitchen", start: 0, end: 10, art: "" }]
    }
}
)",
               QSize(240, 80));
  ASSERT_TRUE(view.root());
  view.run();
  auto* label = qobject_cast<QQuickItem*>(view.object("labelText"));
  auto* shadow = qobject_cast<QQuickItem*>(view.object("labelShadow"));
  ASSERT_TRUE(label && shadow);
  EXPECT_TRUE(shadow->inherits("korvessan::TextShadow"));
  EXPECT_EQ(shadow->property("blur").toDouble(), 1.5);
  EXPECT_EQ(shadow->property("color").value<QColor>(), QColor(Qt::black));
  const double margin = shadow->property("margin").toDouble();
  EXPECT_GT(margin, 0);
  EXPECT_EQ(shadow->y() + margin, label->y() + 1);
  EXPECT_EQ(shadow->x() + margin, label->x());
}

}  // namespace
}  // namespace korvessan::testing

namespace korvessan::testing {
namespace {

// The playhead's line casts its shadow soft, black at 60 % over half a
// point, from the line's own rounded shape and without an offset; no sharp
// dark band stands beside it.
TEST(KitSceneStrip, ThePlayheadsLineCastsASoftShadow) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "white"
    Playhead { objectName: "playhead"; x: 20; y: 10; lineHeight: 36 }
}
)",
               QSize(60, 60));
  ASSERT_TRUE(view.root());
  view.run();
  auto* playhead = qobject_cast<QQuickItem*>(view.object("playhead"));
  auto* line = qobject_cast<QQuickItem*>(view.object("line"));
  ASSERT_TRUE(playhead && line);
  QQuickItem* shadow = nullptr;
  for (auto* child : line->childItems())
    if (child->inherits("korvessan::KitShadow")) shadow = child;
  ASSERT_TRUE(shadow) << "the line casts no blurred shadow";
  EXPECT_EQ(shadow->property("blur").toDouble(), 0.5);
  EXPECT_EQ(shadow->property("cornerRadius").toDouble(), 1);
  EXPECT_EQ(shadow->property("offsetX").toDouble(), 0);
  EXPECT_EQ(shadow->property("offsetY").toDouble(), 0);
  const QColor colour = shadow->property("color").value<QColor>();
  EXPECT_EQ(colour.rgb(), QColor(Qt::black).rgb());
  EXPECT_NEAR(colour.alphaF(), 0.6, 0.01);
  // Besides the line, the cap and the shadow the playhead draws nothing.
  for (auto* child : playhead->childItems()) {
    if (child == line || child->objectName() == "cap") continue;
    EXPECT_FALSE(child->isVisible() && child->property("color").value<QColor>().alpha() > 0)
        << "a sharp band beside the line";
  }
}

}  // namespace
}  // namespace korvessan::testing
