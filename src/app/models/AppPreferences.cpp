#include "app/models/AppPreferences.hpp"

#include <algorithm>
#include <array>
#include <map>

namespace korvessan::AppPreferences {

namespace {

const std::map<std::string, SettingsStore::Value, std::less<>>& registered() {
  static const std::map<std::string, SettingsStore::Value, std::less<>> values = {
      {std::string(Key::whenOpening), std::string("lastFilm")},
      {std::string(Key::handleSeconds), 2.0},
      {std::string(Key::defaultLatitude), std::string("faithful")},
      {std::string(Key::waitForReadBack), true},
      {std::string(Key::settingsTab), std::string("general")},
      {"filmGrain", true},
      {"reduceMotion", std::string("system")},
      {"hideControlsAfter", 2.0},
  };
  return values;
}

template <typename T>
std::optional<T> typed(std::string_view key) {
  auto v = value(key);
  if (!v) return std::nullopt;
  if (auto* t = std::get_if<T>(&*v)) return *t;
  return std::nullopt;
}

}  // namespace

std::optional<SettingsStore::Value> value(std::string_view key) {
  if (auto stored = SharedSettings::standardDefaults()->value(key)) return stored;
  auto it = registered().find(key);
  if (it == registered().end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> text(std::string_view key) {
  return typed<std::string>(key);
}

std::optional<double> number(std::string_view key) {
  auto v = value(key);
  if (!v) return std::nullopt;
  if (auto* d = std::get_if<double>(&*v)) return *d;
  if (auto* i = std::get_if<std::int64_t>(&*v)) return double(*i);
  return std::nullopt;
}

std::optional<bool> boolean(std::string_view key) {
  return typed<bool>(key);
}

void set(std::string_view key, SettingsStore::Value v) {
  SharedSettings::standardDefaults()->set(key, std::move(v));
}

void remove(std::string_view key) {
  SharedSettings::standardDefaults()->remove(key);
}

std::vector<std::string> trashedFilms() {
  std::vector<std::string> paths;
  auto stored = SharedSettings::standardDefaults()->value(Key::trashedFilms);
  if (!stored) return paths;
  auto* list = std::get_if<JSONValue>(&*stored);
  if (!list || !list->is_array()) return paths;
  for (const auto& item : *list)
    if (item.is_string()) paths.push_back(item.get<std::string>());
  return paths;
}

void noteRestored(const std::filesystem::path& film) {
  auto paths = trashedFilms();
  auto end = std::remove(paths.begin(), paths.end(), film.string());
  if (end == paths.end()) return;
  paths.erase(end, paths.end());
  set(Key::trashedFilms, JSONValue(paths));
}

void noteTrashed(const std::filesystem::path& film) {
  auto paths = trashedFilms();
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
  if (!root.empty() && root[0] >= 'a' && root[0] <= 'z') root[0] = char(root[0] - 'a' + 'A');
  return root;
}

}  // namespace korvessan::AppPreferences
