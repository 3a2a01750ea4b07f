// The editor popover's row of actions as drawn: Return presses the state's
// one default button, and a run that failed offers its own ways on, never a
// button without a name.
#include "app/AppTestSupport.hpp"
#include "app/fixtures/SampleFilm.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/notes/NotesFixtures.hpp"
#include "app/rooms/runs/RunsFixtures.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/DirectingFixture.hpp"
#include "editor/programs/EditorSetup.hpp"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing {
namespace {

// Loads EditorPopover into a small scene, arranges a film's state and checks what is drawn,
// through the item tree, the keyboard and the accessibility tree. The shared scene's Loader stays
// inactive until `film` is set, so a case arranges its state first and the popover is made with it
// in place. Cases then wait with runUntil for the items they need before reading them. Presses are
// judged by what they leave in the film's layers, tabs and room or in AppPreferences, not by a
// signal from the button.
const char* actionsScene = R"(
import QtQuick
import Korvessan
Item {
    property var film: null
    Loader {
        objectName: "slot"
        width: 360
        active: parent.film !== null
        sourceComponent: EditorPopover { film: parent.parent.film }
    }
}
)";

// The shown kit buttons of the popover's status section, by their texts.
std::vector<QString> shownButtons(QQuickItem* root) {
  std::vector<QString> out;
  // `inStatus` is passed by value, so it turns true for the status section and all below it, yet
  // stays false for that section's siblings. isVisible() already counts hidden ancestors, so
  // leaving a hidden item early misses no shown button.
  std::function<void(QQuickItem*, bool)> walk = [&](QQuickItem* item, bool inStatus) {
    if (!item->isVisible()) return;
    inStatus = inStatus || item->objectName() == QStringLiteral("statusSection");
    // property() gives an invalid QVariant for a property the item lacks, so having both
    // `iconOnly` and `kind` marks a kit button without needing its C++ type.
    if (inStatus && item->property("iconOnly").isValid() && item->property("kind").isValid()) {
      // A button without a text goes in as an empty string, so comparing with the expected list
      // fails on it. The return keeps the button's own inner items out of the list.
      out.push_back(item->property("text").toString());
      return;
    }
    for (QQuickItem* child : item->childItems()) walk(child, inStatus);
  };
  walk(root, false);
  return out;
}

TEST(EditorPopoverActions, ReturnPressesTheDefaultButton) {
  registerApplicationViews();
  FilmModel film;
  Turnover t;
  t.id = "t1";
  t.kind = "notes";
  t.state = TurnoverState::cutting;
  t.noteIDs = {"n1"};
  film.state().setTurnovers({t});
  EditorQuestion question;
  question.id = "q1";
  question.kind = "question";
  film.state().setQuestions({question});
  // The scene loads the popover directly, so this flag does not make it appear. It is set so that
  // finding it false at the end shows the press closed the popover.
  film.layers().setShowEditorPopover(true);
  // Declared after the film, the view is destroyed before it, so the model outlives the scene that
  // refers to it. The other cases keep the same order.
  KitView view(actionsScene, QSize(400, 900), "rooms/system");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.runUntil([&] { return !shownButtons(view.root()).empty(); }));
  EXPECT_EQ(shownButtons(view.root()), (std::vector<QString>{"Answer"}));
  view.window().requestActivate();
  // Focus goes to the popover and no button is named, so Return has to find its way to the default
  // button.
  QQuickItem* popover = qobject_cast<QQuickItem*>(view.object(QStringLiteral("editorStatusPopover")));
  ASSERT_TRUE(popover);
  popover->forceActiveFocus();
  view.key(Qt::Key_Return);
  // The press must do two things: bring the notes to their questions tab and close the popover.
  EXPECT_EQ(film.writing().notesTab(), NotesTab::questions);
  EXPECT_FALSE(film.layers().showEditorPopover());
}

TEST(EditorPopoverActions, AFailedRunOffersItsOwnWaysOn) {
  registerApplicationViews();
  auto film = NotesFixtures::cuttingFilm({{1, NoteProgress::done}, {3, NoteProgress::working}}, {1}, 60, std::nullopt);
  film->runs().setPreviewStarts(true);
  EditorRun run = RunsFixtures::run(EditorRunState::failed, EditorRunReason::notSignedIn);
  run.program = "codex";
  film->runs().setRuns({run});
  // Checks the premise first: if the failed run did not put the pill in its stopped state, the
  // case ends here and not with a puzzling list of buttons.
  ASSERT_EQ(film->queries().pill().kind, EditorPillState::Case::stopped);
  KitView view(actionsScene, QSize(400, 900), "rooms/system");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.runUntil([&] { return !shownButtons(view.root()).empty(); }));
  // Comparing whole vectors fixes the order and the number of buttons as well as their texts, so
  // an extra or unnamed button fails too.
  EXPECT_EQ(shownButtons(view.root()), (std::vector<QString>{"Open a terminal", "Try again"}));
}

// A checklist row stands on one middle: the progress mark's box, the
// number and the note's text centred on the row, the 12-point text's line
// taller than the mark's 14-point box.
TEST(EditorPopoverActions, AChecklistRowsPartsShareItsMiddle) {
  registerApplicationViews();
  auto film = NotesFixtures::cuttingFilm({{1, NoteProgress::done}, {3, NoteProgress::working}}, {1}, 60, std::nullopt);
  ASSERT_EQ(film->queries().pill().kind, EditorPillState::Case::working);
  KitView view(actionsScene, QSize(400, 900), "rooms/system");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  std::vector<QQuickItem*> rows;
  ASSERT_TRUE(view.runUntil([&] {
    // runUntil may call this several times; without the clear, rows from an earlier pass would be
    // listed twice or point to items since removed.
    rows.clear();
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      if (item->objectName().startsWith(QStringLiteral("check-"))) rows.push_back(item);
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(view.root());
    return !rows.empty();
  }));
  for (QQuickItem* row : rows) {
    const auto parts = row->childItems();
    // The parts are read by position, the mark first and the text third, so the count is asserted
    // before indexing.
    ASSERT_EQ(parts.size(), 3) << row->objectName().toStdString();
    // The heights must differ for the check below to mean anything: parts of one height aligned at
    // the top would share a middle anyway. In a row 18 high, a 14-high box passes at y 2 (2 + 7 =
    // 9) and fails at y 0, where its middle is 7.
    ASSERT_GT(parts[2]->height(), parts[0]->height()) << "the text's line is the row's tallest part";
    for (QQuickItem* part : parts)
      EXPECT_NEAR(part->y() + part->height() / 2, row->height() / 2, 0.01)
          << row->objectName().toStdString() << " " << part->objectName().toStdString();
  }
}

// The director's own agent with notes turned over: the copy button is a
// normal one, not a ghost.
TEST(EditorPopoverActions, TheCopyRequestIsANormalButton) {
  registerApplicationViews();
  FilmModel film;
  film.runs().setPreviewStarts(false);
  Turnover t;
  t.id = "t1";
  t.kind = "notes";
  t.state = TurnoverState::waiting;
  t.noteIDs = {"n1"};
  film.state().setTurnovers({t});
  ASSERT_EQ(film.queries().pill().kind, EditorPillState::Case::waiting);
  KitView view(actionsScene, QSize(400, 900), "rooms/system");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem* copy = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      // A label inside the button can carry the same text, so `kind` must exist as well for the
      // item to count as the button.
      if (item->isVisible() && item->property("text").toString() == "Copy request for your editor" &&
          item->property("kind").isValid())
        copy = item;
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(view.root());
    return copy != nullptr;
  }));
  EXPECT_EQ(copy->property("kind").toString(), "normal");
}

// A film no editor has opened, run by the director's own agent: the hint and
// "Connect an editor…" share one row, the button at its end.
class EditorPopoverHint : public DirectingFixture {
protected:
  // Made with the fixture, after its DirectingFixture base and before the test body, so it is
  // there before a case makes its FilmModel and goes only after that film has gone.
  AppPlaces places;
};

TEST_F(EditorPopoverHint, TheHintAndConnectShareARow) {
  registerApplicationViews();
  // The braces matter: with parentheses this line would declare a function instead of making a
  // film.
  FilmModel film{std::filesystem::path(folder())};
  film.runs().setChoice(EditorRunsOn::yourOwn);
  KitView view(actionsScene, QSize(400, 900), "rooms/system");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem *hint = nullptr, *connect = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      const QString text = item->property("text").toString();
      if (text == "No editor has opened this film yet.") hint = item;
      if (text == QString::fromUtf8("Connect an editor…") && item->property("kind").isValid()) connect = item;
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(view.root());
    return hint && connect;
  })) << film.queries().pill().words();
  // The two items may have different parents, so their own x and y cannot be compared. Both
  // left-edge middles are mapped to the root's coordinates first.
  const QPointF hintAt = hint->mapToItem(view.root(), QPointF(0, hint->height() / 2));
  const QPointF connectAt = connect->mapToItem(view.root(), QPointF(0, connect->height() / 2));
  EXPECT_NEAR(hintAt.y(), connectAt.y(), 1) << "the hint and the button stand on two lines";
  // The button must begin at least 4 to the right of the hint's right edge: a hint ending at x 200
  // needs a button at 204 or beyond.
  EXPECT_GE(connectAt.x(), hint->mapToItem(view.root(), QPointF(hint->width(), 0)).x() + 4);
}

// The status section reads as one element: the title, the chip, the
// sentence and the own-session note together, none of them again on its own.
TEST_F(EditorPopoverHint, TheStatusSectionReadsAsOneElement) {
  registerApplicationViews();
  FilmModel film{std::filesystem::path(folder())};
  film.runs().setChoice(EditorRunsOn::yourOwn);
  KitView view(actionsScene, QSize(400, 900), "rooms/system");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem* section = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    section = qobject_cast<QQuickItem*>(view.object(QStringLiteral("statusSection")));
    // The section can exist before its sentence has text, so both are waited for.
    return section && !view.get(QStringLiteral("statusSentence"), "text").toString().isEmpty();
  }));
  const QString chip = view.get(QStringLiteral("statusChip"), "text").toString();
  const QString sentence = view.get(QStringLiteral("statusSentence"), "text").toString();
  const QString note = view.get(QStringLiteral("ownSessionNote"), "text").toString();
  // An empty part would leave stray commas in the expected name, and the checks below would say
  // nothing about it.
  ASSERT_FALSE(chip.isEmpty() || sentence.isEmpty() || note.isEmpty());
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(section);
  ASSERT_TRUE(spoken);
  EXPECT_EQ(spoken->text(QAccessible::Name), "Editor, " + chip + ", " + sentence + ", " + note);
  QStringList inside;
  // Gathers the names of all descendants but not the section's own, which rightly holds every
  // part. A null child is skipped.
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
    for (int i = 0; i < at->childCount(); ++i)
      if (QAccessibleInterface* child = at->child(i)) {
        inside << child->text(QAccessible::Name);
        walk(child);
      }
  };
  walk(spoken);
  // contains() on the list matches whole names, so each of these fails only where a descendant
  // bears exactly that text.
  for (const QString& told : {QStringLiteral("Editor"), sentence, note}) {
    SCOPED_TRACE(told.toStdString());
    EXPECT_FALSE(inside.contains(told)) << inside.join(" | ").toStdString();
  }
}

// The freedom rows are buttons to the keyboard and to assistive technology as
// well: Tab reaches them, Space and the accessible press choose, and the
// choice reaches the preference.
TEST_F(EditorPopoverHint, TheFreedomRowsAreReachedByTabAndPressedBySpace) {
  registerApplicationViews();
  // A film with nothing in work, so nothing locks the rows.
  FilmModel film;
  KitView view(actionsScene, QSize(400, 900), "rooms/system");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  // The cast below is used without a check, so the popover must exist before the case goes on.
  ASSERT_TRUE(view.runUntil([&] { return view.object(QStringLiteral("editorStatusPopover")) != nullptr; }));
  view.window().requestActivate();
  qobject_cast<QQuickItem*>(view.object(QStringLiteral("editorStatusPopover")))->forceActiveFocus();
  auto focused = [&] {
    QQuickItem* item = view.window().activeFocusItem();
    // With nothing focused this gives an empty name, which matches no row, so the loop simply goes
    // on to the next Tab.
    return item ? item->objectName() : QString();
  };
  // Twelve presses is the limit, so a row Tab cannot reach ends in the assertion below and not in
  // an endless loop. Each press is followed by a run, so the focus is read after the scene has
  // handled it.
  for (int i = 0; i < 12 && focused() != QStringLiteral("latitude-free"); ++i) {
    QTest::keyClick(&view.window(), Qt::Key_Tab);
    view.run();
  }
  ASSERT_EQ(focused(), QStringLiteral("latitude-free"))
      << "Tab never reached \"Take a pass\"; the pill: " << film.queries().pill().words();
  // The search starts from the focused row, so a ring belonging to another row cannot satisfy the
  // check.
  auto* ring = qobject_cast<QQuickItem*>(view.window().activeFocusItem()->findChild<QObject*>("focusRing"));
  ASSERT_TRUE(ring);
  EXPECT_TRUE(ring->isVisible()) << "the focused row shows it";
  view.key(Qt::Key_Space);
  EXPECT_EQ(AppPreferences::text(AppPreferences::Key::defaultLatitude), std::optional<std::string>("free"));

  QQuickItem* exact = nullptr;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == QStringLiteral("latitude-exact")) exact = item;
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(view.root());
  ASSERT_TRUE(exact);
  // The second row is pressed through its accessible action, with neither focus nor key. As Space
  // has just stored "free", reading "exact" afterwards proves this press took effect.
  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(exact);
  ASSERT_TRUE(button && button->actionInterface());
  EXPECT_EQ(button->role(), QAccessible::Button);
  button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  view.run();
  EXPECT_EQ(AppPreferences::text(AppPreferences::Key::defaultLatitude), std::optional<std::string>("exact"));
}

// So are the rows of what happened last: Tab reaches the newest, Space opens
// its room and closes the popover.
TEST(EditorPopoverActions, ARecentRowIsReachedByTabAndPressedBySpace) {
  registerApplicationViews();
  // The film starts in dailies, so ending in the cut room shows that the row's press changed the
  // room.
  auto film = SampleFilm::make(Room::dailies);
  film->layers().setShowEditorPopover(true);
  KitView view(actionsScene, QSize(400, 900), "rooms/system");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.runUntil([&] { return view.object(QStringLiteral("editorStatusPopover")) != nullptr; }));
  view.window().requestActivate();
  qobject_cast<QQuickItem*>(view.object(QStringLiteral("editorStatusPopover")))->forceActiveFocus();
  auto focused = [&] {
    QQuickItem* item = view.window().activeFocusItem();
    return item ? item->objectName() : QString();
  };
  for (int i = 0; i < 12 && !focused().startsWith(QStringLiteral("recent-")); ++i) {
    QTest::keyClick(&view.window(), Qt::Key_Tab);
    view.run();
  }
  // The loop stops at the first recent row it meets, so this also requires the newest to come
  // before the others in Tab order.
  ASSERT_EQ(focused(), QStringLiteral("recent-cut-3")) << "Tab never reached the newest row";
  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(view.window().activeFocusItem());
  ASSERT_TRUE(button && button->actionInterface());
  view.key(Qt::Key_Space);
  EXPECT_FALSE(film->layers().showEditorPopover());
  EXPECT_EQ(film->room(), Room::cut);
}

// Closed on its connect page and opened again, the popover shows its status,
// as one made anew does.
TEST(EditorPopoverActions, EachOpeningStartsOnTheStatusNotTheConnectPage) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::cut);
  // This scene binds `shown` to `open` and leaves the Loader active, so closing and opening act on
  // one and the same popover. Making it anew would reset the page by itself and prove nothing.
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property bool open: true
    Loader {
        width: 360
        active: root.film !== null
        sourceComponent: EditorPopover { objectName: "popover"; film: root.film; shown: root.open }
    }
}
)",
               QSize(600, 700), "rooms/system");
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* popover = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (popover = qobject_cast<QQuickItem*>(view.object("popover"))) != nullptr; }));
  QObject* model = nullptr;
  // The model is found among the popover's direct children by part of its class name, since
  // className() includes any namespace.
  for (QObject* o : popover->children())
    if (QString::fromLatin1(o->metaObject()->className()).contains(QLatin1String("EditorPopoverModel"))) model = o;
  ASSERT_TRUE(model);
  model->setProperty("connecting", true);
  view.run();
  // Without this, the last check could pass on a popover that had never reached its connect page.
  ASSERT_TRUE(popover->property("connecting").toBool());
  view.set("open", false);
  // Running between the two changes lets the popover handle being closed before it is opened
  // again.
  view.run();
  view.set("open", true);
  view.run();
  EXPECT_FALSE(popover->property("connecting").toBool()) << "it opened again on the connect page";
}

}  // namespace
}  // namespace korvessan::testing
