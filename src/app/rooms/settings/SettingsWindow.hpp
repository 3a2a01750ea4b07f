#pragma once

// Opening the application's settings on a tab, with a row to flash. The tab
// and the row are remembered as preferences for the settings window to read.

#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

namespace SettingsWindow {

void open(FilmModel& film, const std::string& tab, const std::optional<std::string>& flash);

}  // namespace SettingsWindow

}  // namespace korvessan
