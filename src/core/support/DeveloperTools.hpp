#pragma once

#include <array>
#include <string_view>

// Whether the system's developer tools are here. Elsewhere some programs in
// /usr/bin are mere placeholders that open an installer; on Linux the
// programs there are real, so the tools count as installed.
namespace korvessan::DeveloperTools {

inline constexpr std::array<std::string_view, 6> placeholderNames = {"python3", "pip3",  "git",
                                                                     "make",    "clang", "swift"};

bool installed();
// Whether running `path` would only open an installer.
bool isPlaceholder(std::string_view path);
// The same rule with the answer of installed() given.
bool isPlaceholder(std::string_view path, bool toolsInstalled);

}  // namespace korvessan::DeveloperTools
