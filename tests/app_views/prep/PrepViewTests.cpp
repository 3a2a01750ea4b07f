// The prep rooms' small views on screen: a row's question answered with the
// recommended, a clicked or the first choice; an outline row that keeps its
// figure whole; the writer's notes as headings and paragraphs.
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// Puts the choices, written as a JavaScript array, in place of %1. The scene starts sent at
// "nothing yet" so that a test can tell an answer without a value from no answer at all, and
// presses counts the answers, which sent alone would hide when the same id came twice.
QString questionScene(const char* choices) {
  return QString(R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var sent: "nothing yet"
    property int presses: 0
    RowQuestion {
        objectName: "card"
        width: 360
        question: ({text: "Which take of the lamp?", choices: %1})
        onAnswered: (id) => { root.sent = id; root.presses += 1 }
    }
}
)")
      .arg(choices);
}

TEST(PrepViews, ARowQuestionSendsTheRecommendedOrTheClickedChoiceOncePerPress) {
  registerApplicationViews();
  KitView view(questionScene(R"([{id: "t1", label: "Take 1"}, {id: "t2", label: "Take 2", recommended: true},
                                  {id: "t3", label: "Take 3", detail: "Shorter", recommended: true}])"),
               QSize(400, 400), "rooms/prep");
  ASSERT_TRUE(view.root());
  // Both t2 and t3 are marked recommended: the earlier in the list is picked, before anything is
  // clicked.
  EXPECT_EQ(view.get("card", "picked").toString(), "t2");
  view.click(view.centre("answerButton"));
  EXPECT_EQ(view.get("sent").toString(), "t2");
  view.click(view.centre("choice-t1"));
  EXPECT_EQ(view.get("card", "picked").toString(), "t1");
  EXPECT_EQ(view.get("presses").toInt(), 1) << "a click on a choice sends nothing";
  // The second press sends t1, so a clicked choice takes the place of the recommended one.
  view.click(view.centre("answerButton"));
  EXPECT_EQ(view.get("sent").toString(), "t1");
  EXPECT_EQ(view.get("presses").toInt(), 2);
}

// Tab walks a question's choices, then its Answer button; Space or Return
// picks the choice the keyboard is at, and its ring shows where that is.
TEST(PrepViews, TabWalksARowQuestionsChoicesWhichSpaceAndReturnPick) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Column {
    id: root
    property var sent: "nothing yet"
    TextInput { objectName: "before"; width: 200; height: 20; text: "Lamp" }
    RowQuestion {
        objectName: "card"
        width: 360
        question: ({text: "Which take of the lamp?", choices: [{id: "t1", label: "Take 1"}, {id: "t2", label: "Take 2"}]})
        onAnswered: (id) => root.sent = id
    }
}
)",
               QSize(400, 400), "rooms/prep");
  ASSERT_TRUE(view.root());
  const auto item = [&](const char* name) { return qobject_cast<QQuickItem*>(view.object(name)); };
  // Searches the item's descendants at any depth for the first one named focusRing. An item
  // without a ring counts as showing none, and isVisible is also false when a parent is hidden.
  const auto ringShows = [&](const char* name) {
    for (QQuickItem* child : item(name)->findChildren<QQuickItem*>())
      if (child->objectName() == "focusRing") return child->isVisible();
    return false;
  };
  // The window is asked to become active before an item takes the focus, as the keys and
  // hasActiveFocus depend on it. The text input above the card gives Tab a known place to start
  // from.
  view.window().requestActivate();
  item("before")->forceActiveFocus();
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(item("choice-t1")->hasActiveFocus()) << "Tab passed the first choice by";
  EXPECT_TRUE(ringShows("choice-t1"));
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(item("choice-t2")->hasActiveFocus());
  view.key(Qt::Key_Space);
  EXPECT_EQ(view.get("card", "picked").toString(), "t2");
  // Back from t2 to t1, where Return does the picking: Space and Return are each tried on a choice
  // that was not yet picked, so either one failing shows in picked.
  view.key(Qt::Key_Backtab);
  view.key(Qt::Key_Return);
  EXPECT_EQ(view.get("card", "picked").toString(), "t1");
  // The first Tab goes to t2 again and the second to the Answer button. The answer is still t1, so
  // the focus passing over a choice does not pick it.
  view.key(Qt::Key_Tab);
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(item("answerButton")->hasActiveFocus());
  view.key(Qt::Key_Return);
  EXPECT_EQ(view.get("sent").toString(), "t1");
}

// Covers the two ways a question can lack a pick: with choices but none recommended, Answer falls
// back on the first one, and with no choices it still answers, but without a value. A choice with
// recommended set to false counts as not recommended.
TEST(PrepViews, ARowQuestionWithoutARecommendationOrChoices) {
  registerApplicationViews();
  {
    KitView view(questionScene(R"([{id: "a", label: "A"}, {id: "b", label: "B", recommended: false}])"),
                 QSize(400, 400), "rooms/prep");
    ASSERT_TRUE(view.root());
    EXPECT_EQ(view.get("card", "picked").toString(), "");
    view.click(view.centre("answerButton"));
    EXPECT_EQ(view.get("sent").toString(), "a");
  }
  // An empty list leaves no first choice to fall back on, yet the press must still reach
  // onAnswered, which the count of 1 shows.
  KitView empty(questionScene("[]"), QSize(400, 400), "rooms/prep");
  ASSERT_TRUE(empty.root());
  empty.click(empty.centre("answerButton"));
  EXPECT_EQ(empty.get("presses").toInt(), 1);
  // QML's undefined arrives as an invalid QVariant and its null as a null one, so either passes.
  // The starting "nothing yet" would fail here.
  const QVariant sent = empty.get("sent");
  EXPECT_TRUE(!sent.isValid() || sent.isNull()) << sent.toString().toStdString();
}

TEST(PrepViews, AnOutlineRowCutsItsTitleButNotItsFigure) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    property int clicks: 0
    OutlineRow {
        objectName: "row"
        width: 160
        title: "A section title far too long to fit in the outline"
        count: "12:34"
        onActivated: parent.clicks += 1
    }
    OutlineRow { objectName: "plain"; y: 40; width: 160; title: "Intro"; on: true }
}
)",
               QSize(200, 100), "rooms/prep");
  ASSERT_TRUE(view.root());
  auto* row = qobject_cast<QQuickItem*>(view.object("row"));
  ASSERT_TRUE(row);
  // Looks only at the row's direct visual children and gives null when none has the name. The cast
  // is needed because both returns of the lambda must have the same type.
  auto child = [&](QQuickItem* in, const char* name) {
    for (auto* c : in->childItems())
      if (c->objectName() == name) return c;
    return static_cast<QQuickItem*>(nullptr);
  };
  QQuickItem* title = child(row, "outlineTitle");
  QQuickItem* figure = child(row, "outlineCount");
  ASSERT_TRUE(title && figure);
  EXPECT_TRUE(title->property("truncated").toBool());
  // The figure gets at least the width its text asks for, and the title must end at or before the
  // figure's left edge. Together with the cut title this shows that the title alone gives up the
  // space.
  EXPECT_GE(figure->width(), figure->implicitWidth());
  EXPECT_LE(title->x() + title->width(), figure->x());
  view.click(view.centre("row"));
  EXPECT_EQ(view.get("clicks").toInt(), 1);
  // Without an icon the title starts at the inset; without a count, no figure.
  QQuickItem* plain = qobject_cast<QQuickItem*>(view.object("plain"));
  EXPECT_DOUBLE_EQ(child(plain, "outlineTitle")->x(), 9);
  EXPECT_FALSE(child(plain, "outlineCount")->isVisible());
}

// A long title without a figure gives way where the row's gap of at least 4
// begins, 9 after the title, the row's trailing inset of 9 after the gap:
// with nothing after the gap no spacing follows it.
TEST(PrepViews, AnOutlineTitleWithoutAFigureStops22ShortOfTheRowsEnd) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    OutlineRow { objectName: "row"; width: 160; title: "A section title far too long to fit in the outline" }
}
)",
               QSize(200, 60), "rooms/prep");
  ASSERT_TRUE(view.root());
  view.run();
  auto* row = qobject_cast<QQuickItem*>(view.object("row"));
  ASSERT_TRUE(row);
  QQuickItem* title = nullptr;
  for (auto* c : row->childItems())
    if (c->objectName() == "outlineTitle") title = c;
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->property("truncated").toBool());
  // Counted back from the row's right end, 160 - 9 - 4 - 9 puts the title's end at 138. The check
  // above that the text is cut matters, as a title that fits would end earlier.
  EXPECT_DOUBLE_EQ(title->x() + title->width(), 160 - 9 - 4 - 9);
}

// Tab reaches an outline row as it does the kit's buttons, its ring shows,
// and Space or Return runs it.
TEST(PrepViews, TabReachesAnOutlineRowWhichSpaceAndReturnRun) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Column {
    property int runs: 0
    TextInput { objectName: "before"; width: 160; height: 20; text: "Find" }
    OutlineRow { objectName: "row"; width: 160; title: "With notes"; count: "3"; onActivated: parent.runs += 1 }
}
)",
               QSize(200, 100), "rooms/prep");
  ASSERT_TRUE(view.root());
  auto* row = qobject_cast<QQuickItem*>(view.object("row"));
  ASSERT_TRUE(row);
  const auto ringShows = [&] {
    for (QQuickItem* child : row->findChildren<QQuickItem*>())
      if (child->objectName() == "focusRing") return child->isVisible();
    return false;
  };
  view.window().requestActivate();
  qobject_cast<QQuickItem*>(view.object("before"))->forceActiveFocus();
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(row->hasActiveFocus()) << "Tab passed the row by";
  EXPECT_TRUE(ringShows());
  // One press of each key: if either were ignored, runs would stop at 1.
  view.key(Qt::Key_Space);
  view.key(Qt::Key_Return);
  EXPECT_EQ(view.get("runs").toInt(), 2);
}

TEST(PrepViews, TheWritersNotesShowHeadingsAndParagraphsInOrder) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
WritersNotes { notes: "# Tone\nQuiet.\n\n* one\n* two" }
)",
               QSize(420, 300), "rooms/prep");
  ASSERT_TRUE(view.root());
  // The notes give three blocks: the heading "Tone", which ends with its own line although no
  // blank line follows, then "Quiet.", then the list. The two list lines stay in one block because
  // only a single line break parts them, and their asterisks become bullets.
  QVariantList blocks = view.get("blocks").toList();
  ASSERT_EQ(blocks.size(), 3);
  EXPECT_EQ(blocks[0].toMap()["heading"].toBool(), true);
  EXPECT_EQ(blocks[2].toMap()["text"].toString(), QString::fromUtf8("\u2022 one\n\u2022 two"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(view.object(QString("writersNote-%1").arg(i))) << i;
}

// An answered question wraps beside its gem inside the card's width.
TEST(PrepViews, AnAnsweredQuestionWrapsInsideItsWidth) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
AnsweredQuestion {
    text: "Do we hear her dad on the call, or only her side of it, all the way down the river path?"
    answer: "Only her side."
}
)",
               QSize(300, 300), "rooms/prep");
  ASSERT_TRUE(view.root());
  auto* question = qobject_cast<QQuickItem*>(view.object("answeredQuestion"));
  ASSERT_TRUE(question);
  // The question's rectangle is brought into the root's coordinates, since its own x counts from
  // its parent. The 0.01 allows for rounding, and the line count below makes sure the text did
  // wrap rather than simply fit.
  const QRectF at = question->mapRectToItem(view.root(), QRectF(0, 0, question->width(), question->height()));
  EXPECT_LE(at.right(), 300.01) << "the question runs past the card";
  EXPECT_GT(question->property("lineCount").toInt(), 1);
}

// Notes longer than the popover scroll with the desktop's indicator beside
// them, inside the 420 by 460 panel, the text kept 16 from its edges.
TEST(PrepViews, LongWritersNotesScrollWithTheDesktopsIndicator) {
  registerApplicationViews();
  QString notes = "# Tone";
  // With the heading this makes 41 blocks, far more than 460 of height can hold.
  for (int i = 0; i < 40; ++i) notes += QString("\n\nParagraph %1 of the writer's notes, long enough to wrap.").arg(i);
  KitView view(QString(R"(
import QtQuick
import Korvessan
WritersNotes { notes: "%1" }
)")
                   .arg(notes.replace("\n", "\\n")),
               QSize(420, 460), "rooms/prep");
  ASSERT_TRUE(view.root());
  EXPECT_DOUBLE_EQ(view.root()->height(), 460);
  auto* indicator = qobject_cast<QQuickItem*>(view.object("verticalIndicator"));
  ASSERT_TRUE(indicator) << "no desktop indicator";
  EXPECT_TRUE(indicator->isVisible());
  const QRectF bar = indicator->mapRectToItem(view.root(), QRectF(0, 0, indicator->width(), indicator->height()));
  EXPECT_LE(bar.right(), 420.01);
  EXPECT_GT(bar.height(), 0);
  // Number 0 is the heading, so number 1 is the first paragraph. It must reach from 16 to 404,
  // which shows that the indicator takes nothing from the text's width.
  auto* first = qobject_cast<QQuickItem*>(view.object("writersNote-1"));
  ASSERT_TRUE(first);
  const QRectF block = first->mapRectToItem(view.root(), QRectF(0, 0, first->width(), first->height()));
  EXPECT_DOUBLE_EQ(block.left(), 16);
  EXPECT_DOUBLE_EQ(block.right(), 420 - 16);

  // Short notes: the panel is as tall as its blocks and 16 under the last.
  KitView brief(R"(
import QtQuick
import Korvessan
WritersNotes { notes: "# Tone\nQuiet." }
)",
                QSize(420, 300), "rooms/prep");
  ASSERT_TRUE(brief.root());
  auto* last = qobject_cast<QQuickItem*>(brief.object("writersNote-1"));
  ASSERT_TRUE(last);
  // The lower edge of the last block in the panel's coordinates. It is compared with
  // implicitHeight, the height the panel asks for, rather than the height it was given.
  const double bottom = last->mapToItem(brief.root(), QPointF(0, last->height())).y();
  EXPECT_NEAR(brief.root()->implicitHeight(), bottom + 16, 0.01);
}

}  // namespace
}  // namespace korvessan::testing
