// A rounded clip drawn where Qt's own clip is square: the fills inside it
// take its corners' curve, read from the window's pixels, in the kit's piece
// and in the views that use it (the layout glyph's boxes).
#include "app/kit/KitGrain.hpp"
#include "app/kit/PlayerSurface.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

double distance(QRgb a, QColor b) {
  return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// Whether the pixel shows the ground behind more than the fill.
bool showsGround(const QImage& picture, int x, int y, QColor ground, QColor fill) {
  const QRgb p = picture.pixel(x, y);
  return distance(p, ground) < distance(p, fill);
}

// A bar of radius 4 on a red ground: a thin segment at its leading end, a
// long one running past its trailing end, a square box filling a rounded
// clip of its own.
const char* clipView = R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "#ff0000"
    RoundedClip {
        objectName: "bar"
        x: 20; y: 20; width: 100; height: 8
        radius: 4
        Row {
            spacing: 1
            ClippedFill { objectName: "thin"; width: 3; height: 8; color: "#0000ff" }
            ClippedFill { objectName: "long"; width: 140; height: 8; color: "#00ff00" }
        }
    }
    RoundedClip {
        x: 20; y: 60; width: 64; height: 36
        radius: 8
        ClippedFill { objectName: "box"; anchors.fill: parent; color: "#0000ff" }
    }
}
)";

TEST(KitRoundedClip, FillsTakeTheClipsCurveAtItsCorners) {
  KitView view(clipView, QSize(200, 120));
  const QImage picture = view.window().grabWindow();
  ASSERT_FALSE(picture.isNull());
  const QColor red("#ff0000"), blue("#0000ff"), green("#00ff00");
  EXPECT_EQ(view.get("thin", "clipper").value<QObject*>(), view.object("bar"));
  struct Case {
    const char* name;
    int x, y;
    bool ground;
    QColor fill;
  };
  const std::vector<Case> cases = {
      {"the bar's leading top corner", 20, 20, true, blue},
      {"the bar's leading bottom corner", 20, 27, true, blue},
      {"the thin segment inside the curve", 22, 24, false, blue},
      {"the long segment's middle", 60, 24, false, green},
      {"the bar's trailing top corner, where the long segment is cut", 119, 20, true, green},
      {"the bar's trailing bottom corner", 119, 27, true, green},
      {"the trailing end's middle", 118, 24, false, green},
      {"past the bar's end", 125, 24, true, green},
      {"the box's top-left corner", 20, 60, true, blue},
      {"the box's bottom-right corner", 83, 95, true, blue},
      {"the box one radius in", 23, 63, false, blue},
      {"the box's top edge between its corners", 50, 60, false, blue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(showsGround(picture, c.x, c.y, red, c.fill), c.ground)
        << QColor(picture.pixel(c.x, c.y)).name().toStdString();
  }
}

TEST(KitRoundedClip, AMovedFillIsCutWhereItNowLies) {
  KitView view(clipView, QSize(200, 120));
  // The long segment moved to the bar's leading end takes that end's curve.
  auto* thin = qobject_cast<QQuickItem*>(view.object("thin"));
  ASSERT_TRUE(thin);
  thin->setWidth(0);
  view.run();
  const QImage picture = view.window().grabWindow();
  EXPECT_TRUE(showsGround(picture, 21, 20, QColor("#ff0000"), QColor("#00ff00")));
  EXPECT_FALSE(showsGround(picture, 24, 24, QColor("#ff0000"), QColor("#00ff00")));
}

// The layout glyph: a box that fills it takes its 2.5-point corners.
const char* glyphView = R"(
import QtQuick
import Korvessan
Rectangle {
    id: root
    property string kind
    color: "#ff0000"
    LayoutGlyph {
        objectName: "glyph"
        x: 20; y: 20; width: 64; height: 36
        layout: root.kind !== "" ? { "kind": root.kind, "screen": "full" } : null
    }
}
)";

TEST(KitRoundedClip, TheLayoutGlyphsBoxesTakeItsRoundedCorners) {
  registerApplicationViews();
  struct Case {
    const char* name;
    const char* kind;
    const char* box;
  };
  const std::vector<Case> cases = {
      {"you: the camera fills the glyph", "you", "layoutGlyphCamera"},
      {"screen, full: the screen fills the glyph", "screen", "layoutGlyphScreen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KitView view(glyphView, QSize(120, 80), QStringLiteral("rooms/styles"));
    view.set("kind", QString(c.kind));
    auto* box = qobject_cast<QQuickItem*>(view.object(c.box));
    ASSERT_TRUE(box && box->isVisible());
    EXPECT_EQ(box->width(), 64);
    EXPECT_EQ(box->property("radius").toDouble(), 0) << "square itself: the glyph rounds it";
    const QColor fill = box->property("color").value<QColor>();
    const QImage picture = view.window().grabWindow();
    for (auto [x, y] : std::vector<std::pair<int, int>>{{20, 20}, {83, 20}, {20, 55}, {83, 55}})
      EXPECT_TRUE(showsGround(picture, x, y, QColor("#ff0000"), fill)) << x << "," << y;
    EXPECT_FALSE(showsGround(picture, 52, 38, QColor("#ff0000"), fill));
  }
}

// A sheet whose body is a fill reaching all four corners of its panel.
const char* cornersSheetView = R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    id: root
    color: "#ff0000"
    property bool centred: false
    AttachedSheet {
        sheetWidth: 300
        center: root.centred
        ClippedFill { objectName: "content"; width: 300; height: 120; color: "#0000ff" }
    }
}
)";

// The attached sheet's panel rounds its foot by 14, and its top too when it
// is centred: a fill of the body that reaches the corners takes their curve,
// and a hanging sheet keeps its square top.
TEST(KitRoundedClip, AnAttachedSheetsBodyTakesThePanelsRoundedCorners) {
  for (bool centred : {false, true}) {
    SCOPED_TRACE(centred ? "centred" : "hanging");
    KitView view(cornersSheetView, QSize(600, 400));
    view.set("centred", centred);
    auto* panel = qobject_cast<QQuickItem*>(view.object("panel"));
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->height(), 120);
    // The sheet fades in as it comes.
    ASSERT_TRUE(view.runUntil([&] { return view.root()->childItems().at(0)->opacity() == 1; }));
    const QImage picture = view.window().grabWindow();
    const QPointF at = panel->mapToScene(QPointF(0, 0));
    const int left = int(at.x()), top = int(at.y()), right = left + 299, bottom = top + 119;
    const auto blue = [&](int x, int y) {
      const QColor c(picture.pixel(x, y));
      return c.blue() > 200 && c.red() < 60;
    };
    struct Case {
      const char* name;
      int x, y;
      bool fill;
    };
    const std::vector<Case> cases = {
        {"the bottom-left corner", left + 1, bottom - 1, false},
        {"the bottom-right corner", right - 1, bottom - 1, false},
        {"inside the bottom-left curve", left + 7, bottom - 7, true},
        {"the foot between its corners", left + 150, bottom - 1, true},
        {"the top-left corner", left + 1, top + 1, !centred},
        {"the top-right corner", right - 1, top + 1, !centred},
        {"the middle", left + 150, top + 60, true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(blue(c.x, c.y), c.fill) << QColor(picture.pixel(c.x, c.y)).name().toStdString();
    }
    // The panel's edge is a line over the body, not under it.
    EXPECT_LT(QColor(picture.pixel(left + 150, top + 60)).red(), 5);
    EXPECT_GT(QColor(picture.pixel(left, top + 60)).red(), 25) << "the fill covers the panel's edge";
    EXPECT_GT(QColor(picture.pixel(left + 150, bottom)).red(), 25) << "the fill covers the panel's foot";
    // Its shadow is cast from the same shape: square on top where it hangs.
    auto* shadow = panel->findChild<QQuickItem*>("panelShadow");
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->property("cornerRadius").toDouble(), 14);
    EXPECT_EQ(shadow->property("topRadius").toDouble(), centred ? 14 : 0);
  }
}

}  // namespace

namespace korvessan::testing {
namespace {

// A stage's picture while a player shows: the frame is drawn square, and its
// corners take the radius 2 in the canvas colour laid over them.
TEST(KitPictureView, APlayersPictureHasRoundCornersInTheCanvasColour) {
  FrameMailbox mailbox;
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    id: root
    color: "red"
    property var mailbox: null
    property color canvas: Gate.surface.canvas
    Item {
        x: 20; y: 20; width: 160; height: 90
        scale: 4
        transformOrigin: Item.TopLeft
        PictureView { objectName: "view"; anchors.fill: parent; aspect: 16 / 9; player: root.mailbox }
    }
}
)",
               QSize(700, 420));
  ASSERT_TRUE(view.root());
  view.root()->setProperty("mailbox", QVariant::fromValue<QObject*>(&mailbox));
  QImage white(160, 90, QImage::Format_RGB32);
  white.fill(Qt::white);
  mailbox.post(white);
  auto* surface = qobject_cast<QQuickItem*>(view.object("player"));
  ASSERT_TRUE(surface);
  ASSERT_TRUE(view.runUntil([&] { return surface->property("framesShown").toInt() > 0; }));
  view.run();
  const QImage shot = view.window().grabWindow();
  const double scale = shot.width() / double(view.window().width());
  const auto at = [&](double x, double y) {
    return QColor(shot.pixel(int((20 + 4 * x) * scale), int((20 + 4 * y) * scale)));
  };
  EXPECT_EQ(at(80, 45).rgb(), QColor(Qt::white).rgb());
  const QColor canvas = view.root()->property("canvas").value<QColor>();
  for (const QPointF corner : {QPointF(0.2, 0.2), QPointF(159.8, 0.2), QPointF(0.2, 89.8), QPointF(159.8, 89.8)}) {
    SCOPED_TRACE(std::to_string(corner.x()) + ", " + std::to_string(corner.y()));
    const QColor seen = at(corner.x(), corner.y());
    EXPECT_LT(std::abs(seen.red() - canvas.red()) + std::abs(seen.green() - canvas.green()) +
                  std::abs(seen.blue() - canvas.blue()),
              30)
        << "the corner is square: " << seen.name().toStdString();
  }
}

// A playing picture and a take's picture are never grained, wherever a view
// puts them: each is clear of the grain without its view saying so, and only
// while it shows.
TEST(KitPictureView, PlayersAndTakePicturesAreClearOfTheGrainWhereverTheyStand) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Item {
    property bool shown: true
    PlayerSurface { objectName: "player"; x: 10; y: 10; width: 160; height: 90; visible: parent.shown }
    DailiesTakeThumb { objectName: "thumb"; x: 200; y: 10; width: 96; height: 54; art: "dusk"; visible: parent.shown }
}
)",
               QSize(320, 120));
  ASSERT_TRUE(view.root());
  const auto holes = [&] {
    std::vector<QRectF> out = ClearOfGrain::holes(&view.window());
    std::sort(out.begin(), out.end(), [](const QRectF& a, const QRectF& b) { return a.x() < b.x(); });
    return out;
  };
  EXPECT_EQ(holes(), (std::vector<QRectF>{QRectF(10, 10, 160, 90), QRectF(200, 10, 96, 54)}));
  view.root()->setProperty("shown", false);
  view.run();
  EXPECT_TRUE(holes().empty());
}

}  // namespace
}  // namespace korvessan::testing
