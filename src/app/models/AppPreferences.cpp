/*
 * Reads pass straight through to InterfaceDefaults, while writes go to one of two SharedSettings
 * stores and are then announced. The store is changed before the announcement, so listeners run
 * after the write. The trashed film list is kept by reading it whole, changing the copy and
 * writing it back through the same path, and only when the copy really changed.
 */
#include "app/models/AppPreferences.hpp"

#include "app/kit/KitGrain.hpp"
#include "app/kit/KitMotion.hpp"
#include "app/models/PreferenceSignals.hpp"

#include <algorithm>
#include <array>

namespace korvessan::AppPreferences {

namespace {

void announce(std::string_view key) {
  // The size is passed along because a string_view need not end in a zero byte.
  Q_EMIT PreferenceSignals::instance().changed(QString::fromUtf8(key.data(), qsizetype(key.size())));
  // The kit's motions read reduce motion in their bindings, not from here.
  if (key == "reduceMotion") KitMotion::motionPreferenceChanged();
  if (key == "filmGrain") GrainOverlay::grainPreferenceChanged();
}

}  // namespace

std::optional<SettingsStore::Value> value(std::string_view key) {
  return InterfaceDefaults::value(key);
}

std::optional<std::string> text(std::string_view key) {
  return InterfaceDefaults::text(key);
}

std::optional<double> number(std::string_view key) {
  return InterfaceDefaults::number(key);
}

std::optional<bool> boolean(std::string_view key) {
  return InterfaceDefaults::boolean(key);
}

std::optional<std::int64_t> integer(std::string_view key) {
  return InterfaceDefaults::integer(key);
}

void set(std::string_view key, SettingsStore::Value v) {
  SharedSettings::standardDefaults()->set(key, std::move(v));
  announce(key);
}

void remove(std::string_view key) {
  SharedSettings::standardDefaults()->remove(key);
  announce(key);
}

void setShared(std::string_view key, SettingsStore::Value v) {
  SharedSettings::defaults()->set(key, std::move(v));
  announce(key);
}

std::vector<std::string> trashedFilms() {
  std::vector<std::string> paths;
  auto stored = SharedSettings::standardDefaults()->value(Key::trashedFilms);
  if (!stored) return paths;
  // A value of another kind gives a null pointer here. Items that are no strings are skipped one
  // by one, so the next write of the list leaves them out for good.
  auto* list = std::get_if<JSONValue>(&*stored);
  if (!list || !list->is_array()) return paths;
  for (const auto& item : *list)
    if (item.is_string()) paths.push_back(item.get<std::string>());
  return paths;
}

void noteRestored(const std::filesystem::path& film) {
  auto paths = trashedFilms();
  // Moves the kept paths forward and takes out each match: a, b, a without a leaves b. When
  // nothing matched, the end is unchanged and the function returns without a write or an
  // announcement.
  auto end = std::remove(paths.begin(), paths.end(), film.string());
  if (end == paths.end()) return;
  paths.erase(end, paths.end());
  set(Key::trashedFilms, JSONValue(paths));
}

void noteTrashed(const std::filesystem::path& film) {
  auto paths = trashedFilms();
  // A path already listed is neither stored twice nor announced again.
  if (std::find(paths.begin(), paths.end(), film.string()) != paths.end()) return;
  paths.push_back(film.string());
  set(Key::trashedFilms, JSONValue(paths));
}

std::string settingsTab(const std::optional<std::string>& stored) {
  static constexpr std::array<std::string_view, 10> tabs = {"general", "editor",  "engines",       "cutting",
                                                            "styles",  "library", "notifications", "shortcuts",
                                                            "storage", "sharing"};
  if (!stored) return "general";
  if (*stored == "footage" || *stored == "services") return "engines";
  if (std::find(tabs.begin(), tabs.end(), *stored) != tabs.end()) return *stored;
  return "general";
}

std::string settingsRoot(std::string_view tab) {
  std::string root(tab);
  // Only an ASCII small letter is changed, so "engines" becomes "Engines"; an empty tab stays
  // empty.
  if (!root.empty() && root[0] >= 'a' && root[0] <= 'z') root[0] = char(root[0] - 'a' + 'A');
  return root;
}

}  // namespace korvessan::AppPreferences
