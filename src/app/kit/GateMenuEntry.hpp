#pragma once

// One entry of a menu as data: what the kit's menu card draws and the native
// menu shows, with the action it runs when chosen.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct GateMenuEntry {
  enum class Kind { submenu, item, header, separator };
  int id = 0;
  Kind kind = Kind::item;
  std::string title;
  std::optional<std::string> icon;      // a symbol name, or "mark" for the pin
  std::optional<std::string> key;       // the hint at the card row's end
  std::optional<std::string> shortcut;  // a key sequence for the native item
  bool destructive = false;
  bool disabled = false;
  bool checked = false;
  std::vector<GateMenuEntry> entries;  // a submenu's own list
  std::function<void()> action = [] {};

  // An item that runs `action` when chosen.
  static GateMenuEntry item(std::string title, std::optional<std::string> icon, std::optional<std::string> key,
                            std::optional<std::string> shortcut, bool disabled, std::function<void()> action);
  static GateMenuEntry separator();
  static GateMenuEntry header(std::string title);
  // A copy whose ids are the positions in the list.
  static std::vector<GateMenuEntry> numbered(std::vector<GateMenuEntry> entries);
};

// Where copies go: the desktop's clipboard (or the platform's).
using CopyText = std::function<void(const std::string&)>;

}  // namespace korvessan
