#pragma once

// The picture side of the compile's clip pass: each title and picture clip
// becomes one render layer, and each moving-picture clip gets a composition
// track of its own, mapped onto the cut with its speed, transition handles
// and the edges of its file.

#include "core/assets/Looks.hpp"
#include "core/model/Project.hpp"
#include "media/render/Composition.hpp"
#include "media/render/FrameDecoder.hpp"
#include "media/render/RenderModel.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace korvessan {

// The clip's file among the compile's used assets; none for a clip without one.
const MediaAsset* usedAsset(const std::vector<MediaAsset>& assets, const Clip& clip);

struct ClipPass {
  const Sequence& sequence;
  const std::vector<MediaAsset>& assets;              // the used assets, in the film's order
  std::map<int64_t, std::vector<const Clip*>> lanes;  // non-sound clips by layer, in sequence order
  double scale = 1;
  double fps = 30;
  Composition& composition;
  const std::optional<LookContext>& looks;
  // The picture stream of each file read so far: clips sharing a file open
  // it once per compile (reading a file's streams decodes a few frames).
  std::map<std::filesystem::path, std::optional<SourceVideoTrack>> sources;
  // Clips of takes whose file can't be reached are left out, not refused.
  bool leavesOutMissing = false;

  // Adds the clip's layer (if it has one) to `layers`.
  void add(const Clip& clip, std::vector<RenderLayer>& layers);

  std::optional<ClipTransition> outgoing(const Clip& clip) const;
  std::vector<ClipEffect> trackEffects(const Clip& clip) const;
  bool above(const Clip& clip) const;
};

// Seconds of a time; NaN for a time that has none.
double secondsOf(const MediaTime& t);

}  // namespace korvessan
