// A read-back line under the pointer moves the playhead to its note, the line
// being corrected as well as the others; a click on the open line opens
// nothing again, a click on a shut one opens it. The open line's "Update
// line" shows its key hint 5 after its words.
#include "app/models/AppPreferences.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing {
namespace {

// Draws a read-back line in a small QML scene and checks what the pointer, the correction button
// and the settle animation do to it. Each scene supplies its own readBack object with the
// properties and functions the row uses; in the first test its hover and begin functions append to
// lists on the root, which the test reads back after moving and clicking. The last test changes
// the row's editing flag on a live view and compares number, panel and trailing delta at each step
// of a stepped clock. That test needs the shut line's measures taken before the first change.
TEST(ReadBackLineView, ThePointerOverALineMovesThePlayheadAlsoWhileItIsCorrected) {
  registerApplicationViews();
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "the line being corrected" : "a shut line");
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var hovers: []
    property var begins: []
    QtObject {
        id: readBack
        property string correction: ""
        property var footage: []
        property bool canUpdate: false
        function hover(id) { root.hovers = root.hovers.concat([id]); }
        function begin(id) { root.begins = root.begins.concat([id]); }
        function send(id) {}
        function cancel() {}
    }
    ReadBackLineView {
        objectName: "line"
        x: 20
        y: 40
        width: 320
        readBack: readBack
        row: ({ id: "note-3", number: "3", outside: false, hasLine: true, plan: "Reframe to about 1.6× on Mara.",
                deltaBelow: "", deltaRight: "crop", quote: "“Tighter on her.”", correction: "", twoWays: false,
                adjusted: false, editing: %1, spoken: "3, Reframe, crop, for note: Tighter on her." })
    }
}
)")
                     .arg(editing ? "true" : "false"),
                 QSize(400, 400), QStringLiteral("rooms/notes"));
    ASSERT_TRUE(view.root());
    view.run();
    auto* row = qobject_cast<QQuickItem*>(view.object("line"));
    ASSERT_TRUE(row);
    // (5, 5) lies outside the line, which starts at 20, 40, so the next move enters the row from
    // outside.
    view.move(QPointF(5, 5));
    // Over the plan's words, inside the row.
    view.move(row->mapToScene(QPointF(60, 8)));
    EXPECT_EQ(view.get("hovers").toStringList(), QStringList{"note-3"}) << "the playhead stayed where it was";
    view.click(row->mapToScene(QPointF(60, 8)));
    // The click lands on the same point in both passes, so the editing flag alone decides whether
    // begin is called.
    EXPECT_EQ(view.get("begins").toStringList(), editing ? QStringList{} : QStringList{"note-3"});
  }
}

// Searches depth first, an item before its children, and returns the first one the predicate
// accepts. A null start gives null.
QQuickItem* readBackPart(QQuickItem* from, const std::function<bool(QQuickItem*)>& is) {
  if (!from) return nullptr;
  if (is(from)) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = readBackPart(child, is)) return found;
  return nullptr;
}

TEST(ReadBackLineView, UpdateLinesKeyHintStandsFiveAfterItsWords) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    QtObject {
        id: readBack
        property string correction: "Hold the wide longer"
        property var footage: []
        property bool canUpdate: true
        function hover(id) {}
        function begin(id) {}
        function send(id) {}
        function cancel() {}
    }
    ReadBackLineView {
        objectName: "line"
        x: 20
        y: 40
        width: 320
        readBack: readBack
        row: ({ id: "note-3", number: "3", outside: false, hasLine: true, plan: "Reframe to about 1.6× on Mara.",
                deltaBelow: "", deltaRight: "crop", quote: "“Tighter on her.”", correction: "", twoWays: false,
                adjusted: false, editing: true, spoken: "3, Reframe, crop, for note: Tighter on her." })
    }
}
)"),
               QSize(400, 400), QStringLiteral("rooms/notes"));
  ASSERT_TRUE(view.root());
  view.run();
  // Declared outside the lambda because each poll looks the button up again; once the wait
  // succeeds it points at a button that is visible and has a width.
  QQuickItem* update = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    update = qobject_cast<QQuickItem*>(view.object(QStringLiteral("correctionUpdate")));
    return update && update->isVisible() && update->width() > 0;
  }));
  // Matches by class name and exact text, leaving out the button itself, so what is found is a
  // drawn text inside it.
  const auto shownText = [&](const QString& text) {
    return readBackPart(update, [&](QQuickItem* i) {
      return i != update && i->isVisible() && i->inherits("QQuickText") && i->property("text").toString() == text;
    });
  };
  QQuickItem* words = shownText(QStringLiteral("Update line"));
  QQuickItem* hint = shownText(QStringLiteral("↩"));
  ASSERT_TRUE(words && hint);
  // x is measured from the parent, so the gap below means something only if both texts have the
  // same one. Words at 10 and 70 wide would put the hint at 85.
  ASSERT_EQ(words->parentItem(), hint->parentItem());
  EXPECT_NEAR(hint->x() - (words->x() + words->width()), 5, 0.01);
}

// Opening a line for correction moves its whole layout on the settle curve,
// read at every frame: the padding from 2 to 8, the raised panel coming in,
// the trailing delta going, each the same part of its way; and back.
TEST(ReadBackLineView, OpeningACorrectionMovesTheRowsLayoutOnTheSettleAtEveryFrame) {
  registerApplicationViews();
  // Set before the view is made, so the row animates whatever the preference held earlier.
  AppPreferences::set("reduceMotion", std::string("off"));
  {
    // Declared before the view and so destroyed after it; the block ends both before the
    // preference is removed.
    SteppedAnimationTime steps;
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    property bool editing: false
    QtObject {
        id: readBack
        property string correction: ""
        property var footage: []
        property bool canUpdate: false
        function hover(id) {}
        function begin(id) {}
        function send(id) {}
        function cancel() {}
    }
    ReadBackLineView {
        objectName: "line"
        x: 20
        y: 40
        width: 320
        readBack: readBack
        row: ({ id: "note-3", number: "3", outside: false, hasLine: true, plan: "Reframe to about 1.6× on Mara.",
                deltaBelow: "", deltaRight: "crop", quote: "“Tighter on her.”", correction: "", twoWays: false,
                adjusted: false, editing: parent.editing, spoken: "3, Reframe, crop, for note: Tighter on her." })
    }
}
)"),
                 QSize(400, 600), QStringLiteral("rooms/notes"));
    ASSERT_TRUE(view.root());
    view.run();
    auto* line = qobject_cast<QQuickItem*>(view.object("line"));
    auto* number = qobject_cast<QQuickItem*>(view.object("readBackNumber"));
    auto* panel = qobject_cast<QQuickItem*>(view.object("correctionPanel"));
    auto* trailing = qobject_cast<QQuickItem*>(view.object("readBackTrailing"));
    ASSERT_TRUE(line && number && panel && trailing);
    // Both are read while the line is shut: the closing pass must come back to this height, and
    // the delta must keep this x whenever it is visible.
    const double shutHeight = line->height();
    const double trailingX = trailing->x();
    const auto numberY = [&] { return number->mapToItem(line, QPointF()).y(); };
    EXPECT_DOUBLE_EQ(numberY(), 2);
    // Opening has to come first, since closing starts from the state it leaves.
    for (const bool opening : {true, false}) {
      SCOPED_TRACE(opening ? "opening" : "closing");
      view.set("editing", opening);
      steps.step(0);
      int between = 0;
      // Starts at the end the pass moves away from, so the first step is held to the same
      // direction as the rest.
      double last = opening ? 0 : 1;
      for (int i = 0; i < 40; ++i) {
        steps.step(16);
        view.run();
        // The number's y stands for the padding: 2 gives 0, 5 gives 0.5 and 8 gives 1.
        const double part = (numberY() - 2) / 6;
        SCOPED_TRACE(i);
        EXPECT_TRUE(opening ? part >= last - 1e-9 : part <= last + 1e-9) << part << " after " << last;
        last = part;
        // A hidden item counts as opacity 0, so the panel may be hidden at the shut end and the
        // delta at the open end.
        EXPECT_NEAR(panel->isVisible() ? panel->opacity() : 0, part, 0.01);
        EXPECT_NEAR(trailing->isVisible() ? trailing->opacity() : 0, 1 - part, 0.01);
        if (trailing->isVisible()) {
          EXPECT_DOUBLE_EQ(trailing->x(), trailingX) << "the delta stands where it was";
        }
        // Adds 1 for a step strictly between the ends, that is with the number between 2.3 and
        // 7.7. A jump would add nothing.
        between += part > 0.05 && part < 0.95;
      }
      EXPECT_GE(between, 3) << "the layout changed in a frame or two";
      EXPECT_DOUBLE_EQ(last, opening ? 1 : 0);
      // Its columns are laid out as a frame is drawn.
      (void)view.window().grabWindow();
      view.run();
      // 12 is twice the 6 the number moves down, so the open line has to grow by more than that.
      if (opening)
        EXPECT_GT(line->height(), shutHeight + 12);
      else
        EXPECT_DOUBLE_EQ(line->height(), shutHeight);
    }
  }
  AppPreferences::remove("reduceMotion");
}

}  // namespace
}  // namespace korvessan::testing
