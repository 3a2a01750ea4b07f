#include <optional>
#include <string>

// The build sets the release (cmake -DKORVESSAN_RELEASE=1.4+210); only this
// file sees it. Empty means a build from source.
#ifndef KORVESSAN_RELEASE
#define KORVESSAN_RELEASE ""
#endif

namespace korvessan::Reports {
std::optional<std::string> release();
std::optional<std::string> release() {
  std::string r = KORVESSAN_RELEASE;
  if (r.empty()) return std::nullopt;
  return r;
}
}  // namespace korvessan::Reports
