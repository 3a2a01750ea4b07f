// The reply's send key in a real window: it beats a window shortcut on the
// same keys, and leaves every other key, note and state to the window.
#include "app/models/FilmModel.hpp"
#include "app/rooms/changes/SendKey.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// A focused field that records the keys it gets, under a window shortcut on
// Ctrl+Return (as the titlebar's main button has).
const char* threadView = R"(
import QtQuick
Item {
    id: root
    property int fired: 0
    property var pressed: []
    Shortcut { sequence: "Ctrl+Return"; onActivated: root.fired += 1 }
    Item {
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                root.pressed = root.pressed.concat([event.key]);
        }
    }
}
)";

struct Thread {
  FilmModel film;  // a preview film: sending changes its notes in memory
  ReplySendKey sendKey;
  KitView view{threadView};

  Thread(const std::string& replying, const std::string& draft) {
    film.changes().setDraft("note-3", draft);
    film.changes().setReplyingNoteID(replying);
    sendKey.setWindow(&view.window());
    sendKey.install(film, "note-3");
  }
  bool sent() { return !film.changes().replyingNoteID() && film.changes().drafts().count("note-3") == 0; }
  int fired() { return view.get("fired").toInt(); }
  int pressed() { return view.get("pressed").toList().size(); }
};

TEST(ReplySendKey, CtrlReturnSendsTheThreadsReplyBeforeAnyWindowShortcut) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Case& c : {Case{"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier},
                        Case{"Ctrl+keypad Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier}}) {
    SCOPED_TRACE(c.name);
    Thread thread("note-3", "Not quite.");
    ASSERT_EQ(thread.sendKey.noteID(), "note-3");
    QTest::keyClick(&thread.view.window(), c.key, c.modifiers);
    thread.view.run();
    EXPECT_TRUE(thread.sent());
    EXPECT_EQ(thread.fired(), 0);
    EXPECT_EQ(thread.pressed(), 0);
  }
}

// Two films' windows, each with a thread being replied to: the key sends the
// reply of the window it was typed in, whichever filter was installed last.
TEST(ReplySendKey, OnlyTheThreadOfTheWindowTypedInSends) {
  Thread first("note-3", "Not quite.");
  Thread next("note-3", "Closer.");
  struct Case {
    const char* name;
    Thread* typedIn;
    bool firstSent, nextSent;
  } cases[] = {{"in the first window", &first, true, false}, {"in the second window", &next, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::keyClick(&c.typedIn->view.window(), Qt::Key_Return, Qt::ControlModifier);
    c.typedIn->view.run();
    EXPECT_EQ(first.sent(), c.firstSent);
    EXPECT_EQ(next.sent(), c.nextSent);
    EXPECT_EQ(c.typedIn->fired(), 0);
  }
}

TEST(ReplySendKey, ABlankDraftSendsNothingButTheKeyIsStillTaken) {
  Thread thread("note-3", "   ");
  QTest::keyClick(&thread.view.window(), Qt::Key_Return, Qt::ControlModifier);
  thread.view.run();
  EXPECT_EQ(thread.film.changes().replyingNoteID(), "note-3");
  EXPECT_EQ(thread.film.changes().drafts().at("note-3"), "   ");
  EXPECT_EQ(thread.fired(), 0);
  EXPECT_EQ(thread.pressed(), 0);
}

TEST(ReplySendKey, OtherKeysNotesSheetsAndARemovedKeyPassTheKeyOn) {
  {
    SCOPED_TRACE("Ctrl+Shift+Return");
    Thread thread("note-3", "Not quite.");
    QTest::keyClick(&thread.view.window(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    thread.view.run();
    EXPECT_FALSE(thread.sent());
    EXPECT_EQ(thread.pressed(), 1);
  }
  struct Case {
    const char* name;
    std::function<void(Thread&)> arrange;
  };
  const std::vector<Case> cases = {
      {"another note's reply", [](Thread& t) { t.film.changes().setReplyingNoteID("note-5"); }},
      {"an open sheet", [](Thread& t) { t.film.state().setSheet(ActiveSheet::turnover); }},
      {"removed", [](Thread& t) { t.sendKey.remove(); }},
      {"the key of another window", [](Thread& t) { t.sendKey.setWindow(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Thread thread("note-3", "Not quite.");
    c.arrange(thread);
    QTest::keyClick(&thread.view.window(), Qt::Key_Return, Qt::ControlModifier);
    thread.view.run();
    EXPECT_EQ(thread.film.changes().drafts().count("note-3"), 1u);
    // The key went on to the window, whose shortcut took it.
    EXPECT_EQ(thread.fired(), 1);
  }
}

}  // namespace
