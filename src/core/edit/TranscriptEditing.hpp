#pragma once

// The words a cut plays, found through its clips from the word-timed
// transcripts of the takes, and chosen words turned back into stretches of
// the cut. Pure functions over film values.

#include "core/model/Project.hpp"
#include "core/model/Transcript.hpp"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::TranscriptEditing {

// The one transcript in force for each asset: the latest selected, the first
// given on a tie.
std::map<std::string, SourceTranscript> selected(const std::vector<SourceTranscript>& transcripts);

// An asset's words in its own time, ordered by start.
std::vector<TranscriptWord> sourceWords(const std::string& assetID, const std::vector<SourceTranscript>& transcripts);

// The clips whose sound carries the cut's words, in clip order.
std::vector<Clip> spoken(const Sequence& sequence);

// The words heard through the given clips, in sequence time, ordered by start.
std::vector<TimelineWord> words(const std::vector<Clip>& clips, const std::vector<SourceTranscript>& transcripts);
std::vector<TimelineWord> words(const Sequence& sequence, const std::vector<SourceTranscript>& transcripts);

// Pairs (index in first, index in second) of a local alignment of two word
// lists. Only the first 400 entries of the first list take part. Memory stays
// bounded by the first list alone, however long the second is.
std::vector<std::pair<size_t, size_t>> align(const std::vector<std::string>& first,
                                             const std::vector<std::string>& second);

// The stretches of the cut to take out for the chosen words, latest first.
// Throws "stale_transcript" when the choice is empty or names a word not there.
std::vector<MediaRange> deletionRanges(const std::set<std::string>& wordIDs, const std::vector<TimelineWord>& words);

// The ids of the words an edit of their text deleted. Only deletions are
// accepted: added, rewritten or ambiguous edits are refused.
std::set<std::string> deletedIDs(const std::vector<TimelineWord>& words, const std::string& editedText);

// The text an entry is compared by: lower-cased, punctuation and white space
// trimmed from both ends, canonically composed.
std::string normalized(const std::string& word);

}  // namespace korvessan::TranscriptEditing
