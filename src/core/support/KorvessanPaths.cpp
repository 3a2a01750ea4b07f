#include "core/support/KorvessanPaths.hpp"

#include "core/support/CacheCleanup.hpp"

#include "core/KorvessanError.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace korvessan::KorvessanPaths {
namespace fs = std::filesystem;

namespace {

// A variable counts only when it is set and not empty.
const char* setVariable(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

fs::path xdg(const char* variable, const char* fallbackUnderHome) {
  // The base-directory rules ignore relative paths.
  if (const char* v = setVariable(variable); v && v[0] == '/') return fs::path(v);
  return home() / fallbackUnderHome;
}

}  // namespace

bool isTesting() {
  const char* v = std::getenv("KORVESSAN_TESTING");
  return v && std::string_view(v) == "1";
}

fs::path temporaryFolder() {
  if (const char* v = setVariable("TMPDIR")) return fs::path(v);
  return fs::path("/tmp");
}

fs::path home() {
  if (const char* v = setVariable("HOME")) return fs::path(v);
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return fs::path(found->pw_dir);
  return fs::path("/");
}

fs::path dataHome() {
  return xdg("XDG_DATA_HOME", ".local/share");
}
fs::path configHome() {
  return xdg("XDG_CONFIG_HOME", ".config");
}
fs::path cacheHome() {
  return xdg("XDG_CACHE_HOME", ".cache");
}
fs::path stateHome() {
  return xdg("XDG_STATE_HOME", ".local/state");
}

namespace {

// A user folder of user-dirs.dirs: the variable when set to a full path,
// else the file's line (such as XDG_VIDEOS_DIR="$HOME/Videos"), else `fallback` under home().
fs::path userFolder(const std::string& variable, const char* fallback) {
  if (const char* v = setVariable(variable.c_str()); v && v[0] == '/') return fs::path(v);
  std::ifstream in(configHome() / "user-dirs.dirs");
  std::string line;
  const std::string key = variable + "=\"";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) {
      std::string rest = value.substr(5);
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      // "$HOME/" alone means the desktop-less fallback, the home folder itself.
      return rest.empty() ? home() : home() / rest;
    }
    if (!value.empty() && value.front() == '/') return fs::path(value);
  }
  return home() / fallback;
}

}  // namespace

fs::path videosFolder() {
  return userFolder("XDG_VIDEOS_DIR", "Videos");
}

fs::path desktopFolder() {
  return userFolder("XDG_DESKTOP_DIR", "Desktop");
}

fs::path applicationSupport() {
  return dataHome() / "Korvessan";
}
fs::path state() {
  return stateHome() / "Korvessan";
}

fs::path caches() {
  if (const char* v = setVariable("KORVESSAN_CACHE_DIR")) return fs::path(v);
  if (isTesting()) return temporaryFolder() / "KorvessanTestCaches";
  return cacheHome() / "korvessan";
}

fs::path tools() {
  if (const char* v = setVariable("KORVESSAN_TOOLS_DIR")) return fs::path(v);
  if (isTesting()) return temporaryFolder() / "KorvessanTestTools";
  return applicationSupport() / "Tools";
}

fs::path cacheForFilm(std::string_view projectID) {
  // Only a project id ("project-" and a UUID) names a film's cache, and only a
  // folder directly inside caches(), links resolved, is one.
  if (auto folder = filmCache(projectID)) return *folder;
  if (isFilmCacheName(projectID)) {
    // A film's own name whose folder can't be reached: the cache folder is
    // at fault, not the id.
    const fs::path folder = caches() / std::string(projectID);
    std::error_code error;
    (void)fs::weakly_canonical(folder, error);
    if (error) checkUsable(folder);
  }
  throw KorvessanError("invalid_film_id", "The film id can’t name a cache folder.");
}

KorvessanError cacheUnavailable(const fs::path& folder, const std::error_code& why) {
  std::string reason = why == std::errc::not_a_directory ? std::string("it isn’t a folder") : why.message();
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = char(reason[0] - 'A' + 'a');
  return KorvessanError("cache_unavailable", "Korvessan’s cache folder " + folder.string() + " can’t be used (" +
                                                 reason +
                                                 "), so this wasn’t done. Make it a folder this program can read "
                                                 "and write, or set KORVESSAN_CACHE_DIR to one that is.");
}

void checkUsable(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (!error && ::access(folder.c_str(), R_OK | W_OK | X_OK) == 0) return;
  // The nearest folder that is there and can't be used, or that keeps the
  // rest out of reach.
  for (fs::path at = folder;; at = at.parent_path()) {
    struct stat seen {};
    if (::stat(at.c_str(), &seen) == 0) {
      // A file or a pipe in the way: no one's rights would make it a folder.
      if (!S_ISDIR(seen.st_mode)) throw cacheUnavailable(at, std::make_error_code(std::errc::not_a_directory));
      if (::access(at.c_str(), R_OK | W_OK | X_OK) != 0) throw cacheUnavailable(at, {errno, std::generic_category()});
      // It can be used: what is under it can't be made (a file in the way, a full disk).
      break;
    }
    if (errno != ENOENT && errno != EACCES && errno != ENOTDIR) break;
    if (at == at.parent_path()) break;
  }
  throw cacheUnavailable(folder, error ? error : std::error_code(EACCES, std::generic_category()));
}

bool insideCaches(const fs::path& path) {
  const fs::path root = caches().lexically_normal();
  const fs::path relative = path.lexically_normal().lexically_relative(root);
  return !root.empty() && !relative.empty() && *relative.begin() != "..";
}

void makeFolder(const fs::path& folder, std::error_code& error) {
  error.clear();
  fs::create_directories(folder, error);
  if (error && insideCaches(folder)) checkUsable(folder);
}

void makeFolder(const fs::path& folder) {
  std::error_code error;
  makeFolder(folder, error);
  if (error) throw fs::filesystem_error("cannot create directories", folder, error);
}

void checkStillUsable(const fs::path& folder) {
  if (insideCaches(folder)) checkUsable(folder);
}

}  // namespace korvessan::KorvessanPaths
