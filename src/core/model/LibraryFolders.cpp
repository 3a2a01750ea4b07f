#include "core/model/LibraryFolders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> environment(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

fs::path homeFolder() {
  if (auto home = environment("HOME")) return *home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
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
std::string resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(p, ec);
  if (ec) r = p.lexically_normal();
  std::string s = r.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

fs::path LibraryFolders::korvessanFolder() {
  fs::path videos = environment("XDG_VIDEOS_DIR").value_or((homeFolder() / "Videos").string());
  return videos / "Korvessan";
}

fs::path LibraryFolders::stylesFolder() {
  {
    std::lock_guard lock(overrideLock());
    if (stylesOverride()) return *stylesOverride();
  }
  if (auto env = environment("KORVESSAN_STYLES_PATH")) return *env;
  if (environment("KORVESSAN_TESTING") == "1") {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    return (ec ? fs::path("/tmp") : tmp) / "KorvessanTestStyles";
  }
  return korvessanFolder() / "Styles";
}

void LibraryFolders::setStylesFolderOverride(std::optional<fs::path> folder) {
  std::lock_guard lock(overrideLock());
  stylesOverride() = std::move(folder);
}

fs::path MediaLibrary::shelfFolder(Shelf shelf) {
  bool sounds = shelf == Shelf::sounds;
  if (auto env = environment(sounds ? "KORVESSAN_SOUNDS_PATH" : "KORVESSAN_IMAGES_PATH")) return *env;
  return LibraryFolders::korvessanFolder() / (sounds ? "Sounds" : "Images");
}

std::optional<MediaLibrary> MediaLibrary::holding(const fs::path& file) {
  if (file.empty()) return std::nullopt;
  std::string path = resolved(file);
  for (Shelf shelf : {Shelf::sounds, Shelf::images}) {
    fs::path folder = shelfFolder(shelf);
    std::string prefix = resolved(folder);
    if (prefix != "/") prefix += '/';
    if (path.starts_with(prefix)) return MediaLibrary{shelf, folder};
  }
  return std::nullopt;
}

}  // namespace korvessan
