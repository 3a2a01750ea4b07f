#pragma once

#include <filesystem>
#include <vector>

namespace korvessan::KitFonts {

// The project's resources: KORVESSAN_RESOURCES, else <exe dir>/../share/korvessan,
// else the source tree's.
std::filesystem::path resourcesFolder();

// The font files the kit draws with: the UI family's four weights, its
// monospaced sibling, the icon font and the brand's instances. Files that are
// not there are left out.
std::vector<std::filesystem::path> files();

// Makes the brand instances known to this process; once, later calls do
// nothing.
void registerBrandFonts();

}  // namespace korvessan::KitFonts
