// The answer thread as the film window shows it: its own send key beats a
// window shortcut on Ctrl+Return, the reel's key presses its button the same
// way, and a right click offers the answer's menu.
#include "app/models/FilmModel.hpp"
#include "app/rooms/changes/ChangesFixtures.hpp"
#include "app/rooms/changes/ChangesTypes.hpp"
#include "app/rooms/changes/SendKey.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvessan::testing::threadplacementtests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The application's QML files as types of "Korvessan", as the application
// knows them, with the changes views' C++ types.
void registerApplicationViews() {
  static const bool done = [] {
    Changes::registerTypes();
    ReplySendKey::registerType();
    QDirIterator files(QStringLiteral(KORVESSAN_APP_SOURCE), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QFileInfo file(files.next());
      qmlRegisterType(QUrl::fromLocalFile(file.absoluteFilePath()), "Korvessan", 1, 0,
                      file.baseName().toUtf8().constData());
    }
    return true;
  }();
  (void)done;
}

// The thread of note 3 under a window shortcut on Ctrl+Return (as the
// titlebar's main button has); `shown` takes it off screen.
const char* threadScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property bool shown: true
    property int fired: 0
    Shortcut { sequence: "Ctrl+Return"; onActivated: root.fired += 1 }
    Loader {
        objectName: "threadHolder"
        width: 380
        active: root.shown && root.film !== null
        sourceComponent: AnswerThread { film: root.film; noteID: "note-3"; inset: 14 }
    }
}
)";

struct Shown {
  std::unique_ptr<FilmModel> film;
  std::unique_ptr<KitView> view;

  Shown() {
    registerApplicationViews();
    // Note 3's thread open with a draft, on a preview film: sending changes its notes in memory.
    film = ChangesFixtures::replying();
    view = std::make_unique<KitView>(QString::fromUtf8(threadScene), QSize(600, 700), QStringLiteral("rooms/changes"));
    view->set("film", QVariant::fromValue<QObject*>(film.get()));
  }
  ~Shown() {
    view.reset();
    film.reset();
  }
  // The draft went out: the preview film keeps no store, so sending shows as
  // the draft gone and the reply closed.
  bool sent() const { return !film->changes().replyingNoteID() && film->changes().drafts().count("note-3") == 0; }
  int fired() const { return view->get("fired").toInt(); }
  void ctrlReturn(Qt::KeyboardModifiers extra = {}) {
    QTest::keyClick(&view->window(), Qt::Key_Return, Qt::ControlModifier | extra);
    view->run();
  }
};

TEST(AnswerThreadPlaced, CtrlReturnWithTheThreadShownSendsAheadOfTheWindowsShortcut) {
  Shown shown;
  ASSERT_TRUE(shown.view->object("answerThread"));
  ASSERT_TRUE(shown.view->get("replySendKey", "active").toBool());
  shown.ctrlReturn();
  EXPECT_TRUE(shown.sent());
  EXPECT_EQ(shown.fired(), 0);
}

TEST(AnswerThreadPlaced, OtherKeysNotesSheetsAndAThreadOffScreenPassTheKeyOn) {
  struct Case {
    const char* name;
    Qt::KeyboardModifiers extra;
    std::function<void(Shown&)> arrange;
    int fired;  // Ctrl+Shift+Return is no key of the window's shortcut either
  };
  const std::vector<Case> cases = {
      {"Ctrl+Shift+Return", Qt::ShiftModifier, [](Shown&) {}, 0},
      {"another note's reply", {}, [](Shown& s) { s.film->changes().setReplyingNoteID(std::string("note-5")); }, 1},
      {"an open sheet", {}, [](Shown& s) { s.film->state().setSheet(ActiveSheet::turnover); }, 1},
      {"the thread gone", {}, [](Shown& s) { s.view->set("shown", false); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown;
    c.arrange(shown);
    shown.ctrlReturn(c.extra);
    EXPECT_EQ(shown.film->changes().drafts().count("note-3"), 1u);
    EXPECT_EQ(shown.fired(), c.fired);
  }
}

TEST(AnswerThreadPlaced, ARightClickOffersTheAnswersMenuWorkedOutAsItOpens) {
  Shown shown;
  auto* thread = qobject_cast<QQuickItem*>(shown.view->object("answerThread"));
  ASSERT_TRUE(thread);
  QTest::mouseClick(&shown.view->window(), Qt::RightButton, {},
                    thread->mapToScene(QPointF(thread->width() / 2, 20)).toPoint());
  shown.view->run();
  // The kit's menu, at the pointer.
  QQuickItem* list = shownMenu(shown.view->window());
  ASSERT_TRUE(list) << "no kit menu shows";
  const double pointer = thread->mapToScene(QPointF(thread->width() / 2, 20)).x();
  EXPECT_TRUE(std::abs(list->x() - pointer) < 1 || std::abs(list->x() + list->width() - pointer) < 1)
      << list->x() << " + " << list->width() << " against " << pointer;
  const QStringList titles = menuRows(list);
  // Note 3 is still to look at in cut 4, which follows cut 3.
  ASSERT_GE(titles.size(), 6);
  EXPECT_EQ(titles[0], "Accept");
  EXPECT_EQ(titles[1], "Reply\u2026");
  EXPECT_EQ(titles[2], "Play This Change");
  EXPECT_EQ(titles[3], "Keep as a Rule\u2026");
  EXPECT_EQ(titles[4], "Show in Cut 3");
  EXPECT_EQ(titles[5], "—");
}

void threadItemsNamed(QQuickItem* at, const QString& name, std::vector<QQuickItem*>& out) {
  if (!at->isVisible()) return;
  if (at->objectName() == name) out.push_back(at);
  for (auto* c : at->childItems()) threadItemsNamed(c, name, out);
}

TEST(AnswerThreadPlaced, QuickRepliesAreButtonsTheMarksSitInTheirFramesAndTheFootKeepsItsGap) {
  Shown shown;
  shown.film->changes().setDraft("note-3", "");
  std::vector<QQuickItem*> quick;
  ASSERT_TRUE(shown.view->runUntil([&] {
    quick.clear();
    threadItemsNamed(shown.view->root(), QStringLiteral("quickReply"), quick);
    return quick.size() == 4;
  }));
  auto* field = qobject_cast<QQuickItem*>(shown.view->object("replyField"));
  ASSERT_TRUE(field);
  // The field takes the keyboard once the thread has settled in.
  ASSERT_TRUE(shown.view->runUntil([&] { return field->property("focused").toBool(); }));
  // Back from the field, Tab stops on the last quick reply, and Space inserts it.
  QTest::keyClick(&shown.view->window(), Qt::Key_Tab, Qt::ShiftModifier);
  shown.view->run();
  ASSERT_TRUE(quick.back()->hasActiveFocus()) << "Shift+Tab from the field passes the quick replies by";
  QTest::keyClick(&shown.view->window(), Qt::Key_Space);
  shown.view->run();
  EXPECT_EQ(shown.film->changes().drafts().at("note-3"), "Put it back the way it was.");
  shown.film->changes().setDraft("note-3", "");
  ASSERT_TRUE(shown.view->runUntil([&] {
    quick.clear();
    threadItemsNamed(shown.view->root(), QStringLiteral("quickReply"), quick);
    return quick.size() == 4;
  }));
  quick.front()->forceActiveFocus(Qt::TabFocusReason);
  QTest::keyClick(&shown.view->window(), Qt::Key_Return);
  shown.view->run();
  EXPECT_EQ(shown.film->changes().drafts().at("note-3"), "Not quite. ");

  // Each speaker's mark in a 14-point square, 2 points down from its row's top.
  std::vector<QQuickItem*> marks;
  threadItemsNamed(shown.view->root(), QStringLiteral("messageMark"), marks);
  ASSERT_FALSE(marks.empty());
  for (QQuickItem* mark : marks) {
    EXPECT_EQ(mark->y(), 2);
    EXPECT_EQ(mark->width(), 14);
    EXPECT_EQ(mark->height(), 14);
  }
  // The foot's words end at least 8 points, with the row's 8 either side, before Cancel.
  auto* cancel = qobject_cast<QQuickItem*>(shown.view->object("cancelReply"));
  auto* foot = qobject_cast<QQuickItem*>(shown.view->object("threadFoot"));
  ASSERT_TRUE(cancel && foot);
  QQuickItem* words = nullptr;
  for (auto* c : foot->childItems())
    if (c->property("text").toString() == QStringLiteral("Goes into your next turnover")) words = c;
  ASSERT_TRUE(words);
  EXPECT_LE(words->mapToScene(QPointF(words->width(), 0)).x() + 24, cancel->mapToScene(QPointF(0, 0)).x() + 0.5);
}

// The reply field is drawn focused exactly while it has the keyboard: Tab
// out of it takes its focused border and halo, and the thread asking for it
// again brings the keyboard back.
TEST(AnswerThreadPlaced, TheReplyFieldIsDrawnFocusedOnlyWhileItHasTheKeyboard) {
  Shown shown;
  auto* thread = qobject_cast<QQuickItem*>(shown.view->object("answerThread"));
  auto* field = qobject_cast<QQuickItem*>(shown.view->object("replyField"));
  ASSERT_TRUE(thread && field);
  auto* editor = field->findChild<QQuickItem*>("editor");
  auto* background = field->findChild<QQuickItem*>("fieldBackground");
  ASSERT_TRUE(editor && background);
  const auto drawnFocused = [&] { return background->property("focused").toBool(); };
  ASSERT_TRUE(shown.view->runUntil([&] { return editor->hasActiveFocus(); })) << "the field never took the keyboard";
  EXPECT_TRUE(drawnFocused());
  EXPECT_TRUE(thread->property("focused").toBool());

  QTest::keyClick(&shown.view->window(), Qt::Key_Tab);
  shown.view->run();
  ASSERT_TRUE(shown.view->get("cancelReply", "activeFocus").toBool()) << "Tab from the field did not reach Cancel";
  EXPECT_FALSE(editor->hasActiveFocus());
  EXPECT_FALSE(drawnFocused()) << "the field keeps its focused border after Tab left it";
  EXPECT_FALSE(thread->property("focused").toBool());

  thread->setProperty("focused", true);
  shown.view->run();
  EXPECT_TRUE(editor->hasActiveFocus());
  EXPECT_TRUE(drawnFocused());
  thread->setProperty("focused", false);
  shown.view->run();
  EXPECT_FALSE(editor->hasActiveFocus());
  EXPECT_FALSE(drawnFocused());
}

// The reel's key: it presses the shown button ahead of a window shortcut,
// and passes the key on while no button it presses shows or a sheet is open.
const char* windowShortcut = R"(
import QtQuick
Item {
    id: root
    property int fired: 0
    Shortcut { sequence: "Ctrl+Return"; onActivated: root.fired += 1 }
}
)";

TEST(ReelSendKey, PressesTheShownButtonAheadOfTheWindowsShortcut) {
  struct Case {
    const char* name;
    bool armed;
    bool sheet;
    int pressed, fired;
  };
  for (const Case& c : {Case{"Accept shown", true, false, 1, 0}, Case{"nothing to press", false, false, 0, 1},
                        Case{"a sheet open", true, true, 0, 1}}) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    KitView view{windowShortcut};
    ReelSendKey key;
    QSignalSpy pressed(&key, &ReelSendKey::pressed);
    key.setFilm(&film);
    key.setWindow(&view.window());
    key.setActive(true);
    key.setArmed(c.armed);
    if (c.sheet) film.state().setSheet(ActiveSheet::turnover);
    QTest::keyClick(&view.window(), Qt::Key_Return, Qt::ControlModifier);
    view.run();
    EXPECT_EQ(pressed.count(), c.pressed);
    EXPECT_EQ(view.get("fired").toInt(), c.fired);
  }
}

}  // namespace

}  // namespace korvessan::testing::threadplacementtests
