#pragma once

// What the log-footage prompt says of each take in its batch and of the
// scenes so far, written from the dailies, the footage index and the stored
// transcripts. Nothing here fails: a read that fails leaves its line out.

#include "core/directing/Dailies.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"
#include "editor/jobs/FootageIndexReads.hpp"

#include <string>
#include <vector>

namespace korvessan {
class ProjectStore;
}

namespace korvessan::LoggingDigest {

// At most this many words of a take's transcript go into its digest.
inline constexpr size_t wordLimit = 1200;

// Each asset's digest, a blank line between them; the transcripts are read
// once. Without an index given, the film's own is read.
std::string takes(const std::vector<MediaAsset>& assets, ProjectStore& store, const Dailies& dailies);
std::string takes(const std::vector<MediaAsset>& assets, ProjectStore& store, const Dailies& dailies,
                  const FootageIndexReads& index);
std::string take(const MediaAsset& asset, ProjectStore& store, const Dailies& dailies,
                 const std::vector<SourceTranscript>& transcripts);
std::string take(const MediaAsset& asset, ProjectStore& store, const Dailies& dailies,
                 const std::vector<SourceTranscript>& transcripts, const FootageIndexReads& index);
// The scenes by number, or "None yet. You start them."
std::string scenes(const Dailies& dailies);

}  // namespace korvessan::LoggingDigest
