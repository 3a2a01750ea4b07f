/*
 * Finds the takes whose files are missing and words the reason and the path shown for them. The
 * drive is read from the text of a path alone, and only the connected check looks for its folder
 * on disk. Preview films take their list from a process-wide table that setPreview fills, keyed by
 * SystemPreview's serial; shown chooses between that and the real list.
 */
#include "app/rooms/system/MissingFootage.hpp"

#include "app/models/FilmModel.hpp"
#include "app/rooms/system/SystemPreview.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace korvessan::MissingFootage {

namespace {

// Empty pieces are dropped, so extra slashes don't shift the positions volume() tests:
// "//mnt//Card/" gives "mnt" and "Card".
std::vector<std::string> pieces(const std::string& path) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) out.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return out;
}

std::string loginName() {
  // The user database comes before the environment here, while homeFolder asks HOME first.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) return entry->pw_name;
  if (const char* user = std::getenv("USER")) return user;
  return {};
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

// Needs labelIndex to lie inside p, which the callers' size checks ensure. For media, user, Card
// and index 2 the label is "Card" and the folder "/media/user/Card".
Volume at(const std::vector<std::string>& p, std::size_t labelIndex) {
  std::string folder;
  for (std::size_t i = 0; i <= labelIndex; ++i) folder += "/" + p[i];
  return {p[labelIndex], folder};
}

std::map<uint64_t, std::vector<std::string>>& previewTable() {
  static std::map<uint64_t, std::vector<std::string>> table;
  return table;
}

}  // namespace

std::optional<Volume> volume(const std::string& path, const std::string& user) {
  const auto p = pieces(path);
  if (p.size() >= 2 && (p[0] == "Volumes" || p[0] == "mnt")) return at(p, 1);
  if (p.size() >= 4 && p[0] == "run" && p[1] == "media") return at(p, 3);
  if (p.size() >= 2 && p[0] == "media") {
    // The login's own folder holds the desktop's mounts; any other folder
    // there is a drive mounted by hand.
    if (!user.empty() && p[1] == user) {
      if (p.size() >= 3) return at(p, 2);
      // The login's folder by itself is not a drive.
      return std::nullopt;
    }
    return at(p, 1);
  }
  return std::nullopt;
}

std::optional<Volume> volume(const std::string& path) {
  return volume(path, loginName());
}

std::optional<std::string> volumeName(const std::string& path) {
  if (auto v = volume(path)) return v->label;
  return std::nullopt;
}

bool connected(const Volume& v) {
  struct stat st;
  // Any failure of stat counts as not connected, and so does a plain file at that path.
  return ::stat(v.mountFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<MediaAsset> assets(const FilmModel& film) {
  std::vector<MediaAsset> out;
  if (!film.project()) return out;
  for (const auto& asset : film.project()->assets)
    if (!FootageMatch::isReachable(asset)) out.push_back(asset);
  return out;
}

std::vector<MediaAsset> previewAssets(const FilmModel& film) {
  std::vector<MediaAsset> out;
  auto it = previewTable().find(SystemPreview::serial(film));
  if (it == previewTable().end() || !film.project()) return out;
  const std::set<std::string> listed(it->second.begin(), it->second.end());
  // Walking the project's assets keeps the film's order and drops listed ids the project doesn't
  // have.
  for (const auto& asset : film.project()->assets)
    if (listed.count(asset.id)) out.push_back(asset);
  return out;
}

std::vector<MediaAsset> shown(const FilmModel& film) {
  return film.isPreview() ? previewAssets(film) : assets(film);
}

void setPreview(const FilmModel& film, std::vector<std::string> assetIDs) {
  previewTable()[SystemPreview::serial(film)] = std::move(assetIDs);
}

std::string label(const MediaAsset& asset, const Dailies& dailies) {
  const TakeInfo take = dailies.take(asset.id);
  // A setup code without a take code isn't used; the asset's name is shown then.
  if (take.setupCode && take.code) return *take.setupCode + " " + *take.code;
  if (take.code) return *take.code;
  return asset.name;
}

std::string reason(const std::vector<MediaAsset>& missing) {
  std::set<std::optional<std::string>> names;
  std::optional<Volume> first;
  for (const auto& asset : missing) {
    auto v = volume(asset.path);
    // A take on no drive enters the set as an empty optional. Two takes on "Card" and one in the
    // home folder therefore make two entries, and the drive isn't blamed.
    names.insert(v ? std::optional<std::string>(v->label) : std::nullopt);
    if (v && !first) first = v;
  }
  if (names.size() == 1 && *names.begin() && first && !connected(*first))
    return "The drive “" + first->label + "” isn’t connected.";
  return missing.size() == 1 ? "Its file was moved or renamed." : "Their files were moved or renamed.";
}

std::string displayPath(const std::string& path, const std::string& home, const std::string& user) {
  if (auto v = volume(path, user)) {
    // The offset where the label starts: "/media/user/Card" has 16 characters and "Card" 4, so the
    // text from 12 on reads "Card/a.mov".
    const std::size_t above = v->mountFolder.size() - v->label.size();
    // The mount folder was rebuilt with single slashes, so a path written with doubled ones may
    // not begin with it and goes on to the home test.
    if (path.compare(0, v->mountFolder.size(), v->mountFolder) == 0) return path.substr(above);
  }
  // The home folder must end at a slash or at the path's end: with "/home/user",
  // "/home/user/a.mov" becomes "~/a.mov" but "/home/user2/a.mov" stays whole.
  if (!home.empty() && home != "/" && path.compare(0, home.size(), home) == 0 &&
      (path.size() == home.size() || path[home.size()] == '/'))
    return "~" + path.substr(home.size());
  return path;
}

std::string displayPath(const std::string& path) {
  return displayPath(path, homeFolder(), loginName());
}

}  // namespace korvessan::MissingFootage
