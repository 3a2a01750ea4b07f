/*
 * Tells placeholder programs from real ones by path text alone; with `installed()` fixed at true,
 * the one-argument form answers false.
 */
#include "core/support/DeveloperTools.hpp"

#include <algorithm>

namespace korvessan::DeveloperTools {

bool installed() {
  return true;
}

bool isPlaceholder(std::string_view path) {
  return isPlaceholder(path, installed());
}

bool isPlaceholder(std::string_view path, bool toolsInstalled) {
  if (toolsInstalled) return false;
  // A text operation on the path: links are not followed.
  size_t slash = path.rfind('/');
  // The folder must match exactly: without tools "/usr/bin/git" is a placeholder,
  // "/usr/local/bin/git" is not.
  if (slash == std::string_view::npos || path.substr(0, slash) != "/usr/bin") return false;
  std::string_view name = path.substr(slash + 1);
  return std::find(placeholderNames.begin(), placeholderNames.end(), name) != placeholderNames.end();
}

}  // namespace korvessan::DeveloperTools
