#include "core/support/KorvessanPaths.hpp"

#include "core/support/CacheCleanup.hpp"

#include "core/KorvessanError.hpp"

#include <pwd.h>
#include <unistd.h>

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
  throw KorvessanError("invalid_film_id", "The film id can’t name a cache folder.");
}

}  // namespace korvessan::KorvessanPaths
