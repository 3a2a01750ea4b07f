#pragma once

// Which model version makes an item, best first for the film's quality:
// the catalogue's versions that can make it, rated, priced and with the
// built-in picks in front, leaving out the versions that refused to show a
// real person this past week.

#include "core/made/MadeCatalog.hpp"
#include "core/made/MadeVersion.hpp"
#include "core/model/FilmQuality.hpp"
#include "core/model/MadeKind.hpp"

#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct MadeNeeds {
  MadeKind kind;
  bool firstFrame = false;
  bool lastFrame = false;
  bool person = false;  // a given frame or picture shows a person
  std::optional<double> seconds;
  bool sound = false;
  bool sharpenHere = true;  // sharpening on this computer may be offered
  bool lettering = false;   // the still shows quoted words as lettering
  bool camera = false;      // the words ask for a camera move
  bool references = false;  // reference pictures besides any frames

  // A quoted run of words with a letter in it.
  static bool hasLettering(std::string_view words);
  static bool isCameraMove(std::string_view words);

  bool operator==(const MadeNeeds&) const = default;
};

namespace MadePicks {
std::vector<std::string> preferred(const MadeNeeds& needs, FilmQuality quality);
std::set<std::string> avoided(const MadeNeeds& needs);
}  // namespace MadePicks

namespace MadeRanking {
inline constexpr double unrated = 900;
inline constexpr double goodEnough = 1000;
inline constexpr double closeToBest = 50;
const std::map<std::string, double>& ratings();
double rating(const MadeVersion& version);
// Versions never routed a need that shows a real person.
bool refusesPeople(const MadeVersion& version);
}  // namespace MadeRanking

// The versions that refused to show a real person, in a small file every
// process shares; a refusal counts for seven days.
namespace MadeRefusals {
inline constexpr double counts = 604'800;
// Guards the file within this process; processes share it through whole-file writes.
std::mutex& lock();
// The override's file, else made-refusals.json in the application's data folder.
std::filesystem::path url();
std::set<std::string> refusedPeople(double now);
// Never fails: a refusal that can't be written is not remembered.
void record(const std::string& versionID, double now);
// The service's general failure saying the content was refused.
bool isRefusal(const std::exception& error);
bool isRefusal(const std::exception_ptr& error);
}  // namespace MadeRefusals

}  // namespace korvessan
