// An editor's choice row as tall as its tallest part and 8 above and below:
// a row without a picture as its words, one with the take or the split
// picture as the picture; a long label wraps inside the row's padding; and
// the card's flexible spaces keep their stack's spacing on both sides.
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace korvessan::testing {
namespace {

QQuickItem* choiceRowPart(QQuickItem* from, const QString& name) {
  if (!from) return nullptr;
  if (from->objectName() == name) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = choiceRowPart(child, name)) return found;
  return nullptr;
}

TEST(QuestionChoiceRowView, TheRowIsAsTallAsItsTallestPartAndALongLabelWraps) {
  registerApplicationViews();
  struct Case {
    const char* what;
    const char* choice;
    int lines;       // of the label; 0 for two or more
    double picture;  // the tallest part besides the words
  };
  const Case cases[] = {
      {"words alone", R"({ "label": "Keep the wide", "on": false })", 1, 0},
      {"a long label",
       R"({ "label": "Hold the wide on the harbour until the ferry has left the frame and the water is still again", "on": true })",
       0, 0},
      {"the split picture", R"({ "label": "Use both cameras", "both": true, "on": false })", 1, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    QuestionChoiceRow { objectName: "choiceRow"; width: 320; choice: %1 }
}
)")
                     .arg(QString::fromUtf8(c.choice)),
                 QSize(340, 300), QStringLiteral("rooms/notes"));
    ASSERT_TRUE(view.root());
    view.run();
    QQuickItem* row = choiceRowPart(view.root(), "choiceRow");
    ASSERT_TRUE(row);
    QQuickItem* label = choiceRowPart(row, "choiceLabel");
    ASSERT_TRUE(label);
    const int lines = label->property("lineCount").toInt();
    if (c.lines > 0)
      EXPECT_EQ(lines, c.lines);
    else
      EXPECT_GE(lines, 2) << "the long label doesn't wrap";
    const double words = lines * 18.125;
    EXPECT_NEAR(row->height(), std::max(c.picture, words) + 16, 0.01);
    const QRectF at = label->mapRectToItem(row, QRectF(0, 0, label->width(), label->height()));
    EXPECT_LE(at.left() + label->property("contentWidth").toDouble(), row->width() - 10 + 0.5)
        << "the label runs past the row's padding";
    EXPECT_GE(at.top(), 8 - 0.5);
    EXPECT_LE(at.bottom(), row->height() - 8 + 0.5);
  }
}

// Tab walks a question card's choices, its words field and then Answer, and
// back with Shift+Tab; Space or Return picks the choice the keyboard is at,
// its ring showing where that is.
TEST(QuestionChoiceRowView, TabWalksTheCardsChoicesItsWordsAndAnswer) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var picks: []
    property int answers: 0
    QtObject {
        id: questions
        function pick(question, choice) { root.picks = root.picks.concat([choice]); }
        function setWords(question, words) {}
        function answer(question) { root.answers += 1; }
        function play(question, choice) {}
    }
    QuestionCard {
        width: 360
        questions: questions
        card: ({ id: "q", age: "just now", text: "The wide or the close?", holds: [], keepsCutting: false,
                 allowsText: true, words: "", canAnswer: true,
                 choices: [{ id: "w", label: "The wide one", on: false }, { id: "c", label: "The close one", on: false }] })
    }
}
)",
               QSize(400, 500), QStringLiteral("rooms/notes"));
  ASSERT_TRUE(view.root());
  view.run();
  std::vector<QQuickItem*> rows;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == "questionChoice") rows.push_back(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(view.root());
  ASSERT_EQ(rows.size(), 2u);
  QQuickItem* words = choiceRowPart(view.root(), "questionWords");
  QQuickItem* answer = choiceRowPart(view.root(), "questionAnswer");
  ASSERT_TRUE(words && answer);
  const auto ringShows = [](QQuickItem* at) {
    QQuickItem* ring = choiceRowPart(at, "focusRing");
    return ring && ring->isVisible();
  };
  view.window().requestActivate();
  words->forceActiveFocus();
  view.key(Qt::Key_Backtab);
  ASSERT_TRUE(rows[1]->hasActiveFocus()) << "Shift+Tab from the words passed the last choice by";
  EXPECT_TRUE(ringShows(rows[1]));
  view.key(Qt::Key_Space);
  view.key(Qt::Key_Backtab);
  ASSERT_TRUE(rows[0]->hasActiveFocus());
  view.key(Qt::Key_Return);
  EXPECT_EQ(view.get("picks").toStringList(), (QStringList{"c", "w"}));
  view.key(Qt::Key_Tab);
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(words->hasActiveFocus()) << "Tab passed the words field by";
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(answer->hasActiveFocus());
  view.key(Qt::Key_Return);
  EXPECT_EQ(view.get("answers").toInt(), 1);
}

// A choice's play button follows its row in the order Tab walks; Space on
// it plays the take and Space on the row picks the choice.
TEST(QuestionChoiceRowView, TabReachesAChoicesPlayButtonAfterItsRow) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Column {
    id: root
    property int picks: 0
    property int plays: 0
    TextInput { objectName: "before"; width: 200; height: 20; text: "Lamp"; activeFocusOnTab: true }
    QuestionChoiceRow {
        objectName: "choiceRow"
        width: 320
        choice: ({ label: "Use T5", hasTake: true, scene: 2, on: false })
        onPicked: root.picks += 1
        onPlay: root.plays += 1
    }
}
)",
               QSize(340, 200), QStringLiteral("rooms/notes"));
  ASSERT_TRUE(view.root());
  view.run();
  QQuickItem* before = choiceRowPart(view.root(), "before");
  QQuickItem* row = choiceRowPart(view.root(), "choiceRow");
  QQuickItem* play = choiceRowPart(view.root(), "choicePlay");
  ASSERT_TRUE(before && row && play);
  view.window().requestActivate();
  before->forceActiveFocus();
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(row->hasActiveFocus());
  view.key(Qt::Key_Space);
  EXPECT_EQ(view.get("picks").toInt(), 1);
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(play->hasActiveFocus()) << "Tab passed the play button by";
  QQuickItem* ring = choiceRowPart(play, "focusRing");
  EXPECT_TRUE(ring && ring->isVisible());
  view.key(Qt::Key_Space);
  EXPECT_EQ(view.get("plays").toInt(), 1);
  EXPECT_EQ(view.get("picks").toInt(), 1);
}

// A choice's take is drawn from its thumbnail file when the row has one.
TEST(QuestionChoiceRowView, TheTakeIsDrawnFromItsThumbnailFile) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    QuestionChoiceRow {
        width: 320
        choice: ({ label: "Use T5", hasTake: true, scene: 4, thumbnail: "/films/thumbs/asset-1.jpg", on: false })
    }
}
)",
               QSize(340, 200), QStringLiteral("rooms/notes"));
  ASSERT_TRUE(view.root());
  view.run();
  QQuickItem* take = choiceRowPart(view.root(), "choiceTake");
  ASSERT_TRUE(take);
  EXPECT_EQ(take->property("path").toString().toStdString(), "/films/thumbs/asset-1.jpg");
  EXPECT_EQ(take->property("art").toString().toStdString(), "hands");
}

// The flexible spaces of a question card: the header's age stands at the
// card's padding, and a choice's words give way at the row's 10 on both
// sides of the space before the play button or the row's end.
TEST(QuestionChoiceRowView, TheSpacingStandsOnBothSidesOfTheCardsFlexibleSpaces) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    QtObject {
        id: questions
        function pick(question, choice) {}
        function setWords(question, words) {}
        function answer(question) {}
        function play(question, choice) {}
    }
    QuestionCard {
        objectName: "card"
        width: 360
        questions: questions
        card: ({ id: "q", age: "2 min ago", text: "The wide or the close?", holds: [], keepsCutting: false,
                 allowsText: false, words: "", canAnswer: false,
                 choices: [{ id: "w", label: "The wide one", on: false },
                           { id: "t", label: "Take 3", on: false, hasTake: true, scene: 2 }] })
    }
}
)",
               QSize(400, 500), QStringLiteral("rooms/notes"));
  ASSERT_TRUE(view.root());
  view.run();
  QQuickItem* card = choiceRowPart(view.root(), "card");
  QQuickItem* age = choiceRowPart(card, "questionAge");
  ASSERT_TRUE(card && age);
  EXPECT_NEAR(age->mapToItem(card, QPointF(age->width(), 0)).x(), card->width() - 14, 0.01)
      << "the age doesn't end at the card's padding";
  std::vector<QQuickItem*> rows;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == "questionChoice") rows.push_back(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(card);
  ASSERT_EQ(rows.size(), 2u);
  struct Case {
    const char* what;
    QQuickItem* row;
    bool plays;
  };
  for (const Case& c : {Case{"a choice without a take", rows[0], false}, Case{"a choice with a take", rows[1], true}}) {
    SCOPED_TRACE(c.what);
    QQuickItem* label = choiceRowPart(c.row, "choiceLabel");
    ASSERT_TRUE(label);
    const double wordsEnd = label->mapToItem(c.row, QPointF(label->width(), 0)).x();
    if (c.plays) {
      QQuickItem* play = choiceRowPart(c.row, "choicePlay");
      ASSERT_TRUE(play && play->isVisible());
      EXPECT_NEAR(wordsEnd, play->mapToItem(c.row, QPointF(0, 0)).x() - 20, 0.01);
      EXPECT_NEAR(play->mapToItem(c.row, QPointF(play->width(), 0)).x(), c.row->width() - 10, 0.01)
          << "the play button left the row's end";
    } else {
      EXPECT_NEAR(wordsEnd, c.row->width() - 10 - 10, 0.01);
    }
  }
}

}  // namespace
}  // namespace korvessan::testing
