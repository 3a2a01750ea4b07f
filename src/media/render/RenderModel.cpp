/*
 * Gathers an instruction's source track IDs once, at construction, so later calls just return the
 * stored list.
 */
#include "media/render/RenderModel.hpp"

namespace korvessan {

RenderInstruction::RenderInstruction(MediaRange range, std::vector<RenderLayer> layers,
                                     std::optional<int32_t> timingTrackID,
                                     std::shared_ptr<const RenderSettings> settings)
    : timeRange_(range), layers_(std::move(layers)), settings_(std::move(settings)) {
  // Walks the member because the parameter was already moved from; layers without a track add
  // nothing.
  for (const RenderLayer& layer : layers_)
    if (layer.trackID) required_.push_back(*layer.trackID);
  // Layers on tracks 3, none and 3 with timing track 1 give 3, 3, 1.
  if (timingTrackID) required_.push_back(*timingTrackID);
}

}  // namespace korvessan
