#pragma once

// The Dailies room's scenes: the sample film's dailies with 214 takes, the
// bin of unsorted clips with one being dragged onto a scene, the take viewer
// and the sync group. Other sets reuse the film and its builders.

#include "app/models/FilmModel.hpp"
#include "app/models/DailiesPreview.hpp"
#include "app/fixtures/Fixtures.hpp"

#include <map>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::DailiesFixtures {

struct Unsorted {
  std::string id;
  std::string file;
  double duration = 0;
  std::string caption;
  std::optional<int> guess;
  std::vector<std::string> flags;
  FootageArt art = FootageArt::room;
};

SceneFrames frames();
const std::vector<Unsorted>& unsorted();
SyncGroup syncGroup();

}  // namespace korvessan::DailiesFixtures
