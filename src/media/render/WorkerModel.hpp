#pragma once

// The render model as it travels to a render worker: a JSON header (tracks,
// layers, instructions, settings) and the compile's pictures as raw bytes
// after it.

#include "media/render/CompiledSequence.hpp"

#include <string>
#include <utility>
#include <vector>

namespace korvessan::WorkerModel {

struct Model {
  std::vector<CompositionTrack> tracks;  // the picture tracks
  VideoComposition video;
  bool hasLook = false;  // a look function was given (it stays in the parent)

  const CompositionTrack* track(int32_t id) const;
};

std::pair<JSONValue, std::string> encode(const CompiledSequence& compiled);
// Throws "invalid_arguments" for a header it cannot read.
Model decode(const JSONValue& header, const std::string& bytes);

}  // namespace korvessan::WorkerModel
