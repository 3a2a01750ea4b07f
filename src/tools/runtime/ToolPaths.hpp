#pragma once

// Paths that come in tool arguments. The agent names files and films by
// absolute paths or from the home folder ("~/", "~user/"); a relative path
// would depend on where the server happened to start, so it is refused.

#include <filesystem>
#include <string>
#include <string_view>

namespace korvessan::ToolPaths {

// A leading "~" or "~/" becomes the home folder, "~user" that user's home
// folder; anything else is returned unchanged (an unknown user included).
std::string expandTilde(std::string_view text);

// The path with "~" expanded, dot segments removed and symbolic links
// resolved as far as the path exists. A path that is not absolute after
// expansion throws `code` with `message`.
std::filesystem::path resolve(std::string_view text, const char* code, const char* message);

// The path with "~" expanded, taken from the process's current folder when
// it is relative, dot segments removed and links resolved as far as it exists.
std::filesystem::path resolveFromHere(std::string_view text);

// The same with links resolved only (no tilde, no check): for a folder the
// program already holds.
std::filesystem::path resolved(const std::filesystem::path& path);

}  // namespace korvessan::ToolPaths
