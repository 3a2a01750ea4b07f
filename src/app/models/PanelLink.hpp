#pragma once

// A room's file or folder panel: it is shown by the panel view of the window
// that asks, in the application's colours and in the standard folder of its
// kind, by what the shell handed over here, so no room draws a panel of its
// own.

#include "app/models/PlatformServices.hpp"

#include <filesystem>
#include <functional>
#include <vector>

class QObject;

namespace korvessan::PanelLink {

using Done = std::function<void(std::vector<std::filesystem::path>)>;
// `asker`: the object that asks, in the window the panel belongs to.
using Open = std::function<bool(QObject* asker, const PanelRequest&, Done)>;

// The shell's way of showing a panel; empty takes it back.
void setOpen(Open open);
// Shows the panel; `done` runs later with what was picked (empty when
// cancelled). False, and `done` never runs, when there is no window to show
// it in.
bool open(QObject* asker, const PanelRequest& request, Done done);

}  // namespace korvessan::PanelLink
