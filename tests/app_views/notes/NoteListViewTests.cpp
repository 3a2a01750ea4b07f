// The notes sheet's list scrolls: it shows the desktop's indicator, and a
// selection further down brings its row into view with the kit's snap. A
// row's menu is the kit's, at the pointer on a right click and under the
// row's More button.
#include "app/kit/Gate.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/FilmWriting.hpp"
#include "app/models/SubModels.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace korvessan::testing {
namespace {

const char* listScene = R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    NotesSheetModel { id: sheet; film: root.film }
    NoteList { objectName: "list"; width: 380; height: 300; sheet: sheet }
}
)";

TEST(NoteListView, ItShowsItsIndicatorAndSnapsToASelectionBelow) {
  registerApplicationViews();
  FilmModel film;
  std::vector<ReviewComment> notes;
  for (int n = 1; n <= 30; ++n) {
    ReviewComment note;
    note.id = "note-" + std::to_string(n);
    note.number = n;
    note.text = "Hold the wide longer, take " + std::to_string(n);
    note.noteState = NoteState::written;
    note.status = "open";
    notes.push_back(note);
  }
  film.state().setNotes(notes);
  KitView view(listScene, QSize(400, 320), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* list = qobject_cast<QQuickItem*>(view.object("noteListView"));
  ASSERT_TRUE(list);
  ASSERT_TRUE(view.runUntil([&] {
    (void)view.window().grabWindow();
    return list->property("count").toInt() == 30 && list->property("contentHeight").toDouble() > list->height();
  })) << list->property("count").toInt()
      << " rows, " << list->property("contentHeight").toDouble() << " high";

  QQuickItem* indicator = nullptr;
  for (auto* item : view.root()->findChildren<QQuickItem*>())
    if (item->inherits("QQuickScrollBar") && item->isVisible()) indicator = item;
  EXPECT_TRUE(indicator) << "no indicator shows";

  QObject* snap = view.object("noteListScroll");
  ASSERT_TRUE(snap);
  const double from = list->property("contentY").toDouble();
  film.writing().setSelectedNoteID(std::string("note-25"));
  view.run();
  ASSERT_TRUE(snap->property("running").toBool()) << "the list jumped";
  EXPECT_EQ(snap->property("duration").toInt(), Gate::animation("snap").value("duration").toInt());
  EXPECT_GT(snap->property("to").toDouble(), from);
  ASSERT_TRUE(view.runUntil([&] { return !snap->property("running").toBool(); }));
  EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), snap->property("to").toDouble());
}

// A note opened for writing far down a long list, as N opens the newest:
// its field stands in view with the keyboard once the list is still, and
// what is typed goes into the note's words.
TEST(NoteListView, ANoteOpenedFarDownTheListHoldsTheKeyboardInView) {
  registerApplicationViews();
  FilmModel film;
  std::vector<ReviewComment> notes;
  for (int n = 1; n <= 1500; ++n) {
    ReviewComment note;
    note.id = "note-" + std::to_string(n);
    note.number = n;
    // Rows of one, two and three lines, so the list guesses the places of
    // those it hasn't built.
    for (int w = 0; w < (n % 3 == 0 ? 14 : n % 3 == 1 ? 2 : 7); ++w) note.text += "hold the wide ";
    note.text += std::to_string(n);
    note.noteState = NoteState::written;
    note.status = "open";
    notes.push_back(note);
  }
  film.state().setNotes(notes);
  KitView view(listScene, QSize(400, 320), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* list = qobject_cast<QQuickItem*>(view.object("noteListView"));
  ASSERT_TRUE(list);
  ASSERT_TRUE(view.runUntil([&] { return list->property("count").toInt() == 1500; }));
  QObject* snap = view.object("noteListScroll");
  ASSERT_TRUE(snap);
  const auto field = [&]() -> QQuickItem* {
    auto* edit = qobject_cast<QQuickItem*>(view.object("noteEditor"));
    return edit && edit->isVisible() ? edit : nullptr;
  };
  const auto inView = [&](QQuickItem* item) {
    const QRectF box = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
    return box.top() >= -1 && box.bottom() <= list->height() + 1;
  };
  for (const char* id : {"note-1", "note-1500", "note-700"}) {
    SCOPED_TRACE(id);
    film.writing().beginWriting(*film.queries().note(id));
    EXPECT_TRUE(view.runUntil(
        [&] {
          (void)view.window().grabWindow();
          QQuickItem* edit = field();
          return !snap->property("running").toBool() && edit && edit->hasActiveFocus() && inView(edit);
        },
        {}, 20000))
        << "the field with the keyboard isn't in view";
    for (char c : std::string("abc")) QTest::keyClick(&view.window(), c);
    view.run();
    EXPECT_EQ(film.writing().draftText(), film.queries().note(id)->text + "abc");
  }
}

// The Outside tab's list of many notes scrolls with the desktop's indicator.
TEST(NoteListView, TheOutsideTabsLongListShowsTheIndicator) {
  registerApplicationViews();
  FilmModel film;
  std::vector<ReviewComment> notes;
  for (int n = 1; n <= 20; ++n) {
    ReviewComment note;
    note.id = "outside-" + std::to_string(n);
    note.text = "The harbour reads cold, take " + std::to_string(n);
    note.authorRole = "outside";
    note.author = "Ines";
    note.createdAt = 1000 + n;
    notes.push_back(note);
  }
  film.state().setNotes(notes);
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    OutsideInbox { id: inbox; film: root.film }
    OutsideTab { width: 380; height: 300; inbox: inbox }
}
)",
               QSize(400, 320), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* list = qobject_cast<QQuickItem*>(view.object("outsideList"));
  ASSERT_TRUE(list);
  ASSERT_TRUE(view.runUntil([&] {
    (void)view.window().grabWindow();
    return list->property("count").toInt() == 20 && list->property("contentHeight").toDouble() > list->height();
  })) << list->property("count").toInt()
      << " cards";
  QQuickItem* indicator = nullptr;
  for (auto* item : list->findChildren<QQuickItem*>())
    if (item->inherits("QQuickScrollBar") && item->isVisible()) indicator = item;
  EXPECT_TRUE(indicator) << "no indicator shows";
  EXPECT_EQ(list->property("boundsBehavior").toInt(), 0) << "the list runs past its ends";
}

// A card's sender line stays on its one line inside the card's inset however
// long the name, and its words stand on the body's 18.85-point lines.
TEST(NoteListView, AnOutsideCardKeepsItsSenderLineInsideAndItsWordsOnTheirLines) {
  registerApplicationViews();
  FilmModel film;
  ReviewComment note;
  note.id = "outside-1";
  note.text = "The harbour reads cold here and the ridge comes too late; hold the wide before the cut to her face";
  note.authorRole = "outside";
  note.person = Person{"Maximiliana Aurelia Vandenberghe-Castellanos of the Northern Distribution Office",
                       std::string("Executive producer")};
  note.author = note.person->name;
  note.createdAt = 1000;
  film.state().setNotes({note});
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    OutsideInbox { id: inbox; film: root.film }
    OutsideTab { width: 380; height: 300; inbox: inbox }
}
)",
               QSize(400, 320), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem* card = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    (void)view.window().grabWindow();
    card = qobject_cast<QQuickItem*>(view.object("outsideCard"));
    return card && card->height() > 0;
  }));
  const double inset = card->mapToScene(QPointF(card->width() - 16, 0)).x();
  for (const char* name : {"sender", "meta"}) {
    SCOPED_TRACE(name);
    auto* text = qobject_cast<QQuickItem*>(view.object(name));
    ASSERT_TRUE(text);
    EXPECT_LE(text->mapToScene(QPointF(text->width(), 0)).x(), inset + 0.5) << "runs past the card's inset";
  }
  EXPECT_TRUE(view.object("sender")->property("truncated").toBool()) << "the name isn't cut with an ellipsis";
  auto* words = qobject_cast<QQuickItem*>(view.object("words"));
  ASSERT_TRUE(words);
  ASSERT_GT(words->property("lineCount").toInt(), 1);
  // The lines are set a turn after the words.
  view.runUntil([&] { return std::abs(words->height() / words->property("lineCount").toInt() - 18.85) < 0.5; });
  EXPECT_NEAR(words->height() / words->property("lineCount").toInt(), 18.85, 0.5);
}

// A note that leaves the sheet's list, or a card the Outside tab's, fades
// out before it goes: its row is seen below full opacity before it leaves.
TEST(NoteListView, ARowThatGoesFadesOut) {
  registerApplicationViews();
  struct Case {
    const char* name;
    const char* scene;
    const char* row;
    bool outside;
  };
  const Case cases[] = {
      {"notes", listScene, "noteRow-note-2", false},
      {"outside", R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    OutsideInbox { id: inbox; film: root.film }
    OutsideTab { width: 380; height: 300; inbox: inbox }
}
)",
       "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    std::vector<ReviewComment> notes;
    for (int n = 1; n <= 3; ++n) {
      ReviewComment note;
      note.id = "note-" + std::to_string(n);
      note.text = "Hold the wide longer, take " + std::to_string(n);
      note.createdAt = 1000 + n;
      if (c.outside) {
        note.authorRole = "outside";
        note.author = "Ines";
      } else {
        note.number = n;
        note.noteState = NoteState::written;
        note.status = "open";
      }
      notes.push_back(note);
    }
    film.state().setNotes(notes);
    KitView view(c.scene, QSize(400, 320), "rooms/notes");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    // The row of the second note.
    const auto find = [&]() -> QQuickItem* {
      if (!c.outside) return qobject_cast<QQuickItem*>(view.object(c.row));
      std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* at) -> QQuickItem* {
        if (at->objectName() == "outsideCard" &&
            at->property("note").toMap().value("id").toString() == QLatin1String("note-2"))
          return at;
        for (auto* child : at->childItems())
          if (QQuickItem* found = walk(child)) return found;
        return nullptr;
      };
      return walk(view.root());
    };
    QPointer<QQuickItem> row;
    ASSERT_TRUE(view.runUntil([&] {
      (void)view.window().grabWindow();
      row = find();
      return row && row->height() > 0 && row->opacity() == 1;
    }));
    double least = row->opacity();
    QObject::connect(row, &QQuickItem::opacityChanged, row, [&] { least = std::min(least, row->opacity()); });
    notes.erase(notes.begin() + 1);
    film.state().setNotes(notes);
    EXPECT_TRUE(view.runUntil([&] {
      (void)view.window().grabWindow();
      return !row || !row->isVisible();
    })) << "the row stays";
    EXPECT_LT(least, 1.0) << "the row went without fading";
  }
}

// The visible items of the kit's menu list, their titles in order.
std::vector<std::string> noteMenuTitles(QQuickItem* list) {
  std::vector<std::string> out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
    if (!at->isVisible()) return;
    const QString text = at->inherits("QQuickText") ? at->property("text").toString() : QString();
    if (!text.isEmpty() && text != QStringLiteral("✓") && text != QStringLiteral("›"))
      out.push_back(text.toStdString());
    for (auto* c : at->childItems()) walk(c);
  };
  walk(list);
  return out;
}

QQuickItem* openNoteMenu(KitView& view) {
  std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* at) -> QQuickItem* {
    if (!at->isVisible()) return nullptr;
    if (at->objectName() == "menuList") return at;
    for (auto* c : at->childItems())
      if (QQuickItem* found = find(c)) return found;
    return nullptr;
  };
  return find(view.window().contentItem());
}

TEST(NoteListView, ARowsMenuIsTheKitsAtThePointerAndUnderItsMoreButton) {
  registerApplicationViews();
  FilmModel film;
  ReviewComment note;
  note.id = "note-1";
  note.number = 1;
  note.text = "Hold the wide longer";
  note.noteState = NoteState::written;
  note.status = "open";
  note.time = MediaTime::fromSeconds(2);
  film.state().setNotes({note});
  KitView view(listScene, QSize(400, 320), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* row = qobject_cast<QQuickItem*>(view.object("noteRow-note-1"));
  ASSERT_TRUE(view.runUntil([&] {
    row = qobject_cast<QQuickItem*>(view.object("noteRow-note-1"));
    return row && row->height() > 0;
  }));

  // A right click: the kit's menu where the pointer is.
  const QPointF at = row->mapToScene(QPointF(120, row->height() / 2));
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, at.toPoint());
  view.run();
  QQuickItem* menu = openNoteMenu(view);
  ASSERT_TRUE(menu) << "no kit menu opened on the right click";
  const QPointF corner = menu->mapToScene(QPointF(0, 0));
  EXPECT_NEAR(corner.x(), at.x(), 1);
  EXPECT_NEAR(corner.y(), at.y(), 1);
  const auto titles = noteMenuTitles(menu);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Kind"), titles.end()) << ::testing::PrintToString(titles);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Edit Note"), titles.end()) << ::testing::PrintToString(titles);
  view.key(Qt::Key_Escape);
  EXPECT_FALSE(openNoteMenu(view));

  // The More button, shown under the pointer: the same menu, under it.
  view.move(row->mapToScene(QPointF(row->width() / 2, row->height() / 2)));
  QQuickItem* more = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    more = qobject_cast<QQuickItem*>(view.object("noteMore"));
    return more && more->isVisible();
  }));
  view.click(more->mapToScene(QPointF(more->width() / 2, more->height() / 2)));
  menu = openNoteMenu(view);
  ASSERT_TRUE(menu) << "no kit menu opened under the More button";
  EXPECT_GE(menu->mapToScene(QPointF(0, 0)).y(), more->mapToScene(QPointF(0, more->height())).y());
  EXPECT_EQ(noteMenuTitles(menu), titles);
}

// The row's menu ends each entry with the key it answers to, right-aligned in
// the dimmed colour, and its Kind row with the note's kind before the "›".
TEST(NoteListView, ARowsMenuShowsTheKeysItsEntriesAnswerTo) {
  registerApplicationViews();
  FilmModel film;
  ReviewComment note;
  note.id = "note-1";
  note.number = 1;
  note.text = "Hold the wide longer";
  note.noteState = NoteState::written;
  note.status = "open";
  note.kind = NoteKind::feeling;
  note.time = MediaTime::fromSeconds(2);
  film.state().setNotes({note});
  KitView view(listScene, QSize(400, 320), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem* row = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    row = qobject_cast<QQuickItem*>(view.object("noteRow-note-1"));
    return row && row->height() > 0;
  }));
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, row->mapToScene(QPointF(120, row->height() / 2)).toPoint());
  view.run();
  QQuickItem* menu = openNoteMenu(view);
  ASSERT_TRUE(menu) << "no kit menu opened on the right click";
  const auto named = [](QQuickItem* in, const char* name) -> QQuickItem* {
    for (auto* c : in->childItems())
      if (c->objectName() == QLatin1String(name)) return c;
    return nullptr;
  };
  // A disabled entry's title is drawn in the dimmed colour the keys take.
  QQuickItem* dimmed = menuRow(menu, "Show Its Answer");
  ASSERT_TRUE(dimmed);
  QColor disabled;
  for (auto* c : dimmed->childItems())
    if (c->inherits("QQuickText") && c->property("text").toString() == "Show Its Answer")
      disabled = c->property("color").value<QColor>();
  ASSERT_TRUE(disabled.isValid());
  const struct {
    const char* title;
    const char* key;  // empty: none shown
  } rows[] = {
      {"Play from Note", "Space"}, {"Edit Note", "↩"}, {"Kind", "Feeling ›"}, {"Copy Time", ""}, {"Remove Note", "⌫"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.title);
    QQuickItem* entry = menuRow(menu, r.title);
    ASSERT_TRUE(entry);
    QQuickItem* key = named(entry, "menuKey");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->isVisible(), *r.key != '\0');
    if (*r.key == '\0') continue;
    EXPECT_EQ(key->property("text").toString(), QString::fromUtf8(r.key));
    EXPECT_NEAR(key->x() + key->width(), entry->width() - 10, 1) << "the key does not end at the row's right";
    EXPECT_EQ(key->property("color").value<QColor>(), disabled);
    // The title and the key never meet.
    QQuickItem* title = nullptr;
    for (auto* c : entry->childItems())
      if (c->inherits("QQuickText") && c->property("text").toString() == r.title) title = c;
    ASSERT_TRUE(title);
    EXPECT_GE(key->x() - (title->x() + title->width()), 24 - 0.5);
  }
}

}  // namespace
}  // namespace korvessan::testing

namespace korvessan::testing {
namespace {

// Two notes the editor answered in cut 3, then thirty of the director's.
std::vector<ReviewComment> answeredThenWritten() {
  std::vector<ReviewComment> notes;
  for (int n = 1; n <= 32; ++n) {
    ReviewComment note;
    note.id = "note-" + std::to_string(n);
    note.number = n;
    note.text = "Hold the wide longer, take " + std::to_string(n);
    note.noteState = NoteState::written;
    note.status = "open";
    if (n <= 2) {
      NoteAnswer a;
      a.cutID = "cut-3";
      a.summary = "Held it";
      a.state = "unreviewed";
      note.answers = std::vector{a};
      note.noteState = NoteState::answered;
      note.status = "answered";
    }
    if (n % 2 == 1)
      note.time = MediaTime::fromSeconds(18);
    else
      note.range = MediaRange(MediaTime::fromSeconds(46), MediaTime::fromSeconds(12));  // from 0:46 for 12 s
    notes.push_back(note);
  }
  return notes;
}

const char* answeredListScene = R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    NotesSheetModel { id: sheet; film: root.film }
    NoteList {
        objectName: "list"
        width: 380
        height: 300
        sheet: sheet
        answered: Component { AnsweredNotes {} }
    }
}
)";

TEST(NoteListView, AnAnsweredNoteSelectedAsANoteIsScrolledToInTheHeadAndEachChipShowsItsAnchorsSymbol) {
  registerApplicationViews();
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-3", "Cut 3", 8, "sequence-1", 200)});
  film.state().setNotes(answeredThenWritten());
  KitView view(answeredListScene, QSize(400, 320), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* list = qobject_cast<QQuickItem*>(view.object("noteListView"));
  ASSERT_TRUE(list);
  ASSERT_TRUE(view.runUntil([&] { return list->property("count").toInt() == 30 && view.object("answeredNoteRow"); }));
  QObject* snap = view.object("noteListScroll");
  ASSERT_TRUE(snap);
  film.writing().setSelectedNoteID(std::string("note-32"));
  ASSERT_TRUE(view.runUntil(
      [&] { return !snap->property("running").toBool() && list->property("contentY").toDouble() > 300; }));
  // The first answered note, selected as a plain note (a click elsewhere, the strip).
  film.writing().setSelectedNoteID(std::string("note-1"));
  // The head's rows may still be coming in as the list glides to it: the
  // list is still once the row stands in its view.
  QQuickItem* row = nullptr;
  double top = 0;
  double contentY = 0;
  EXPECT_TRUE(view.runUntil([&] {
    (void)view.window().grabWindow();
    row = qobject_cast<QQuickItem*>(view.object("answeredNoteRow"));
    if (!row || snap->property("running").toBool()) return false;
    top = row->mapToItem(list->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
    contentY = list->property("contentY").toDouble();
    return top >= contentY - 0.5 && top + row->height() <= contentY + list->height() + 0.5;
  })) << "the answered row stands from "
      << top << " to " << (row ? top + row->height() : top) << ", the view from " << contentY << " to "
      << contentY + list->height();
  ASSERT_TRUE(row);
  ASSERT_EQ(row->property("note").toMap().value("id").toString(), "note-1");

  // The anchor chips of the notes below: a mark's pin, a stretch's arrows.
  std::map<QString, QString> icons;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == "noteAnchorChip")
      icons[item->property("text").toString()] = item->property("icon").toString();
    for (auto* child : item->childItems()) walk(child);
  };
  // Rows below the head may still be made a frame or two later on a busy machine.
  view.runUntil([&] {
    icons.clear();
    walk(view.root());
    return icons.count(QStringLiteral("0:18")) && icons.count(QString::fromUtf8("0:46–0:58"));
  });
  EXPECT_EQ(icons[QStringLiteral("0:18")], "mappin");
  QStringList shown;
  for (const auto& [text, icon] : icons) shown << text + " " + icon;
  EXPECT_EQ(icons[QString::fromUtf8("0:46–0:58")], "arrow.left.and.right") << shown.join(", ").toStdString();
}

// An answered note selected while the head's rows are still coming in: the
// rows grow as the list glides, moving the note's row, and the list ends
// with the row in view where it ends up. On the test's own clock, so the
// head is still growing at the selection however busy the machine.
TEST(NoteListView, AnAnsweredNoteSelectedWhileTheHeadStillGrowsEndsInView) {
  registerApplicationViews();
  SteppedAnimationTime time;
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-3", "Cut 3", 8, "sequence-1", 200)});
  film.state().setNotes(answeredThenWritten());
  KitView view(answeredListScene, QSize(400, 320), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* list = qobject_cast<QQuickItem*>(view.object("noteListView"));
  ASSERT_TRUE(list);
  ASSERT_TRUE(view.runUntil([&] { return list->property("count").toInt() == 30 && view.object("answeredNoteRow"); }));
  auto* head = list->property("headerItem").value<QQuickItem*>();
  QObject* snap = view.object("noteListScroll");
  ASSERT_TRUE(head && snap);
  list->setProperty("contentY", list->property("contentHeight").toDouble());
  (void)view.window().grabWindow();
  const double before = head->height();
  film.writing().setSelectedNoteID(std::string("note-1"));
  view.run();
  ASSERT_TRUE(snap->property("running").toBool()) << "the list jumped";
  // The clock well past the head's coming in and the glide, a frame laid out at each step.
  for (int step = 0; step < 40; ++step) {
    time.step(16);
    view.run();
    (void)view.window().grabWindow();
  }
  EXPECT_GT(head->height(), before + 1) << "the head had done growing before the selection";
  ASSERT_FALSE(snap->property("running").toBool()) << "the glide ran past its length";
  auto* row = qobject_cast<QQuickItem*>(view.object("answeredNoteRow"));
  ASSERT_TRUE(row);
  ASSERT_EQ(row->property("note").toMap().value("id").toString(), "note-1");
  const double top = row->mapToItem(list->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
  const double contentY = list->property("contentY").toDouble();
  EXPECT_GE(top, contentY - 0.5) << "the answered row is above the list's view";
  EXPECT_LE(top + row->height(), contentY + list->height() + 0.5) << "the answered row is below the list's view";
}

}  // namespace
}  // namespace korvessan::testing

namespace korvessan::testing {
namespace {

QQuickItem* rowPart(QQuickItem* at, const QString& name) {
  if (at->objectName() == name) return at;
  for (auto* c : at->childItems())
    if (QQuickItem* found = rowPart(c, name)) return found;
  return nullptr;
}

// A row's remove symbol is semibold at 10; an answered note's answer line
// stands 4 points under the words, its gem 4 points lower still, and its
// words 8 after the gem's frame, ending at the row's trailing padding.
TEST(NoteListView, TheRemoveSymbolIsSemiboldAndTheAnswersGemSitsFourPointsDownBeforeItsWords) {
  registerApplicationViews();
  FilmModel film;
  ReviewComment written;
  written.id = "note-1";
  written.number = 1;
  written.text = "Hold the wide longer";
  written.noteState = NoteState::written;
  written.status = "open";
  ReviewComment answered = written;
  answered.id = "note-2";
  answered.number = 2;
  answered.text = "Lose the second beat";
  answered.noteState = NoteState::answered;
  NoteAnswer answer;
  answer.cutID = "cut-9";
  answer.summary = "Trimmed the second beat.";
  answered.answers = {answer};
  film.state().setNotes({written, answered});
  KitView view(listScene, QSize(400, 320), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem* row = nullptr;
  QQuickItem* other = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    row = qobject_cast<QQuickItem*>(view.object("noteRow-note-1"));
    other = qobject_cast<QQuickItem*>(view.object("noteRow-note-2"));
    return row && other && row->height() > 0 && other->height() > 0;
  }));

  QQuickItem* line = rowPart(other, "noteAnswer");
  ASSERT_TRUE(line && line->isVisible());
  (void)view.window().grabWindow();
  QQuickItem* gem = nullptr;
  QQuickItem* summary = nullptr;
  for (auto* c : line->childItems()) {
    if (c->property("text").toString() == "Trimmed the second beat.") summary = c;
    if (c->inherits("QQuickItem") && c->property("size").isValid() && !c->property("text").isValid()) gem = c;
  }
  ASSERT_TRUE(gem && summary);
  EXPECT_DOUBLE_EQ(summary->y(), 4) << "the answer line has 4 points above it";
  EXPECT_DOUBLE_EQ(gem->y(), 8) << "its gem is 4 points further down";
  EXPECT_NEAR(summary->x(), gem->x() + gem->width() + 8, 0.01) << "the answer stands 8 after the gem's frame";
  EXPECT_NEAR(summary->mapToItem(other, QPointF(summary->width(), 0)).x(), other->width() - 16, 0.01)
      << "the answer runs past the row's trailing padding";

  view.move(row->mapToScene(QPointF(row->width() / 2, row->height() / 2)));
  QQuickItem* remove = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    remove = rowPart(row, "noteRemove");
    return remove && remove->isVisible();
  }));
  QQuickItem* symbol = nullptr;
  std::function<void(QQuickItem*)> find = [&](QQuickItem* at) {
    if (!symbol && at->property("symbol").toString() == "xmark") symbol = at;
    for (auto* c : at->childItems()) find(c);
  };
  find(remove);
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->property("font").value<QFont>().weight(), QFont::DemiBold);
  EXPECT_EQ(symbol->property("pixels").toDouble(), 10);
}

}  // namespace
}  // namespace korvessan::testing

namespace korvessan::testing {
namespace {

// The suggestion line fades out as it faded in: while it goes, it still
// says what it suggested; it gives way 16 before Done.
TEST(NoteListView, TheSuggestionLineKeepsItsWordsWhileItFadesOutAndGivesWayBeforeDone) {
  registerApplicationViews();
  FilmModel film;
  KitView view(R"(
import QtQuick
import Korvessan.Notes
Item {
    property var film: null
    NoteWriting { objectName: "writing"; width: 360; film: parent.film; number: 4 }
}
)",
               QSize(400, 300), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  film.writing().setDraftText("the music is too loud here");
  QQuickItem* line = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    line = rowPart(view.root(), "suggestionLine");
    return line && line->opacity() == 1;
  }));
  const QString said = line->property("plainText").toString();
  EXPECT_TRUE(said.startsWith("Editor suggests Sound.")) << said.toStdString();
  // The row's 8 on both sides of the flexible space: the line gives way 16 before Done.
  QQuickItem* done = rowPart(view.root(), "doneButton");
  ASSERT_TRUE(done);
  EXPECT_NEAR(line->mapToItem(done, QPointF(line->width(), 0)).x(), -16, 0.01);

  film.writing().setDraftText("");
  view.run();
  ASSERT_GT(line->opacity(), 0) << "the line fades out";
  EXPECT_EQ(line->property("plainText").toString(), said);
  ASSERT_TRUE(view.runUntil([&] { return !line->isVisible(); }));
}

// A change of the suggestion moves across the composer on the settle curve,
// read at every frame: the suggested chip widens by its gem and 4, the gem
// comes in, and its word and edge turn agent blue, all together; and back.
TEST(NoteListView, TheSuggestedChipWidensAndTurnsBlueWithTheSettleAtEveryFrame) {
  registerApplicationViews();
  AppPreferences::set("reduceMotion", std::string("off"));
  {
    SteppedAnimationTime steps;
    FilmModel film;
    KitView view(R"(
import QtQuick
import Korvessan.Notes
Item {
    property var film: null
    NoteWriting { objectName: "writing"; width: 360; film: parent.film; number: 4 }
}
)",
                 QSize(400, 300), "rooms/notes");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    QQuickItem* chip = rowPart(view.root(), "kind-sound");
    QQuickItem* gem = chip ? rowPart(chip, "suggestedGem") : nullptr;
    ASSERT_TRUE(chip && gem);
    const double plain = chip->width();
    const QColor plainEdge = chip->property("border").value<QObject*>()->property("color").value<QColor>();
    const double wider = gem->width() + 4;
    struct Frame {
      double width, gem, edge;
    };
    const auto edgeBlue = [&] {
      return chip->property("border").value<QObject*>()->property("color").value<QColor>().blueF();
    };
    const auto run = [&](const char* words) {
      std::vector<Frame> frames;
      film.writing().setDraftText(words);
      view.run();
      steps.step(0);
      for (int i = 0; i < 40; ++i) {
        steps.step(16);
        view.run();
        frames.push_back({chip->width(), gem->opacity(), edgeBlue()});
      }
      return frames;
    };
    const std::vector<Frame> coming = run("the music is too loud here");
    EXPECT_DOUBLE_EQ(coming.back().width, plain + wider);
    EXPECT_DOUBLE_EQ(coming.back().gem, 1);
    int between = 0;
    for (size_t i = 1; i < coming.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_GE(coming[i].width, coming[i - 1].width);
      EXPECT_GE(coming[i].gem, coming[i - 1].gem);
      // Width, gem and colour move as one: each is the same part of its way.
      const double part = (coming[i].width - plain) / wider;
      EXPECT_NEAR(coming[i].gem, part, 0.02);
      between += part > 0.05 && part < 0.95;
    }
    EXPECT_GE(between, 3) << "the chip changed in a frame or two";
    EXPECT_NE(coming.back().edge, plainEdge.blueF());

    const std::vector<Frame> going = run("");
    EXPECT_DOUBLE_EQ(going.back().width, plain);
    EXPECT_DOUBLE_EQ(going.back().gem, 0);
    for (size_t i = 1; i < going.size(); ++i) EXPECT_LE(going[i].width, going[i - 1].width) << i;
    EXPECT_GT(going.front().width, plain) << "the chip narrowed at once";
  }
  AppPreferences::remove("reduceMotion");
}

}  // namespace
}  // namespace korvessan::testing

namespace korvessan::testing {
namespace {

// A choice that takes or brings back the suggestion moves the chosen chip
// with it on the settle curve, read at every frame: its raised fill comes or
// goes, its word and edge turning with it; a choice the words suggest
// nothing for changes at once.
TEST(NoteListView, AChoiceThatMovesTheSuggestionFillsItsChipWithTheSettleAtEveryFrame) {
  registerApplicationViews();
  AppPreferences::set("reduceMotion", std::string("off"));
  struct Case {
    const char* name;
    const char* words;
    const char* from;
    const char* to;  // nullptr: Tab takes the suggestion
    const char* chip;
    bool moves;
  };
  const Case cases[] = {
      {"Tab takes the suggestion", "the music is too loud here", "", nullptr, "sound", true},
      {"clearing the kind brings it back", "the music is too loud here", "sound", "", "sound", true},
      {"another kind, nothing suggested", "hello there", "story", "pace", "pace", false},
      {"a kind, nothing suggested", "hello there", "", "pace", "pace", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SteppedAnimationTime steps;
    FilmModel film;
    KitView view(R"(
import QtQuick
import Korvessan.Notes
Item {
    property var film: null
    NoteWriting { objectName: "writing"; width: 360; film: parent.film; number: 4 }
}
)",
                 QSize(400, 300), "rooms/notes");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    auto* composer = view.object("writing")->property("composer").value<QObject*>();
    QQuickItem* chip = rowPart(view.root(), QString("kind-") + c.chip);
    QQuickItem* word = chip ? rowPart(chip, "kindWord") : nullptr;
    ASSERT_TRUE(composer && chip && word);
    film.writing().setDraftText(c.words);
    composer->setProperty("draftKind", QString(c.from));
    view.run();
    // Whatever the setting up moved is at rest before the choice.
    for (int i = 0; i < 40; ++i) {
      steps.step(16);
      view.run();
    }
    EXPECT_EQ(composer->property("suggestion").toString().isEmpty(), std::string(c.from) != "" || !c.moves);
    const auto edge = [&] { return chip->property("border").value<QObject*>()->property("color").value<QColor>(); };
    const auto ink = [&] { return word->property("color").value<QColor>(); };
    const QColor fillBefore = chip->property("color").value<QColor>();
    const QColor edgeBefore = edge(), inkBefore = ink();
    if (c.to)
      composer->setProperty("draftKind", QString(c.to));
    else
      ASSERT_TRUE(QMetaObject::invokeMethod(composer, "takeSuggestion"));
    view.run();
    steps.step(0);
    std::vector<QColor> fills, edges, inks;
    for (int i = 0; i < 40; ++i) {
      steps.step(16);
      view.run();
      fills.push_back(chip->property("color").value<QColor>());
      edges.push_back(edge());
      inks.push_back(ink());
    }
    const bool chosen = c.to == nullptr || std::string(c.to) == c.chip;
    const double full = chosen ? fills.back().alphaF() : fillBefore.alphaF();
    ASSERT_GT(full, 0);
    EXPECT_DOUBLE_EQ(fills.back().alphaF(), chosen ? full : 0);
    int between = 0;
    for (size_t i = 0; i < fills.size(); ++i) {
      SCOPED_TRACE(i);
      const double part = fills[i].alphaF() / full;
      if (i > 0) {
        EXPECT_TRUE(chosen ? part >= fills[i - 1].alphaF() / full - 1e-9 : part <= fills[i - 1].alphaF() / full + 1e-9);
      }
      between += part > 0.05 && part < 0.95;
      if (!c.moves) {
        EXPECT_EQ(fills[i], fills.back()) << "the fill moved";
        EXPECT_EQ(edges[i], edges.back()) << "the edge moved";
        EXPECT_EQ(inks[i], inks.back()) << "the word moved";
      }
    }
    if (c.moves) {
      EXPECT_GE(between, 3) << "the fill changed in a frame or two";
      // The edge and the word leave where they stood and turn with the fill.
      EXPECT_NE(edges.front(), edges.back());
      EXPECT_NE(inks.front(), inks.back());
      EXPECT_NE(edges.back(), edgeBefore);
      EXPECT_NE(inks.back(), inkBefore);
    } else {
      EXPECT_EQ(between, 0);
    }
  }
  AppPreferences::remove("reduceMotion");
}

// The Outside tab's eye and its foot's link are medium, as the texts beside them.
TEST(NoteListView, TheOutsideTabsSymbolsAreMedium) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan.Notes
Column {
    OutsideInbox { id: inbox }
    OutsideTab { width: 380; height: 200; inbox: inbox }
    OutsideFoot { width: 380; inbox: inbox }
}
)",
               QSize(400, 320), "rooms/notes");
  ASSERT_TRUE(view.root());
  for (const char* name : {"outsideHeaderSymbol", "outsideFootSymbol"}) {
    SCOPED_TRACE(name);
    QQuickItem* symbol = rowPart(view.root(), name);
    ASSERT_TRUE(symbol);
    const QFont font = symbol->property("font").value<QFont>();
    EXPECT_EQ(font.weight(), QFont::Medium);
    EXPECT_EQ(QFontInfo(font).pixelSize(), 11);
  }
}

}  // namespace
}  // namespace korvessan::testing

namespace korvessan::testing {
namespace {

// The foot's line, its flexible space and "Manage" stand 8 apart, so a line
// too long for a narrow foot ends in its ellipsis 16 before the button.
TEST(NoteListView, TheOutsideFootsLongLineGivesWayBothGapsBeforeManage) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan.Notes
Item {
    OutsideInbox { id: inbox }
    OutsideFoot { width: 200; inbox: inbox }
}
)",
               QSize(400, 200), "rooms/notes");
  ASSERT_TRUE(view.root());
  auto* line = qobject_cast<QQuickItem*>(view.object("footLine"));
  auto* manage = qobject_cast<QQuickItem*>(view.object("manage"));
  ASSERT_TRUE(line && manage);
  ASSERT_TRUE(line->property("truncated").toBool()) << "the line fits: the foot is too wide to tell";
  const double lineEnd = line->mapToScene(QPointF(line->width(), 0)).x();
  EXPECT_NEAR(manage->mapToScene(QPointF(0, 0)).x() - lineEnd, 16, 0.01);
}

// The foot's row stands inside its insets, 13 above and 14 below, its
// symbol and line centred on the row: not on the foot's middle, which the
// uneven insets put half a point lower.
TEST(NoteListView, TheOutsideFootsRowStandsInItsInsets) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan.Notes
Item {
    OutsideInbox { id: inbox }
    OutsideFoot { objectName: "foot"; width: 380; inbox: inbox }
}
)",
               QSize(400, 200), "rooms/notes");
  ASSERT_TRUE(view.root());
  auto* foot = qobject_cast<QQuickItem*>(view.object("foot"));
  auto* manage = qobject_cast<QQuickItem*>(view.object("manage"));
  auto* line = qobject_cast<QQuickItem*>(view.object("footLine"));
  auto* symbol = qobject_cast<QQuickItem*>(view.object("outsideFootSymbol"));
  ASSERT_TRUE(foot && manage && line && symbol);
  const auto box = [&](QQuickItem* item) {
    return item->mapRectToItem(foot, QRectF(0, 0, item->width(), item->height()));
  };
  ASSERT_EQ(manage->height(), 22);
  EXPECT_DOUBLE_EQ(box(manage).top(), 13);
  EXPECT_DOUBLE_EQ(foot->height() - box(manage).bottom(), 14);
  EXPECT_DOUBLE_EQ(box(line).center().y(), 13 + 11);
  EXPECT_DOUBLE_EQ(box(symbol).center().y(), 13 + 11);
}

}  // namespace
}  // namespace korvessan::testing
