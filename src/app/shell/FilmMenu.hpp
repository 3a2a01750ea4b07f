#pragma once

// The titlebar's film menu as data, drawn as the kit's menu: back to the
// films, the films that can be opened now, and the brief.

#include "app/shell/ContextMenus.hpp"

#include <vector>

namespace korvessan {

class AppModel;
class FilmModel;

namespace FilmMenu {
// Without an application model only a divider and "Edit the Brief…".
std::vector<GateMenuEntry> entries(AppModel* app, FilmModel& film);
}  // namespace FilmMenu

}  // namespace korvessan
