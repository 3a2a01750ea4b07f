// A notice's edge as drawn: for every tone with a line, opaque, the line laid
// over the box's fill (and the error's wash) rather than beside it, and the
// error's wash inside that edge, not doubling it.
#include "app_views/KitViewHarness.hpp"

#include <QColor>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

QQuickItem* noticePart(QQuickItem* at, const QString& name) {
  if (at->objectName() == name) return at;
  for (auto* c : at->childItems())
    if (QQuickItem* found = noticePart(c, name)) return found;
  return nullptr;
}

TEST(NoticeTone, TheEdgeLiesOverTheFillInEveryTone) {
  registerApplicationViews();
  for (const char* tone : {"plain", "cant", "error"}) {
    SCOPED_TRACE(tone);
    KitView view(QString(R"(
import QtQuick
import Korvessan.Pieces
Notice { width: 300; tone: "%1"; Text { text: "The editor can’t reach the take." } }
)")
                     .arg(tone),
                 QSize(320, 120), "pieces");
    ASSERT_TRUE(view.root());
    QQuickItem* box = noticePart(view.root(), "noticeBox");
    ASSERT_TRUE(box);
    QObject* border = box->property("border").value<QObject*>();
    ASSERT_TRUE(border);
    const QColor edge = border->property("color").value<QColor>();
    const QColor fill = box->property("color").value<QColor>();
    EXPECT_EQ(border->property("width").toDouble(), 1);
    EXPECT_EQ(edge.alpha(), 255) << edge.name(QColor::HexArgb).toStdString();
    EXPECT_NE(edge.rgb(), fill.rgb());
    QQuickItem* wash = noticePart(view.root(), "noticeWash");
    ASSERT_TRUE(wash);
    EXPECT_EQ(wash->isVisible(), std::string(tone) == "error");
    if (wash->isVisible()) {
      EXPECT_DOUBLE_EQ(wash->x(), 1) << "the wash lies inside the edge";
      EXPECT_EQ(wash->property("border").value<QObject*>()->property("width").toDouble(), 0);
    }
  }
}

}  // namespace
}  // namespace korvessan::testing
