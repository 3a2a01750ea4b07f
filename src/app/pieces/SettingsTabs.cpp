/*
 * Keeps the fixed table of tabs and the rules that look things up in it, with the window's height
 * rule beside them.
 */
#include "app/pieces/SettingsTabs.hpp"

#include <algorithm>

namespace korvessan::SettingsTabs {

// Built on first use and never changed afterwards, so the pointers find() hands out into it stay
// valid.
const std::vector<Tab>& all() {
  static const std::vector<Tab> tabs = {
      {"general", "General", "gearshape", 1},
      {"editor", "Editor", "diamond", 2},
      {"engines", "Engines", "cpu", 3},
      {"cutting", "Cutting", "film", 4},
      {"styles", "Styles", "swatchpalette", 5},
      {"library", "Library", "books.vertical", 6},
      {"notifications", "Notifications", "bell", 7},
      {"shortcuts", "Shortcuts", "keyboard", 8},
      {"storage", "Storage", "externaldrive", 9},
      {"sharing", "Sharing", "person.2", 0},
  };
  return tabs;
}

const Tab* find(std::string_view id) {
  const auto& tabs = all();
  auto it = std::find_if(tabs.begin(), tabs.end(), [&](const Tab& t) { return t.id == id; });
  return it == tabs.end() ? nullptr : &*it;
}

std::string tooltip(std::string_view id) {
  const Tab* tab = find(id);
  if (!tab || tab->key == 0) return {};
  return tab->title + " (Ctrl+" + std::to_string(tab->key) + ")";
}

std::optional<std::string> observed(std::string_view stored) {
  // These two ids are not in the table, so find() alone would turn them away.
  if (stored == "footage" || stored == "services") return std::string("engines");
  if (find(stored)) return std::string(stored);
  return std::nullopt;
}

int windowHeight(std::optional<int> availableHeight) {
  if (!availableHeight) return 760;
  // A height of 700 gives 624; 900 gives 824, cut to 760; 450 gives 374, raised to 420.
  return std::clamp(*availableHeight - 76, 420, 760);
}

}  // namespace korvessan::SettingsTabs
