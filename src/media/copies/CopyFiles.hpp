#pragma once

// What the copies of footage share: hidden temporary names in the target
// folder, the move into place under a free name, and the cancelled error.

#include "core/KorvessanError.hpp"

#include <filesystem>
#include <string>

namespace korvessan::copyfiles {

// "." + a new upper-case UUID + suffix, in `folder`.
std::filesystem::path temporaryName(const std::filesystem::path& folder, const std::string& suffix);

// Creates the folder with its missing parents; "file_error" on failure.
void makeFolder(const std::filesystem::path& folder);

// Removes a file, ignoring any failure.
void removeQuietly(const std::filesystem::path& file) noexcept;

// What a copy throws when its caller cancelled it.
KorvessanError cancelled();

}  // namespace korvessan::copyfiles
