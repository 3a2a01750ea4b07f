#pragma once

// The web runtime every graphic page runs on: runtime.js, the script
// libraries, fonts and example graphics, in the resources' Web folder.

#include "media/graphics/GraphicValues.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::GraphicResources {

// KORVESSAN_RESOURCES/Web, <exe dir>/../share/korvessan/Web, then the source
// tree's resources/Web: the first holding runtime.js, found once per process.
const std::optional<std::filesystem::path>& web();
// SHA-256 over runtime.js and the five library files, as 64 hex digits, or
// "missing" without a runtime; once per process.
const std::string& version();
// "anime", "d3", "three", "lottie".
const std::vector<std::string>& libraries();

// "graphics_unavailable" without a runtime; a read failure as "file_error".
std::string runtimeSource();
std::vector<GraphicExample> examples();
// By name, or by title ignoring case; "example_not_found" naming them all.
std::pair<GraphicExample, std::filesystem::path> example(const std::string& name);
// The regular files below the folder, hidden ones skipped, as sorted
// relative paths; never fails.
std::vector<std::string> files(const std::filesystem::path& folder);

// What a graphic's folder may hold: it is hashed and served from memory in
// pieces of at most one file, so both are bounded.
inline constexpr uintmax_t fileLimit = uintmax_t(64) << 20;
inline constexpr uintmax_t folderLimit = uintmax_t(256) << 20;
// "graphic_too_large" naming the file (or the folder's total) and the limits.
KorvessanError tooLarge(const std::string& path, uintmax_t size);
// Throws tooLarge for the first file past its limit, or for the folder's
// files together past theirs; reads no file.
void checkSizes(const std::filesystem::path& folder);

// Refuses ("graphic_outside") a folder holding anything but folders and
// regular files, links followed: a named pipe would hold its reader until
// something wrote to it, and a device is no file of the graphic's.
void checkPlainFiles(const std::filesystem::path& folder);

// Opens a regular file for reading without ever waiting (a named pipe put in
// its place opens at once and is refused); the descriptor, or -1 for
// anything else or any failure.
int openRegular(const std::filesystem::path& file, bool followLinks = true);

KorvessanError unavailable();
// Only for tests: looks for the runtime again (a changed KORVESSAN_RESOURCES).
void forgetForTests();

}  // namespace korvessan::GraphicResources
