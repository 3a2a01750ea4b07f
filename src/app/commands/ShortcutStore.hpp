#pragma once

// The one list of the actions that have a key: their labels, groups, rooms
// and built-in keys, and the director's changes to those keys, kept in the
// interface preferences as "shortcutOverrides". It runs nothing and watches
// no keyboard; it only answers which key belongs to which action.

#include "app/models/FilmValues.hpp"
#include "core/store/SharedSettings.hpp"

#include <QKeySequence>
#include <QObject>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;

namespace korvessan {

// In declaration order: the searches and the overlay walk them this way and
// the first match wins.
enum class ShortcutAction {
  rooms,
  commandMenu,
  shortcutsList,
  turnOver,
  lockScene,
  share,
  settings,
  playPause,
  shuttle,
  frame,
  second,
  scene,
  rangeInOut,
  fullScreen,
  mark,
  startScreening,
  endScreening,
  region,
  kinds,
  addNote,
  dropDraft,
  editCell,
  rowNote,
  moveRow,
  circle,
  openTake,
  nextTake,
  assemble,
  playChanges,
  pickOption,
  acceptAnswer,
  reply,
  revert,
  newFilm,
  openFilm,
  closeFilm,
  bringFootage,
  exportFilm,  // raw value "export"
  copyTimecode,
  find,
  brief,
  editor,
  lockPicture,
  newNote,
  history,
  goToTimecode,
  loop,
  mute,
  films,
  help,
  previousCut,
};
inline constexpr int shortcutActionCount = 51;

enum class ShortcutGroup { everywhere, playback, screening, script, dailies, changes };

struct KeyCombo {
  std::string key;       // "return", "space", "f11", … or one character, letters lower case
  bool command = false;  // Ctrl
  bool shift = false;
  bool option = false;   // Alt
  bool control = false;  // Super

  // "Ctrl", "Alt", "Shift", "Super" as they apply, then the key's symbol.
  std::vector<std::string> caps() const;
  // The key of a menu item: a named key or one character; 0 for none.
  int keyEquivalent() const;
  // "↩" for "return", "K" for "k"; text of several letters upper-cased.
  static std::string symbol(std::string_view key);
  // The combination a key press records, or none (a function key, a bare
  // modifier, white space other than the space bar).
  static std::optional<KeyCombo> fromEvent(const QKeyEvent& event);

  friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
  friend auto operator<=>(const KeyCombo&, const KeyCombo&) = default;
};

namespace Shortcut {

std::string_view rawValue(ShortcutAction action);
std::optional<ShortcutAction> fromRaw(std::string_view raw);
const std::array<ShortcutAction, shortcutActionCount>& all();
// Actions 1 to 33: those with a group, in declaration order.
const std::vector<ShortcutAction>& overlayActions();
std::string_view label(ShortcutAction action);
std::optional<ShortcutGroup> group(ShortcutAction action);
std::string_view rawValue(ShortcutGroup group);
const std::vector<Room>& rooms(ShortcutAction action);
std::optional<KeyCombo> defaultCombo(ShortcutAction action);
// The caps shown in place of any combination, for ten actions.
std::optional<std::vector<std::string>> fixedCaps(ShortcutAction action);
bool isCustomizable(ShortcutAction action);
// Caps joined with "+": "Ctrl+Shift+S".
std::string keyText(const std::vector<std::string>& caps);

}  // namespace Shortcut

class ShortcutStore : public QObject {
  Q_OBJECT
public:
  // An entry of the table: a combination, or none when the director cleared the key.
  using Overrides = std::map<std::string, std::optional<KeyCombo>>;

  // Over the interface preferences, made on first use; reads them once.
  static ShortcutStore& shared();
  explicit ShortcutStore(std::shared_ptr<SettingsStore> defaults, QObject* parent = nullptr);

  const Overrides& overrides() const { return overrides_; }
  // Replaces the whole table without saving; tells observers only of a real change.
  void setOverrides(Overrides table);

  std::optional<KeyCombo> combo(ShortcutAction action) const;
  std::vector<std::string> caps(ShortcutAction action) const;
  // The caps joined with "+", or none when there are none.
  std::optional<std::string> keyText(ShortcutAction action) const;
  // Only for a combination with Ctrl, Alt or Super, or a function key, whose key a menu can carry.
  QKeySequence menuShortcut(ShortcutAction action) const;
  // The same as portable text ("Ctrl+Shift+S"), for menu entries; none when empty.
  std::optional<std::string> menuShortcutText(ShortcutAction action) const;
  bool isEdited(ShortcutAction action) const;

  void set(std::optional<KeyCombo> combo, ShortcutAction action);
  // Takes the key from `taking` and gives it to `action`, in one write.
  void replace(const KeyCombo& combo, ShortcutAction action, ShortcutAction taking);
  std::optional<ShortcutAction> conflict(ShortcutAction action, const KeyCombo& combo) const;
  std::optional<ShortcutAction> sharedAcrossRooms(ShortcutAction action) const;
  void save();

  // The stored form: a JSON object of entries; none when the text is not one.
  static std::optional<Overrides> decode(std::string_view json);
  static std::string encode(const Overrides& table);

  static constexpr std::string_view preferenceKey = "shortcutOverrides";

Q_SIGNALS:
  void changed();

private:
  std::optional<ShortcutAction> walk(ShortcutAction action, const KeyCombo& combo, bool sameRooms) const;

  std::shared_ptr<SettingsStore> defaults_;
  Overrides overrides_;
};

}  // namespace korvessan
