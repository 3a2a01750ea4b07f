// The Notifications, Shortcuts and Sharing panes live in the settings view,
// on a settings folder of the test's own: the desktop's switch followed on
// focus and activation, a key recorded ahead of the search field and of any
// shortcut, and the one working control of Sharing.
#include "app/commands/ShortcutRecorder.hpp"
#include "app/commands/ShortcutStore.hpp"
#include "app/kit/Gate.hpp"
#include "app/kit/TabOrder.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/pieces/SystemNotifications.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/SharedSettings.hpp"
#include "support/NotificationSwitch.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QQuickItem>
#include <QTest>

namespace korvessan::testing {
namespace {

// The view on one tab, with a Ctrl+K shortcut of the window's own standing
// for the command menu.
QString paneScene(const char* tab) {
  return QString::fromUtf8(R"(
import QtQuick
import Korvessan
import Korvessan.Settings
Item {
    id: root
    property int commandMenus: 0
    Shortcut { sequence: "Ctrl+K"; onActivated: root.commandMenus++ }
    SettingsView { id: view; width: 940; height: 760; tab: "%1"; panes: SettingsPanes {} }
}
)")
      .arg(QLatin1String(tab));
}

// What is written in the interface file, without the registered defaults.
std::shared_ptr<SettingsStore> stored() {
  return SharedSettings::standardDefaults();
}

bool shown(KitView& view, const QString& name) {
  auto* item = qobject_cast<QQuickItem*>(view.object(name));
  return item && item->isVisible();
}

TEST(SettingsPanesLive, NotificationsFollowTheDesktopsSwitchOnFocusAndActivation) {
  NotificationSwitch desktop;
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  AppPreferences::set("notifyOutside", std::string("daily"));
  registerApplicationViews();
  KitView view(paneScene("notifications"), QSize(940, 760), QStringLiteral("rooms/settings"));
  EXPECT_FALSE(shown(view, QStringLiteral("notificationsBanner")));

  desktop.set(false);
  ASSERT_TRUE(NotificationSwitch::waitFor([] { return SystemNotifications::deniedByDesktop(); }));
  Q_EMIT qApp->focusWindowChanged(&view.window());
  view.run();
  EXPECT_TRUE(shown(view, QStringLiteral("notificationsBanner")));
  EXPECT_EQ(view.get(QStringLiteral("notificationsBannerText"), "text").toString().toStdString(),
            "Notifications are off for Korvessan in Settings.");
  EXPECT_EQ(view.get(QStringLiteral("openNotificationSettings"), "text").toString().toStdString(), "Open Settings");
  EXPECT_FALSE(view.get(QStringLiteral("notificationsGroups"), "enabled").toBool());
  {
    // The banner 16 below the pane's column, the groups right under it and
    // one after another on their own spacing.
    auto* pane = qobject_cast<QQuickItem*>(view.object(QStringLiteral("notificationsPane")));
    auto* banner = qobject_cast<QQuickItem*>(view.object(QStringLiteral("notificationsBanner")));
    auto* groups = qobject_cast<QQuickItem*>(view.object(QStringLiteral("notificationsGroups")));
    ASSERT_TRUE(pane && banner && groups);
    const double top = banner->mapToItem(pane, QPointF(0, 0)).y();
    EXPECT_DOUBLE_EQ(top, 4 + 16);
    // Columns lay out when the window next polishes.
    const auto groupsTop = [&] { return groups->mapToItem(pane, QPointF(0, 0)).y(); };
    EXPECT_TRUE(view.runUntil([&] { return groupsTop() == top + banner->height(); })) << groupsTop();
    const auto each = groups->childItems();
    ASSERT_GE(each.size(), 2);
    EXPECT_DOUBLE_EQ(each[1]->y(), each[0]->y() + each[0]->height());
    // On the system card: the panel's fill in a shape of radius 10 with its
    // one-point stroke inside; the button 14 in from the end, the text a
    // flexible 8 and the two spacings short of it.
    KitView tokens(
        "import QtQuick\nimport Korvessan.Kit\nItem { property color panel: Gate.surface.panel; "
        "property color line: Gate.line.subtle }");
    EXPECT_EQ(banner->property("color").value<QColor>(), tokens.get("panel").value<QColor>());
    EXPECT_EQ(banner->property("radius").toDouble(), 10);
    QObject* stroke = banner->property("border").value<QObject*>();
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->property("width").toDouble(), 1);
    // The subtle line, over the banner's fill.
    EXPECT_EQ(stroke->property("color").value<QColor>(),
              Gate::over(tokens.get("line").value<QColor>(), tokens.get("panel").value<QColor>()));
    auto* button = qobject_cast<QQuickItem*>(view.object(QStringLiteral("openNotificationSettings")));
    auto* text = qobject_cast<QQuickItem*>(view.object(QStringLiteral("notificationsBannerText")));
    ASSERT_TRUE(button && text);
    EXPECT_DOUBLE_EQ(button->x() + button->width(), banner->width() - 14);
    EXPECT_LE(text->x() + text->width(), button->x() - 28);
  }
  EXPECT_EQ(view.get(QStringLiteral("notifyOutsideSelect"), "shown").toString().toStdString(), "Once a day")
      << "dimmed, a row still shows its choice";
  // A disabled switch writes nothing.
  view.click(view.centre(QStringLiteral("notifyDeliverySwitch")));
  EXPECT_FALSE(stored()->contains("notifyDelivery"));

  desktop.set(true);
  ASSERT_TRUE(NotificationSwitch::waitFor([] { return !SystemNotifications::deniedByDesktop(); }));
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
  view.run();
  EXPECT_FALSE(shown(view, QStringLiteral("notificationsBanner")));
  EXPECT_TRUE(view.get(QStringLiteral("notificationsGroups"), "enabled").toBool());
  view.click(view.centre(QStringLiteral("notifyDeliverySwitch")));
  EXPECT_EQ(stored()->boolean("notifyDelivery"), std::optional<bool>(false));
}

TEST(SettingsPanesLive, RecordingTakesKeysAheadOfTheSearchFieldAndOfShortcuts) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  KitView view(paneScene("shortcuts"), QSize(940, 760), QStringLiteral("rooms/settings"));
  auto& store = ShortcutStore::shared();
  store.setOverrides({});

  // The search field has the keyboard; "Draw a box" is found by its name.
  view.click(view.centre(QStringLiteral("shortcutsPaneSearch")));
  for (char c : std::string("draw")) QTest::keyClick(&view.window(), c);
  view.run();
  EXPECT_EQ(view.get(QStringLiteral("shortcutsPaneSearch"), "text").toString().toStdString(), "draw");
  ASSERT_TRUE(view.object(QStringLiteral("shortcutKeys-region")));
  EXPECT_FALSE(view.object(QStringLiteral("shortcutKeys-commandMenu")));

  view.click(view.centre(QStringLiteral("shortcutKeys-region")));
  EXPECT_EQ(view.get(QStringLiteral("recordingText"), "text").toString().toStdString(), "Press keys…");
  // Ctrl+K: a clash, and the window's Ctrl+K never runs.
  QTest::keyClick(&view.window(), Qt::Key_K, Qt::ControlModifier);
  view.run();
  EXPECT_EQ(view.get("commandMenus").toInt(), 0);
  EXPECT_EQ(view.get(QStringLiteral("conflictText"), "text").toString().toStdString(),
            "Ctrl+K is already Command menu.");
  EXPECT_EQ(view.get(QStringLiteral("recordingText"), "text").toString().toStdString(), "Ctrl+K");
  // Letters while the clash waits reach neither the recorder nor the field.
  QTest::keyClick(&view.window(), 'x');
  view.run();
  EXPECT_EQ(view.get(QStringLiteral("shortcutsPaneSearch"), "text").toString().toStdString(), "draw");
  EXPECT_TRUE(shown(view, QStringLiteral("conflictLine")));

  view.click(view.centre(QStringLiteral("conflictReplace")));
  EXPECT_EQ(store.keyText(ShortcutAction::region), std::optional<std::string>("Ctrl+K"));
  EXPECT_EQ(store.keyText(ShortcutAction::commandMenu), std::nullopt);
  EXPECT_TRUE(stored()->contains(ShortcutStore::preferenceKey));
  EXPECT_FALSE(shown(view, QStringLiteral("conflictLine")));
  EXPECT_TRUE(shown(view, QStringLiteral("shortcutEdited")));

  // Idle again: Ctrl+K is the window's, letters the field's.
  QTest::keyClick(&view.window(), Qt::Key_K, Qt::ControlModifier);
  view.run();
  EXPECT_EQ(view.get("commandMenus").toInt(), 1);

  // Recording again, Escape cancels and Backspace clears.
  view.click(view.centre(QStringLiteral("shortcutKeys-region")));
  view.key(Qt::Key_Escape);
  EXPECT_EQ(store.keyText(ShortcutAction::region), std::optional<std::string>("Ctrl+K"));
  view.click(view.centre(QStringLiteral("shortcutKeys-region")));
  view.key(Qt::Key_Backspace);
  EXPECT_EQ(store.keyText(ShortcutAction::region), std::nullopt);
  EXPECT_EQ(view.get(QStringLiteral("shortcutNone"), "text").toString().toStdString(), "None");
  EXPECT_EQ(view.get(QStringLiteral("shortcutsPaneSearch"), "text").toString().toStdString(), "draw");

  // The window closed (hidden, as the settings window is) ends a recording.
  view.click(view.centre(QStringLiteral("shortcutKeys-region")));
  auto* recorder =
      qobject_cast<ShortcutRecorder*>(view.get(QStringLiteral("shortcutsPane"), "recorder").value<QObject*>());
  ASSERT_TRUE(recorder);
  EXPECT_TRUE(recorder->listening());
  view.window().hide();
  view.run();
  EXPECT_FALSE(recorder->listening());
  EXPECT_FALSE(recorder->action());
  store.setOverrides({});
  store.save();
}

// Recording Space for Play or pause, which Open take shares in Dailies: the
// Playback group's note stands as a group's note does, 8 under its card and
// 2 in from its edge, the key's caps before the words.
TEST(SettingsPanesLive, TheSharedKeysNoteStandsUnderItsGroupsCardAsANoteDoes) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  auto& store = ShortcutStore::shared();
  store.setOverrides({});
  KitView view(paneScene("shortcuts"), QSize(940, 760), QStringLiteral("rooms/settings"));
  // Each group has its note's place; the one shown is the Playback group's.
  const auto shownNote = [&] {
    QQuickItem* found = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->objectName() == QStringLiteral("sharingNote") && item->isVisible()) found = item;
      for (auto* child : item->childItems()) walk(child);
    };
    walk(view.root());
    return found;
  };
  EXPECT_FALSE(shownNote());
  view.click(view.centre(QStringLiteral("shortcutKeys-playPause")));
  ASSERT_TRUE(view.runUntil([&] { return shownNote() != nullptr; }));

  QQuickItem* note = shownNote();
  ASSERT_TRUE(note);
  // The card of the group the note stands in.
  QQuickItem* card = nullptr;
  for (QQuickItem* up = note->parentItem(); up && !card; up = up->parentItem())
    for (QQuickItem* child : up->childItems())
      if (child->objectName() == QStringLiteral("groupCard")) card = child;
  ASSERT_TRUE(card);
  // The group lays the note out under its card as it next draws.
  ASSERT_TRUE(view.runUntil(
      [&] { return note->mapToScene(QPointF()).y() >= card->mapToScene(QPointF(0, card->height())).y(); }));
  const QRectF cardBox = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
  const QRectF noteBox = note->mapRectToScene(QRectF(0, 0, note->width(), note->height()));
  EXPECT_EQ(noteBox.top() - cardBox.bottom(), 8) << "the note's space above it";
  EXPECT_EQ(noteBox.left() - cardBox.left(), 2);
  EXPECT_EQ(cardBox.right() - noteBox.right(), 2);
  QStringList words;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == QStringLiteral("groupNote")) words << item->property("text").toString();
    for (auto* child : item->childItems()) walk(child);
  };
  walk(note);
  EXPECT_EQ(words, QStringList{QStringLiteral("also opens Open take in Dailies. A key can mean one thing per room.")});
  view.key(Qt::Key_Escape);
  store.setOverrides({});
  store.save();
}

TEST(SettingsPanesLive, SharingKeepsItsLinkDefaultsFixedAndCreditsOutsideNotes) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  struct Case {
    std::optional<bool> watermark;
    std::optional<bool> download;
    bool on;
  };
  for (const Case& c : {Case{false, false, true}, Case{false, true, false}, Case{true, true, true},
                        Case{true, false, true}, Case{std::nullopt, std::nullopt, true}}) {
    SCOPED_TRACE(::testing::Message() << c.watermark.value_or(-1) << c.download.value_or(-1));
    for (auto [key, v] : {std::pair{"linkWatermark", c.watermark}, std::pair{"linkAllowDownload", c.download}}) {
      if (v)
        AppPreferences::set(key, *v);
      else
        AppPreferences::remove(key);
    }
    KitView view(paneScene("sharing"), QSize(940, 760), QStringLiteral("rooms/settings"));
    EXPECT_EQ(view.get(QStringLiteral("watermarkSwitch"), "on").toBool(), c.on);
    EXPECT_EQ(view.get(QStringLiteral("linkExpirySelect"), "shown").toString().toStdString(), "After 7 days");
    EXPECT_FALSE(view.get(QStringLiteral("newLinksGroup"), "enabled").toBool());
  }
  KitView view(paneScene("sharing"), QSize(940, 760), QStringLiteral("rooms/settings"));
  view.click(view.centre(QStringLiteral("watermarkSwitch")));
  view.click(view.centre(QStringLiteral("signIn")));
  EXPECT_FALSE(stored()->contains("linkWatermark")) << "the group can't be changed here";
  EXPECT_FALSE(view.get(QStringLiteral("signIn"), "enabled").toBool());
  view.click(view.centre(QStringLiteral("creditSwitch")));
  EXPECT_EQ(stored()->boolean("creditOutsideNotes"), std::optional<bool>(false));
  EXPECT_FALSE(view.get(QStringLiteral("creditSwitch"), "on").toBool());
}

// The visible scroll indicator inside a named scroll view, none while all of it fits.
QQuickItem* indicatorIn(QQuickItem* scroller) {
  if (!scroller) return nullptr;
  for (auto* item : scroller->findChildren<QQuickItem*>())
    if (item->objectName() == QStringLiteral("verticalIndicator") && item->isVisible()) return item;
  // An attached indicator stands beside its view, under the view's parent.
  if (scroller->parentItem())
    for (auto* item : scroller->parentItem()->childItems())
      if (item->objectName() == QStringLiteral("verticalIndicator") && item->isVisible()) return item;
  return nullptr;
}

// In a window 360 high each pane scrolls, and shows that it does.
TEST(SettingsPanesLive, EachPaneThatScrollsShowsTheDesktopsIndicator) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  for (const char* tab : {"general", "cutting", "storage", "sharing", "notifications", "shortcuts"}) {
    SCOPED_TRACE(tab);
    KitView view(QString(paneScene(tab)).replace("height: 760", "height: 360"), QSize(940, 360),
                 QStringLiteral("rooms/settings"));
    QQuickItem* scroller = nullptr;
    for (const char* name : {"paneScroll", "shortcutsList"})
      for (auto* item : view.root()->findChildren<QQuickItem*>())
        if (item->objectName() == QString::fromUtf8(name) && item->isVisible()) scroller = item;
    ASSERT_TRUE(scroller);
    // A busy machine lays the pane's rows out over several turns of the loop.
    const bool scrolls =
        QTest::qWaitFor([&] { return scroller->property("contentHeight").toDouble() > scroller->height(); }, 20000);
    ASSERT_TRUE(scrolls) << "the pane fits: " << scroller->property("contentHeight").toDouble() << " of "
                         << scroller->height();
    QQuickItem* indicator = indicatorIn(scroller);
    ASSERT_TRUE(indicator) << "no indicator shows";
    const QPointF right = indicator->mapToItem(scroller, QPointF(indicator->width(), 0));
    EXPECT_NEAR(right.x(), scroller->width(), 1.0);
  }
}

// The Shortcuts pane is 614 tall in a taller window, its list running to
// that foot; in a shorter one the list ends at the window's foot, so every
// row stays in reach.
TEST(SettingsPanesLive, TheShortcutsPaneIs614TallAndItsListInReach) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  for (const int height : {760, 360}) {
    SCOPED_TRACE(height);
    KitView view(QString(paneScene("shortcuts")).replace("height: 760", QStringLiteral("height: %1").arg(height)),
                 QSize(940, height), QStringLiteral("rooms/settings"));
    QQuickItem* list = nullptr;
    ASSERT_TRUE(view.runUntil([&] {
      list = qobject_cast<QQuickItem*>(view.object(QStringLiteral("shortcutsList")));
      return list && list->isVisible();
    }));
    QQuickItem* pane = list->parentItem();
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->objectName(), QStringLiteral("shortcutsPane"));
    const double foot = list->y() + list->height();
    EXPECT_NEAR(foot, std::min(614.0, pane->height()), 0.01);
    const double windowFoot = list->mapToScene(QPointF(0, list->height())).y();
    EXPECT_LE(windowFoot, height + 0.01) << "the list runs past the window";
  }
}

// Opened on an action to record, the list is scrolled so that the action's
// group has its top at the top of the list's visible area.
TEST(SettingsPanesLive, RecordingAnActionScrollsItsGroupsTopToTheListsTop) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  ShortcutStore::shared().setOverrides({});
  const struct {
    const char* action;
    const char* group;
  } cases[] = {{"playPause", "playback"}, {"region", "screening"}, {"editCell", "script"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    KitView view(QString(paneScene("shortcuts"))
                     .replace("tab: \"shortcuts\"",
                              QStringLiteral("tab: \"shortcuts\"; recording: \"%1\"").arg(QLatin1String(c.action))),
                 QSize(940, 760), QStringLiteral("rooms/settings"));
    QQuickItem* list = nullptr;
    ASSERT_TRUE(view.runUntil([&] {
      list = qobject_cast<QQuickItem*>(view.object(QStringLiteral("shortcutsList")));
      return list && list->isVisible() && view.object(QStringLiteral("recordingBox"));
    }));
    view.run();
    QQuickItem* group = nullptr;
    std::vector<QQuickItem*> below{list};
    while (!below.empty() && !group) {
      QQuickItem* item = below.back();
      below.pop_back();
      if (item->property("group").toString() == QLatin1String(c.group)) group = item;
      for (QQuickItem* child : item->childItems()) below.push_back(child);
    }
    ASSERT_TRUE(group);
    // The list comes to rest on a whole pixel.
    EXPECT_NEAR(group->mapToItem(list, QPointF(0, 0)).y(), 0.0, 0.5);
  }
}

// A key recorded from the keyboard leaves the row where it was, with the
// keyboard still on its keys: the next Tab goes on from there.
TEST(SettingsPanesLive, RecordingFromTheKeyboardKeepsTheRowAndItsFocus) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  auto& store = ShortcutStore::shared();
  const struct {
    const char* name;
    Qt::Key key;
    std::optional<std::string> keys;
  } cases[] = {
      {"a new key", Qt::Key_X, "X"}, {"cleared", Qt::Key_Backspace, std::nullopt}, {"cancelled", Qt::Key_Escape, "R"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store.setOverrides({});
    KitView view(paneScene("shortcuts"), QSize(940, 760), QStringLiteral("rooms/settings"));
    auto* keys = qobject_cast<QQuickItem*>(view.object(QStringLiteral("shortcutKeys-region")));
    ASSERT_TRUE(keys);
    keys->forceActiveFocus(Qt::TabFocusReason);
    view.key(Qt::Key_Space);
    EXPECT_EQ(view.get(QStringLiteral("recordingText"), "text").toString().toStdString(), "Press keys…");
    view.key(c.key);
    EXPECT_EQ(store.keyText(ShortcutAction::region), c.keys);
    EXPECT_EQ(view.object(QStringLiteral("shortcutKeys-region")), keys) << "the row was made anew";
    EXPECT_EQ(view.window().activeFocusItem(), keys);
  }
  store.setOverrides({});
  store.save();
}

// The keyboard on a key below the fold, or above it once the list has
// scrolled, brings that key into the list's sight.
TEST(SettingsPanesLive, TheKeyThatTakesTheKeyboardComesIntoTheListsSight) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  ShortcutStore::shared().setOverrides({});
  KitView view(paneScene("shortcuts"), QSize(940, 760), QStringLiteral("rooms/settings"));
  auto* list = qobject_cast<QQuickItem*>(view.object(QStringLiteral("shortcutsList")));
  ASSERT_TRUE(list);
  view.run();
  // The last key, one in the middle, then the first again.
  for (const char* action : {"revert", "editCell", "commandMenu"}) {
    SCOPED_TRACE(action);
    auto* keys = qobject_cast<QQuickItem*>(view.object(QStringLiteral("shortcutKeys-%1").arg(QLatin1String(action))));
    ASSERT_TRUE(keys);
    keys->forceActiveFocus(Qt::TabFocusReason);
    view.run();
    const QRectF shown = keys->mapRectToItem(list, QRectF(0, 0, keys->width(), keys->height()));
    EXPECT_GE(shown.top(), 0.0);
    EXPECT_LE(shown.bottom(), list->height());
  }
}

// The Engines pane runs past the window's foot: the control that takes the
// keyboard, below the fold or above it once scrolled, comes into sight.
TEST(SettingsPanesLive, TheEnginesControlThatTakesTheKeyboardComesIntoSight) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  KitView view(paneScene("engines"), QSize(940, 760), QStringLiteral("rooms/settings"));
  QQuickItem* scroll = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    scroll = qobject_cast<QQuickItem*>(view.object(QStringLiteral("paneScroll")));
    return scroll && view.object(QStringLiteral("stopAtSelect"));
  }));
  for (const char* name : {"stopAtSelect", "transcriptionEngine", "askAboveSelect", "useRecommended"}) {
    SCOPED_TRACE(name);
    auto* control = qobject_cast<QQuickItem*>(view.object(QString::fromUtf8(name)));
    ASSERT_TRUE(control);
    control->forceActiveFocus(Qt::TabFocusReason);
    view.run();
    const QRectF shown = control->mapRectToItem(scroll, QRectF(0, 0, control->width(), control->height()));
    EXPECT_GE(shown.top(), 0.0);
    EXPECT_LE(shown.bottom(), scroll->height());
  }
}

// Every pane that runs past the foot of the shortest window a screen gives
// (420 high): Tab walks its controls to the last and round to the first,
// and each control that takes the keyboard lies within the pane's sight.
TEST(SettingsPanesLive, TabThroughEveryLongPaneKeepsTheKeyboardInSight) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  for (const char* tab : {"general", "editor", "engines", "cutting"}) {
    SCOPED_TRACE(tab);
    KitView view(QString(paneScene(tab)).replace("height: 760", "height: 420"), QSize(940, 420),
                 QStringLiteral("rooms/settings"));
    QQuickItem* scroll = nullptr;
    ASSERT_TRUE(view.runUntil(
        [&] {
          scroll = qobject_cast<QQuickItem*>(view.object(QStringLiteral("paneScroll")));
          // Tab passes over a pane still fading in.
          return scroll && scroll->opacity() == 1.0 && scroll->property("contentHeight").toDouble() > scroll->height();
        },
        {}, 20000))
        << "the pane fits the window";
    auto* content = qvariant_cast<QQuickItem*>(scroll->property("contentItem"));
    ASSERT_TRUE(content);
    // Tab walks on from a control that takes it: the pane's first.
    QQuickItem* first = nullptr;
    const std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
      if (first || !item->isVisible() || !item->isEnabled()) return;
      if (Kit::TabOrder::stopsAt(item)) first = item;
      for (QQuickItem* child : item->childItems()) look(child);
    };
    look(content);
    ASSERT_TRUE(first) << "no control of the pane takes Tab";
    view.window().requestActivate();
    first->forceActiveFocus(Qt::TabFocusReason);
    view.run();
    std::vector<QQuickItem*> walked{first};
    double furthest = 0;
    for (int press = 0; press < 160; ++press) {
      view.key(Qt::Key_Tab);
      QQuickItem* at = view.window().activeFocusItem();
      if (!at || !content->isAncestorOf(at)) continue;
      if (at == first) break;
      walked.push_back(at);
      const QRectF shown = at->mapRectToItem(scroll, QRectF(0, 0, at->width(), at->height()));
      EXPECT_GE(shown.top(), 0.0) << at->objectName().toStdString() << " above the pane's sight";
      EXPECT_LE(shown.bottom(), scroll->height()) << at->objectName().toStdString() << " below the pane's sight";
      furthest = std::max(furthest, at->mapRectToItem(content, QRectF(0, 0, at->width(), at->height())).bottom());
    }
    EXPECT_GT(walked.size(), 2u) << "Tab walked no further than the first control";
    EXPECT_GT(furthest, scroll->height()) << "Tab reached no control below the fold";
  }
}

// A pushed page scrolls its body under the back bar, with the indicator.
TEST(SettingsPanesLive, APushedPageShowsTheDesktopsIndicator) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Pieces
Item {
    SettingsPageLayout {
        width: 600; height: 360
        title: "Long page"
        Rectangle { width: 400; height: 1200; color: "grey" }
    }
}
)"),
               QSize(600, 360), QStringLiteral("pieces"));
  ASSERT_TRUE(view.root());
  auto* scroller = qobject_cast<QQuickItem*>(view.object("pageScroller"));
  ASSERT_TRUE(scroller);
  EXPECT_TRUE(indicatorIn(scroller)) << "no indicator shows";
}

}  // namespace
}  // namespace korvessan::testing
