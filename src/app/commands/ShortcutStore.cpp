#include "app/commands/ShortcutStore.hpp"

namespace korvessan {

std::vector<std::string> KeyCombo::caps() const {
  std::vector<std::string> out;
  if (command) out.push_back("Ctrl+");
  if (option) out.push_back("Alt+");
  if (shift) out.push_back("Shift+");
  if (control) out.push_back("Super+");
  out.push_back(key);
  return out;
}

namespace ShortcutStore {

std::optional<KeyCombo> combo(ShortcutAction action) {
  switch (action) {
    case ShortcutAction::lockScene:
      return KeyCombo{true, false, false, false, "L"};
    case ShortcutAction::copyTimecode:
      return KeyCombo{true, false, true, false, "C"};
  }
  return std::nullopt;
}

std::optional<std::string> keyText(ShortcutAction action) {
  auto c = combo(action);
  if (!c) return std::nullopt;
  std::string text;
  for (const auto& cap : c->caps()) text += cap;
  return text;
}

std::optional<std::string> menuShortcut(ShortcutAction action) {
  auto c = combo(action);
  if (!c || !(c->command || c->option || c->control)) return std::nullopt;
  return keyText(action);
}

}  // namespace ShortcutStore
}  // namespace korvessan
