#pragma once

// The settings window's scenes: the view in preview on one tab.

#include "app/snapshots/Fixtures.hpp"

#include <QString>

namespace korvessan::SettingsFixtures {

// The view on `tab`, 940 × `height`, its page stack empty under the tab's title.
SnapshotScene settings(const QString& tab, double height, const QString& recording = {});

SceneFrames frames();

}  // namespace korvessan::SettingsFixtures
