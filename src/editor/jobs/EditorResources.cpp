/*
 * Finds the program's resource folder by trying places in a fixed order: the environment's folder,
 * then share/korvessan next to the executable's own folder, then a path set at build time if there
 * is one.
 */
#include "editor/jobs/EditorResources.hpp"

#include <cstdlib>
#include <system_error>

namespace korvessan::EditorResources {

namespace {

// The error_code form keeps a missing or unreadable path from throwing; it just counts as no
// folder.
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

std::optional<std::filesystem::path> folder() {
  // A folder named in the environment is the only one looked at.
  if (const char* given = std::getenv("KORVESSAN_RESOURCES"); given && *given) {
    if (isFolder(given)) return std::filesystem::path(given);
    return std::nullopt;
  }
  if (auto exe = executableFolder()) {
    // An executable in /opt/k/bin gives /opt/k/bin/../share/korvessan, returned tidied as
    // /opt/k/share/korvessan.
    std::filesystem::path installed = *exe / ".." / "share" / "korvessan";
    if (isFolder(installed)) return installed.lexically_normal();
  }
#ifdef KORVESSAN_SOURCE_RESOURCES
  if (isFolder(KORVESSAN_SOURCE_RESOURCES)) return std::filesystem::path(KORVESSAN_SOURCE_RESOURCES);
#endif
  return std::nullopt;
}

}  // namespace korvessan::EditorResources
