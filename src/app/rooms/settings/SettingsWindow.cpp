#include "app/rooms/settings/SettingsWindow.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"

namespace korvessan::SettingsWindow {

void open(FilmModel& film, const std::string& tab, const std::optional<std::string>& flash) {
  AppPreferences::set("settingsTab", tab);
  if (flash)
    AppPreferences::set("settingsFlash", *flash);
  else
    AppPreferences::remove("settingsFlash");
  // No window shows the settings yet: say so rather than do nothing.
  film.state().setError(std::string("Settings aren’t in this copy of Korvessan yet."));
}

}  // namespace korvessan::SettingsWindow
