#include "app/rooms/settings/StorageUsage.hpp"

#include "core/support/KorvessanPaths.hpp"
#include "media/index/VisionHelper.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// Takes the descriptor of an open folder; the allocated bytes of the regular
// files under it. Links are neither followed nor counted.
std::int64_t walk(int folder) {
  DIR* dir = ::fdopendir(folder);
  if (!dir) {
    ::close(folder);
    return 0;
  }
  const int at = ::dirfd(dir);
  std::int64_t total = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    if (entry->d_type == DT_LNK) continue;
    if (entry->d_type != DT_DIR) {
      struct stat st {};
      if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISREG(st.st_mode)) {
        total += std::int64_t(st.st_blocks) * 512;
        continue;
      }
      if (!S_ISDIR(st.st_mode)) continue;
    }
    const int sub = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) total += walk(sub);
  }
  ::closedir(dir);
  return total;
}

bool isLink(const fs::path& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

// The entries of a folder that aren't links; none when it can't be listed.
std::vector<fs::directory_entry> entries(const fs::path& folder) {
  std::vector<fs::directory_entry> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (!it->is_symlink(kind) && !kind) out.push_back(*it);
  }
  return out;
}

// The same folder however it is written: absolute, without "." and "..", no
// trailing separator. Links are not resolved.
fs::path standardized(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::absolute(path, ec).lexically_normal();
  if (out.has_filename() || out == out.root_path()) return out;
  return out.parent_path();
}

}  // namespace

const std::vector<std::string>& StorageUsage::cacheFolders() {
  static const std::vector<std::string> names = {"Frames", "Previews", "Feedback", "Render", "Audio"};
  return names;
}

std::int64_t StorageUsage::size(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) return std::int64_t(st.st_blocks) * 512;
  if (!S_ISDIR(st.st_mode)) return 0;
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return folder < 0 ? 0 : walk(folder);
}

StorageUsage StorageUsage::measure(const fs::path& library) {
  const char* home = std::getenv("HOME");
  return measure(library, KorvessanPaths::caches(), home ? fs::path(home) : fs::path("/"));
}

StorageUsage StorageUsage::measure(const fs::path& library, const fs::path& caches, const fs::path& home) {
  std::int64_t copied = 0;
  std::int64_t films = 0;
  for (const fs::directory_entry& entry : entries(library)) {
    std::error_code ec;
    // Case matters: "Night.KORVESSAN" is no film, so it counts as copied.
    if (entry.path().extension() == ".korvessan" && entry.is_directory(ec)) {
      // One walk: the footage goes to the copied bytes, everything else in
      // the film to the films.
      for (const fs::directory_entry& inside : entries(entry.path()))
        (inside.path().filename() == "Footage" ? copied : films) += size(inside.path());
    } else {
      copied += size(entry.path());
    }
  }
  std::int64_t cache = 0;
  for (const fs::directory_entry& entry : entries(caches))
    for (const std::string& name : cacheFolders()) cache += size(entry.path() / name);

  StorageUsage usage;
  std::error_code ec;
  const fs::path volume = fs::exists(library, ec) ? library : home;
  struct statvfs info {};
  if (::statvfs(volume.c_str(), &info) == 0) {
    usage.capacity = std::int64_t(info.f_blocks) * std::int64_t(info.f_frsize);
    usage.free = std::int64_t(info.f_bavail) * std::int64_t(info.f_frsize);
    usage.volume = VisionHelper::volumeName(volume);
  }
  if (copied >= 1) usage.slices.push_back({"Copied footage", copied, 9});
  usage.slices.push_back({"Films", films, 8});
  usage.slices.push_back({"Render cache", cache, 6});
  usage.renderCache = cache;
  return usage;
}

void StorageUsage::clearRenderCache(const std::optional<fs::path>& keeping) {
  clearRenderCache(keeping, KorvessanPaths::caches());
}

namespace {

// Every folder a clearing removes: the cache subfolders of each film, but
// "Render" and "Audio" of the kept film's, and no link.
template <typename Each>
void eachCleared(const std::optional<fs::path>& keeping, const fs::path& caches, Each&& each) {
  const std::optional<fs::path> kept = keeping ? std::optional(standardized(*keeping)) : std::nullopt;
  for (const fs::directory_entry& entry : entries(caches)) {
    std::error_code ec;
    if (!entry.is_directory(ec)) continue;
    const bool isKept = kept && standardized(entry.path()) == *kept;
    for (const std::string& name : StorageUsage::cacheFolders()) {
      if (isKept && (name == "Render" || name == "Audio")) continue;
      const fs::path folder = entry.path() / name;
      // A link here could lead anywhere; it is left as it is.
      if (isLink(folder)) continue;
      each(folder);
    }
  }
}

}  // namespace

void StorageUsage::clearRenderCache(const std::optional<fs::path>& keeping, const fs::path& caches) {
  eachCleared(keeping, caches, [](const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
  });
}

std::int64_t StorageUsage::clearable(const std::optional<fs::path>& keeping) {
  return clearable(keeping, KorvessanPaths::caches());
}

std::int64_t StorageUsage::clearable(const std::optional<fs::path>& keeping, const fs::path& caches) {
  std::int64_t bytes = 0;
  eachCleared(keeping, caches, [&](const fs::path& folder) { bytes += size(folder); });
  return bytes;
}

}  // namespace korvessan
