// The shortcut registry over a real preferences file: defaults, caps, menu
// keys, overrides and their stored form (read back with base64 and jq), the
// conflict searches and the combination a key press records.

#include "app/commands/ShortcutStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/TestFolder.hpp"

#include <QKeyEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>

using namespace korvessan;
using A = ShortcutAction;
using Caps = std::vector<std::string>;

namespace {

// The flags keep the names of the stored form: command is Ctrl, option is Alt and control is
// Super. So key("l", true, false, true) is Ctrl+Alt+L.
KeyCombo key(std::string k, bool command = false, bool shift = false, bool option = false, bool control = false) {
  return KeyCombo{std::move(k), command, shift, option, control};
}

class ShortcutStoreTest : public ::testing::Test {
protected:
  std::filesystem::path file() const { return folder / "interface.json"; }
  // Every call opens the file anew, so a check made through it sees what was saved, not what some
  // store still holds in memory.
  std::shared_ptr<SettingsStore> settings() const { return std::make_shared<SettingsStore>(file()); }
  // Writes the JSON as bytes, the type the shortcut store reads. The same text saved as a string
  // would be ignored, as a test below shows.
  void storeText(const std::string& json) {
    settings()->set(ShortcutStore::preferenceKey, SettingsStore::Data(json.begin(), json.end()));
  }
  // The stored bytes as a desktop tool reads them: the file's Base64, decoded, through jq.
  std::string decoded(const std::string& filter) const {
    ChildLaunch how;
    how.program = "sh";
    // The argument after the script becomes $0, so the file is $1 and the filter $2. Passed this
    // way, neither has to be escaped inside the script. The first jq prints the Base64 without
    // quotes, and the last prints its result on a single line.
    how.arguments = {"-c", "jq -r '.shortcutOverrides.data' \"$1\" | base64 -d | jq -c \"$2\"", "sh", file().string(),
                     filter};
    ChildRun done = ChildProcesses::run(how);
    // The status is that of the last jq, as a pipeline reports its final command. The check is an
    // EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
    EXPECT_EQ(done.termination.status, 0) << done.errors;
    std::string out = done.output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  korvessan::testing::TestFolder folder;
};

TEST(ShortcutActions, TheTableHoldsFiftyOneActionsInOrderWithTheirRawValues) {
  ASSERT_EQ(Shortcut::all().size(), 51u);
  EXPECT_EQ(Shortcut::all().front(), A::rooms);
  EXPECT_EQ(Shortcut::all().back(), A::previousCut);
  // Stored overrides are keyed by raw value, so each one has to lead back to its own action. Two
  // actions with the same raw value would fail here.
  for (A a : Shortcut::all()) EXPECT_EQ(Shortcut::fromRaw(Shortcut::rawValue(a)), a) << Shortcut::rawValue(a);
  // A raw value need not match the enumerator's name: exportFilm is stored as "export". The lookup
  // is exact, so neither the enumerator's name nor a capital letter is accepted.
  EXPECT_EQ(Shortcut::rawValue(A::exportFilm), "export");
  EXPECT_FALSE(Shortcut::fromRaw("exportFilm"));
  EXPECT_FALSE(Shortcut::fromRaw("Mark"));
  ASSERT_EQ(Shortcut::overlayActions().size(), 33u);
  EXPECT_EQ(Shortcut::overlayActions().back(), A::revert);
  // Compares the enumerator's position: 0 to 32 have a group and those from 33 on have none.
  // Adding an action among the first ones shifts this bound and the counts above.
  for (A a : Shortcut::all()) EXPECT_EQ(Shortcut::group(a).has_value(), int(a) < 33) << Shortcut::rawValue(a);

  int fixed = 0, customizable = 0;
  for (A a : Shortcut::all()) {
    // Each bool adds 0 or 1. The two totals don't make up 51, because an action without fixed caps
    // can still be closed to changes.
    fixed += Shortcut::fixedCaps(a).has_value();
    customizable += Shortcut::isCustomizable(a);
  }
  EXPECT_EQ(fixed, 10);
  // 51 less the nine without a key and the five kept keys.
  EXPECT_EQ(customizable, 37);
  EXPECT_EQ(Shortcut::label(A::rooms), "Script … Finish");
  EXPECT_EQ(Shortcut::label(A::kinds), "Kind: Feeling … Sound");
  EXPECT_EQ(Shortcut::rooms(A::rowNote), (std::vector<Room>{Room::script, Room::breakdown}));
}

TEST_F(ShortcutStoreTest, CapsKeyTextsAndMenuKeysInTheDesktopsWords) {
  ShortcutStore store(settings());
  struct Case {
    A action;
    Caps caps;
    std::string menu;  // portable text; empty for none
  };
  // Plain keys such as N or Space have no menu text, nor do ranges such as Ctrl with 1–5, which
  // are no single key. F11 has one although it carries no modifier. Caps use symbols where the
  // menu text uses Qt's names, as ← and Left.
  const std::vector<Case> cases = {
      {A::commandMenu, {"Ctrl", "K"}, "Ctrl+K"},
      {A::share, {"Ctrl", "Shift", "S"}, "Ctrl+Shift+S"},
      {A::previousCut, {"Ctrl", "Alt", "←"}, "Ctrl+Alt+Left"},
      // The desktop keeps Super; F11 is its own full-screen key.
      {A::goToTimecode, {"Ctrl", "Alt", "G"}, "Ctrl+Alt+G"},
      {A::turnOver, {"Ctrl", "↩"}, "Ctrl+Return"},
      {A::help, {"Ctrl", "/"}, "Ctrl+/"},
      {A::loop, {"Alt", "L"}, "Alt+L"},
      {A::films, {"Ctrl", "Shift", "0"}, "Ctrl+Shift+0"},
      {A::settings, {"Ctrl", ","}, "Ctrl+,"},
      {A::shortcutsList, {"?"}, ""},
      {A::playPause, {"Space"}, ""},
      {A::mark, {"N"}, ""},
      {A::dropDraft, {"⌫"}, ""},
      {A::revert, {"Ctrl", "⌫"}, "Ctrl+Backspace"},
      {A::endScreening, {"esc"}, ""},
      {A::nextTake, {"→"}, ""},
      {A::rooms, {"Ctrl", "1–5"}, ""},
      {A::fullScreen, {"F11"}, "F11"},
      {A::second, {"Shift", "← →"}, ""},
      {A::kinds, {"Alt", "1–5"}, ""},
      {A::moveRow, {"Alt", "↑ ↓"}, ""},
      {A::shuttle, {"J", "K", "L"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(Shortcut::rawValue(c.action)));
    EXPECT_EQ(store.caps(c.action), c.caps);
    EXPECT_EQ(store.menuShortcutText(c.action).value_or(""), c.menu);
    // The key sequence and its text must agree: a key that Qt couldn't parse would give an empty
    // sequence beside a text that isn't.
    EXPECT_EQ(store.menuShortcut(c.action).isEmpty(), c.menu.empty());
  }
  EXPECT_EQ(store.keyText(A::share), "Ctrl+Shift+S");
  // The joined text is made of caps, so it has the ↩ symbol where the menu text above says Return.
  EXPECT_EQ(store.keyText(A::turnOver), "Ctrl+↩");
  EXPECT_EQ(store.keyText(A::newNote), "Ctrl+Alt+N");
  EXPECT_EQ(KeyCombo::symbol("home"), "Home");
  EXPECT_EQ(KeyCombo::symbol("tab"), "⇥");
  // Upper-casing has to handle letters beyond ASCII too.
  EXPECT_EQ(KeyCombo::symbol("é"), "É");
}

// The desktop answers Super itself (its launcher, its window keys): no key of
// ours asks for it, shown or bound.
TEST_F(ShortcutStoreTest, NoBuiltInKeyHoldsSuper) {
  ShortcutStore store(settings());
  for (A a : Shortcut::all()) {
    SCOPED_TRACE(std::string(Shortcut::rawValue(a)));
    if (auto c = Shortcut::defaultCombo(a)) {
      // The control flag is the Super key, as the key press test at the end shows for Super+G.
      EXPECT_FALSE(c->control);
    }
    for (const std::string& cap : store.caps(a)) EXPECT_NE(cap, "Super");
    // Qt's portable text calls the Super key Meta, so that is the word to look for here.
    EXPECT_FALSE(store.menuShortcut(a).toString(QKeySequence::PortableText).contains("Meta"));
  }
}

TEST_F(ShortcutStoreTest, WithNothingStoredEveryActionHasItsDefaultAndNothingIsWritten) {
  ShortcutStore store(settings());
  for (A a : Shortcut::all()) {
    EXPECT_EQ(store.combo(a), Shortcut::defaultCombo(a));
    EXPECT_FALSE(store.isEdited(a));
  }
  // Saving without overrides must not leave an empty entry behind.
  store.save();
  EXPECT_FALSE(settings()->contains(ShortcutStore::preferenceKey));
}

TEST_F(ShortcutStoreTest, SettingClearingAndReplacingAreStoredAsTheDirectorLeftThem) {
  ShortcutStore store(settings());
  QSignalSpy told(&store, &ShortcutStore::changed);

  store.set(key("m"), A::mark);
  // set() saves by itself, since the file is read here without a call to save(). jq keeps members
  // in the order it finds them, so this text also fixes the stored order, which is alphabetical.
  EXPECT_EQ(decoded(".mark"), R"({"combo":{"command":false,"control":false,"key":"m","option":false,"shift":false}})");
  EXPECT_TRUE(store.isEdited(A::mark));
  // The default again removes the entry, and with it the whole preference.
  store.set(key("n"), A::mark);
  EXPECT_FALSE(settings()->contains(ShortcutStore::preferenceKey));
  EXPECT_FALSE(store.isEdited(A::mark));

  store.set(std::nullopt, A::mark);
  // A cleared key is stored as an empty object. Having no entry at all means the default, so the
  // two must stay distinct or a cleared key would come back at the next launch.
  EXPECT_EQ(decoded(".mark"), "{}");
  EXPECT_TRUE(store.caps(A::mark).empty());
  EXPECT_FALSE(store.keyText(A::mark));
  EXPECT_TRUE(store.isEdited(A::mark));

  // No default: clearing leaves nothing to store, and fixed caps still show.
  store.set(std::nullopt, A::shuttle);
  EXPECT_FALSE(store.overrides().contains("shuttle"));
  EXPECT_EQ(store.caps(A::shuttle), (Caps{"J", "K", "L"}));
  EXPECT_FALSE(store.isEdited(A::shuttle));

  // Gives Ctrl+K to find and clears it from commandMenu in one call. With mark still cleared from
  // above, the file then holds three entries, which jq's keys filter lists sorted by name.
  store.replace(key("k", true), A::find, A::commandMenu);
  EXPECT_EQ(decoded("keys"), R"(["commandMenu","find","mark"])");
  EXPECT_EQ(decoded(".commandMenu"), "{}");
  EXPECT_EQ(store.combo(A::find), key("k", true));
  EXPECT_FALSE(store.combo(A::commandMenu));

  // A relaunch reads it all back.
  ShortcutStore again(settings());
  EXPECT_EQ(again.overrides(), store.overrides());

  const int before = told.count();
  // Assigning equal overrides must not signal a change, while the empty set below differs and
  // signals once.
  store.setOverrides(store.overrides());
  EXPECT_EQ(told.count(), before);
  store.setOverrides({});
  EXPECT_EQ(told.count(), before + 1);
  EXPECT_TRUE(settings()->contains(ShortcutStore::preferenceKey));  // assigning doesn't save
  // With no overrides left, the save removes the preference.
  store.save();
  EXPECT_FALSE(settings()->contains(ShortcutStore::preferenceKey));
}

TEST_F(ShortcutStoreTest, StoredValuesAreReadWholeOrNotAtAll) {
  struct Case {
    std::string name;
    std::string stored;
    ShortcutStore::Overrides read;
  };
  const KeyCombo m = key("m");
  // Reading is strict about an entry's shape but not about its name. A missing or null combo means
  // cleared, even beside an unknown member such as x. A 3 where an object belongs, or a 0 for a
  // flag, discards the valid entries as well.
  const std::vector<Case> cases = {
      {"a combination",
       R"({"mark":{"combo":{"key":"m","command":false,"shift":false,"option":false,"control":false}}})",
       {{"mark", m}}},
      {"a null combo is cleared",
       R"({"reply":{"combo":null},"mark":{}})",
       {{"reply", std::nullopt}, {"mark", std::nullopt}}},
      {"a member named after no action stays",
       R"({"zoomIn":{},"mark":{"x":1}})",
       {{"zoomIn", std::nullopt}, {"mark", std::nullopt}}},
      {"one malformed member loses all",
       R"({"mark":{"combo":{"key":"m","command":false,"shift":false,"option":false,"control":false}},"reply":3})",
       {}},
      {"a flag missing", R"({"mark":{"combo":{"key":"m","command":false,"shift":false,"option":false}}})", {}},
      {"a flag of another type",
       R"({"mark":{"combo":{"key":"m","command":0,"shift":false,"option":false,"control":false}}})",
       {}},
      {"not JSON", "{mark", {}},
      {"not an object", "[]", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storeText(c.stored);
    // Built after the text is written, so that it loads this row's value.
    ShortcutStore store(settings());
    EXPECT_EQ(store.overrides(), c.read);
    // The bad value stays until a save replaces it.
    EXPECT_TRUE(settings()->contains(ShortcutStore::preferenceKey));
  }
  // A text value where bytes belong reads as nothing.
  settings()->set(ShortcutStore::preferenceKey, std::string(R"({"mark":{}})"));
  EXPECT_TRUE(ShortcutStore(settings()).overrides().empty());

  // An unknown member survives every save.
  storeText(R"({"zoomIn":{"combo":{"key":"z","command":true,"shift":false,"option":false,"control":false}}})");
  ShortcutStore store(settings());
  store.set(key("m"), A::mark);
  // zoomIn is no action's raw value, yet setting mark writes it back with its combination intact.
  EXPECT_EQ(decoded("keys"), R"(["mark","zoomIn"])");
  EXPECT_EQ(decoded(".zoomIn.combo.key"), R"("z")");

  // A stored key of several letters shows upper-cased and has no menu key.
  store.set(key("f13", true), A::find);
  // Such a key can only come from the stored form or from code, as a function key press gives no
  // combination.
  EXPECT_EQ(store.caps(A::find), (Caps{"Ctrl", "F13"}));
  EXPECT_TRUE(store.menuShortcut(A::find).isEmpty());
}

TEST_F(ShortcutStoreTest, ConflictsAndKeysSharedAcrossRooms) {
  ShortcutStore store(settings());
  struct Case {
    A action;
    KeyCombo with;
    std::optional<A> conflict;
  };
  // Mark and rowNote both use N, yet that is no conflict, and the list further down reports them
  // as sharing a key across rooms. An action's own key is no conflict either. Circle with
  // Ctrl+Shift+C shows that the modifiers are compared along with the letter.
  const std::vector<Case> cases = {
      {A::mark, key("k", true), A::commandMenu},
      {A::rowNote, key("n"), std::nullopt},
      {A::find, key("f", true, false, false, true), std::nullopt},
      {A::find, key("f", true), std::nullopt},  // itself
      {A::newFilm, key("/", true), A::help},    // a kept key is still reported
      {A::circle, key("c", true, true), A::copyTimecode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(Shortcut::rawValue(c.action)) + " with " + c.with.key);
    EXPECT_EQ(store.conflict(c.action, c.with), c.conflict);
  }
  // With the built-in keys nothing conflicts, and four pairs share a key across rooms.
  for (A a : Shortcut::all())
    if (auto c = store.combo(a); c && !Shortcut::fixedCaps(a)) {
      // Actions with fixed caps are left out by the condition above. For the others the default
      // key must be free wherever the action works.
      EXPECT_FALSE(store.conflict(a, *c)) << Shortcut::rawValue(a);
    }
  // Two pairs are asked from both sides or one, and turnOver and assemble must name each other. A
  // key that no other action uses, or an action with only fixed caps, gives nothing.
  std::vector<std::pair<A, std::optional<A>>> shared = {
      {A::turnOver, A::assemble}, {A::assemble, A::turnOver},     {A::playPause, A::openTake}, {A::mark, A::rowNote},
      {A::addNote, A::editCell},  {A::commandMenu, std::nullopt}, {A::shuttle, std::nullopt},
  };
  for (const auto& [a, other] : shared) EXPECT_EQ(store.sharedAcrossRooms(a), other) << Shortcut::rawValue(a);
}

TEST(KeyComboFromAKeyPress, NamedKeysLettersAndPunctuation) {
  using M = Qt::KeyboardModifier;
  struct Case {
    std::string name;
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    std::optional<KeyCombo> combo;
  };
  // Named keys and letters come from the key code, not the text: with Ctrl held, L arrives as the
  // control character 0x0c, which is no use as a name. Shift stays with letters and digits but is
  // dropped for punctuation, since "?" already implies it. Qt reports Shift+Tab as Backtab, which
  // becomes tab with shift.
  const std::vector<Case> cases = {
      {"keypad Enter", Qt::Key_Enter, M::KeypadModifier, "\r", key("return")},
      {"Return with Ctrl", Qt::Key_Return, M::ControlModifier, "\r", key("return", true)},
      {"space bar", Qt::Key_Space, M::NoModifier, " ", key("space")},
      {"Backspace", Qt::Key_Backspace, M::NoModifier, "", key("delete")},
      {"forward Delete", Qt::Key_Delete, M::NoModifier, "", key("delete")},
      {"Shift+Tab", Qt::Key_Backtab, M::ShiftModifier, "", key("tab", false, true)},
      {"Escape", Qt::Key_Escape, M::NoModifier, "", key("escape")},
      {"Shift+Up", Qt::Key_Up, M::ShiftModifier, "", key("up", false, true)},
      {"End", Qt::Key_End, M::NoModifier, "", key("end")},
      {"letter with shift keeps it", Qt::Key_K, M::ShiftModifier, "K", key("k", false, true)},
      {"Ctrl+Alt+L", Qt::Key_L, M::ControlModifier | M::AltModifier, "\x0c", key("l", true, false, true)},
      {"Super+G", Qt::Key_G, M::MetaModifier, "g", key("g", false, false, false, true)},
      {"digit with shift keeps it", Qt::Key_0, M::ControlModifier | M::ShiftModifier, "", key("0", true, true)},
      {"punctuation drops shift", Qt::Key_Question, M::ShiftModifier, "?", key("?")},
      {"a function key", Qt::Key_F5, M::NoModifier, "", std::nullopt},
      {"a bare modifier", Qt::Key_Shift, M::ShiftModifier, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The event is handed straight to fromEvent without being sent, so no application object or
    // target is needed.
    QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.text);
    EXPECT_EQ(KeyCombo::fromEvent(event), c.combo);
  }
}

}  // namespace
