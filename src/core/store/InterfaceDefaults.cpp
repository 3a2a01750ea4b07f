/*
 * Answers what a preference reads as: the value in the shared settings where there is one, else
 * the entry of a table built in memory. The typed reads go through one template that tests the
 * kind of the stored value first and of the table's value second. The plain readers at the end
 * build on those and turn an empty answer into false, 0 or an empty string.
 */
#include "core/store/InterfaceDefaults.hpp"

#include "core/directing/NoteKind.hpp"

#include <type_traits>

namespace korvessan::InterfaceDefaults {

const std::string& conflictOrder() {
  static const std::string order = [] {
    std::string out;
    for (NoteKind kind : allNoteKinds) out += (out.empty() ? "" : ",") + std::string(enumName(kind));
    return out;
  }();
  return order;
}

Table table() {
  using S = std::string;
  // The type of each literal decides which typed read finds it. With nothing stored,
  // "linkExpiryDays" reads as 7 through integer() and as 7.0 through number(), but "handleSeconds"
  // is a double and integer() gives none for it.
  return {
      {"whenOpening", S("lastFilm")},
      {"showFilmsWhenEmpty", true},
      {"screeningFullScreen", false},
      {"hideControlsAfter", 2.0},
      {"audioOutput", S("")},
      {"filmGrain", true},
      {"reduceMotion", S("system")},
      {"defaultLatitude", S("faithful")},
      {"waitForReadBack", true},
      {"cutFeelingTwoWays", true},
      {"askBeforeGuessing", true},
      {"conflictOrder", conflictOrder()},
      {"handleSeconds", 2.0},
      {"frameRateForNewFilms", S("match")},
      {"loudnessTarget", -14.0},
      {"musicDucking", 6.0},
      {"transitions", S("hard")},
      {"notifyCutReady", true},
      {"notifyQuestion", true},
      {"notifyCant", true},
      {"notifyDelivery", true},
      {"notifyOutside", S("hourly")},
      {"holdDuringScreening", true},
      {"notificationSound", S("default")},
      {"footageImport", S("link")},
      {"linkViewersCanNote", true},
      {"linkExpiryDays", std::int64_t(7)},
      {"linkWatermark", true},
      {"linkAllowDownload", false},
      {"linkRequirePassword", false},
      {"creditOutsideNotes", true},
  };
}

std::optional<SettingsStore::Value> of(std::string_view key) {
  Table all = table();
  auto it = all.find(key);
  if (it == all.end()) return std::nullopt;
  // The table is this call's own copy, so the value can be moved out of it.
  return std::move(it->second);
}

std::optional<SettingsStore::Value> value(std::string_view key) {
  // A stored value wins here whatever its kind: text stored under a boolean key is returned, while
  // boolean() would pass over it.
  if (auto stored = SharedSettings::standardDefaults()->value(key)) return stored;
  return of(key);
}

namespace {

template <typename T>
std::optional<T> kind(const std::optional<SettingsStore::Value>& v) {
  if (!v) return std::nullopt;
  if (auto* t = std::get_if<T>(&*v)) return *t;
  // Only this widening is made. A double is never read as a whole number, since its fraction would
  // be lost.
  if constexpr (std::is_same_v<T, double>)
    if (auto* i = std::get_if<std::int64_t>(&*v)) return double(*i);
  return std::nullopt;
}

template <typename T>
std::optional<T> typed(std::string_view key) {
  if (auto stored = kind<T>(SharedSettings::standardDefaults()->value(key))) return stored;
  return kind<T>(of(key));
}

}  // namespace

std::optional<std::string> text(std::string_view key) {
  return typed<std::string>(key);
}

std::optional<bool> boolean(std::string_view key) {
  return typed<bool>(key);
}

std::optional<double> number(std::string_view key) {
  return typed<double>(key);
}

std::optional<std::int64_t> integer(std::string_view key) {
  return typed<std::int64_t>(key);
}

bool flag(std::string_view key) {
  return boolean(key).value_or(false);
}

double real(std::string_view key) {
  return number(key).value_or(0);
}

// With no whole number stored, a key whose factory value is a real gives 0 here:
// whole("handleSeconds") is 0, not 2.
std::int64_t whole(std::string_view key) {
  return integer(key).value_or(0);
}

std::string string(std::string_view key) {
  return text(key).value_or(std::string());
}

}  // namespace korvessan::InterfaceDefaults
