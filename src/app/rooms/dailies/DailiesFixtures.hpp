#pragma once

// The Dailies room's scenes: the sample film's dailies with 214 takes, the
// bin of unsorted clips with one being dragged onto a scene, the take viewer
// and the sync group. Other sets reuse the film and its builders.

#include "app/models/FilmModel.hpp"
#include "app/rooms/dailies/DailiesPreview.hpp"
#include "app/snapshots/Fixtures.hpp"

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
// The sample film in the Dailies room with the unsorted clips and filler takes.
std::unique_ptr<FilmModel> film();
// Painted pictures by take id.
std::map<std::string, FootageArt> art();
// The film window over the model with the frozen interface state.
SnapshotScene scene(std::unique_ptr<FilmModel> model, const DailiesPreview& preview);
MediaAsset asset(const std::string& id, const std::string& file, double seconds);
SourceTranscript transcript(const std::string& assetID, const std::vector<std::pair<double, std::string>>& lines);
std::vector<SourceTranscript> transcripts();
const std::vector<Unsorted>& unsorted();
SyncGroup syncGroup();

}  // namespace korvessan::DailiesFixtures
