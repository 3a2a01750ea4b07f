#pragma once

// The application's keyboard shortcuts for the actions the menus show. The
// director's own combinations come with the shortcut settings; until then
// every action has its default.

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

enum class ShortcutAction { lockScene, copyTimecode };

struct KeyCombo {
  bool command = false;  // Ctrl
  bool option = false;   // Alt
  bool shift = false;
  bool control = false;  // Super
  std::string key;
  // "Ctrl+", "Alt+", "Shift+", "Super+" as they apply, then the key.
  std::vector<std::string> caps() const;
  friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

namespace ShortcutStore {

std::optional<KeyCombo> combo(ShortcutAction action);
// The shortcut for a menu item ("Ctrl+L"): only for a combination with Ctrl,
// Alt or Super.
std::optional<std::string> menuShortcut(ShortcutAction action);
// The caps joined with no separator, for a key hint; none without a combination.
std::optional<std::string> keyText(ShortcutAction action);

}  // namespace ShortcutStore
}  // namespace korvessan
