#pragma once

// Opening the application's settings on a tab, with a row to flash: the tab
// and the row are written as preferences, then the one settings window is
// made (on first asking) or brought forward. It reads them from there.

#include <optional>
#include <string>

class QQuickWindow;

namespace korvessan {

class FilmModel;

namespace SettingsWindow {

// False when no window could be made (no application window to make it
// beside); the preferences are written all the same.
bool open(const std::string& tab, const std::optional<std::string>& flash);
// The window as the director left it: a new one starts on the stored tab,
// one already made keeps the tab it shows; nothing is written.
bool show();
// The same from a film's room: a window that can't be made is the film's error.
void open(FilmModel& film, const std::string& tab, const std::optional<std::string>& flash);

// The window once made, else none.
QQuickWindow* window();

}  // namespace SettingsWindow

}  // namespace korvessan
