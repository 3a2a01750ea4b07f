#pragma once

// The desktop's list of recently used files ($XDG_DATA_HOME/recently-used.xbel),
// which file managers and launchers show: an opened film goes in with the
// command that opens it again. A list that can't be read or written is
// logged and left as it is.

#include <filesystem>

namespace korvessan::DesktopRecentDocuments {

// $XDG_DATA_HOME/recently-used.xbel.
std::filesystem::path defaultList();

// Adds (or freshens) the film folder, as a file:// address, under the
// application "Korvessan" with the command "korvessan-app --project %f".
void add(const std::filesystem::path& folder, const std::filesystem::path& list = defaultList());

}  // namespace korvessan::DesktopRecentDocuments
