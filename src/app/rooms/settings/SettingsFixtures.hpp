#pragma once

// The settings window's scenes: the view in preview on one tab.

#include "app/fixtures/Fixtures.hpp"

#include <QString>

namespace korvessan::SettingsFixtures {

SceneFrames frames();

}  // namespace korvessan::SettingsFixtures
