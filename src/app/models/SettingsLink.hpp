#pragma once

// A room asking for the application's settings on a tab, with a row to
// flash: the tab and the row are written as preferences here, and the one
// settings window (the settings room's) is shown by what that room handed
// over when its types were made known, so no room opens another's window.

#include <functional>
#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

namespace SettingsLink {

// Shows the settings window, false when none could be made.
void setShow(std::function<bool()> show);
// The tab and the row to flash, for the window to read.
void remember(const std::string& tab, const std::optional<std::string>& flash);
// Both, then the window; one that can't be shown (or none handed over) is the
// film's error, the preferences written all the same.
void open(FilmModel& film, const std::string& tab, const std::optional<std::string>& flash);

}  // namespace SettingsLink

}  // namespace korvessan
