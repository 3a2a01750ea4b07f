// The can't-do notice as the questions model writes its card: each way out
// with a take shows that take's own picture, else its scene's art; the held
// notes' chips stand 8 apart; Tab walks the ways out and Space picks one.
// A spend question's row shows its take's picture too.
#include "app_views/KitViewHarness.hpp"

#include "support/TestFolder.hpp"

#include <QAccessible>
#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace korvessan::testing {
namespace {

std::vector<QQuickItem*> cantNamed(QQuickItem* root, const QString& name) {
  std::vector<QQuickItem*> out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == name) out.push_back(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(root);
  return out;
}

// A still the test draws, as a take's thumbnail file.
QString stillIn(const TestFolder& folder) {
  QImage still(64, 36, QImage::Format_RGB32);
  still.fill(QColor(40, 90, 160));
  const QString path = QString::fromStdString((folder.path() / "take.png").string());
  EXPECT_TRUE(still.save(path));
  return path;
}

TEST(CantNoticeView, AWayOutShowsItsTakesPictureItsChipsStandApartAndTabWalksTheWaysOut) {
  registerApplicationViews();
  TestFolder folder;
  const QString still = stillIn(folder);
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var picks: []
    QtObject {
        id: questions
        function pick(question, choice) { root.picks = root.picks.concat([choice]) }
        function answerOrConfirm(question) {}
        function show(question) {}
    }
    CantNotice {
        width: 460
        questions: questions
        card: ({
            id: "q", title: "I can’t do notes 2 and 5 yet", mark: "exclamationmark.triangle",
            chips: ["2", "5"], text: "The ferry shot is gone.", small: "", canAnswer: false, showMe: "",
            spoken: "The editor can’t do notes 2 and 5", choicesLabel: "How should the editor handle notes 2 and 5?",
            choices: [
                { id: "own", label: "Use the take on file", on: false, hasTake: true, scene: 4, thumbnail: "%1" },
                { id: "art", label: "Use the other take", on: false, hasTake: true, scene: 4, thumbnail: "" },
                { id: "cut", label: "Cut the moment", on: false, hasTake: false, scene: 2, thumbnail: "" }
            ]
        })
    }
}
)")
                   .arg(still),
               QSize(480, 500), QStringLiteral("pieces"));
  ASSERT_TRUE(view.root());
  view.run();
  const auto rows = cantNamed(view.root(), "cantChoice");
  ASSERT_EQ(rows.size(), 3u);

  // The take's own file where it has one; its scene's art, not the
  // fallback's, where it has none.
  const auto own = cantNamed(rows[0], "cantChoiceTake");
  const auto art = cantNamed(rows[1], "cantChoiceTake");
  ASSERT_EQ(own.size(), 1u);
  ASSERT_EQ(art.size(), 1u);
  EXPECT_TRUE(own[0]->isVisible());
  EXPECT_TRUE(view.runUntil([&] { return own[0]->property("showsPicture").toBool(); }))
      << "the take's thumbnail file isn't shown";
  EXPECT_EQ(art[0]->property("scene").toInt(), 4);
  EXPECT_FALSE(art[0]->property("showsPicture").toBool());
  EXPECT_EQ(art[0]->property("art").toString(), QStringLiteral("hands")) << "not the art of the take's scene";
  EXPECT_FALSE(cantNamed(rows[2], "cantChoiceTake")[0]->isVisible());

  // The held notes' chips, 8 apart as the head row's other items.
  const auto chips = cantNamed(view.root(), "cantChips");
  ASSERT_EQ(chips.size(), 1u);
  std::vector<QQuickItem*> shown;
  for (QQuickItem* chip : chips[0]->childItems())
    if (chip->isVisible() && chip->width() > 0) shown.push_back(chip);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NEAR(shown[1]->x() - (shown[0]->x() + shown[0]->width()), 8, 0.01);

  // Each way out is a stop of Tab; Space picks the one the keyboard is at,
  // its ring showing where that is.
  view.window().requestActivate();
  rows[0]->forceActiveFocus();
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(rows[1]->hasActiveFocus()) << "Tab passed the second way out by";
  QQuickItem* ring = cantNamed(rows[1], "focusRing").empty() ? nullptr : cantNamed(rows[1], "focusRing")[0];
  ASSERT_TRUE(ring);
  EXPECT_TRUE(ring->isVisible());
  view.key(Qt::Key_Space);
  EXPECT_TRUE(view.runUntil([&] { return view.root()->property("picks").toStringList() == QStringList{"art"}; }))
      << "Space didn't pick the way out";
}

TEST(CantNoticeView, ASpendChoicesTakeShowsItsOwnPicture) {
  registerApplicationViews();
  TestFolder folder;
  const QString still = stillIn(folder);
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    SpendChoiceRow {
        width: 420
        choice: ({ id: "reuse", label: "Use the take", on: false, hasTake: true, thumbScene: 3, thumbnail: "%1",
                   recommended: false, searches: false, detailRuns: [] })
    }
}
)")
                   .arg(still),
               QSize(440, 120), QStringLiteral("pieces"));
  ASSERT_TRUE(view.root());
  view.run();
  const auto thumbs = cantNamed(view.root(), "spendThumb");
  ASSERT_EQ(thumbs.size(), 1u);
  EXPECT_TRUE(view.runUntil([&] { return thumbs[0]->property("showsPicture").toBool(); }))
      << "the take's thumbnail file isn't shown";
}

// A spend question's choices are stops of Tab that Space or Return picks, a
// ring showing where the keyboard is; a reader hears each as one button, the
// chosen one selected, not as a radio button checked.
TEST(CantNoticeView, SpendChoicesAreTabStopsThatSpaceOrReturnPicksAndAreToldAsSelectedButtons) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Column {
    id: root
    property var picks: []
    width: 420
    spacing: 8
    Repeater {
        model: [
            { id: "make", label: "Make it", on: true, hasTake: false, searches: false, recommended: true,
              detailRuns: [{ text: "About ", money: false }, { text: "$0.40", money: true }] },
            { id: "find", label: "Find one in the takes", on: false, hasTake: false, searches: true,
              recommended: false, detailRuns: [] }
        ]
        delegate: SpendChoiceRow {
            required property var modelData
            width: 420
            choice: modelData
            onPicked: root.picks = root.picks.concat([modelData.id])
        }
    }
}
)"),
               QSize(440, 200), QStringLiteral("pieces"));
  ASSERT_TRUE(view.root());
  view.run();
  const auto rows = cantNamed(view.root(), "spendChoice");
  ASSERT_EQ(rows.size(), 2u);

  const struct {
    int row;
    bool selected;
    const char* description;
  } told[] = {{0, true, "The editor would pick this. About $0.40"}, {1, false, ""}};
  for (const auto& c : told) {
    SCOPED_TRACE(c.row);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(rows[c.row]);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->role(), QAccessible::Button);
    EXPECT_EQ(spoken->state().selected, c.selected);
    EXPECT_FALSE(spoken->state().checked) << "told as a checked radio button";
    EXPECT_EQ(spoken->childCount(), 0) << "not one element";
    EXPECT_EQ(spoken->text(QAccessible::Description).toStdString(), c.description);
  }

  view.window().requestActivate();
  rows[0]->forceActiveFocus();
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(rows[1]->hasActiveFocus()) << "Tab passed the second choice by";
  const auto ring = cantNamed(rows[1], "focusRing");
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_TRUE(ring[0]->isVisible());
  view.key(Qt::Key_Space);
  view.key(Qt::Key_Return);
  EXPECT_TRUE(view.runUntil([&] {
    return view.root()->property("picks").toStringList() == QStringList{"find", "find"};
  })) << "Space and Return didn't pick the choice";
}

}  // namespace
}  // namespace korvessan::testing
