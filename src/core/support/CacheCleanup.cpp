/*
 * Deletes film caches and the sound decoded into them, and takes films that are gone off the
 * library's list. Each removal first passes its folder name through filmCache, which checks both
 * the form of the name and where the folder really lies. The pruning pass asks the library which
 * films are still available, then weighs the age of the remaining folders before removing them.
 */
#include "core/support/CacheCleanup.hpp"

#include "core/store/ProjectLibrary.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <sys/stat.h>

#include <vector>

namespace korvessan::KorvessanPaths {
namespace fs = std::filesystem;

namespace {

using CacheCleanup::Date;

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

Date modified(const struct stat& st) {
  auto ns = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return Date(std::chrono::duration_cast<Date::duration>(ns));
}

// Seconds since 1970 as a double: the distant past stays representable.
double seconds(Date t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

}  // namespace

// The dashes must stand at 8, 13, 18 and 23 of the UUID, with hex digits of either case elsewhere.
// No slash or dot can pass, so a matching name can't climb out of the folder it is joined to.
bool isFilmCacheName(std::string_view name) {
  constexpr std::string_view prefix = "project-";
  if (name.size() != prefix.size() + 36 || name.substr(0, prefix.size()) != prefix) return false;
  std::string_view uuid = name.substr(prefix.size());
  for (size_t i = 0; i < uuid.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? uuid[i] != '-' : !isHex(uuid[i])) return false;
  }
  return true;
}

std::optional<fs::path> filmCache(std::string_view projectID) {
  if (!isFilmCacheName(projectID)) return std::nullopt;
  fs::path root = caches();
  fs::path folder = root / std::string(projectID);
  std::error_code ec;
  // Both sides are resolved, as the caches folder may itself be reached through a link. A cache
  // folder that links elsewhere gets another parent and is refused; one that doesn't exist yet
  // still passes.
  fs::path resolvedRoot = fs::weakly_canonical(root, ec);
  if (ec) return std::nullopt;
  fs::path resolved = fs::weakly_canonical(folder, ec);
  if (ec || resolved.parent_path() != resolvedRoot) return std::nullopt;
  return folder;
}

namespace CacheCleanup {

void forget(const fs::path& film, const std::optional<std::string>& projectID, ProjectLibrary* library) {
  if (projectID) {
    if (auto folder = filmCache(*projectID)) {
      std::error_code ec;
      fs::remove_all(*folder, ec);
    }
  }
  if (!library) return;
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(film, ec);
  // Each path has its own try, so a failure on one doesn't skip the other.
  for (const fs::path& p : {ec ? film : resolved, film}) {
    try {
      library->forget(p);
    } catch (...) {
      // The library may be unreadable; the cache is gone either way.
    }
  }
}

// The folder's own date changes only when entries come or go, so its entries are looked at too;
// writes deeper down may go unnoticed.
Date lastTouched(const fs::path& folder) {
  std::optional<Date> newest;
  auto consider = [&](const fs::path& p, bool follow) {
    struct stat st {};
    if ((follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) != 0) return;
    Date d = modified(st);
    if (!newest || d > *newest) newest = d;
  };
  consider(folder, true);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) consider(it->path(), false);
  return newest.value_or(Date::min());
}

std::int64_t size(const fs::path& folder) {
  std::int64_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += st.st_size;
  }
  return total;
}

// With no library, or one that can't be listed, the keep set stays empty and age alone protects a
// cache.
PruneResult prune(const std::set<std::string>& trashed, ProjectLibrary* library, double after, Date now) {
  std::vector<ProjectEntry> films;
  if (library) {
    try {
      films = library->list();
    } catch (...) {
      films.clear();
    }
  }
  std::set<std::string> keep;
  for (const auto& film : films) {
    if (!film.available && trashed.count(film.path)) {
      try {
        library->forget(film.path);
      } catch (...) {
      }
    }
    if (film.available && film.projectID) keep.insert(*film.projectID);
  }

  PruneResult result;
  std::error_code ec;
  fs::directory_iterator it(caches(), ec);
  if (ec) return result;
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || keep.count(name)) continue;
    auto folder = filmCache(name);
    if (!folder) continue;
    // In doubles, since a folder with no readable date answers Date::min(), and subtracting that
    // from now would overflow the clock's integer count.
    double age = seconds(now) - seconds(lastTouched(*folder));
    if (!(age > after)) continue;
    result.bytes += size(*folder);
    std::error_code removed;
    fs::remove_all(*folder, removed);
    if (!removed) ++result.folders;
  }
  return result;
}

std::int64_t dropDecodedAudio(const std::string& projectID) {
  auto film = filmCache(projectID);
  if (!film) return 0;
  std::int64_t freed = 0;
  for (const fs::path& folder : {*film, *film / "Audio"}) {
    std::error_code ec;
    if (fs::is_symlink(folder, ec)) continue;  // sound kept elsewhere is not ours to drop
    // Listed first and removed afterwards, so the directory isn't changed while it is being
    // walked.
    std::vector<fs::path> sounds;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".caf") sounds.push_back(it->path());
    }
    for (const auto& file : sounds) {
      struct stat st {};
      // Measured before the removal, as the size can't be read afterwards; it is added only if
      // this call really removed the file.
      std::int64_t bytes = ::lstat(file.c_str(), &st) == 0 ? st.st_size : 0;
      std::error_code removed;
      if (fs::remove(file, removed) && !removed) freed += bytes;
    }
  }
  return freed;
}

}  // namespace CacheCleanup
}  // namespace korvessan::KorvessanPaths
