// The settings view's two values handed down the item tree: the nearest
// item up the tree that set one gives it; none and false where none did,
// and a move to another branch reads that branch's. A page's back bar names
// the level it goes back to, and "Back" and "the section" outside the
// settings, where it does nothing; a page's foot shows only when it is both
// given and shown, and an empty subtitle leaves no line and no gap.
#include "app/kit/HelpTips.hpp"
#include "app/pieces/SettingsPages.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

const char* valuesScene = R"(
import QtQuick
import Korvessan.Pieces
Item {
    id: root
    property var outerPages: SettingsPages { root: "Styles" }
    property var innerPages: SettingsPages { root: "Library" }
    readonly property var leafPages: leaf.SettingsValues.settingsPages
    readonly property bool leafPreview: leaf.SettingsValues.settingsPreview
    readonly property var strayPages: stray.SettingsValues.settingsPages
    readonly property bool strayPreview: stray.SettingsValues.settingsPreview
    function moveLeafOut() { leaf.parent = root; }
    Item {
        SettingsValues.pages: root.outerPages
        SettingsValues.preview: true
        Item {
            SettingsValues.pages: root.innerPages
            Item { id: leaf }
        }
    }
    Item { id: stray }
}
)";

TEST(SettingsValuesTree, TheNearestSetterGivesEachValue) {
  KitView view(QString::fromUtf8(valuesScene), QSize(200, 200), QStringLiteral("rooms/settings"));
  auto pagesOf = [&](const char* name) { return qobject_cast<SettingsPages*>(view.get(name).value<QObject*>()); };
  ASSERT_TRUE(pagesOf("leafPages"));
  EXPECT_EQ(pagesOf("leafPages")->root(), QStringLiteral("Library")) << "the inner stack is nearer";
  EXPECT_TRUE(view.get("leafPreview").toBool()) << "the preview flag from further up";
  EXPECT_EQ(pagesOf("strayPages"), nullptr);
  EXPECT_FALSE(view.get("strayPreview").toBool());
  view.call("moveLeafOut");
  EXPECT_EQ(pagesOf("leafPages"), nullptr) << "moved out of the settings, it reads none";
  EXPECT_FALSE(view.get("leafPreview").toBool());
}

const char* settingsBackBarScene = R"(
import QtQuick
import Korvessan
import Korvessan.Pieces
Item {
    id: root
    property var stack: SettingsPages { root: "Styles" }
    readonly property int depth: stack.count
    function push(title) { stack.open("page:" + title, title, SettingsPages.StylePage); }
    Item {
        SettingsValues.pages: root.stack
        width: 700
        SettingsBackBar { objectName: "inside"; width: 700 }
    }
    SettingsBackBar { objectName: "outside"; y: 60; width: 700 }
}
)";

TEST(SettingsBackBarView, TheButtonNamesTheLevelBelowAndOutsideTheSettingsDoesNothing) {
  registerApplicationViews();
  KitView view(QString::fromUtf8(settingsBackBarScene), QSize(700, 120), QStringLiteral("rooms/settings"));
  auto* inside = qobject_cast<QQuickItem*>(view.object(QStringLiteral("inside")));
  auto* outside = qobject_cast<QQuickItem*>(view.object(QStringLiteral("outside")));
  ASSERT_TRUE(inside && outside);
  auto part = [](QQuickItem* bar, const char* name) {
    for (auto* child : bar->findChildren<QQuickItem*>())
      if (child->objectName() == QLatin1String(name)) return child;
    return static_cast<QQuickItem*>(nullptr);
  };
  struct Case {
    const char* pushed;  // pages pushed before, in order
    const char* label;
    const char* help;
  };
  // One page: the tab; two: the first page; a page named as the level below
  // says "Back", and its help names that level.
  for (const Case& c :
       {Case{"Desk Talk", "Styles", "Back to Styles (esc)"}, Case{"Fast Talk", "Desk Talk", "Back to Desk Talk (esc)"},
        Case{"Fast Talk", "Back", "Back to Fast Talk (esc)"}}) {
    SCOPED_TRACE(c.pushed);
    view.call("push", QString::fromUtf8(c.pushed));
    EXPECT_EQ(part(inside, "backText")->property("text").toString(), QString::fromUtf8(c.label));
    EXPECT_EQ(part(inside, "settingsBack")->property("help").toString(), QString::fromUtf8(c.help));
  }
  EXPECT_EQ(inside->height(), 44);
  // The pointer at rest on the button brings its help as the tip.
  QQuickItem* back = part(inside, "settingsBack");
  view.move(back->mapToScene(QPointF(back->width() / 2, back->height() / 2)));
  EXPECT_TRUE(view.runUntil([&] { return !Kit::HelpTips::instance()->shownOn(back).isEmpty(); }, {}, 1500));
  EXPECT_EQ(Kit::HelpTips::instance()->shownOn(back), QStringLiteral("Back to Fast Talk (esc)"));
  view.click(part(inside, "settingsBack")->mapToScene(QPointF(4, 11)));
  EXPECT_EQ(view.get("depth").toInt(), 2) << "the bar goes back one page";

  EXPECT_EQ(part(outside, "backText")->property("text").toString(), QStringLiteral("Back"));
  EXPECT_EQ(part(outside, "settingsBack")->property("help").toString(), QStringLiteral("Back to the section (esc)"));
  view.click(part(outside, "settingsBack")->mapToScene(QPointF(4, 11)));
  EXPECT_EQ(view.get("depth").toInt(), 2) << "without a stack the button does nothing";
}

// A page whose foot is `foot` (the empty foot when blank), shown or not.
QString settingsPageLayoutScene(bool shown, const char* foot) {
  return QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
Item {
    id: root
    property string subtitle: ""
    width: 700
    height: 500
    SettingsPageLayout {
        title: "Desk Talk"
        subtitle: root.subtitle
        footShown: %1
        Item { width: 10; height: 40 }
        foot: [%2]
    }
}
)")
      .arg(shown ? "true" : "false", QString::fromUtf8(foot));
}

TEST(SettingsPageLayoutView, TheFootShowsWhenGivenAndShownAndAnEmptySubtitleTakesNoRoom) {
  registerApplicationViews();
  struct Case {
    bool shown;
    const char* foot;
    bool footed;
  };
  for (const Case& c : {Case{true, "", false}, Case{false, "GateButton { text: \"Make Style\" }", false},
                        Case{true, "GateButton { text: \"Make Style\" }", true}}) {
    SCOPED_TRACE(std::string(c.shown ? "shown, " : "not shown, ") + (*c.foot ? "given" : "the empty foot"));
    KitView view(settingsPageLayoutScene(c.shown, c.foot), QSize(700, 500), QStringLiteral("rooms/settings"));
    auto* scroller = qobject_cast<QQuickItem*>(view.object(QStringLiteral("pageScroller")));
    ASSERT_TRUE(scroller);
    // The regular button is 28 high, with 12 above and below it.
    const double body = c.footed ? 500 - 44 - (28 + 24) : 500 - 44;
    EXPECT_TRUE(view.runUntil([&] { return scroller->height() == body; })) << scroller->height();
    EXPECT_EQ(view.get(QStringLiteral("pageFoot"), "visible").toBool(), c.footed);
  }

  KitView view(settingsPageLayoutScene(false, ""), QSize(700, 500), QStringLiteral("rooms/settings"));
  auto* title = qobject_cast<QQuickItem*>(view.object(QStringLiteral("pageTitle")));
  auto* block = qobject_cast<QQuickItem*>(view.object(QStringLiteral("pageTitleBlock")));
  ASSERT_TRUE(title && block);
  EXPECT_FALSE(view.get(QStringLiteral("pageSubtitle"), "visible").toBool());
  EXPECT_DOUBLE_EQ(block->height(), title->height() + 2 + 8) << "no subtitle, no 6 under the title";
  // One line of subtitle is 18.12 high, the 12-point line (15) and
  // 12 × (1.45 − 1.19); a second line adds 18.12 more.
  view.set("subtitle", QStringLiteral("Talking to camera."));
  EXPECT_TRUE(view.runUntil([&] { return block->height() > title->height() + 10; }));
  const double one = block->height();
  EXPECT_NEAR(one, title->height() + 6 + 18.12 + 10, 0.01);
  view.set("subtitle", QStringLiteral("Talking to camera, then showing it on screen, you in the corner when it helps. "
                                      "Cut on the breath, never on the word, and keep the screen up until it reads."));
  EXPECT_TRUE(view.runUntil([&] { return block->height() > one; }));
  EXPECT_NEAR(block->height() - one, 18.12, 0.01);
}

// The foot is a row centred vertically: a note beside the regular button
// stands on the button's middle, the row at the page's trailing end.
TEST(SettingsPageLayoutView, TheFootsRowCentresWhatStandsInIt) {
  registerApplicationViews();
  KitView view(settingsPageLayoutScene(true, R"(GateText { objectName: "footNote"; text: "Not saved yet" },
                                                GateButton { objectName: "footButton"; text: "Make Style" })"),
               QSize(700, 500), QStringLiteral("rooms/settings"));
  auto* foot = qobject_cast<QQuickItem*>(view.object(QStringLiteral("pageFoot")));
  auto* note = qobject_cast<QQuickItem*>(view.object(QStringLiteral("footNote")));
  auto* button = qobject_cast<QQuickItem*>(view.object(QStringLiteral("footButton")));
  ASSERT_TRUE(foot && note && button);
  ASSERT_LT(note->height(), button->height());
  auto middle = [&](QQuickItem* item) { return item->mapToItem(foot, QPointF(0, item->height() / 2)).y(); };
  // Centred on whole pixels, as every centred anchor is.
  EXPECT_NEAR(middle(note), middle(button), 0.5);
  EXPECT_NEAR(middle(button), foot->height() / 2, 0.5);
  EXPECT_NEAR(button->mapToItem(foot, QPointF(button->width(), 0)).x(), 700 - 28, 0.01);
}

// The bar's actions stand on its middle too, a text beside a small button.
TEST(SettingsBackBarView, ItsActionsStandOnTheBarsMiddle) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
SettingsBackBar {
    objectName: "bar"
    width: 700
    actions: [
        GateText { objectName: "saved"; text: "Saved" },
        GateButton { objectName: "trash"; kind: "ghostDanger"; size: "small"; text: "Move to Trash…" }
    ]
}
)"),
               QSize(700, 60), QStringLiteral("rooms/settings"));
  auto* bar = qobject_cast<QQuickItem*>(view.object(QStringLiteral("bar")));
  auto* saved = qobject_cast<QQuickItem*>(view.object(QStringLiteral("saved")));
  auto* trash = qobject_cast<QQuickItem*>(view.object(QStringLiteral("trash")));
  ASSERT_TRUE(bar && saved && trash);
  ASSERT_LT(saved->height(), trash->height());
  auto middle = [&](QQuickItem* item) { return item->mapToItem(bar, QPointF(0, item->height() / 2)).y(); };
  EXPECT_NEAR(middle(trash), bar->height() / 2, 0.5);
  EXPECT_NEAR(middle(saved), middle(trash), 0.5);
}

}  // namespace
}  // namespace korvessan::testing
