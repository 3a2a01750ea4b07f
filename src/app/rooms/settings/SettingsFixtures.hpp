#pragma once

// The Engines settings scene: the services groups with their sample values
// on a plain page, until the settings window's Engines pane takes them.

#include "app/snapshots/Fixtures.hpp"

namespace korvessan::SettingsFixtures {

SceneFrames frames();

}  // namespace korvessan::SettingsFixtures
