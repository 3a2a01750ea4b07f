#pragma once

// The sound side of the compile's clip pass: each unmuted stream of a clip
// that gives sound becomes one composition audio track and one input of the
// mix, placed like the clip's picture and widened by its sound lead and tail,
// with the volume settings of its envelope. Streams are decoded only when the
// mix is first read, so a compile made for frames reads no sound.

#include "core/model/Project.hpp"
#include "media/render/AudioEnvelope.hpp"
#include "media/render/ClipPass.hpp"
#include "media/render/CompiledSequence.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace korvessan {

// One audio stream of a file as the compile sees it.
struct SourceAudioTrack {
  int32_t trackID = 0;
  int stream = -1;
  MediaRange timeRange;  // in the take's time
};

struct AudioPass {
  const Sequence& sequence;
  const std::vector<MediaAsset>& assets;
  Composition& composition;
  std::filesystem::path audioDirectory;
  const ClipPass& pictures;  // to learn whether a picture clip was left out
  std::vector<AudioMixInput> inputs;
  std::map<std::filesystem::path, std::vector<SourceAudioTrack>> sources;

  void add(const Clip& clip);
};

// The track whose settings a clip's sound is heard under: "A<layer+1>" for a
// sound clip, "A1" for a picture clip on the first layer, else none.
std::optional<std::string> soundTrackName(const Clip& clip);

// The starting volume and the ramps of an envelope placed at `placement`:
// ramps only where the gain changes between points more than 1 µs apart.
void applyVolumes(const std::vector<AudioEnvelope::Point>& points, const MediaTime& placement, AudioMixInput& input);

// The audio streams of a file, in file order, with their spans in take time.
std::vector<SourceAudioTrack> audioTracksOf(const std::filesystem::path& file);

}  // namespace korvessan
