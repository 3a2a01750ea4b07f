#pragma once

// The model versions the program can have media made by, with the time they
// were listed: which versions make a kind, which one is the kind's default,
// and which one a chosen id stands for. `MadeVersions` keeps the day-old
// cache of the service's listings and fetches them anew.

#include "core/json/Coding.hpp"
#include "core/made/MadeVersion.hpp"
#include "core/model/FilmQuality.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct MadeNeeds;

struct MadeCatalog {
  double fetchedAt = 0;  // seconds since 1970; 0 for the built-in catalogue
  std::vector<MadeVersion> versions;

  // The default version's id by kind (voice has none); an id also matches
  // the versions that continue it with "-".
  static const std::map<MadeKind, std::string>& defaults();
  // Six versions that serve when nothing was ever listed.
  static const MadeCatalog& builtIn();

  std::vector<MadeVersion> listed(MadeKind kind) const;
  std::optional<MadeVersion> defaultVersion(MadeKind kind) const;
  // The listed versions with the default first.
  std::vector<MadeVersion> choices(MadeKind kind) const;
  // The listed version a chosen id names, else the default.
  std::optional<MadeVersion> version(MadeKind kind, const std::optional<std::string>& chosen) const;

  // The versions that can make `needs`, the one to use first. `refusedPeople`
  // is left out when the needs show a person.
  std::vector<MadeVersion> route(const MadeNeeds& needs, FilmQuality quality,
                                 const std::set<std::string>& refusedPeople) const;

  bool operator==(const MadeCatalog&) const = default;
};

void toJSON(JSONValue& out, const MadeCatalog& v);
void fromJSON(const JsonIn& in, MadeCatalog& v);

namespace MadeVersions {

inline constexpr double maxAge = 86'400;

// The override's catalogue file, else openrouter-models.json in the
// application's data folder.
std::filesystem::path cacheURL();
// The cache of any age; none when missing, unreadable or not a catalogue.
std::optional<MadeCatalog> cached();
// A cache younger than a day unless `refresh`; else a fresh fetch, cached;
// else the old cache; else the built-in catalogue. Never fails.
MadeCatalog load(bool refresh, double now, std::stop_token stop = {});
// The service's four listings at once as one catalogue. Throws the first
// failed listing's error, or "no_versions".
MadeCatalog fetch(double now, std::stop_token stop = {});
// A listing's price object as text: strings as they are, numbers in their
// shortest exact decimal form, anything else dropped.
std::map<std::string, std::string> strings(const JSONValue& prices);

}  // namespace MadeVersions
}  // namespace korvessan
