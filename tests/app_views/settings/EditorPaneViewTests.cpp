// The live Editor pane over a settings folder and a film in temp folders of
// the test's own: a card chosen by a click or keys writes "defaultLatitude"
// in the preferences file and, once, the film's directing state (read back
// with the sqlite3 shell); "exact" holds the two-ways switch; the conflict
// order moves by Alt+arrows, a drag onto another row and the accessible
// increment.
#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/json/Json.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QTest>

#include <fstream>
#include <sstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

const char* editorScene = R"(
import QtQuick
import Korvessan
import Korvessan.Settings
Item {
    id: root
    property var film: null
    SettingsView { id: view; width: 940; height: 760; app: root.film ? ({ film: root.film }) : null; panes: SettingsPanes {} }
}
)";

std::vector<std::string> directingSummaries(const fs::path& film) {
  ChildLaunch how;
  how.program = "sqlite3";
  how.arguments = {(film / "project.sqlite").string(),
                   "SELECT summary FROM events WHERE kind = 'directing.updated' ORDER BY id;"};
  const ChildRun done = ChildProcesses::run(how);
  EXPECT_EQ(done.termination.status, 0) << done.errors;
  std::vector<std::string> lines;
  std::istringstream in(done.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The preferences file as written (each value under its kind), not as the
// program reads it back.
std::string storedInFile(const fs::path& config, const std::string& key) {
  std::ifstream in(config / (std::string(program_invocation_short_name) + ".json"));
  std::stringstream bytes;
  bytes << in.rdbuf();
  const JSONValue doc = json::parse(bytes.str());
  if (!doc.contains(key) || !doc[key].is_object() || !doc[key].contains("string")) return "";
  return doc[key]["string"].get<std::string>();
}

// A list's rows are no QObject children of anything named: found through
// the item tree below the list.
QQuickItem* below(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (auto* child : item->childItems())
    if (auto* found = below(child, name)) return found;
  return nullptr;
}

QPointF centreOf(QQuickItem* item) {
  EXPECT_TRUE(item);
  return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) : QPointF();
}

struct EditorPaneView : ::testing::Test {
  TestFolder folder;
  ScopedEnv config{"KORVESSAN_CONFIG_DIR", (folder.path() / "config").string()};
  void SetUp() override {
    AppPreferences::set(AppPreferences::Key::settingsTab, std::string("editor"));
    registerApplicationViews();
  }
};

TEST_F(EditorPaneView, ACardChosenByClickOrKeysReachesThePreferenceAndTheOpenFilmOnce) {
  const fs::path at = folder.path() / "Harbour.korvessan";
  ProjectStore::create(at, "Harbour");
  FilmModel film(at);
  film.refresh(true);
  ASSERT_TRUE(film.runtime());
  const auto before = directingSummaries(at);

  KitView view(QString::fromUtf8(editorScene), QSize(940, 760), QStringLiteral("rooms/settings"));
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object(QStringLiteral("editorPane")));
  // Tab walks what shows: the pane first fades in.
  auto* pane = view.get(QStringLiteral("settingsPane"), "item").value<QQuickItem*>();
  ASSERT_TRUE(pane);
  ASSERT_TRUE(view.runUntil([&] { return pane->opacity() == 1; }));
  EXPECT_TRUE(view.get(QStringLiteral("latitudeCard-faithful"), "selected").toBool()) << "the factory value";

  view.click(view.centre(QStringLiteral("latitudeCard-free")));
  EXPECT_EQ(storedInFile(folder.path() / "config", "defaultLatitude"), "free");
  EXPECT_TRUE(view.get(QStringLiteral("latitudeCard-free"), "selected").toBool());
  EXPECT_FALSE(view.get(QStringLiteral("latitudeCard-faithful"), "selected").toBool());
  EXPECT_EQ(film.directing().latitude, Latitude::free);
  auto after = directingSummaries(at);
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back(), "Freedom: Take a pass");

  // The focused card again, by Space: the preference again, the film untouched.
  view.key(Qt::Key_Space);
  EXPECT_EQ(directingSummaries(at).size(), after.size());
  EXPECT_FALSE(film.error());

  // Shift+Tab to "Read between the lines", Return: one more event.
  QTest::keyClick(&view.window(), Qt::Key_Backtab, Qt::ShiftModifier);
  view.run();
  view.key(Qt::Key_Return);
  EXPECT_EQ(storedInFile(folder.path() / "config", "defaultLatitude"), "faithful");
  after = directingSummaries(at);
  ASSERT_EQ(after.size(), before.size() + 2);
  EXPECT_EQ(after.back(), "Freedom: Read between the lines");
}

// For assistive technology a card is a button read as its title, its
// description the hint, and the chosen card carries the selected state.
TEST_F(EditorPaneView, EachCardReadsAsAButtonWithItsHintAndTheChosenOneSelected) {
  AppPreferences::set(AppPreferences::Key::defaultLatitude, std::string("exact"));
  KitView view(QString::fromUtf8(editorScene), QSize(940, 760), QStringLiteral("rooms/settings"));
  struct Case {
    const char* card;
    const char* title;
    const char* hint;
    bool selected;
  };
  const Case cases[] = {
      {"latitudeCard-exact", "Do what I wrote",
       "Changes only what each note names. Never offers options. Asks when a note is unclear.", true},
      {"latitudeCard-faithful", "Read between the lines",
       "Interprets what you meant. May touch the shots around a note. Cuts Feeling notes two ways.", false},
      {"latitudeCard-free", "Take a pass",
       "May also suggest changes no note asked for. Each one is marked Unasked and waits for your OK.", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(view.object(QString::fromUtf8(c.card)));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_EQ(card->text(QAccessible::Name).toStdString(), c.title);
    EXPECT_EQ(card->text(QAccessible::Description).toStdString(), c.hint);
    EXPECT_EQ(bool(card->state().selected), c.selected);
    EXPECT_TRUE(card->state().selectable);
  }
}

// Tab from card to card: the one holding the keyboard shows it as the
// kit's buttons do, with the focus ring round it, and no other does.
TEST_F(EditorPaneView, TheCardHoldingTheKeyboardShowsTheFocusRing) {
  KitView view(QString::fromUtf8(editorScene), QSize(940, 760), QStringLiteral("rooms/settings"));
  auto* pane = view.get(QStringLiteral("settingsPane"), "item").value<QQuickItem*>();
  ASSERT_TRUE(pane);
  ASSERT_TRUE(view.runUntil([&] { return pane->opacity() == 1; }));
  const char* cards[] = {"latitudeCard-exact", "latitudeCard-faithful", "latitudeCard-free"};
  auto ring = [&](const char* card) -> QQuickItem* {
    auto* item = qobject_cast<QQuickItem*>(view.object(QString::fromUtf8(card)));
    if (!item) return nullptr;
    for (QQuickItem* child : item->childItems())
      if (child->objectName() == QStringLiteral("focusRing")) return child;
    return nullptr;
  };
  qobject_cast<QQuickItem*>(view.object(QString::fromUtf8(cards[0])))->forceActiveFocus(Qt::TabFocusReason);
  view.run();
  for (int at = 0; at < 3; ++at) {
    SCOPED_TRACE(cards[at]);
    for (int other = 0; other < 3; ++other) {
      QQuickItem* r = ring(cards[other]);
      ASSERT_TRUE(r) << cards[other] << " has no focus ring";
      EXPECT_EQ(r->isVisible(), other == at) << cards[other];
    }
    view.key(Qt::Key_Tab);
  }
}

TEST_F(EditorPaneView, DoWhatIWroteHoldsTheTwoWaysSwitchAndUnknownTextSelectsNoCard) {
  KitView view(QString::fromUtf8(editorScene), QSize(940, 760), QStringLiteral("rooms/settings"));
  const QString twoWays = QStringLiteral("cutFeelingTwoWaysSwitch");
  EXPECT_TRUE(view.get(twoWays, "enabled").toBool());
  // No film open: the preference alone.
  view.click(view.centre(QStringLiteral("latitudeCard-exact")));
  EXPECT_EQ(AppPreferences::text(AppPreferences::Key::defaultLatitude), std::optional<std::string>("exact"));
  EXPECT_FALSE(view.get(twoWays, "enabled").toBool());
  EXPECT_TRUE(view.get(twoWays, "on").toBool()) << "the stored value is kept";
  view.click(view.centre(twoWays));
  EXPECT_EQ(AppPreferences::boolean("cutFeelingTwoWays"), std::optional<bool>(true)) << "a held switch takes no click";
  view.click(view.centre(QStringLiteral("latitudeCard-free")));
  EXPECT_TRUE(view.get(twoWays, "enabled").toBool());
  view.click(view.centre(twoWays));
  EXPECT_EQ(AppPreferences::boolean("cutFeelingTwoWays"), std::optional<bool>(false));

  // Each switch writes its own key at once.
  for (const auto& [name, key] : {std::pair{"waitForReadBackSwitch", "waitForReadBack"},
                                  std::pair{"askBeforeGuessingSwitch", "askBeforeGuessing"}}) {
    SCOPED_TRACE(key);
    view.click(view.centre(QString::fromUtf8(name)));
    EXPECT_EQ(AppPreferences::boolean(key), std::optional<bool>(false));
    EXPECT_FALSE(view.get(QString::fromUtf8(name), "on").toBool());
  }

  AppPreferences::set(AppPreferences::Key::defaultLatitude, std::string("daring"));
  view.run();
  for (const char* card : {"latitudeCard-exact", "latitudeCard-faithful", "latitudeCard-free"})
    EXPECT_FALSE(view.get(QString::fromUtf8(card), "selected").toBool()) << card;
}

TEST_F(EditorPaneView, TheConflictOrderMovesByKeysDragAndTheAccessibleIncrement) {
  // Rows jump to their places, so each is where the pointer is sent next.
  AppPreferences::set("reduceMotion", SettingsStore::Value(std::string("on")));
  KitView view(QString::fromUtf8(editorScene), QSize(940, 760), QStringLiteral("rooms/settings"));
  const auto stored = [] { return AppPreferences::text("conflictOrder").value_or(""); };
  view.click(view.centre(QStringLiteral("changeConflictOrder")));
  auto* list = qobject_cast<QQuickItem*>(view.object(QStringLiteral("conflictOrderList")));
  const auto row = [&](const char* kind) { return below(list, QStringLiteral("conflictRow-") + QLatin1String(kind)); };
  ASSERT_TRUE(view.runUntil([&] { return row("feeling") && row("feeling")->isVisible(); }));
  auto* feeling = row("feeling");
  feeling->forceActiveFocus();
  view.run();
  EXPECT_EQ(view.get(QStringLiteral("conflictOrderList"), "focused").toString(), QStringLiteral("feeling"));

  // Alt+Up on the first row and a bare arrow change nothing and store nothing.
  QTest::keyClick(&view.window(), Qt::Key_Up, Qt::AltModifier);
  QTest::keyClick(&view.window(), Qt::Key_Down);
  view.run();
  EXPECT_EQ(stored(), "feeling,story,pace,picture,sound");
  EXPECT_EQ(storedInFile(folder.path() / "config", "conflictOrder"), "") << "nothing written";

  QTest::keyClick(&view.window(), Qt::Key_Down, Qt::AltModifier);
  view.run();
  EXPECT_EQ(stored(), "story,feeling,pace,picture,sound");
  EXPECT_TRUE(feeling->hasActiveFocus()) << "the moved row keeps the focus";
  EXPECT_EQ(view.get(QStringLiteral("conflictSummary"), "text").toString().toStdString(),
            "Story › Feeling › Pace › Picture › Sound");

  // The accessible increment lowers the rank; decrement raises it again.
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(feeling);
  ASSERT_TRUE(spoken && spoken->actionInterface());
  EXPECT_EQ(spoken->text(QAccessible::Name).toStdString(), "Feeling, 2 of 5");
  EXPECT_EQ(spoken->text(QAccessible::Description).toStdString(), "How it should feel");
  spoken->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  view.run();
  EXPECT_EQ(stored(), "story,pace,feeling,picture,sound");
  spoken->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  view.run();
  EXPECT_EQ(stored(), "story,feeling,pace,picture,sound");

  // Sound dragged onto Story: it takes Story's place, and the highlight goes.
  const QPointF from = centreOf(row("sound"));
  const QPointF to = centreOf(row("story"));
  view.press(from);
  for (int step = 1; step <= 10; ++step) view.move(from + (to - from) * (step / 10.0));
  EXPECT_EQ(view.get(QStringLiteral("conflictOrderList"), "dragging").toString(), QStringLiteral("sound"));
  // The drop is where the preview's centre is, and the preview can start
  // following a few pixels late (on a loaded machine, after the drag
  // threshold): the pointer goes on up, as a hand would, until the preview
  // is over Story's row.
  const auto overStory = [&] {
    auto* preview = below(row("sound"), QStringLiteral("conflictDragPreview"));
    if (!preview || !row("story")) return false;
    return row("story")->contains(
        preview->mapToItem(row("story"), QPointF(preview->width() / 2, preview->height() / 2)));
  };
  QPointF pointer = to;
  for (int step = 0; step < 40 && !overStory(); ++step) view.move(pointer -= QPointF(0, 2));
  EXPECT_TRUE(overStory()) << "the preview never reached Story's row";
  view.release(pointer);
  EXPECT_EQ(stored(), "sound,story,feeling,pace,picture");
  EXPECT_EQ(view.get(QStringLiteral("conflictOrderList"), "dragging").toString(), QString());

  // The row's right-click menu: "Move up".
  view.window().contentItem()->setFocus(true);
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, centreOf(row("pace")).toPoint());
  view.run();
  QQuickItem* moveUp = nullptr;
  std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
    if (item->isVisible() && item->property("text").toString() == QStringLiteral("Move up")) moveUp = item;
    for (auto* child : item->childItems()) find(child);
  };
  // The menu is laid out a turn or two after it shows, later on a loaded
  // machine: the click waits until "Move up" stays where it is.
  QPointF at;
  ASSERT_TRUE(view.runUntil([&] {
    moveUp = nullptr;
    find(view.window().contentItem());
    if (!moveUp || moveUp->width() <= 0) return false;
    const QPointF now = centreOf(moveUp);
    const bool still = now == at;
    at = now;
    return still;
  })) << "no menu";
  view.click(at);
  EXPECT_TRUE(view.runUntil([&] { return stored() == "sound,story,pace,feeling,picture"; })) << stored();
  // The menu goes before the next press, which would otherwise land on its "Move down".
  EXPECT_TRUE(view.runUntil([&] {
    moveUp = nullptr;
    find(view.window().contentItem());
    return moveUp == nullptr;
  })) << "the menu stayed open";

  // Onto itself: refused, the highlight cleared all the same. The rows slide
  // into their places after the move, later on a loaded machine: the press
  // waits until "pace" stays where it is, or it lands where "feeling" goes.
  QPointF pace;
  QElapsedTimer since;
  since.start();
  ASSERT_TRUE(view.runUntil([&] {
    const QPointF now = centreOf(row("pace"));
    if (now != pace) since.restart();
    pace = now;
    return since.elapsed() >= 150;
  }));
  view.press(pace);
  for (int step = 1; step <= 6; ++step) view.move(pace + QPointF(step * 4, 0));
  view.release(pace + QPointF(24, 0));
  EXPECT_EQ(stored(), "sound,story,pace,feeling,picture");
  EXPECT_EQ(view.get(QStringLiteral("conflictOrderList"), "dragging").toString(), QString());
}

// Reordering slides on the settle curve, and not at all under reduced motion.
TEST_F(EditorPaneView, TheRowsSlideUnlessMotionIsReduced) {
  for (const auto& [setting, still] : {std::pair{"on", true}, std::pair{"off", false}}) {
    SCOPED_TRACE(setting);
    AppPreferences::set("reduceMotion", SettingsStore::Value(std::string(setting)));
    KitView view(QString::fromUtf8(editorScene), QSize(940, 760), QStringLiteral("rooms/settings"));
    view.click(view.centre(QStringLiteral("changeConflictOrder")));
    ASSERT_TRUE(view.object(QStringLiteral("conflictOrderList")));
    // The settle's 0.22 s, in milliseconds.
    EXPECT_EQ(view.get(QStringLiteral("conflictOrderList"), "slide").toInt(), still ? 0 : 220);
  }
}

// A row that takes or leaves the first place gains or loses its top line
// with the order's settle, at the frames between as the rows slide.
TEST_F(EditorPaneView, TheFirstRowsLineComesAndGoesWithTheSlide) {
  AppPreferences::set("reduceMotion", SettingsStore::Value(std::string("off")));
  SteppedAnimationTime steps;
  KitView view(QString::fromUtf8(editorScene), QSize(940, 760), QStringLiteral("rooms/settings"));
  view.click(view.centre(QStringLiteral("changeConflictOrder")));
  auto* list = qobject_cast<QQuickItem*>(view.object(QStringLiteral("conflictOrderList")));
  ASSERT_TRUE(list);
  const auto row = [&](const char* kind) { return below(list, QStringLiteral("conflictRow-") + QLatin1String(kind)); };
  ASSERT_TRUE(view.runUntil([&] { return row("feeling") && row("feeling")->isVisible(); }));
  const auto line = [&](const char* kind) {
    for (auto* child : row(kind)->childItems())
      if (child->objectName() == QLatin1String("conflictRowHairline")) return child->opacity();
    return -1.0;
  };
  const auto frame = [&] {
    steps.step(16);
    view.run();
  };
  for (int i = 0; i < 30; ++i) frame();
  const std::string before = AppPreferences::text("conflictOrder").value_or("");
  ASSERT_EQ(before.rfind("feeling", 0), 0u) << before;
  const std::string second =
      before.substr(before.find(',') + 1, before.find(',', before.find(',') + 1) - before.find(',') - 1);
  ASSERT_EQ(line("feeling"), 0);
  ASSERT_EQ(line(second.c_str()), 1);
  row("feeling")->forceActiveFocus();
  view.run();
  QTest::keyClick(&view.window(), Qt::Key_Down, Qt::AltModifier);
  view.run();
  ASSERT_NE(AppPreferences::text("conflictOrder").value_or(""), before) << "the row did not move";
  int between = 0;
  for (int i = 0; i < 30; ++i) {
    frame();
    const double comes = line("feeling"), goes = line(second.c_str());
    between += comes > 0.05 && comes < 0.95;
    EXPECT_NEAR(comes + goes, 1, 1e-9) << "the lines don't trade places together";
  }
  EXPECT_EQ(line("feeling"), 1);
  EXPECT_EQ(line(second.c_str()), 0);
  EXPECT_GE(between, 3) << "the line came at once";
}

// Reduce motion turned on or off while the list shows holds from the next
// move; the row dragged shows its name on the system's pop surface.
TEST_F(EditorPaneView, TheRowsTakeAChangeOfReducedMotionAtTheNextMoveAndTheDragShowsAPopCard) {
  AppPreferences::set("reduceMotion", SettingsStore::Value(std::string("off")));
  KitView view(QString::fromUtf8(editorScene), QSize(940, 760), QStringLiteral("rooms/settings"));
  view.click(view.centre(QStringLiteral("changeConflictOrder")));
  auto* list = qobject_cast<QQuickItem*>(view.object(QStringLiteral("conflictOrderList")));
  ASSERT_TRUE(list);
  const auto row = [&](const char* kind) { return below(list, QStringLiteral("conflictRow-") + QLatin1String(kind)); };
  ASSERT_TRUE(view.runUntil([&] { return row("feeling") && row("feeling")->isVisible(); }));
  row("feeling")->forceActiveFocus();
  view.run();
  for (const auto& [setting, slide] : {std::pair{"on", 0}, std::pair{"off", 220}, std::pair{"on", 0}}) {
    SCOPED_TRACE(setting);
    AppPreferences::set("reduceMotion", SettingsStore::Value(std::string(setting)));
    const std::string before = AppPreferences::text("conflictOrder").value_or("");
    QTest::keyClick(&view.window(), before.rfind("feeling", 0) == 0 ? Qt::Key_Down : Qt::Key_Up, Qt::AltModifier);
    view.run();
    EXPECT_NE(AppPreferences::text("conflictOrder").value_or(""), before) << "the row did not move";
    EXPECT_EQ(view.get(QStringLiteral("conflictOrderList"), "slide").toInt(), slide);
  }
  auto* preview = below(row("sound"), QStringLiteral("conflictDragPreview"));
  ASSERT_TRUE(preview);
  auto* card = below(preview, QStringLiteral("systemPopBackground"));
  ASSERT_TRUE(card) << "the drag preview is no pop card";
  EXPECT_EQ(card->property("radius").toDouble(), 8);
  EXPECT_EQ(card->size(), preview->size());
}

}  // namespace
}  // namespace korvessan::testing
