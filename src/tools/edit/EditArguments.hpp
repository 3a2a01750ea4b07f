#pragma once

// Helpers the edit tools' files share, one copy each rather than one a file.

#include <string>

namespace korvessan::EditArguments {

// A dot that starts the name is part of it, not an extension.
inline std::string withoutExtension(const std::string& fileName) {
  size_t slash = fileName.find_last_of('/');
  size_t dot = fileName.find_last_of('.');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (dot == std::string::npos || dot <= base) return fileName;
  return fileName.substr(0, dot);
}

}  // namespace korvessan::EditArguments
