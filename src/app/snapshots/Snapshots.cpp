/*
 * Turns the command line into a snapshot request and works out which scenes it covers. The sets'
 * builders are gathered into one map, its names are listed in a fixed order, and that list can be
 * cut into shards for separate runs. Scenes are handled by name and builder alone: no builder is
 * called here, and nothing is kept between calls.
 */
#include "app/snapshots/Snapshots.hpp"

#include "app/commands/CommandFixtures.hpp"
#include "app/kit/gallery/KitGallery.hpp"
#include "app/rooms/changes/ChangesFixtures.hpp"
#include "app/rooms/cut/ScreeningFixtures.hpp"
#include "app/rooms/dailies/DailiesFixtures.hpp"
#include "app/rooms/films/StartFixtures.hpp"
#include "app/rooms/finish/FinishFixtures.hpp"
#include "app/rooms/notes/NotesFixtures.hpp"
#include "app/rooms/prep/PrepFixtures.hpp"
#include "app/rooms/settings/SettingsFixtures.hpp"
#include "app/snapshots/Phase2Fixtures.hpp"
#include "app/snapshots/SystemFixtures.hpp"
#include "app/snapshots/TestScenes.hpp"

#include <algorithm>
#include <optional>

namespace korvessan::Snapshots {

// The flags are tried in the order below, whatever their order on the command line, and the search
// starts past the program's own name at index 0.
Request choose(const std::vector<std::string>& arguments) {
  auto first = [&](std::string_view flag) -> std::optional<std::size_t> {
    for (std::size_t i = 1; i < arguments.size(); ++i)
      if (arguments[i] == flag) return i;
    return std::nullopt;
  };
  // Both values must follow the flag: with three arguments and the flag at 1, 1 + 2 < 3 fails and
  // the later flags are tried.
  if (auto i = first("--snapshot"); i && *i + 2 < arguments.size())
    return {Request::Kind::single, arguments[*i + 1], arguments[*i + 2]};
  if (auto j = first("--snapshot-all"); j && *j + 1 < arguments.size())
    return {Request::Kind::all, {}, arguments[*j + 1]};
  if (first("--popover-probe")) return {Request::Kind::popoverProbe, {}, {}};
  if (first("--room-probe")) return {Request::Kind::roomProbe, {}, {}};
  return {};
}

// `from` is taken by value, so the builders refused as duplicates go with it on return.
void merge(SceneFrames& into, SceneFrames from) {
  // std::map::merge leaves a name already present where it is.
  into.merge(from);
}

SceneFrames registry() {
  // The rooms' sets in the order of the film's making, the surfaces around
  // them, the later views as one set, the kit's own gallery, then the scenes
  // only the tests draw; a name already present keeps the builder of the set
  // merged first.
  SceneFrames frames;
  merge(frames, StartFixtures::frames());
  merge(frames, DailiesFixtures::frames());
  merge(frames, PrepFixtures::frames());
  merge(frames, ScreeningFixtures::frames());
  merge(frames, NotesFixtures::frames());
  merge(frames, ChangesFixtures::frames());
  merge(frames, FinishFixtures::frames());
  merge(frames, SystemFixtures::frames());
  merge(frames, CommandFixtures::frames());  // the system set's palette and overlay
  merge(frames, SettingsFixtures::frames());
  merge(frames, Phase2Fixtures::frames());
  merge(frames, KitGallery::frames());
  merge(frames, TestScenes::frames());
  return frames;
}

std::vector<std::string> sortedNames(const SceneFrames& frames) {
  std::vector<std::string> names;
  for (const auto& [name, _] : frames) names.push_back(name);
  // std::string compares bytes as unsigned: UTF-8 in code-point order.
  std::sort(names.begin(), names.end());
  return names;
}

// Takes "k/n", k counted from 1: of seven names, "2/3" keeps indexes 1 and 4. Null or malformed
// text gives the whole list, so a mistyped shard draws too much, not too little.
std::vector<std::string> shardOf(const std::vector<std::string>& sorted, const char* shard) {
  auto number = [](std::string_view digits) -> std::optional<std::size_t> {
    // Four digits at most keep std::stoul from throwing; a second slash, as in "1/2/3", fails the
    // digit test.
    if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    return std::stoul(std::string(digits));
  };
  const std::string_view text = shard ? shard : "";
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return sorted;
  const auto k = number(text.substr(0, slash)), n = number(text.substr(slash + 1));
  // 1 <= k <= n also rules out n = 0, which would leave the loop below without a step.
  if (!k || !n || *k < 1 || *k > *n) return sorted;
  std::vector<std::string> kept;
  // A k beyond the number of names keeps none.
  for (std::size_t i = *k - 1; i < sorted.size(); i += *n) kept.push_back(sorted[i]);
  return kept;
}

bool isImageScene(std::string_view name) {
  return name.starts_with("zz-");
}

std::string unknownSceneMessage(std::string_view name, const SceneFrames& frames) {
  std::string message = "No snapshot named " + std::string(name) + ". Known: ";
  auto names = sortedNames(frames);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) message += ", ";
    message += names[i];
  }
  return message;
}

}  // namespace korvessan::Snapshots
