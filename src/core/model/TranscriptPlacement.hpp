#pragma once

// Where the words of the film's transcripts fall in a cut.

#include "core/model/Clip.hpp"
#include "core/model/Transcript.hpp"

#include <string_view>
#include <vector>

namespace korvessan {

// The transcript that counts for an asset: the one stored most recently as
// the one to use (greatest selectedAt, absent counting as 0); on a tie the
// lower audio track id, as the store lists them. None when the asset has none.
const SourceTranscript* countingTranscript(const std::vector<SourceTranscript>& transcripts, std::string_view assetID);

// The words heard through the given clips, at sequence time: only the part of
// each word that its clip plays, divided by the clip's speed. Freezes and
// clips without a transcribed asset give none. Sorted by start; equal starts
// keep the order of clips and words.
std::vector<TimelineWord> timelineWords(const std::vector<Clip>& clips,
                                        const std::vector<SourceTranscript>& transcripts);

}  // namespace korvessan
