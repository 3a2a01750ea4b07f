#pragma once

// The desktop's list of recently used files ($XDG_DATA_HOME/recently-used.xbel),
// which file managers and launchers show: an opened film goes in with the
// command that opens it again. A list that can't be read or written is
// logged and left as it is.

#include <filesystem>
#include <vector>

namespace korvessan::DesktopRecentDocuments {

// $XDG_DATA_HOME/recently-used.xbel.
std::filesystem::path defaultList();

// Adds (or freshens) the film folder, as a file:// address, under the
// application "Korvessan" with the command "korvessan-app --project %f".
void add(const std::filesystem::path& folder, const std::filesystem::path& list = defaultList());

// The films Korvessan put on the list, most recently used first: only
// folders still holding "manifest.json". A list that can't be read is empty.
std::vector<std::filesystem::path> films(const std::filesystem::path& list = defaultList());

// Takes Korvessan off every entry; an entry left with no application goes,
// and other programs' entries stay as they are.
void clear(const std::filesystem::path& list = defaultList());

}  // namespace korvessan::DesktopRecentDocuments
