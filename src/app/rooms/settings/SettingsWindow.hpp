#pragma once

// Opening the application's settings on a tab, with a row to flash: the tab
// and the row are written as preferences, then the one settings window is
// made (on first asking) or brought forward. It reads them from there. The
// other rooms reach it through `SettingsLink`.

#include <optional>
#include <string>

class QQuickWindow;
class QUrl;

namespace korvessan {

namespace SettingsWindow {

// False when no window could be made (no application window to make it
// beside); the preferences are written all the same.
bool open(const std::string& tab, const std::optional<std::string>& flash);
// The window as the director left it: a new one starts on the stored tab,
// one already made keeps the tab it shows; nothing is written.
bool show();

// The window once made, else none.
QQuickWindow* window();

// The file of the other rooms' panes the window shows (the shell's, which
// composes it); a window made before, or without one, shows them unbuilt.
void setPanes(const QUrl& panes);

}  // namespace SettingsWindow

}  // namespace korvessan
