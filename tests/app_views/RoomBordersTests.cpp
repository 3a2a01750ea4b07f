// The rooms' and the pieces' translucent edges, read from the window's
// pixels: a rectangle draws its border beside its fill, so each is given as
// its line laid over its own fill and shows that fill under it, not the
// ground behind the shape.
#include "app_views/KitViewHarness.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

QColor laidOver(const QColor& top, const QColor& bottom) {
  const double a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
  if (a <= 0) return QColor(0, 0, 0, 0);
  auto mix = [&](double t, double b) { return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a; };
  QColor c;
  c.setRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
            float(mix(top.blueF(), bottom.blueF())), float(a));
  return c;
}

// On a light grey ground, far from every fill, so a line that shows the
// ground instead of its fill reads plainly wrong. Each piece names its line,
// its fill and, for a fill laid on another, what lies under that fill.
const char* edgesView = R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Rectangle {
    color: Gate.steel[7]
    property color ground: Gate.steel[7]
    function alert(a) { return Qt.rgba(Gate.state.alert.r, Gate.state.alert.g, Gate.state.alert.b, a); }
    property var pieces: ({
        "libraryIcon": [Gate.line.subtle, Gate.surface.hover],
        "currentChip": [Gate.line.subtle, Gate.surface.raised],
        "syncBadge": [Gate.line.strong, Qt.rgba(0, 0, 0, 0.55)],
        "durationTag": [Gate.material.glassBorder, Gate.material.glass],
        "plainNotice": [Gate.line.subtle, Gate.surface.panel],
        "errorNotice": [alert(0.45), alert(0.07), Gate.surface.panel],
        "cantChoice": [Gate.line.subtle, Gate.surface.raised],
        "lookSegmented": [Gate.line.subtle, Gate.surface.canvas]
    })
    LibraryIcon { objectName: "libraryIcon"; x: 20; y: 20; name: "music.note" }
    CurrentChip { objectName: "currentChip"; x: 80; y: 20 }
    DailiesSyncBadge { objectName: "syncBadge"; x: 160; y: 20; names: "A 12 / 3" }
    DailiesDurationTag { objectName: "durationTag"; x: 280; y: 20; text: "0:12" }
    Notice { objectName: "plainNotice"; x: 20; y: 80; width: 200; Text { text: "Plain" } }
    Notice { objectName: "errorNotice"; x: 240; y: 80; width: 200; tone: "error"; Text { text: "Error" } }
    CantChoiceRow { objectName: "cantChoice"; x: 20; y: 160; width: 240; choice: ({ label: "Cut it shorter" }) }
    LookSegmented {
        objectName: "lookSegmented"; x: 280; y: 160
        options: [{ value: "a", title: "One" }, { value: "b", title: "Two" }]; selection: "b"
    }
}
)";

TEST(RoomBorders, ATranslucentEdgeLiesOverItsShapesOwnFill) {
  registerApplicationViews();
  KitView view(QString::fromUtf8(edgesView), QSize(520, 260), QStringLiteral("pieces"));
  ASSERT_TRUE(view.root());
  const QImage picture = view.window().grabWindow();
  const QVariantMap pieces = view.get("pieces").toMap();
  const QColor ground = view.get("ground").value<QColor>();
  ASSERT_EQ(pieces.size(), 8);
  for (auto it = pieces.begin(); it != pieces.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    auto* item = qobject_cast<QQuickItem*>(view.object(it.key()));
    ASSERT_TRUE(item);
    const QVariantList layers = it.value().toList();
    QColor fill = layers[1].value<QColor>();
    if (layers.size() > 2) fill = laidOver(fill, layers[2].value<QColor>());
    const QColor expected = laidOver(laidOver(layers[0].value<QColor>(), fill), ground);
    // The middle of the top edge: the line alone, clear of the corners.
    const QPointF top = item->mapToScene(QPointF(item->width() / 2, 0));
    const QColor drawn = picture.pixelColor(QPoint(int(top.x()), int(top.y())));
    EXPECT_NEAR(drawn.red(), expected.red(), 2)
        << drawn.name().toStdString() << " for " << expected.name().toStdString();
    EXPECT_NEAR(drawn.green(), expected.green(), 2);
    EXPECT_NEAR(drawn.blue(), expected.blue(), 2);
  }
}

}  // namespace
}  // namespace korvessan::testing
