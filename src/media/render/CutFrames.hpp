#pragma once

// Frames of a cut for the frame tool: the pinned film compiled as it is, each
// asked-for time drawn into the cache's "Frames" folder.

#include "core/assets/Looks.hpp"
#include "core/model/Project.hpp"
#include "media/render/RenderWorker.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace korvessan::CutFrames {

struct Answer {
  JSONValue value;
  std::vector<std::string> imagePaths;  // in the order of the times
};

// `arguments` as the tool takes them: sequenceID, times (1 to 8) or time,
// maxDimension. Throws "invalid_time" for times it cannot take, and the
// compile's and the renderer's failures.
// `looks` grades the frames as the film's looks say.
Answer render(const Project& film, const JSONValue& arguments, const std::filesystem::path& cacheDirectory,
              RenderWorker& worker, const std::optional<LookContext>& looks = std::nullopt);

}  // namespace korvessan::CutFrames
