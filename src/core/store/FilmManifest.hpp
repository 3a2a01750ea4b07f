#pragma once

// manifest.json of a film folder: {"format": "korvessan", "projectID", "schemaVersion": 1}.
// Written once, atomically, when the film is made; its schema version alone
// decides whether a folder opens.

#include <filesystem>
#include <optional>
#include <string>

namespace korvessan {

namespace FilmManifest {

// Writes the manifest through a temporary sibling moved into place; an
// existing manifest is never replaced.
void write(const std::filesystem::path& folder, const std::string& projectID);

// Reads and checks the manifest: a failure to read or parse passes through;
// anything but format "korvessan" at schema version 1 is "unsupported_project".
void check(const std::filesystem::path& folder);

// The manifest's "projectID", or nothing for any failure.
std::optional<std::string> projectID(const std::filesystem::path& folder);

}  // namespace FilmManifest

}  // namespace korvessan
