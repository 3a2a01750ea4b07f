#pragma once

// Picture laid over the story (cutaways, graphics, made clips) never plays
// its own sound.

#include "core/model/MediaAsset.hpp"

#include <map>
#include <string>

namespace korvessan {

// Every sound stream of the asset, muted, keyed by stream id as clips keep them.
inline std::map<std::string, AudioSettings> mutedStreams(const MediaAsset& asset) {
  std::map<std::string, AudioSettings> out;
  for (const AudioStream& s : asset.audio) {
    AudioSettings settings = s.settings;
    settings.muted = true;
    out[std::to_string(s.id)] = settings;
  }
  return out;
}

}  // namespace korvessan
