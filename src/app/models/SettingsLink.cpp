/*
 * Holds the function that shows the window in one slot for the whole process, and writes the
 * preferences before calling it, so the window can read them as it opens.
 */
#include "app/models/SettingsLink.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"

namespace korvessan::SettingsLink {

namespace {

std::function<bool()>& shown() {
  static std::function<bool()> show;
  return show;
}

}  // namespace

void setShow(std::function<bool()> show) {
  shown() = std::move(show);
}

void remember(const std::string& tab, const std::optional<std::string>& flash) {
  AppPreferences::set(AppPreferences::Key::settingsTab, tab);
  if (flash) AppPreferences::set("settingsFlash", *flash);
}

void open(FilmModel& film, const std::string& tab, const std::optional<std::string>& flash) {
  remember(tab, flash);
  // The slot is tested first because calling an empty std::function throws.
  if (!shown() || !shown()()) film.state().setError(std::string("The settings window couldn’t be opened."));
}

}  // namespace korvessan::SettingsLink
