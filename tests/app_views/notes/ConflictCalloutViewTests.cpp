// The read-back's conflict callout: "Flip it" is a link, the pointing hand
// over its letters and the arrow beside them; a click on it flips, a click
// on the callout's blank does not, and a settled read-back offers none.
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

QQuickItem* calloutPart(QQuickItem* from, const QString& name) {
  if (!from) return nullptr;
  if (from->objectName() == name) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = calloutPart(child, name)) return found;
  return nullptr;
}

TEST(ConflictCalloutView, FlipItIsALinkUnderThePointingHand) {
  registerApplicationViews();
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "settled" : "waiting for the director");
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    id: root
    property int flips: 0
    ConflictCallout {
        objectName: "callout"
        x: 10
        y: 10
        width: 340
        readOnly: %1
        words: ({ title: "Notes 2 and 1 overlap at 00:25–00:46.", detail: "Following 2 (Feeling) over 1 (Pace) there." })
        onFlip: root.flips += 1
    }
}
)")
                     .arg(readOnly ? "true" : "false"),
                 QSize(380, 200), QStringLiteral("rooms/notes"));
    ASSERT_TRUE(view.root());
    view.run();
    auto* callout = qobject_cast<QQuickItem*>(view.object("callout"));
    QQuickItem* sentence = calloutPart(callout, "conflictSentence");
    QQuickItem* area = calloutPart(callout, "conflictCalloutArea");
    ASSERT_TRUE(callout && sentence && area);
    const int length = sentence->property("length").toInt();
    QRectF letter;
    QMetaObject::invokeMethod(sentence, "positionToRectangle", Q_RETURN_ARG(QRectF, letter), Q_ARG(int, length - 4));
    // Over the "l" of "Flip", then in the blank under the sentence.
    const QPointF onLink = sentence->mapToScene(letter.center() + QPointF(2, 0));
    const QPointF blank = callout->mapToScene(QPointF(callout->width() - 4, callout->height() - 3));
    view.move(onLink);
    EXPECT_EQ(area->property("cursorShape").toInt(), readOnly ? int(Qt::ArrowCursor) : int(Qt::PointingHandCursor));
    view.move(blank);
    EXPECT_EQ(area->property("cursorShape").toInt(), int(Qt::ArrowCursor));
    view.click(blank);
    EXPECT_EQ(view.get("flips").toInt(), 0) << "a click beside the link flipped";
    view.click(onLink);
    EXPECT_EQ(view.get("flips").toInt(), readOnly ? 0 : 1);
  }
}

}  // namespace
}  // namespace korvessan::testing
