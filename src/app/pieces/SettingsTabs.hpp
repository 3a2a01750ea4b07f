#pragma once

// The settings window's ten tabs in sidebar order, and the sizing and
// choosing rules the window follows. Plain values, so tables test them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::SettingsTabs {

struct Tab {
  std::string id;     // "general"… the value kept under "settingsTab"
  std::string title;  // "General"…
  std::string icon;   // the kit's symbol name
  int key = 0;        // Ctrl+key; 0 for none (Sharing)
};

const std::vector<Tab>& all();
const Tab* find(std::string_view id);

// "General (Ctrl+1)"…"Storage (Ctrl+9)"; empty for a tab without a key.
std::string tooltip(std::string_view id);

// A later change of "settingsTab": the retired "footage" and "services" mean
// "engines", a tab's id that tab; anything else changes nothing.
std::optional<std::string> observed(std::string_view stored);

inline constexpr int windowWidth = 940;
// The available screen height less 76, kept within 420…760; 760 with no screen.
int windowHeight(std::optional<int> availableHeight);

}  // namespace korvessan::SettingsTabs
