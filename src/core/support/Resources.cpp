/*
 * Gathers the resource folders that exist at the moment of the call, in order of preference;
 * folder() takes the first of them.
 */
#include "core/support/Resources.hpp"

#include <cstdlib>
#include <system_error>

namespace korvessan::Resources {

namespace {

// The error code overload turns a missing or unreadable path into false instead of an exception.
bool isFolder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

std::optional<std::filesystem::path> executableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path();
}

std::vector<std::filesystem::path> folders() {
  std::vector<std::filesystem::path> out;
  // A folder named in the environment is the only one looked at.
  if (const char* given = std::getenv("KORVESSAN_RESOURCES"); given && *given) {
    // A set variable that names no folder leaves the list empty, with no fallback.
    if (isFolder(given)) out.emplace_back(given);
    return out;
  }
  if (auto exe = executableFolder()) {
    std::filesystem::path installed = *exe / ".." / "share" / "korvessan";
    // With the executable in /opt/k/bin this adds /opt/k/share/korvessan, the dots folded away.
    if (isFolder(installed)) out.push_back(installed.lexically_normal());
  }
#ifdef KORVESSAN_SOURCE_RESOURCES
  if (isFolder(KORVESSAN_SOURCE_RESOURCES)) out.emplace_back(KORVESSAN_SOURCE_RESOURCES);
#endif
  return out;
}

std::optional<std::filesystem::path> folder() {
  std::vector<std::filesystem::path> all = folders();
  if (all.empty()) return std::nullopt;
  return all.front();
}

}  // namespace korvessan::Resources
