#pragma once

// Removing caches nobody needs: a trashed film's cache, the caches of films
// that are no longer available once untouched for a while, and a film's
// decoded sound. Results are counts for log lines; nothing here fails.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace korvessan {

class ProjectLibrary;

namespace KorvessanPaths {

// "project-" and a UUID: the only names a film's cache folder may have.
bool isFilmCacheName(std::string_view name);
// caches() / the id, when the id is such a name and the folder, links
// resolved, lies directly inside the caches folder; else nothing.
std::optional<std::filesystem::path> filmCache(std::string_view projectID);

namespace CacheCleanup {

using Date = std::chrono::system_clock::time_point;

struct PruneResult {
  std::int64_t folders = 0;
  std::int64_t bytes = 0;
  bool operator==(const PruneResult&) const = default;
};

// Removes the film's cache folder, then forgets the film in the library by
// its link-resolved path and by the path as given. Failures are ignored.
void forget(const std::filesystem::path& film, const std::optional<std::string>& projectID, ProjectLibrary* library);

// Forgets trashed films that are gone, then removes every film cache folder
// untouched for longer than `after` seconds whose film is not an available
// film of the library. Answers the folders removed and the bytes they held.
PruneResult prune(const std::set<std::string>& trashed, ProjectLibrary* library, double after, Date now);

// The newest modification date of the folder and its direct entries; the
// distant past when none can be read.
Date lastTouched(const std::filesystem::path& folder);
// The bytes of every file below the folder (links not followed).
std::int64_t size(const std::filesystem::path& folder);

// Removes the decoded sound (".caf" files) of a film's cache and its "Audio"
// folder; answers the bytes freed.
std::int64_t dropDecodedAudio(const std::string& projectID);

}  // namespace CacheCleanup
}  // namespace KorvessanPaths

namespace CacheCleanup = KorvessanPaths::CacheCleanup;

}  // namespace korvessan
