#pragma once

#include "core/KorvessanError.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>

// The per-user folders that belong to no film. Nothing is cached: every call
// reads the environment afresh, and no getter creates its folder.
// Further helpers on these folders (cache clean-up) live in files of their own
// inside this same namespace.
namespace korvessan::KorvessanPaths {

// True when KORVESSAN_TESTING is "1": logs, caches and tools then move to the
// temporary folder.
bool isTesting();

// $TMPDIR when set and not empty, else /tmp.
std::filesystem::path temporaryFolder();
// $HOME, else the password database's home folder.
std::filesystem::path home();

// XDG base folders: the variable when it holds an absolute path, else the
// standard default under home().
std::filesystem::path dataHome();    // XDG_DATA_HOME, ~/.local/share
std::filesystem::path configHome();  // XDG_CONFIG_HOME, ~/.config
std::filesystem::path cacheHome();   // XDG_CACHE_HOME, ~/.cache
std::filesystem::path stateHome();   // XDG_STATE_HOME, ~/.local/state
// The user's videos folder: XDG_VIDEOS_DIR, else user-dirs.dirs, else ~/Videos.
std::filesystem::path videosFolder();
// The user's desktop folder, read the same way: XDG_DESKTOP_DIR, else ~/Desktop.
std::filesystem::path desktopFolder();

// $XDG_DATA_HOME/Korvessan: the application's own data.
std::filesystem::path applicationSupport();
// $XDG_STATE_HOME/Korvessan: logs and crash files live below it.
std::filesystem::path state();

// Per-film caches: KORVESSAN_CACHE_DIR, else KorvessanTestCaches in the
// temporary folder under test, else $XDG_CACHE_HOME/korvessan.
std::filesystem::path caches();
// Downloaded helper programs: KORVESSAN_TOOLS_DIR, else KorvessanTestTools in
// the temporary folder under test, else applicationSupport()/Tools.
std::filesystem::path tools();
// caches() / the film's project id. Anything but "project-" and a UUID, or a
// folder whose links lead out of caches(), fails with "invalid_film_id"; a
// film's folder that can't be reached (the cache folder unreadable, say)
// fails as `cacheUnavailable` says.
std::filesystem::path cacheForFilm(std::string_view projectID);
// "cache_unavailable": the folder of the cache that can't be used, and why.
KorvessanError cacheUnavailable(const std::filesystem::path& folder, const std::error_code& why);
// The cache folder `folder` as work that writes into it needs it: made when
// missing, and readable and writable; else the folder at fault (it or the
// one above it that keeps it out of reach) as `cacheUnavailable` says.
void checkUsable(const std::filesystem::path& folder);
// Whether `path` lies in caches() (or is it), as written.
bool insideCaches(const std::filesystem::path& path);
// Makes `folder` and the folders above it for work that writes there. One in
// caches() that can't be made is said as `checkUsable` says it; another's
// failure is the system's: in `error`, or thrown as a filesystem_error.
void makeFolder(const std::filesystem::path& folder, std::error_code& error);
void makeFolder(const std::filesystem::path& folder);
// For a write into `folder` that failed: a folder in caches() that can't be
// used now is said as `checkUsable` says it; else nothing is thrown, and the
// write's own failure stands.
void checkStillUsable(const std::filesystem::path& folder);

}  // namespace korvessan::KorvessanPaths
