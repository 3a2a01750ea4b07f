#pragma once

// One make, read and checked: what to make, by which version, from which
// footage, at what estimate, and (once the make tool has reserved it) the
// spend that pays for it. The estimate tool builds one per step and throws
// it away; the make job carries one and changes its version on a fallback.

#include "core/made/MadeEstimator.hpp"
#include "core/made/MadeRecord.hpp"
#include "core/made/MadeVersion.hpp"
#include "core/model/FilmQuality.hpp"
#include "core/model/MadeKind.hpp"
#include "core/model/MediaAsset.hpp"
#include "media/made/MadePictures.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// A frame argument resolved against the film.
struct MadeFrameSource {
  MadeFrame frame;
  MediaAsset asset;
};

struct MadeRequest {
  MadeKind kind;
  MadeVersion version;
  std::string ask;
  std::optional<double> seconds;
  int64_t ways = 1;
  std::optional<std::string> noteID;
  std::string turnoverID;
  std::optional<MadeFrom> from;
  std::optional<MediaAsset> fromAsset;
  std::optional<MadeFrameSource> first;
  std::optional<MadeFrameSource> last;
  std::vector<MadeFrameSource> references;
  bool sound = false;
  std::optional<int64_t> factor;
  MadeEstimate estimate;
  std::string aspect;
  MadeProcessing::Size cut;
  std::optional<std::string> versionNote;
  std::string spendID;
  std::optional<std::string> approval;
  std::optional<double> budget;
  std::vector<MadeVersion> alternatives;
  bool person = false;
  FilmQuality quality = FilmQuality::balanced;
};

}  // namespace korvessan
