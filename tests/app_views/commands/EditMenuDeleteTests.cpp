// The Edit menu's Delete on a focused field: the selection goes and is not
// kept anywhere; with nothing selected the field stays as it was.
#include "app_views/KitViewHarness.hpp"

#include "app/commands/MenuBarModel.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

const char* fieldView = R"(
import QtQuick
Item {
    TextInput {
        objectName: "field"
        width: 300
        height: 24
        text: "harbour ferry"
        focus: true
    }
}
)";

void runDelete() {
  for (const MenuBarMenu& menu : MenuBarModel::menus(nullptr, nullptr, nullptr))
    if (menu.title == "Edit")
      for (const GateMenuEntry& entry : menu.entries)
        if (entry.title == "Delete") return entry.action();
  ADD_FAILURE() << "no Edit › Delete";
}

TEST(EditMenuDelete, TakesTheFocusedFieldsSelectionAway) {
  registerApplicationViews();
  KitView view(fieldView, QSize(400, 100), "commands");
  QObject* field = view.object(QStringLiteral("field"));
  ASSERT_TRUE(field);
  QMetaObject::invokeMethod(field, "forceActiveFocus");
  view.run();
  ASSERT_EQ(QGuiApplication::focusObject(), field);

  QMetaObject::invokeMethod(field, "select", Q_ARG(int, 0), Q_ARG(int, 8));
  runDelete();
  view.run();
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("ferry"));

  // Nothing selected: nothing goes.
  QMetaObject::invokeMethod(field, "deselect");
  runDelete();
  view.run();
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("ferry"));
}

}  // namespace
