// Tab and Shift+Tab walk every field and control of the rooms' forms in
// reading order, the hand-drawn controls among them: the note composer's
// kind chips, the look sheet's strength and its tiles.
#include "app/models/FilmModel.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// What holds the keyboard: its accessible name, else its object name, else
// that of the nearest item above it that has one.
QString holding(QQuickWindow& window) {
  for (QQuickItem* at = window.activeFocusItem(); at; at = at->parentItem()) {
    if (at->objectName() != "") return at->objectName();
  }
  return {};
}

struct Form {
  const char* name;
  const char* folder;
  const char* qml;
  const char* first;  // the stop the walk starts from
  QStringList order;  // every stop after it, in reading order
};

const std::vector<Form> forms = {
    {"the note composer",
     "rooms/notes",
     R"(
import QtQuick
import Korvessan
Item {
    property var film: null
    NoteWriting { objectName: "composer"; width: 420; film: parent.film }
})",
     "noteEditor",
     {"kind-feeling", "kind-story", "kind-pace", "kind-picture", "kind-sound", "doneButton"}},
    {"the look sheet's strength and tiles",
     "rooms/looks",
     R"(
import QtQuick
import Korvessan
Item {
    id: form
    property var film: null
    property string picked: ""
    Column {
        spacing: 8
        TextInput { objectName: "search"; width: 200; height: 20; text: "warm" }
        LookSlider { objectName: "strengthSlider"; width: 100; label: "Strength"; value: 0.5 }
        Row {
            LookTile { tile: ({ "id": "a", "name": "Warm", "text": "Warm", "help": "", "spoken": "Warm", "selected": false, "unreadable": false }); onPicked: id => form.picked = id }
            LookTile { tile: ({ "id": "b", "name": "Cool", "text": "Cool", "help": "", "spoken": "Cool", "selected": false, "unreadable": false }); onPicked: id => form.picked = id }
        }
    }
})",
     "search",
     {"strengthSlider", "tile-Warm", "tile-Cool"}},
};

TEST(FormTabs, TabAndShiftTabWalkEveryFieldAndControlInReadingOrder) {
  Shell::registerTypes();
  registerApplicationViews();
  FilmModel film;
  for (const auto& f : forms) {
    SCOPED_TRACE(f.name);
    KitView view(f.qml, QSize(700, 500), f.folder);
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    auto* first = qobject_cast<QQuickItem*>(view.object(f.first));
    ASSERT_TRUE(first) << f.first;
    ASSERT_TRUE(view.runUntil([&] { return first->width() > 0; }));
    first->forceActiveFocus();
    view.run();
    QStringList walked;
    for (int i = 0; i < f.order.size(); ++i) {
      view.key(Qt::Key_Tab);
      walked << holding(view.window());
    }
    EXPECT_EQ(walked, f.order);
    QStringList back;
    for (int i = f.order.size() - 2; i >= 0; --i) {
      view.key(Qt::Key_Backtab);
      back << holding(view.window());
    }
    QStringList expected;
    for (int i = f.order.size() - 2; i >= 0; --i) expected << f.order[i];
    EXPECT_EQ(back, expected) << "Shift+Tab goes back the same way";
  }
}

// The look tiles answer Space and Return once Tab has brought the keyboard to them.
TEST(FormTabs, TheLookTilesAnswerTheirKeys) {
  Shell::registerTypes();
  registerApplicationViews();
  KitView view(forms[1].qml, QSize(700, 500), forms[1].folder);
  ASSERT_TRUE(view.root());
  auto* slider = qobject_cast<QQuickItem*>(view.object("strengthSlider"));
  ASSERT_TRUE(slider);
  slider->forceActiveFocus();
  view.key(Qt::Key_Tab);
  view.key(Qt::Key_Space);
  EXPECT_EQ(view.get("picked").toString(), "a");
  view.key(Qt::Key_Tab);
  view.key(Qt::Key_Return);
  EXPECT_EQ(view.get("picked").toString(), "b");
}

}  // namespace
}  // namespace korvessan::testing
