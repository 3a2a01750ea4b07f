// The film window's own keys in a real Qt Quick window: "?" toggles the
// shortcuts overlay, typing in a field keeps it, Escape closes the overlay
// from inside the field, and another window's keys are left alone.

#include "app/rooms/system/WindowKeys.hpp"
#include "app/fixtures/SampleFilm.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QQuickWindow>

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using testing::KitView;

TEST(WindowKeysView, QuestionMarkTogglesTheOverlayButNotWhileTyping) {
  auto film = SampleFilm::make(Room::cut);
  KitView view(R"(
    import QtQuick
    Item {
        TextInput { objectName: "field"; width: 200; height: 24 }
    }
  )");
  WindowKeys keys;
  keys.install(*film, &view.window());
  auto overlay = [&] { return film->layers().showShortcuts(); };

  QTest::keyClick(&view.window(), '?');
  view.run();
  EXPECT_TRUE(overlay());
  QTest::keyClick(&view.window(), '?');
  view.run();
  EXPECT_FALSE(overlay());
  QTest::keyClick(&view.window(), Qt::Key_Question, Qt::ControlModifier);
  view.run();
  EXPECT_FALSE(overlay());

  auto* field = qobject_cast<QQuickItem*>(view.object("field"));
  ASSERT_TRUE(field);
  field->forceActiveFocus();
  view.run();
  EXPECT_TRUE(TextInput::hasFocus());
  QTest::keyClick(&view.window(), '?');
  view.run();
  EXPECT_FALSE(overlay());
  EXPECT_EQ(field->property("text").toString(), "?");

  film->layers().setShowShortcuts(true);
  QTest::keyClick(&view.window(), Qt::Key_Escape);
  view.run();
  EXPECT_FALSE(overlay());

  // Once removed, "?" is the field's again.
  keys.remove();
  QTest::keyClick(&view.window(), '?');
  view.run();
  EXPECT_EQ(field->property("text").toString(), "??");
  EXPECT_FALSE(overlay());
}

TEST(WindowKeysView, AnotherWindowsKeysAreNeverTaken) {
  auto film = SampleFilm::make(Room::cut);
  KitView mainView(R"(import QtQuick; Item {})");
  KitView other(R"(import QtQuick; Item {})");
  WindowKeys keys;
  keys.install(*film, &mainView.window());
  QTest::keyClick(&other.window(), '?');
  other.run();
  EXPECT_FALSE(film->layers().showShortcuts());
  QTest::keyClick(&mainView.window(), '?');
  mainView.run();
  EXPECT_TRUE(film->layers().showShortcuts());
}

}  // namespace
}  // namespace korvessan
