#pragma once

// The editor's name for the program's resource folders, which every module
// finds through core/support/Resources.

#include "core/support/Resources.hpp"

namespace korvessan::EditorResources {

inline std::optional<std::filesystem::path> folder() {
  return Resources::folder();
}

inline std::optional<std::filesystem::path> executableFolder() {
  return Resources::executableFolder();
}

}  // namespace korvessan::EditorResources
