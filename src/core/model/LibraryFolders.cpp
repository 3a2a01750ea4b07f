/*
 * Works out where the shared library folders are and which shelf holds a given file. The styles,
 * techniques and shelf folders follow one order: environment variable, test folder, shared
 * setting, then a default under the Korvessan folder. Styles alone put an in-process override
 * before all of these. Only that override is kept here, under its own lock; the rest is worked out
 * anew on each call.
 */
#include "core/model/LibraryFolders.hpp"

#include "core/assets/Looks.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> folderEnvironment(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to nothing counts as unset, so the next source in the order is tried.
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

std::mutex& overrideLock() {
  static std::mutex m;
  return m;
}
std::optional<fs::path>& stylesOverride() {
  static std::optional<fs::path> p;
  return p;
}

// The path with `.`/`..` removed, its symbolic links resolved as far as it
// exists, and no trailing slash.
std::string resolvedFolder(const fs::path& p) {
  std::error_code ec;
  // This form reports failure through ec instead of throwing, and it accepts a path whose last
  // parts don't exist yet.
  fs::path r = fs::weakly_canonical(p, ec);
  if (ec) r = p.lexically_normal();
  std::string s = r.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// A shared folder setting, a leading tilde meaning the home folder.
std::optional<fs::path> folderSetting(const char* key) {
  try {
    auto text = SharedSettings::defaults()->text(key);
    if (!text || text->empty()) return std::nullopt;
    if (*text == "~") return KorvessanPaths::home();
    // Cutting both characters matters: "~/Cuts" must join as "Cuts", since joining "/Cuts" would
    // drop the home folder. A form such as "~name" is not expanded.
    if (text->starts_with("~/")) return KorvessanPaths::home() / text->substr(2);
    return fs::path(*text);
  } catch (const std::exception&) {
    return std::nullopt;  // an unreadable settings file leaves the default in force
  }
}

}  // namespace

fs::path LibraryFolders::korvessanFolder() {
  return KorvessanPaths::videosFolder() / "Korvessan";
}

fs::path LibraryFolders::stylesFolder() {
  {
    // The block frees the lock before the environment and the settings are read.
    std::lock_guard lock(overrideLock());
    if (stylesOverride()) return *stylesOverride();
  }
  if (auto env = folderEnvironment("KORVESSAN_STYLES_PATH")) return *env;
  // Tested before the setting, so a test run never lands in the folder the user has chosen.
  if (KorvessanPaths::isTesting()) return KorvessanPaths::temporaryFolder() / "KorvessanTestStyles";
  if (auto setting = folderSetting("stylesFolder")) return *setting;
  return korvessanFolder() / "Styles";
}

void LibraryFolders::setStylesFolderOverride(std::optional<fs::path> folder) {
  std::lock_guard lock(overrideLock());
  stylesOverride() = std::move(folder);
}

fs::path LibraryFolders::looksFolder() {
  return LookSetting::looksFolder();
}

fs::path LibraryFolders::techniquesFolder() {
  if (auto env = folderEnvironment("KORVESSAN_TECHNIQUES_PATH")) return *env;
  if (KorvessanPaths::isTesting()) return KorvessanPaths::temporaryFolder() / "KorvessanTestTechniques";
  if (auto setting = folderSetting("techniquesFolder")) return *setting;
  return korvessanFolder() / "Techniques";
}

fs::path MediaLibrary::shelfFolder(Shelf shelf) {
  bool sounds = shelf == Shelf::sounds;
  const char* name = sounds ? "Sounds" : "Images";
  if (auto env = folderEnvironment(sounds ? "KORVESSAN_SOUNDS_PATH" : "KORVESSAN_IMAGES_PATH")) return *env;
  if (KorvessanPaths::isTesting())
    return KorvessanPaths::temporaryFolder() / (sounds ? "KorvessanTestSounds" : "KorvessanTestImages");
  if (auto setting = folderSetting(sounds ? "soundsFolder" : "imagesFolder")) return *setting;
  return LibraryFolders::korvessanFolder() / name;
}

std::optional<MediaLibrary> MediaLibrary::holding(const fs::path& file) {
  if (file.empty()) return std::nullopt;
  std::string path = resolvedFolder(file);
  for (Shelf shelf : {Shelf::sounds, Shelf::images}) {
    fs::path folder = shelfFolder(shelf);
    std::string prefix = resolvedFolder(folder);
    // The closing slash keeps "/a/Sounds2/x.wav" from matching "/a/Sounds". The root already ends
    // in one.
    if (prefix != "/") prefix += '/';
    // The answer carries the folder as configured; the resolved form serves only the comparison.
    if (path.starts_with(prefix)) return MediaLibrary{shelf, folder};
  }
  return std::nullopt;
}

}  // namespace korvessan
