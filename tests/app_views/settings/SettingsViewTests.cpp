// The live settings view on a settings folder of the test's own: it starts
// on the stored tab, Ctrl+1…Ctrl+9 and the sidebar choose tabs (emptying the
// page stack), a later "settingsTab" is followed, Escape goes back a page or
// asks to close.
#include "app/models/AppPreferences.hpp"
#include "app/pieces/SettingsPages.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/SharedSettings.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace korvessan::testing {
namespace {

const char* liveScene = R"(
import QtQuick
import Korvessan
import Korvessan.Settings
Item {
    id: root
    property int closes: 0
    readonly property string tab: view.tab
    readonly property string title: view.title
    readonly property var pages: view.pages
    SettingsView { id: view; width: 940; height: 700; onCloseAsked: root.closes++; panes: SettingsPanes {} }
}
)";

std::optional<std::string> storedTab() {
  return AppPreferences::text(AppPreferences::Key::settingsTab);
}

TEST(SettingsViewLive, StartsOnTheStoredTabWithTheRetiredNamesGoingToEngines) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  struct Case {
    std::optional<std::string> stored;
    const char* tab;
  };
  const Case cases[] = {{std::nullopt, "general"},
                        {"services", "engines"},
                        {"footage", "engines"},
                        {"Cutting", "general"},
                        {"storage", "storage"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("none"));
    if (c.stored)
      AppPreferences::set(AppPreferences::Key::settingsTab, *c.stored);
    else
      AppPreferences::remove(AppPreferences::Key::settingsTab);
    registerApplicationViews();
    KitView view(QString::fromUtf8(liveScene), QSize(940, 700), QStringLiteral("rooms/settings"));
    EXPECT_EQ(view.get("tab").toString().toStdString(), c.tab);
  }
}

TEST(SettingsViewLive, KeysSidebarAndTheStoredTabChooseTabsAndEscapeGoesBackThenCloses) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  AppPreferences::remove(AppPreferences::Key::settingsTab);
  registerApplicationViews();
  KitView view(QString::fromUtf8(liveScene), QSize(940, 700), QStringLiteral("rooms/settings"));
  auto* pages = qobject_cast<SettingsPages*>(view.get("pages").value<QObject*>());
  ASSERT_TRUE(pages);
  EXPECT_EQ(view.get("tab").toString(), QStringLiteral("general"));
  EXPECT_EQ(pages->root(), QStringLiteral("General"));
  EXPECT_EQ(view.get(QStringLiteral("settingsTab-general"), "tooltip").toString(), QStringLiteral("General (Ctrl+1)"));
  EXPECT_EQ(view.get(QStringLiteral("settingsTab-storage"), "tooltip").toString(), QStringLiteral("Storage (Ctrl+9)"));
  EXPECT_EQ(view.get(QStringLiteral("settingsTab-sharing"), "tooltip").toString(), QString()) << "Sharing has no key";

  // Ctrl+7: Notifications.
  QTest::keyClick(&view.window(), Qt::Key_7, Qt::ControlModifier);
  view.run();
  EXPECT_EQ(view.get("tab").toString(), QStringLiteral("notifications"));
  EXPECT_TRUE(view.object(QStringLiteral("notificationsPane")));

  // Ctrl+4: Cutting, stored, its pane shown.
  QTest::keyClick(&view.window(), Qt::Key_4, Qt::ControlModifier);
  view.run();
  EXPECT_EQ(view.get("tab").toString(), QStringLiteral("cutting"));
  EXPECT_EQ(view.get("title").toString(), QStringLiteral("Cutting"));
  EXPECT_EQ(storedTab(), std::optional<std::string>("cutting"));
  EXPECT_EQ(pages->root(), QStringLiteral("Cutting"));
  EXPECT_TRUE(view.object(QStringLiteral("cuttingPane")));

  // A page pushed; the stored tab written to the tab on screen keeps it.
  pages->open(QStringLiteral("library"), QStringLiteral("Library"), SettingsPages::LibraryPage);
  view.run();
  EXPECT_EQ(view.get("title").toString(), QStringLiteral("Library"));
  AppPreferences::set(AppPreferences::Key::settingsTab, std::string("cutting"));
  view.run();
  EXPECT_EQ(pages->count(), 1) << "the tab on screen: the page stays";
  AppPreferences::set(AppPreferences::Key::settingsTab, std::string("nothing"));
  view.run();
  EXPECT_EQ(view.get("tab").toString(), QStringLiteral("cutting")) << "a word that names no tab changes nothing";
  EXPECT_EQ(pages->count(), 1);

  // The sidebar's row of the tab on screen empties the stack.
  view.click(view.centre(QStringLiteral("settingsTab-cutting")));
  EXPECT_EQ(pages->count(), 0);

  // A later "settingsTab" of another tab, and the retired name.
  pages->open(QStringLiteral("library"), QStringLiteral("Library"), SettingsPages::LibraryPage);
  AppPreferences::set(AppPreferences::Key::settingsTab, std::string("services"));
  view.run();
  EXPECT_EQ(view.get("tab").toString(), QStringLiteral("engines"));
  EXPECT_EQ(pages->count(), 0);
  EXPECT_EQ(storedTab(), std::optional<std::string>("engines"));

  // Escape: one page back, then a request to close.
  pages->open(QStringLiteral("a"), QStringLiteral("A"), SettingsPages::LibraryPage);
  view.run();
  QTest::keyClick(&view.window(), Qt::Key_Escape);
  view.run();
  EXPECT_EQ(pages->count(), 0);
  EXPECT_EQ(view.get("closes").toInt(), 0);
  QTest::keyClick(&view.window(), Qt::Key_Escape);
  view.run();
  EXPECT_EQ(view.get("closes").toInt(), 1);

  // Every first-nine key, in a table of the keys to their tabs.
  const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_1, "general"},       {Qt::Key_2, "editor"},
                                                  {Qt::Key_3, "engines"},       {Qt::Key_8, "shortcuts"},
                                                  {Qt::Key_7, "notifications"}, {Qt::Key_9, "storage"}};
  for (const auto& [key, tab] : keys) {
    QTest::keyClick(&view.window(), key, Qt::ControlModifier);
    view.run();
    EXPECT_EQ(view.get("tab").toString().toStdString(), tab);
  }
}

// The row the palette or a button names is lit, and the name is let go.
// The sidebar's glyphs stand in medium weight, every tab's alike.
// Reduce motion turned on while the window is open holds from the next
// pane: it shows at once, where before it faded in over 0.16 s.
TEST(SettingsViewLive, APaneFadesInUnlessMotionIsReducedAsItComes) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  AppPreferences::remove(AppPreferences::Key::settingsTab);
  AppPreferences::set("reduceMotion", std::string("off"));
  registerApplicationViews();
  SteppedAnimationTime time;
  KitView view(QString::fromUtf8(liveScene), QSize(940, 700), QStringLiteral("rooms/settings"));
  const auto paneOpacity = [&] {
    auto* pane = view.get(QStringLiteral("settingsPane"), "item").value<QQuickItem*>();
    return pane ? pane->opacity() : -1.0;
  };
  struct Case {
    const char* reduceMotion;
    Qt::Key key;
    bool fades;
  };
  for (const Case& c : {Case{"off", Qt::Key_7, true}, Case{"on", Qt::Key_4, false}, Case{"off", Qt::Key_1, true}}) {
    SCOPED_TRACE(std::string(c.reduceMotion) + ", Ctrl+" + char('0' + (c.key - Qt::Key_0)));
    AppPreferences::set("reduceMotion", std::string(c.reduceMotion));
    QTest::keyClick(&view.window(), c.key, Qt::ControlModifier);
    view.run();
    time.step(0);
    time.step(80);
    const double half = paneOpacity();
    if (c.fades) {
      EXPECT_GT(half, 0);
      EXPECT_LT(half, 1) << "the pane showed at once";
    } else {
      EXPECT_EQ(half, 1) << "the pane faded in with motion reduced";
    }
    time.step(200);
    EXPECT_EQ(paneOpacity(), 1);
  }
  AppPreferences::remove("reduceMotion");
}

// The pane comes in with the desktop's ease-out (a curve through (0, 0) and
// (0.58, 1)) over 0.16 s: every frame of the fade stands on that curve.
TEST(SettingsViewLive, APanesFadeFollowsTheEaseOutCurveFrameByFrame) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  AppPreferences::remove(AppPreferences::Key::settingsTab);
  AppPreferences::set("reduceMotion", std::string("off"));
  registerApplicationViews();
  SteppedAnimationTime time;
  KitView view(QString::fromUtf8(liveScene), QSize(940, 700), QStringLiteral("rooms/settings"));
  // The curve's height where it has run a share `t` of its width.
  const auto easeOut = [](double t) {
    const auto at = [](double a, double b, double s) {
      return 3 * (1 - s) * (1 - s) * s * a + 3 * (1 - s) * s * s * b + s * s * s;
    };
    double low = 0, high = 1;
    for (int i = 0; i < 60; ++i) {
      const double mid = (low + high) / 2;
      (at(0, 0.58, mid) < t ? low : high) = mid;
    }
    return at(0, 1, (low + high) / 2);
  };
  QTest::keyClick(&view.window(), Qt::Key_7, Qt::ControlModifier);
  view.run();
  auto* pane = view.get(QStringLiteral("settingsPane"), "item").value<QQuickItem*>();
  ASSERT_TRUE(pane);
  time.step(0);
  std::vector<double> frames;
  for (int ms = 16; ms <= 160; ms += 16) {
    time.step(16);
    frames.push_back(pane->opacity());
  }
  // Where the first frame falls in the fade is the clock's, a frame either
  // way; the curve holds for every frame from there.
  double worst = 1;
  for (int offset : {-16, 0, 16}) {
    double off = 0;
    for (size_t i = 0; i < frames.size(); ++i)
      off = std::max(off, std::abs(frames[i] - easeOut(std::clamp((16.0 * double(i + 1) + offset) / 160, 0.0, 1.0))));
    worst = std::min(worst, off);
  }
  EXPECT_LT(worst, 0.01) << "the fade left the ease-out curve: " << ::testing::PrintToString(frames);
  EXPECT_GT(frames.front(), 0) << "the fade waited";
  EXPECT_LT(frames[frames.size() / 2 - 1], 0.9) << "the fade came in at once";
  time.step(40);
  EXPECT_EQ(pane->opacity(), 1);
  AppPreferences::remove("reduceMotion");
}

// A still shows the tab's whole pane from the top with nothing scrolling
// it: a pane taller than the picture runs past its foot with no indicator
// beside it, where the live window scrolls the same pane.
TEST(SettingsViewStill, NoScrollViewHoldsThePaneInAStill) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  const char* tabs[][2] = {{"general", "generalPane"}, {"cutting", "cuttingPane"},
                           {"storage", "storagePane"}, {"notifications", "notificationsPane"},
                           {"sharing", "sharingPane"}, {"editor", "editorPane"},
                           {"engines", "enginesPane"}, {"styles", "stylesPane"},
                           {"library", "libraryPane"}};
  for (const bool preview : {true, false}) {
    for (const auto& names : tabs) {
      const char* tab = names[0];
      const QString name = QString::fromUtf8(names[1]);
      SCOPED_TRACE(std::string(tab) + (preview ? ", still" : ", live"));
      const QString scene = QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Settings
Item {
    SettingsView { width: 940; height: 300; preview: %1; tab: "%2"; panes: SettingsPanes {} }
}
)")
                                .arg(preview ? "true" : "false", QString::fromUtf8(tab));
      KitView view(scene, QSize(940, 300), QStringLiteral("rooms/settings"));
      QQuickItem* pane = nullptr;
      ASSERT_TRUE(view.runUntil([&] {
        pane = qobject_cast<QQuickItem*>(view.object(name));
        return pane && pane->height() > 300;
      })) << "the pane fits the picture";
      auto* detail = qobject_cast<QQuickItem*>(view.object(QStringLiteral("settingsDetail")));
      ASSERT_TRUE(detail);
      QQuickItem* scroller = nullptr;
      for (QQuickItem* up = pane->parentItem(); up && up != detail; up = up->parentItem())
        if (up->inherits("QQuickFlickable")) scroller = up;
      bool indicator = false;
      const std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (item->objectName() == QStringLiteral("scrollThumb") && pane->isAncestorOf(item) == false) indicator = true;
        for (QQuickItem* child : item->childItems()) look(child);
      };
      look(detail);
      if (preview) {
        EXPECT_FALSE(scroller) << "a scroll view holds the pane in a still";
        EXPECT_FALSE(indicator) << "a scroll indicator stands beside the still's pane";
        EXPECT_NEAR(pane->mapToItem(detail, QPointF()).y(), 0, 0.01) << "the pane is not at the top";
      } else {
        EXPECT_TRUE(scroller) << "the live window doesn't scroll the pane";
        EXPECT_TRUE(indicator) << "the live window shows no indicator for the pane that runs past its foot";
      }
    }
  }
}

// A still draws its own title strip: the title centred in 28 points, then
// the hairline, then the sidebar and the pane under it.
TEST(SettingsViewStill, TheTitleStripIsFollowedByItsHairline) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Settings
Item {
    SettingsView { width: 940; height: 600; preview: true; tab: "general"; panes: SettingsPanes {} }
}
)"),
               QSize(940, 600), QStringLiteral("rooms/settings"));
  auto* view_ = qobject_cast<QQuickItem*>(view.object(QStringLiteral("settingsView")));
  auto* strip = qobject_cast<QQuickItem*>(view.object(QStringLiteral("settingsTitleStrip")));
  ASSERT_TRUE(strip);
  QQuickItem *title = nullptr, *line = nullptr;
  for (QQuickItem* child : strip->childItems()) {
    if (child->inherits("QQuickText")) title = child;
    if (QString(child->metaObject()->className()).startsWith(QStringLiteral("SystemHairline"))) line = child;
  }
  auto* sidebar = qobject_cast<QQuickItem*>(view.object(QStringLiteral("settingsSidebar")));
  auto* detail = qobject_cast<QQuickItem*>(view.object(QStringLiteral("settingsDetail")));
  ASSERT_TRUE(view_ && title && line && sidebar && detail);
  const auto top = [&](QQuickItem* item) { return item->mapToItem(view_, QPointF()).y(); };
  EXPECT_EQ(title->property("text").toString(), QStringLiteral("General"));
  EXPECT_NEAR(top(title) + title->height() / 2, 14, 0.01) << "the title is not centred in its 28";
  EXPECT_NEAR(top(line), 28, 0.01);
  EXPECT_NEAR(line->height(), 1, 0.01);
  EXPECT_NEAR(top(sidebar), 29, 0.01) << "the sidebar starts over the hairline";
  EXPECT_NEAR(top(detail), 29, 0.01) << "the pane starts over the hairline";
  EXPECT_NEAR(top(sidebar) + sidebar->height(), 600, 0.01);
}

// A page stands in the place of the tab's pane, which goes: back from the
// page the pane is built afresh, at its top, and fades in as every pane that
// comes does (at once with motion held back).
TEST(SettingsViewLive, BackFromAPageTheTabsPaneComesAfreshAtItsTopAndFadesIn) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  AppPreferences::set(AppPreferences::Key::settingsTab, std::string("engines"));
  registerApplicationViews();
  SteppedAnimationTime time;
  KitView view(QString::fromUtf8(liveScene), QSize(940, 420), QStringLiteral("rooms/settings"));
  auto* pages = qobject_cast<SettingsPages*>(view.get("pages").value<QObject*>());
  ASSERT_TRUE(pages);
  for (const char* reduceMotion : {"off", "on"}) {
    SCOPED_TRACE(std::string("reduce motion ") + reduceMotion);
    AppPreferences::set("reduceMotion", std::string(reduceMotion));
    time.step(200);
    QPointer<QQuickItem> pane = view.get(QStringLiteral("settingsPane"), "item").value<QQuickItem*>();
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->objectName(), QStringLiteral("paneScroll"));
    ASSERT_EQ(pane->opacity(), 1);
    ASSERT_GT(pane->property("contentHeight").toDouble(), pane->height() + 120) << "a pane that scrolls";
    pane->setProperty("contentY", 120);

    pages->open(QStringLiteral("library"), QStringLiteral("Library"), SettingsPages::LibraryPage);
    ASSERT_TRUE(view.runUntil([&] { return view.object(QStringLiteral("settingsLibraryPage")) != nullptr; }));
    time.step(200);
    view.run();
    EXPECT_TRUE(pane.isNull()) << "the pane stayed under the page";
    EXPECT_FALSE(view.get(QStringLiteral("settingsPane"), "item").value<QQuickItem*>());

    pages->back();
    view.run();
    auto* again = view.get(QStringLiteral("settingsPane"), "item").value<QQuickItem*>();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->property("contentY").toDouble(), 0) << "the pane came back where it was scrolled";
    time.step(0);
    time.step(80);
    if (std::string(reduceMotion) == "off") {
      EXPECT_GT(again->opacity(), 0);
      EXPECT_LT(again->opacity(), 1) << "the pane showed at once";
    } else {
      EXPECT_EQ(again->opacity(), 1) << "the pane faded in with motion held back";
    }
    time.step(200);
    EXPECT_EQ(again->opacity(), 1);
  }
  AppPreferences::remove("reduceMotion");
}

// While the OpenRouter key editor shows, Escape is its Cancel wherever the
// keyboard is in the window (its field, its Cancel or Save, the sidebar):
// the typed key goes and the window stays; once the editor has closed,
// Escape asks to close the window as before.
TEST(SettingsViewLive, EscapeAnywhereWhileTheKeyEditorShowsCancelsTheKeyAndLeavesTheWindowOpen) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  ScopedEnv data("XDG_DATA_HOME", (folder / "data").string());
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  ScopedEnv key("KORVESSAN_OPENROUTER_KEY", std::nullopt);
  AppPreferences::set(AppPreferences::Key::settingsTab, std::string("engines"));
  registerApplicationViews();
  KitView view(QString::fromUtf8(liveScene), QSize(940, 700), QStringLiteral("rooms/settings"));
  QObject* groups = view.object(QStringLiteral("enginesServices"));
  QObject* services = view.object(QStringLiteral("servicesModel"));
  ASSERT_TRUE(groups && services);
  for (const char* keyboard : {"keyField", "cancelKey", "saveKey", "settingsSidebar"}) {
    SCOPED_TRACE(keyboard);
    ASSERT_TRUE(QMetaObject::invokeMethod(groups, "beginEditing"));
    view.run();
    ASSERT_TRUE(view.get(QStringLiteral("keyField"), "activeFocus").toBool());
    for (const char c : std::string("sk-typed")) QTest::keyClick(&view.window(), c);
    view.run();
    ASSERT_EQ(services->property("draft").toString(), QStringLiteral("sk-typed"));
    auto* holder = qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(keyboard)));
    ASSERT_TRUE(holder);
    holder->forceActiveFocus();
    view.run();
    ASSERT_TRUE(holder->hasActiveFocus());

    QTest::keyClick(&view.window(), Qt::Key_Escape);
    view.run();
    EXPECT_EQ(view.get("closes").toInt(), 0) << "Escape closed the settings window";
    EXPECT_FALSE(services->property("editing").toBool()) << "the key editor stayed open";
    EXPECT_EQ(services->property("draft").toString(), QString());
  }

  QTest::keyClick(&view.window(), Qt::Key_Escape);
  view.run();
  EXPECT_EQ(view.get("closes").toInt(), 1);
}

TEST(SettingsViewLive, TheSidebarsGlyphsStandInMediumWeight) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  KitView view(QString::fromUtf8(liveScene), QSize(940, 700), QStringLiteral("rooms/settings"));
  auto* sidebar = qobject_cast<QQuickItem*>(view.object(QStringLiteral("settingsSidebar")));
  ASSERT_TRUE(sidebar);
  int glyphs = 0;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == QStringLiteral("settingsTabGlyph") && item->isVisible()) {
      ++glyphs;
      EXPECT_EQ(item->property("font").value<QFont>().weight(), QFont::Medium);
    }
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(sidebar);
  EXPECT_EQ(glyphs, 9) << "every tab but the editor's, whose glyph is drawn";
}

TEST(SettingsViewLive, TheLibraryTabsSummaryRowOpensTheWholeLibraryAndItsBackBarReturns) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  AppPreferences::set(AppPreferences::Key::settingsTab, std::string("library"));
  registerApplicationViews();
  KitView view(QString::fromUtf8(liveScene), QSize(940, 700), QStringLiteral("rooms/settings"));
  auto* pages = qobject_cast<SettingsPages*>(view.get("pages").value<QObject*>());
  ASSERT_TRUE(pages);
  ASSERT_TRUE(view.object(QStringLiteral("librarySummaryRow")));
  view.click(view.centre(QStringLiteral("librarySummaryRow")));
  ASSERT_TRUE(view.runUntil([&] { return view.object(QStringLiteral("settingsLibraryPage")) != nullptr; }));
  EXPECT_EQ(pages->count(), 1);
  EXPECT_EQ(view.get("title").toString(), QStringLiteral("Library"));
  // Its bar's back button, the settings' own, goes back through their stack.
  view.click(view.centre(QStringLiteral("settingsBack")));
  EXPECT_TRUE(view.runUntil([&] { return pages->count() == 0; }));
  EXPECT_TRUE(view.runUntil([&] { return view.object(QStringLiteral("settingsLibraryPage")) == nullptr; }));
}

// A link row is a button the keyboard reaches: Tab from nowhere in the
// window stops on a tab's first one, its ring drawn, and Return or Space
// opens its page as a click does.
TEST(SettingsViewLive, TabReachesALinkRowAndReturnOrSpaceOpensItsPage) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  struct Case {
    const char* tab;
    const char* row;
    Qt::Key key;
  };
  const Case cases[] = {{"library", "librarySummaryRow", Qt::Key_Return}, {"styles", "houseRow", Qt::Key_Space}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    AppPreferences::set(AppPreferences::Key::settingsTab, std::string(c.tab));
    registerApplicationViews();
    KitView view(QString::fromUtf8(liveScene), QSize(940, 700), QStringLiteral("rooms/settings"));
    // As the settings window is: Tab walks it from the first stop.
    view.window().setProperty("tabForm", true);
    view.window().requestActivate();
    // The keyboard on the view, on no control.
    view.root()->forceActiveFocus();
    auto* pages = qobject_cast<SettingsPages*>(view.get("pages").value<QObject*>());
    ASSERT_TRUE(pages);
    auto* row = qobject_cast<QQuickItem*>(view.object(QString::fromUtf8(c.row)));
    ASSERT_TRUE(row);
    // Once the pane has faded in: Tab passes over what can't be seen.
    ASSERT_TRUE(view.runUntil([&] {
      auto* pane = view.get(QStringLiteral("settingsPane"), "item").value<QQuickItem*>();
      return pane && pane->opacity() == 1;
    }));
    view.key(Qt::Key_Tab);
    ASSERT_TRUE(row->hasActiveFocus()) << "Tab never reached the row";
    QQuickItem* ring = nullptr;
    for (QQuickItem* child : row->childItems())
      if (child->objectName() == QStringLiteral("linkFocus")) ring = child;
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(pages->count(), 0);
    view.key(c.key);
    EXPECT_TRUE(view.runUntil([&] { return pages->count() == 1; })) << "the key opened no page";
  }
}

TEST(SettingsViewLive, TheFlashedRowIsLitThenTheKeyIsEmptied) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  AppPreferences::set(AppPreferences::Key::settingsTab, std::string("general"));
  registerApplicationViews();
  KitView view(QString::fromUtf8(liveScene), QSize(940, 700), QStringLiteral("rooms/settings"));
  const auto litRows = [&] {
    QStringList lit;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->objectName() == QStringLiteral("rowFlash") && item->isVisible())
        lit << item->parentItem()->property("label").toString();
      for (auto* child : item->childItems()) walk(child);
    };
    walk(view.root());
    return lit;
  };
  AppPreferences::set(AppPreferences::Key::settingsTab, std::string("cutting"));
  AppPreferences::set("settingsFlash", std::string("Loudness target"));
  view.run();
  EXPECT_EQ(view.get("tab").toString(), QStringLiteral("cutting"));
  EXPECT_EQ(litRows(), QStringList{QStringLiteral("Loudness target")});
  ASSERT_TRUE(view.runUntil([] { return AppPreferences::text("settingsFlash") == std::optional<std::string>(""); }));
  view.run();
  EXPECT_TRUE(litRows().isEmpty());
}

// The Cutting pane writes each choice at once: the handles in the program's
// own file, the loudness target and transitions in the shared one.
TEST(SettingsViewLive, TheCuttingPaneWritesItsChoicesWhereTheirReadersLook) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  const auto before = SharedSettings::defaults();
  SharedSettings::setDefaults(std::make_shared<SettingsStore>(folder / "shared.json"));
  AppPreferences::set(AppPreferences::Key::settingsTab, std::string("cutting"));
  {
    registerApplicationViews();
    KitView view(QString::fromUtf8(liveScene), QSize(940, 700), QStringLiteral("rooms/settings"));
    ASSERT_EQ(view.get(QStringLiteral("stepperValue"), "text").toString(), QStringLiteral("2.0 s"));
    view.click(view.centre(QStringLiteral("stepUp")));
    EXPECT_EQ(AppPreferences::number("handleSeconds"), std::optional<double>(2.5));
    EXPECT_EQ(view.get(QStringLiteral("stepperValue"), "text").toString(), QStringLiteral("2.5 s"));

    const std::pair<const char*, QVariant> choices[] = {
        {"loudnessSelect", -16}, {"transitionsSelect", "editor"}, {"duckingSelect", 0}};
    for (const auto& [select, value] : choices)
      ASSERT_TRUE(QMetaObject::invokeMethod(view.object(QString::fromLatin1(select)), "chosen", Q_ARG(QVariant, value)))
          << select;
    view.run();
    EXPECT_EQ(view.get(QStringLiteral("loudnessSelect"), "shown").toString(),
              QStringLiteral("\u221216 LUFS \u00b7 Podcast"));
  }
  // Read back from the files as another process would.
  SettingsStore shared(folder / "shared.json");
  const auto target = shared.value("loudnessTarget");
  ASSERT_TRUE(target && std::holds_alternative<double>(*target)) << "a real, as the tool server reads it";
  EXPECT_EQ(std::get<double>(*target), -16.0);
  EXPECT_EQ(shared.value("transitions"), std::optional<SettingsStore::Value>(std::string("editor")));
  EXPECT_FALSE(SharedSettings::standardDefaults()->value("loudnessTarget")) << "not in the program's own file";
  const auto ducking = SharedSettings::standardDefaults()->value("musicDucking");
  ASSERT_TRUE(ducking && std::holds_alternative<double>(*ducking));
  EXPECT_EQ(std::get<double>(*ducking), 0.0) << "Don’t duck stores 0";
  SharedSettings::setDefaults(before);
}

}  // namespace
}  // namespace korvessan::testing
