// A spend question's card on screen: the spend line above the held notes,
// one spend row per choice with the editor's pick and the search tile, and a
// click on a row picking it; an ordinary card keeps its ordinary rows.
#include "app_views/KitViewHarness.hpp"

#include <QQmlProperty>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// The card maps as the questions model writes them.
const char* cardScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property bool spending: true
    property string picked: ""
    QtObject {
        id: questions
        function pick(question, choice) { root.picked = question + "/" + choice }
        function play(question, choice) {}
        function answer(question) {}
        function setWords(question, words) {}
    }
    QuestionCard {
        objectName: "card"
        width: 420
        questions: questions
        card: ({
            id: "q1", text: "Make a new sky?", age: "just now", words: "", allowsText: false,
            canAnswer: false, keepsCutting: false, primary: false, holds: ["3"], heldScene: 2,
            spend: root.spending ? {
                runs: [{text: "About ", money: false}, {text: "$0.40", money: true}, {text: ". ", money: false},
                       {text: "This turnover would reach ", money: false}, {text: "$2.10", money: true},
                       {text: " of your ", money: false}, {text: "$5.00", money: true}, {text: " limit.", money: false}],
                spoken: "About $0.40. This turnover would reach $2.10 of your $5.00 limit."
            } : undefined,
            choices: [
                {id: "make", label: "Make a new sky", on: true, hasTake: false, recommended: true, searches: false,
                 detail: "About $0.40 for one take",
                 detailRuns: [{text: "About ", money: false}, {text: "$0.40", money: true},
                              {text: " for one take", money: false}]},
                {id: "find", label: "Find one in the dailies", on: false, hasTake: false, recommended: false,
                 searches: true, detailRuns: []}
            ]
        })
    }
}
)";

std::vector<QQuickItem*> named(QQuickItem* root, const QString& name) {
  std::vector<QQuickItem*> out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == name) out.push_back(item);
    for (auto* child : item->childItems()) walk(child);
  };
  walk(root);
  return out;
}

TEST(SpendCardView, TheSpendLineAndSpendRowsReplaceTheOrdinaryRows) {
  registerApplicationViews();
  KitView view(QString::fromUtf8(cardScene), QSize(500, 600), QStringLiteral("rooms/notes"));
  ASSERT_TRUE(view.root());
  const auto lines = named(view.root(), "spendLine");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0]->isVisible());
  EXPECT_EQ(lines[0]->property("plainText").toString(),
            "About $0.40. This turnover would reach $2.10 of your $5.00 limit.");
  const auto rows = named(view.root(), "spendChoice");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(named(view.root(), "questionChoice").empty());
  EXPECT_TRUE(rows[0]->property("on").toBool());
  EXPECT_EQ(QQmlProperty(rows[0], "border.width").read().toDouble(), 1.5);
  EXPECT_EQ(QQmlProperty(rows[1], "border.width").read().toDouble(), 1);
  const auto gems = named(rows[0], "recommendedGem");
  ASSERT_EQ(gems.size(), 1u);
  EXPECT_TRUE(gems[0]->isVisible());
  EXPECT_FALSE(named(rows[1], "recommendedGem")[0]->isVisible());
  const auto details = named(rows[0], "choiceDetail");
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0]->property("plainText").toString(), "About $0.40 for one take");
  EXPECT_FALSE(named(rows[0], "searchTile")[0]->isVisible());
  EXPECT_TRUE(named(rows[1], "searchTile")[0]->isVisible());

  // A click anywhere on the row picks it; the card's own button answers.
  const QPointF centre = rows[1]->mapToScene(QPointF(rows[1]->width() - 20, rows[1]->height() / 2));
  view.click(centre);
  EXPECT_TRUE(view.runUntil([&] { return view.get("picked").toString() == "q1/find"; }));

  // Without a spend ask the card draws its ordinary rows and no line.
  view.set("spending", false);
  EXPECT_TRUE(view.runUntil([&] { return !named(view.root(), "questionChoice").empty(); }));
  EXPECT_TRUE(named(view.root(), "spendChoice").empty());
  EXPECT_FALSE(named(view.root(), "spendLine")[0]->isVisible());
}

// The spend line stands on web-style lines: each the line of its 12.5-point
// type (15) and 3.875 more, half of that above the first line and below the
// last, at one width and two.
TEST(SpendCardView, TheSpendLinesLinesAre3_875ApartWithHalfOfItAboveAndBelow) {
  registerApplicationViews();
  for (const int width : {520, 160}) {
    SCOPED_TRACE(width);
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
Column {
    readonly property var spendRuns: [{text: "About ", money: false}, {text: "$0.40", money: true}, {text: ". ", money: false},
        {text: "This turnover would reach ", money: false}, {text: "$2.10", money: true},
        {text: " of your ", money: false}, {text: "$5.00", money: true}, {text: " limit.", money: false}]
    SpendLine { objectName: "line"; width: %1; spend: ({ runs: parent.spendRuns, spoken: "" }) }
    RunsText {
        objectName: "plain"
        width: %1
        runs: parent.spendRuns.map(run => ({ text: run.text,
            font: run.money ? Gate.uiFont(12, 500, true) : Gate.uiFont(12.5, 400) }))
    }
}
)")
                     .arg(width),
                 QSize(600, 300), QStringLiteral("pieces"));
    auto* line = qobject_cast<QQuickItem*>(view.object("line"));
    auto* plain = qobject_cast<QQuickItem*>(view.object("plain"));
    ASSERT_TRUE(line && plain);
    const int lines = line->property("lineCount").toInt();
    ASSERT_EQ(lines, plain->property("lineCount").toInt());
    EXPECT_EQ(lines > 1, width < 300);
    EXPECT_NEAR(line->implicitHeight(), lines * (15 + 3.875), 0.05);
    EXPECT_NEAR(line->property("firstBaseline").toDouble() - plain->property("firstBaseline").toDouble(), 1.9375, 0.02);
  }
}

}  // namespace
}  // namespace korvessan::testing
