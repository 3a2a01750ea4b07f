#pragma once

// Takes already in a film get seekable copies too: each video take is
// tested once (a small file of checked takes remembers it across openings),
// and a take that needs it is copied into the film's Footage folder and
// switched to the copy in one commit of its own.

#include "core/model/MediaAsset.hpp"

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan {
class ProjectStore;
}

namespace korvessan::SeekableCopy {

// Tests the film's takes not yet checked and switches those that need it to
// seekable copies; answers the switched takes as the store holds them, in
// film order. Never throws: a failed copy is logged and tried again next time.
std::vector<MediaAsset> copyTakes(ProjectStore& store, const std::filesystem::path& checked, std::stop_token stop = {});

// "<id> <fileSize> <modifiedAt> <path>", the time in its shortest exact form
// with at least one decimal ("1700000000.0"). A take that moves or changes
// gets a new key.
std::string takeKey(const MediaAsset& take);

}  // namespace korvessan::SeekableCopy
