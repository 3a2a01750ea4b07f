// Recording a key through the application's event filter, with synthetic key
// events sent the way Qt sends a press: its shortcut override first, then the
// press. A store over a preferences file of the test's own keeps the result.
#include "app/AppTestSupport.hpp"
#include "app/commands/ShortcutRecorder.hpp"
#include "app/commands/ShortcutsPaneModel.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Where the keys go: it counts what reaches it past the filter.
class KeyTarget : public QObject {
public:
  // Raised for each press that the recorder lets through. An event filter runs before the target's
  // own event(), so a press the recorder swallows leaves this at zero.
  int presses = 0;
  int overridesAccepted = 0;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress) ++presses;
    return QObject::event(e);
  }
};

// The defaults let a case name just a key: {Qt::Key_Escape} is a bare Escape with no modifiers and
// no text, while a letter also gives the text it types.
struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text = {};
};

// One press as Qt delivers it; true when the override was taken.
bool pressKey(QObject& target, const Key& k) {
  QKeyEvent override(QEvent::ShortcutOverride, k.key, k.modifiers, k.text);
  // Qt creates key events already accepted. Without this the function would return true even when
  // nobody took the override.
  override.ignore();
  QCoreApplication::sendEvent(&target, &override);
  QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
  // Sent whether or not the override was taken. sendEvent delivers at once, so the recorder has
  // dealt with both events before the caller checks anything.
  QCoreApplication::sendEvent(&target, &press);
  return override.isAccepted();
}

class RecorderTest : public ::testing::Test {
protected:
  TestFolder folder;
  // The store shares this object, so a test can look at the preferences that the store itself
  // writes through. storedKeys opens a second one on the same path instead.
  std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(folder / "interface.json");
  ShortcutStore store{settings};
  // Read back from the file, as the next launch would.
  std::optional<std::string> storedKeys(ShortcutAction action) const {
    // A new SettingsStore has to load the file itself, so a change that the fixture's store holds
    // only in memory doesn't show up here.
    return ShortcutStore(std::make_shared<SettingsStore>(folder / "interface.json")).keyText(action);
  }
};

TEST_F(RecorderTest, EachPressFromRecordingToItsEnd) {
  const Key ctrlK{Qt::Key_K, Qt::ControlModifier, "k"};
  struct Case {
    const char* name;
    std::vector<Key> keys;
    // Calls replace() once the keys are sent, which settles a waiting clash in favour of the
    // action being recorded.
    bool replace;
    std::optional<std::string> region;       // "Draw a box" afterwards
    std::optional<std::string> commandMenu;  // its keys afterwards
    bool recording;
    const char* line;
  };
  // Each row starts from the defaults, R for "Draw a box" and Ctrl+K for the command menu. In the
  // longest one Ctrl+K clashes and waits, then Backspace doesn't clear and Z isn't stored, so both
  // keys stay as they were and the recorder is still listening.
  const Case cases[] = {
      {"a letter is stored", {{Qt::Key_X, Qt::NoModifier, "x"}}, false, "X", "Ctrl+K", false, ""},
      {"its own default is no edit", {{Qt::Key_R, Qt::NoModifier, "r"}}, false, "R", "Ctrl+K", false, ""},
      {"bare Escape cancels", {{Qt::Key_Escape}}, false, "R", "Ctrl+K", false, ""},
      {"bare Backspace clears", {{Qt::Key_Backspace}}, false, std::nullopt, "Ctrl+K", false, ""},
      {"Shift+Backspace is a key", {{Qt::Key_Backspace, Qt::ShiftModifier}}, false, "Shift+⌫", "Ctrl+K", false, ""},
      {"Ctrl+Escape is a key", {{Qt::Key_Escape, Qt::ControlModifier}}, false, "Ctrl+esc", "Ctrl+K", false, ""},
      {"Caps Lock's keypad flag doesn't count",
       {{Qt::Key_Escape, Qt::KeypadModifier}},
       false,
       "R",
       "Ctrl+K",
       false,
       ""},
      {"a bare modifier is swallowed", {{Qt::Key_Shift, Qt::ShiftModifier}}, false, "R", "Ctrl+K", true, ""},
      {"a clash waits", {ctrlK}, false, "R", "Ctrl+K", true, "Ctrl+K is already Command menu."},
      {"a clash ignores Backspace and letters",
       {ctrlK, {Qt::Key_Backspace}, {Qt::Key_Z, Qt::NoModifier, "z"}},
       false,
       "R",
       "Ctrl+K",
       true,
       "Ctrl+K is already Command menu."},
      {"Escape ends a clash", {ctrlK, {Qt::Key_Escape}}, false, "R", "Ctrl+K", false, ""},
      {"Replace takes the key", {ctrlK}, true, "Ctrl+K", std::nullopt, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what the row before stored. Assigning overrides doesn't write them, so without the
    // save the X of the first row would still be in the file that storedKeys reads.
    store.setOverrides({});
    store.save();
    ShortcutRecorder recorder;
    KeyTarget target;
    recorder.start(ShortcutAction::region, store);
    EXPECT_EQ(recorder.actionRaw().toStdString(), "region");
    // Qt holds back its shortcuts when an override is accepted. That has to happen even for keys
    // the recorder merely swallows, such as a bare Shift, or a menu key could fire in the middle
    // of a recording.
    for (const auto& k : c.keys) EXPECT_TRUE(pressKey(target, k)) << "no shortcut answers while recording";
    EXPECT_EQ(target.presses, 0) << "every press is the recorder's";
    if (c.replace) recorder.replace();
    EXPECT_EQ(store.keyText(ShortcutAction::region), c.region);
    EXPECT_EQ(storedKeys(ShortcutAction::region), c.region);
    EXPECT_EQ(store.keyText(ShortcutAction::commandMenu), c.commandMenu);
    EXPECT_EQ(recorder.action().has_value(), c.recording);
    EXPECT_EQ(recorder.listening(), c.recording) << "the filter is installed exactly while recording";
    EXPECT_EQ(recorder.conflictLine().toStdString(), c.line);
    // An edit is a difference from the default R. Recording R again gives false, while a cleared
    // key is an empty optional, which differs from "R" and so counts as edited.
    EXPECT_EQ(store.isEdited(ShortcutAction::region), c.region != std::optional<std::string>("R"));
    // Idle again, the keys go where they were going.
    recorder.stop();
    // Some rows are still recording before the stop above, others ended by themselves. The count
    // was zero until here, so exactly one press shows that the filter is gone in both cases.
    pressKey(target, {Qt::Key_X, Qt::NoModifier, "x"});
    EXPECT_EQ(target.presses, 1);
  }
}

TEST_F(RecorderTest, StartingAnotherActionDropsAWaitingClash) {
  ShortcutRecorder recorder;
  KeyTarget target;
  // Both spies are attached before the first call on the recorder, so the counts below cover its
  // whole life.
  QSignalSpy clashes(&recorder, &ShortcutRecorder::conflictChanged);
  QSignalSpy actions(&recorder, &ShortcutRecorder::actionChanged);
  recorder.stop();
  EXPECT_EQ(actions.count(), 0) << "stopping while idle tells no one";
  recorder.start(ShortcutAction::region, store);
  pressKey(target, {Qt::Key_K, Qt::ControlModifier, "k"});
  // An ASSERT, because the optional is dereferenced below.
  ASSERT_TRUE(recorder.conflict());
  EXPECT_EQ(clashes.count(), 1);
  // A clash names the action being recorded, the key pressed and the action that holds it now. The
  // second value in KeyCombo is command, which Ctrl sets.
  EXPECT_EQ(*recorder.conflict(),
            (ShortcutRecorder::Conflict{ShortcutAction::region, KeyCombo{"k", true}, ShortcutAction::commandMenu}));
  // Started again without a stop in between. The waiting Ctrl+K has to go, or a later replace()
  // could give it to an action no longer being recorded.
  recorder.start(ShortcutAction::mark, store);
  EXPECT_FALSE(recorder.conflict());
  EXPECT_EQ(clashes.count(), 2) << "told once as the clash went";
  EXPECT_EQ(recorder.actionRaw().toStdString(), "mark");
  // M is free and differs from mark's default N, so it is stored at once. Region still reading R
  // shows that the dropped clash changed nothing.
  pressKey(target, {Qt::Key_M, Qt::NoModifier, "m"});
  EXPECT_EQ(store.keyText(ShortcutAction::mark), std::optional<std::string>("M"));
  EXPECT_EQ(store.keyText(ShortcutAction::region), std::optional<std::string>("R"));
}

TEST_F(RecorderTest, TheSearchFindsLabelsAndKeysAndKeepsEmptyGroupsOut) {
  struct Case {
    const char* query;
    std::vector<std::string> groups;
    const char* finds;  // a label among the rows, or empty
  };
  const std::vector<std::string> all{"Everywhere", "Playback", "Watching and notes", "Script", "Dailies", "Answers"};
  // Case and surrounding blanks don't count, and keys match with or without the plus sign. A
  // newline is not trimmed, so "draw\n" finds nothing although "  DRAW " does.
  const Case cases[] = {
      {"", all, "Draw a box"},
      {" \t ", all, "Draw a box"},
      {"no such action", {}, ""},
      {"  DRAW ", {"Watching and notes"}, "Draw a box"},
      {"ctrl+k", {"Everywhere"}, "Command menu"},
      {"ctrlk", {"Everywhere"}, "Command menu"},
      {"draw\n", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // The null recorder stands for a pane where nothing is being recorded.
    const auto groups = ShortcutsPaneList::groups(store, c.query, nullptr);
    std::vector<std::string> titles;
    bool found = false;
    for (const auto& g : groups) {
      titles.push_back(g.title);
      for (const auto& r : g.rows) found = found || r.label == c.finds;
      EXPECT_FALSE(g.note) << "no note while nothing records";
    }
    EXPECT_EQ(titles, c.groups);
    // An empty string starts with its terminating zero, so rows that expect no label skip this
    // check.
    if (*c.finds) {
      EXPECT_TRUE(found);
    }
  }
  // A new key is found; a cleared one is not.
  store.set(KeyCombo{"q", true, false, true}, ShortcutAction::region);
  // The flags set above are command and option, shown as Ctrl and Alt. The label "Draw a box" has
  // no q, so a match has to come from the key.
  EXPECT_TRUE(ShortcutsPaneList::passes(store, ShortcutAction::region, "ctrl+alt+q"));
  EXPECT_TRUE(ShortcutsPaneList::passes(store, ShortcutAction::region, "Q"));
  store.set(std::nullopt, ShortcutAction::region);
  EXPECT_FALSE(ShortcutsPaneList::passes(store, ShortcutAction::region, "q")) << "a cleared key matches nothing";
}

TEST_F(RecorderTest, TheSharingNoteNamesTheOneRoomTheKeyAlsoWorksIn) {
  struct Case {
    ShortcutAction recording;
    const char* group;
    const char* note;  // empty: none
  };
  // Play and Open take share Space, but the note appears from one side only: the take's key works
  // in one other room's action for the first, and in two rooms for the last.
  const Case cases[] = {
      {ShortcutAction::playPause, "Playback", "also opens Open take in Dailies. A key can mean one thing per room."},
      {ShortcutAction::editCell, "Script", "also opens Add note in Cut. A key can mean one thing per room."},
      // Space also plays in Cut and Finish: two rooms, no note.
      {ShortcutAction::openTake, "Dailies", ""},
      {ShortcutAction::region, "Watching and notes", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    ShortcutRecorder recorder;
    recorder.start(c.recording, store);
    for (const auto& g : ShortcutsPaneList::groups(store, "", &recorder)) {
      // The note belongs to the group of the action being recorded. Other groups must stay without
      // one, even if they hold the action that shares the key.
      if (g.title != c.group) {
        EXPECT_FALSE(g.note) << g.title;
        continue;
      }
      EXPECT_EQ(g.note ? g.note->text : "", c.note);
      if (g.note) {
        EXPECT_EQ(g.note->caps, store.caps(c.recording));
      }
    }
  }
  // A waiting clash hides the note.
  ShortcutRecorder recorder;
  KeyTarget target;
  // The first row above shows that this recording has a note by itself, so its absence below comes
  // from the clash.
  recorder.start(ShortcutAction::playPause, store);
  pressKey(target, {Qt::Key_K, Qt::ControlModifier, "k"});
  ASSERT_TRUE(recorder.conflict());
  for (const auto& g : ShortcutsPaneList::groups(store, "", &recorder)) EXPECT_FALSE(g.note) << g.title;
}

TEST_F(RecorderTest, RestoringAsksFirstAndKeepsARecordingGoing) {
  ShortcutsPaneModel pane;
  pane.setStore(&store);
  store.set(KeyCombo{"x"}, ShortcutAction::region);
  pane.record(QStringLiteral("region"));
  ASSERT_EQ(pane.shortcutRecorder().actionRaw().toStdString(), "region");
  FakePlatform platform;
  // The answer is an index into the alert's buttons: 1 is Cancel and 0 is Restore Defaults, which
  // is also the index marked destructive.
  platform.alertAnswer = 1;
  EXPECT_FALSE(pane.restoreDefaults(platform));
  ASSERT_EQ(platform.alerts.size(), 1u);
  EXPECT_EQ(platform.alerts[0].message, "Restore all shortcuts to their defaults?");
  EXPECT_EQ(platform.alerts[0].informative, "");
  EXPECT_EQ(platform.alerts[0].buttons, (std::vector<std::string>{"Restore Defaults", "Cancel"}));
  EXPECT_EQ(platform.alerts[0].destructive, std::optional<int>(0));
  EXPECT_EQ(storedKeys(ShortcutAction::region), std::optional<std::string>("X")) << "Cancel changes nothing";
  platform.alertAnswer = 0;
  EXPECT_TRUE(pane.restoreDefaults(platform));
  EXPECT_EQ(storedKeys(ShortcutAction::region), std::optional<std::string>("R"));
  // Restoring removes the whole preference instead of writing the defaults out, so the file is as
  // it was before any edit.
  EXPECT_FALSE(settings->contains(ShortcutStore::preferenceKey));
  EXPECT_EQ(pane.shortcutRecorder().actionRaw().toStdString(), "region");
  // A fixed key can't be recorded.
  pane.record(QStringLiteral("shuttle"));
  // The refused request also leaves the recording in progress alone, so the recorder still names
  // region.
  EXPECT_EQ(pane.shortcutRecorder().actionRaw().toStdString(), "region");
  // This is the group's raw name, not the title "Watching and notes" that the list shows for it.
  EXPECT_EQ(pane.groupOf(QStringLiteral("region")).toStdString(), "screening");
}

}  // namespace
