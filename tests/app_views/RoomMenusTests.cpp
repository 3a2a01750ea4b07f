// The rooms' menus hand the kit their entries: opened, each draws its
// dividers as dividers and its disabled entries dimmed and deaf to clicks.
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/SubModels.hpp"
#include "app_views/KitViewHarness.hpp"
#include "editor/runs/EditorRunsModel.hpp"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// Menus are opened by real clicks in small QML scenes and read back through menuRows as a list of
// texts, with "—" for a divider and "(off)" after a disabled title. Most scenes hold a string
// property that records what was picked, so a test can tell an entry that ran from one that stayed
// deaf; one test reads the film itself instead. Films are built in memory and handed to the scene
// after it loads, and a later change to a film is followed by view.run before the menu is looked
// at again. One test opens no window and searches the QML sources.
QPointF middle(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// Builds a note whose status text agrees with its state: answered gives "answered", and other
// states, turnedOver among them, give "open".
ReviewComment note(const std::string& id, int64_t number, NoteState state) {
  ReviewComment n;
  n.id = id;
  n.number = number;
  n.text = "Hold the wide longer";
  n.noteState = state;
  n.status = state == NoteState::answered ? "answered" : "open";
  return n;
}

// Both menus read the same film and write to the same picked string. It starts empty, so an empty
// value after a click means that neither menu passed an entry on.
const char* moreScene = R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    property string picked: ""
    NotesSheetModel { id: sheet; film: root.film }
    CuttingModel { id: cutting; film: root.film }
    MoreMenu {
        objectName: "sheetMore"
        x: 300; y: 20
        label: "More"
        items: sheet.menu
        onPicked: index => root.picked = sheet.menu[index].title
    }
    MoreMenu {
        objectName: "cuttingMore"
        x: 300; y: 300
        label: "More"
        items: cutting.menu
        onPicked: index => root.picked = cutting.menu[index].title
    }
}
)";

// The notes sheet's and the cutting panel's More menus through one
// turnover: waiting, then cutting with no read-back line yet.
TEST(RoomMenus, TheNotesSheetsAndCuttingPanelsMoreMenusDrawTheirDividersAndDisabledEntries) {
  registerApplicationViews();
  // Declared before the view, so it outlives the scene that holds a pointer to it.
  FilmModel film;
  film.state().setNotes({note("note-1", 1, NoteState::turnedOver)});
  Turnover t;
  t.id = "turnover-1";
  t.kind = "notes";
  // Ties the turnover to the note set above by its id.
  t.noteIDs = {"note-1"};
  t.state = TurnoverState::waiting;
  film.state().setTurnovers({t});
  // Whether the copy entry appears depends on whether the film's runs can start the editor, so the
  // expected tail is worked out here and added to each list below. The test then holds in both
  // situations.
  const QStringList copy =
      film.runs().startsEditor() ? QStringList{} : QStringList{"—", "Copy Request for Your Editor"};

  KitView view(moreScene, QSize(600, 600), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto face = [&](const char* more) {
    // Both menus contain a button called moreMenuButton, so the search starts from the named menu
    // and not from the window.
    return middle(qobject_cast<QQuickItem*>(view.object(more)->findChild<QObject*>("moreMenuButton")));
  };

  view.click(face("sheetMore"));
  (void)view.window().grabWindow();
  QQuickItem* menu = shownMenu(view.window());
  // While the turnover is waiting there is no read-back to show, and the notes can still be taken
  // back.
  EXPECT_EQ(menuRows(menu),
            QStringList({"Show Read-back (off)", "Write Notes for the Next Turnover", "—", "Take Notes Back"}) + copy);
  // A disabled entry takes no click, and the menu stays open.
  QQuickItem* readBack = menuRow(menu, "Show Read-back");
  ASSERT_TRUE(readBack);
  view.click(middle(readBack));
  // Two separate signs of a deaf entry: nothing was recorded, and the menu is still on screen.
  EXPECT_EQ(view.get("picked").toString(), "");
  EXPECT_TRUE(shownMenu(view.window()));
  // Closes the menu that the disabled entry left open, so the next click lands on the other menu's
  // button.
  view.key(Qt::Key_Escape);

  // The film was given a copy of t, so changing t does nothing until the turnover is set again.
  t.state = TurnoverState::cutting;
  film.state().setTurnovers({t});
  view.run();
  view.click(face("cuttingMore"));
  (void)view.window().grabWindow();
  // Once cutting has begun the entry to take notes back is gone, along with its divider. Show
  // Read-back stays off because the turnover has no lines yet.
  EXPECT_EQ(menuRows(shownMenu(view.window())),
            QStringList({"Show Read-back (off)", "Write Notes for the Next Turnover"}) + copy);
  view.key(Qt::Key_Escape);

  // One line with a plan for the same note is the sole change from the step before, so it alone
  // accounts for Show Read-back becoming enabled.
  t.readBack = {ReadBackLine{}};
  t.readBack.front().noteID = "note-1";
  t.readBack.front().plan = "Holding the wide two seconds longer.";
  film.state().setTurnovers({t});
  view.run();
  view.click(face("cuttingMore"));
  (void)view.window().grabWindow();
  EXPECT_EQ(menuRows(shownMenu(view.window())),
            QStringList({"Show Read-back", "Write Notes for the Next Turnover"}) + copy);
  QQuickItem* shown = menuRow(shownMenu(view.window()), "Show Read-back");
  ASSERT_TRUE(shown);
  view.click(middle(shown));
  // The counterpart of the disabled click earlier: the same entry, now enabled, is recorded and
  // closes the menu.
  EXPECT_EQ(view.get("picked").toString(), "Show Read-back");
  EXPECT_FALSE(shownMenu(view.window()));
}

// Draws one row for each entry in the model's rows, so nothing is there to click until a film with
// an answered note is set.
const char* answeredScene = R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    SheetAnswersModel { id: sheetAnswers; film: root.film }
    Column {
        width: 420
        Repeater {
            model: sheetAnswers.rows
            AnsweredNoteRow { required property var modelData; width: 420; answers: sheetAnswers; note: modelData }
        }
    }
}
)";

// The answered note row's menu: its divider is a divider, not an empty row
// that takes a click, and a disabled entry reads as its title, dimmed.
TEST(RoomMenus, TheAnsweredNoteRowsMenuDrawsItsDividerAndDisabledEntries) {
  registerApplicationViews();
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-3", "Cut 3", 8, "sequence-1", 200)});
  Turnover made3;
  made3.id = "turnover-3";
  // The turnover's result, the note's answer and the cut in the film all name cut-3; keep the
  // three ids the same when changing this setup.
  made3.resultCutID = "cut-3";
  film.state().setTurnovers({made3});
  ReviewComment n = note("note-4", 4, NoteState::answered);
  NoteAnswer a;
  a.cutID = "cut-3";
  a.summary = "Held the wide";
  a.state = "unreviewed";
  n.answers = {a};
  film.state().setNotes({n});

  KitView view(answeredScene, QSize(700, 600), "rooms/cut");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  // A std::function because the search calls itself. It asks for a height above zero, since a row
  // that is not laid out yet has no middle to click.
  std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* at) -> QQuickItem* {
    if (at->objectName() == "answeredNoteRow" && at->height() > 0) return at;
    for (auto* child : at->childItems())
      if (auto* found = find(child)) return found;
    return nullptr;
  };
  QQuickItem* row = nullptr;
  // The condition also assigns row, so the item that ended the wait is the one used for the click.
  ASSERT_TRUE(view.runUntil([&] { return (row = find(view.root())) != nullptr; }));
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, middle(row).toPoint());
  view.run();
  (void)view.window().grabWindow();
  QQuickItem* menu = shownMenu(view.window());
  const QStringList rows = menuRows(menu);
  // An assertion and not an expectation, because the lines below index up to rows[5].
  ASSERT_EQ(rows.size(), 6) << rows.join(", ").toStdString();
  EXPECT_EQ(rows.mid(0, 5), (QStringList{"Accept", "Reply…", "Play This Change (off)", "Keep as a Rule…", "—"}));
  // Matched by its beginning, so an "(off)" after the title makes no difference here.
  EXPECT_TRUE(rows[5].startsWith("Revert This Change…"));
  for (const QString& shown : rows) EXPECT_FALSE(shown.startsWith("(")) << shown.toStdString();
  // The divider is thin and takes no click: the menu stays.
  QQuickItem* divider = nullptr;
  // Looks two levels down, at the children of the menu's own children. Items without a divider
  // property read as false and are passed over.
  for (auto* column : menu->childItems())
    for (auto* r : column->childItems())
      if (r->property("divider").toBool()) divider = r;
  ASSERT_TRUE(divider);
  EXPECT_LT(divider->height(), 12);
  // An empty row that passed for a divider would take this click and close the menu.
  view.click(middle(divider));
  EXPECT_TRUE(shownMenu(view.window()));
}

// The answered row's menu runs the entry it showed: a cut arriving while it
// is open shifts the entries the film would give now, not the ones picked.
TEST(RoomMenus, TheAnsweredNoteRowsMenuRunsTheEntryItShowedThoughTheFilmChangedUnderIt) {
  registerApplicationViews();
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-3", "Cut 3", 8, "sequence-1", 200)});
  Turnover made3;
  made3.id = "turnover-3";
  made3.resultCutID = "cut-3";
  film.state().setTurnovers({made3});
  ReviewComment n = note("note-4", 4, NoteState::answered);
  NoteAnswer a;
  a.cutID = "cut-3";
  a.summary = "Held the wide";
  a.state = "unreviewed";
  n.answers = {a};
  film.state().setNotes({n});

  // Built like the view in the test before, but here the menu is left open while the film changes.
  KitView view(answeredScene, QSize(700, 600), "rooms/cut");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* at) -> QQuickItem* {
    if (at->objectName() == "answeredNoteRow" && at->height() > 0) return at;
    for (auto* child : at->childItems())
      if (auto* found = find(child)) return found;
    return nullptr;
  };
  QQuickItem* row = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (row = find(view.root())) != nullptr; }));
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, middle(row).toPoint());
  view.run();
  (void)view.window().grabWindow();
  const QStringList rows = menuRows(shownMenu(view.window()));
  ASSERT_EQ(rows.size(), 6) << rows.join(", ").toStdString();
  // Exact this time: an "(off)" at the end would mean that the entry is disabled and could not run
  // below.
  ASSERT_EQ(rows[5], "Revert This Change\u2026");

  // An earlier cut arrives: the film's menu now has "Show in Cut 2" before the divider.
  film.state().setCuts(
      {ReviewCut("cut-2", "Cut 2", 7, "sequence-1", 100), ReviewCut("cut-3", "Cut 3", 8, "sequence-1", 200)});
  // Lets the scene take in the new cut while the menu is still open, which is the situation under
  // test.
  view.run();
  // Found by title in the open menu, not by place.
  QQuickItem* revert = menuRow(shownMenu(view.window()), "Revert This Change\u2026");
  ASSERT_TRUE(revert);
  view.click(middle(revert));
  // Revert was at index 5 when the menu was drawn. With "Show in Cut 2" added before the divider,
  // the film's new list has the divider at 5 and Revert at 6, so a pick looked up by index in the
  // new list would miss it.
  EXPECT_EQ(film.changes().revertNoteID().value_or(""), "note-4") << "the shown entry did not run";
  EXPECT_FALSE(shownMenu(view.window()));
}

// Sets canMoveDown and leaves canMoveUp out, which is why Move Up is expected to be off. The
// action name that the card emits ends up in acted.
const char* referenceScene = R"(
import QtQuick
import Korvessan
import Korvessan.Onboarding
Item {
    property string acted: ""
    BriefReferenceCard {
        width: 420
        reference: ({ "id": "r1", "title": "The ferry at dawn", "why": "Its long holds", "path": "/v/ferry.mov",
                      "hasPath": true, "link": false })
        canMoveDown: true
        onAct: action => parent.acted = action
    }
}
)";

// The brief's reference card menu: a divider after a video's "Make a Style
// from This…" and before "Remove", which is drawn as destructive.
TEST(RoomMenus, TheBriefsReferenceCardMenuHasItsDividersAndADestructiveRemove) {
  registerApplicationViews();
  // Each entry pairs the expected rows with one to click and the action name it should emit, which
  // is a short word and not the title.
  const struct {
    bool video;
    QStringList rows;
    const char* pick;
    const char* acted;
  } menus[] = {
      {false, {"Move Up (off)", "Move Down", "Show in Files", "\u2014", "Remove"}, "Remove", "remove"},
      {true,
       {"Make a Style from This\u2026", "\u2014", "Move Up (off)", "Move Down", "Show in Files", "\u2014", "Remove"},
       "Move Down",
       "down"},
  };
  for (const auto& c : menus) {
    SCOPED_TRACE(c.video ? "a video" : "a still");
    // A new view for each entry, so acted starts empty and no menu is left over from the one
    // before.
    KitView view(referenceScene, QSize(600, 400), "rooms/onboarding");
    ASSERT_TRUE(view.root());
    QObject* card = view.object("briefReferenceCard");
    ASSERT_TRUE(card);
    // The video flag is set from outside, before the menu is opened, so that the entries are built
    // with it. It is what separates the two expected lists.
    card->setProperty("info", QVariantMap{{"video", c.video}});
    view.click(view.centre("referenceMore"));
    (void)view.window().grabWindow();
    QQuickItem* menu = shownMenu(view.window());
    EXPECT_EQ(menuRows(menu), c.rows);
    QQuickItem* remove = menuRow(menu, "Remove");
    ASSERT_TRUE(remove);
    // Read from the entry's own data and not from a pixel, so this checks what the room handed
    // over, not how it is painted.
    EXPECT_TRUE(remove->property("modelData").toMap().value("destructive").toBool()) << "Remove is not destructive";
    QQuickItem* pick = menuRow(menu, QString::fromUtf8(c.pick));
    ASSERT_TRUE(pick);
    view.click(middle(pick));
    EXPECT_EQ(view.get("acted").toString().toStdString(), c.acted);
  }
}

// No room draws a menu of Qt's own: it would be the desktop style's light
// card in the dark window.
TEST(RoomMenus, NoRoomOrPieceDeclaresAMenuOfQtsOwn) {
  // Matches a type name at the start of a line, with or without a qualifier, followed by a brace.
  // "Controls.Menu {" matches, while "GateMenu {" and "MoreMenu {" do not, because the whole name
  // has to fit.
  const QRegularExpression qtMenu(QStringLiteral(R"(^\s*(\w+\.)?(Menu|MenuItem|MenuSeparator)\s*\{)"),
                                  QRegularExpression::MultilineOption);
  QStringList found;
  for (const char* floor : {"/rooms", "/pieces"}) {
    QDirIterator files(QStringLiteral(KORVESSAN_APP_SOURCE) + QString::fromUtf8(floor), {QStringLiteral("*.qml")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      // A file that cannot be opened fails the test instead of being skipped as if it held no
      // menu.
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      // Adds the file's name once, however many menus it declares, so the failure message lists
      // files and not places.
      if (qtMenu.match(QString::fromUtf8(file.readAll())).hasMatch()) found << QFileInfo(file).fileName();
    }
  }
  EXPECT_TRUE(found.isEmpty()) << found.join(", ").toStdString();
}

// The script object answers rowMenu with fixed flags, and its other functions write to picked, so
// the test can predict the rows and see which function ran. The alert and primary colours are
// exposed so that they can be compared with what the rows use.
const char* pointerScene = R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    id: root
    property string picked: ""
    readonly property color alert: Gate.state.alert
    readonly property color primary: Gate.text.primary
    property var script: QtObject {
        function rowMenu(id) {
            return { "kinds": [{ "title": "Dialogue", "kind": "dialogue", "on": true },
                               { "title": "Sound Effect", "kind": "effect", "on": false }],
                     "canMoveUp": false, "canMoveDown": true, "ownWordsEnabled": false };
        }
        function noteOnRow(id) { root.picked = "note " + id }
        function edit(what, id) { root.picked = "edit " + what }
        function chooseSoundKind(id, kind) { root.picked = "kind " + kind }
        function setOwnWords(id, on) { root.picked = "own words" }
        function moveRow(id, by) { root.picked = "move " + by }
        function addRowAfter(id) { root.picked = "add" }
        function removeRow(id) { root.picked = "remove " + id }
    }
    Rectangle {
        id: first
        objectName: "first"
        x: 20; y: 20; width: 560; height: 40
        color: "#202020"
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onPressed: mouse => rowMenu.openAt("row-1", Qt.point(mouse.x, mouse.y))
        }
        ScriptRowMenu { id: rowMenu; anchor: first; page: root.script }
    }
    Rectangle {
        id: second
        objectName: "second"
        x: 20; y: 420; width: 560; height: 40
        color: "#202020"
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onPressed: mouse => other.open(Qt.point(mouse.x, mouse.y))
        }
        GateMenu {
            id: other
            anchor: second
            entries: [{ "title": "Open" }, { "title": "Delete Scene…", "destructive": true }]
        }
    }
}
)";

// Returns the visible menus themselves, so a test can count them and notice two open at once. It
// looks at direct children of the window's content item and goes no deeper.
std::vector<QQuickItem*> shownMenus(QQuickWindow& window) {
  std::vector<QQuickItem*> out;
  for (auto* child : window.contentItem()->childItems())
    if (child->objectName() == QStringLiteral("menuList") && child->isVisible()) out.push_back(child);
  return out;
}

// The colour a shown row's title is drawn in, as "#aarrggbb".
QString titleColour(QQuickItem* row) {
  // A row may hold other texts, such as a tick or an arrow, so the child is chosen by having
  // exactly the entry's title. With no such child the result is an empty string, which equals no
  // colour name.
  for (auto* child : row->childItems())
    if (child->property("text").toString() == row->property("modelData").toMap().value("title").toString())
      return child->property("color").value<QColor>().name(QColor::HexArgb);
  return {};
}

// A context menu opens at the pointer as wide as its entries, dark in the
// window, its destructive entry in the alert colour; a disabled entry keeps
// it open, and a right click elsewhere closes it before the next one opens.
TEST(RoomMenus, AContextMenuOpensAtThePointerAsWideAsItsRowsAndOneAtATime) {
  registerApplicationViews();
  KitView view(pointerScene, QSize(600, 600), "rooms/script");
  ASSERT_TRUE(view.root());
  auto* first = qobject_cast<QQuickItem*>(view.object("first"));
  ASSERT_TRUE(first);
  // The rectangle stands at 20, 20, so this point is 120, 40 in the window, and the menu's top
  // left corner is expected there.
  const QPointF pointer = first->mapToScene(QPointF(100, 20));
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, pointer.toPoint());
  view.run();
  const QImage shot = view.window().grabWindow();
  QQuickItem* list = shownMenu(view.window());
  ASSERT_TRUE(list);
  // Move Up is off because rowMenu returns canMoveUp as false, and the arrow marks the entry that
  // has a submenu.
  EXPECT_EQ(menuRows(list), (QStringList{"Note on This Row", "Edit Picture", "Edit Words", "Sound ›", "—",
                                         "Move Up (off)", "Move Down", "Add a Row After", "—", "Take Out Row"}));
  EXPECT_NEAR(list->x(), pointer.x(), 1.0);
  EXPECT_NEAR(list->y(), pointer.y(), 1.0);
  // The anchor is 560 wide, so a menu stretched to it would be far over this limit.
  EXPECT_LT(list->width(), 260) << "the menu took its anchor's width";
  // The card is dark, its titles light, the destructive one in the alert colour.
  const QColor card = shot.pixelColor(QPoint(int(list->x() + 3), int(list->y() + list->height() / 2)));
  EXPECT_LT(card.lightnessF(), 0.3) << card.name().toStdString();
  // Compared as text with the alpha included, so the right hue at another opacity does not pass.
  EXPECT_EQ(titleColour(menuRow(list, "Note on This Row")), view.get("primary").value<QColor>().name(QColor::HexArgb));
  EXPECT_GT(QColor(titleColour(menuRow(list, "Note on This Row"))).lightnessF(), 0.7);
  EXPECT_EQ(titleColour(menuRow(list, "Take Out Row")), view.get("alert").value<QColor>().name(QColor::HexArgb));

  view.click(middle(menuRow(list, "Move Up")));
  EXPECT_TRUE(shownMenu(view.window())) << "a disabled entry closed the menu";
  EXPECT_EQ(view.get("picked").toString(), "");

  // Its submenu holds the sound's kinds.
  QTest::mouseMove(&view.window(), middle(menuRow(list, "Sound")).toPoint());
  view.run();
  // The tick comes from the kind whose "on" is true, and the last entry is off because
  // ownWordsEnabled is false.
  EXPECT_EQ(menuRows(shownMenu(view.window(), true)),
            (QStringList{"✓ Dialogue", "Sound Effect", "—", "Their Own Words (off)"}));

  // A right click on the other row: the first menu goes, the other opens.
  auto* second = qobject_cast<QQuickItem*>(view.object("second"));
  ASSERT_TRUE(second);
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, second->mapToScene(QPointF(300, 20)).toPoint());
  view.run();
  // Takes the list of menus instead of the one shown, since the point is that the first has gone
  // and not just that a second is there.
  const auto menus = shownMenus(view.window());
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menuRows(menus.front()), (QStringList{"Open", "Delete Scene…"}));
  // The submenu must go together with the menu it hung from.
  EXPECT_FALSE(shownMenu(view.window(), true));
  EXPECT_EQ(titleColour(menuRow(menus.front(), "Delete Scene…")),
            view.get("alert").value<QColor>().name(QColor::HexArgb));
  view.key(Qt::Key_Escape);

  QTest::mouseClick(&view.window(), Qt::RightButton, {}, pointer.toPoint());
  view.run();
  view.click(middle(menuRow(shownMenu(view.window()), "Take Out Row")));
  // The id given to openAt has come back through removeRow, so the menu acts on the row it was
  // opened for.
  EXPECT_EQ(view.get("picked").toString(), "remove row-1");
}

// The area behind fills the window and would open its menu on a right press anywhere. The sheet is
// declared after it and so lies on top.
const char* scrimScene = R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    id: root
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: mouse => behind.open(Qt.point(mouse.x, mouse.y))
        GateMenu { id: behind; anchor: parent; entries: [{ "title": "Play" }] }
    }
    AttachedSheet {
        sheetWidth: 300
        Rectangle { objectName: "body"; width: 300; height: 120; color: "grey" }
    }
}
)";

// A right click on a sheet's scrim or panel opens no menu of what it covers.
TEST(RoomMenus, ARightClickOnASheetOpensNothingBehindIt) {
  registerApplicationViews();
  KitView view(scrimScene, QSize(600, 400));
  ASSERT_TRUE(view.root());
  // The first point is on the scrim beside the sheet, the second on the sheet's own body; they may
  // be handled by different items, so both are tried.
  for (const QPoint at : {QPoint(40, 300), view.centre("body").toPoint()}) {
    QTest::mouseClick(&view.window(), Qt::RightButton, {}, at);
    // Gives a menu the chance to appear before its absence is checked.
    view.run();
    EXPECT_FALSE(shownMenu(view.window())) << at.x() << "," << at.y();
  }
}

}  // namespace
}  // namespace korvessan::testing
