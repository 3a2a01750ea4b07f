#pragma once

// How much of the disk the film library and the caches take, on which
// volume, and clearing the caches that are made again when needed. Blocking
// file-system work: never on the main thread. Nothing here fails; whatever
// can't be read counts as nothing, and a link is never followed.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct UsageSlice {
  std::string name;
  std::int64_t bytes = 0;
  // The entry of the kit's steel ramp the usage bar fills the slice with.
  int steel = 0;
  bool operator==(const UsageSlice&) const = default;
};

struct StorageUsage {
  std::string volume = "this computer";
  std::int64_t capacity = 1;
  std::int64_t free = std::numeric_limits<std::int64_t>::max();
  std::vector<UsageSlice> slices;
  std::int64_t renderCache = 0;
  bool operator==(const StorageUsage&) const = default;

  // The subfolders of a film's cache that are counted and cleared, in order.
  static const std::vector<std::string>& cacheFolders();

  // Allocated bytes of a file, or of every file under a folder, hidden ones
  // too; a link, at the top or inside, counts nothing.
  static std::int64_t size(const std::filesystem::path& path);
  // The library folder, the caches folder and the volume holding the
  // library (the home folder when there is no library yet).
  static StorageUsage measure(const std::filesystem::path& library);
  static StorageUsage measure(const std::filesystem::path& library, const std::filesystem::path& caches,
                              const std::filesystem::path& home);
  // Removes every film's cache subfolders, keeping "Render" and "Audio" of
  // the film whose cache folder is `keeping`.
  static void clearRenderCache(const std::optional<std::filesystem::path>& keeping);
  static void clearRenderCache(const std::optional<std::filesystem::path>& keeping,
                               const std::filesystem::path& caches);
  // The bytes that clearing with the same folder kept would remove.
  static std::int64_t clearable(const std::optional<std::filesystem::path>& keeping);
  static std::int64_t clearable(const std::optional<std::filesystem::path>& keeping,
                                const std::filesystem::path& caches);
};

}  // namespace korvessan
