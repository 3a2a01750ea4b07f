/*
 * Builds entries from a default one, setting just the fields their kind needs, so a separator or
 * header keeps the action that does nothing.
 */
#include "app/kit/GateMenuEntry.hpp"

namespace korvessan {

GateMenuEntry GateMenuEntry::item(std::string title, std::optional<std::string> icon, std::optional<std::string> key,
                                  std::optional<std::string> shortcut, bool disabled, std::function<void()> action) {
  GateMenuEntry e;
  e.title = std::move(title);
  e.icon = std::move(icon);
  e.key = std::move(key);
  e.shortcut = std::move(shortcut);
  e.disabled = disabled;
  e.action = std::move(action);
  return e;
}

GateMenuEntry GateMenuEntry::separator() {
  GateMenuEntry e;
  e.kind = Kind::separator;
  return e;
}

GateMenuEntry GateMenuEntry::header(std::string title) {
  GateMenuEntry e;
  e.kind = Kind::header;
  e.title = std::move(title);
  return e;
}

std::vector<GateMenuEntry> GateMenuEntry::numbered(std::vector<GateMenuEntry> entries) {
  // Ids start at 0 and cover this list alone: a submenu's own entries keep theirs, so ids can
  // repeat between levels.
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].id = int(i);
  return entries;
}

}  // namespace korvessan
