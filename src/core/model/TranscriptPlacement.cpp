/*
 * Maps recognised words from an asset's own time to the time of a cut. For each clip,
 * timelineWords asks countingTranscript for the one transcript to use, trims each word to the
 * clip's source range, then shifts and scales what is left. The results are gathered clip by clip
 * and sorted by start at the end.
 */
#include "core/model/TranscriptPlacement.hpp"

#include <algorithm>

namespace korvessan {

const SourceTranscript* countingTranscript(const std::vector<SourceTranscript>& transcripts, std::string_view assetID) {
  const SourceTranscript* best = nullptr;
  for (const auto& t : transcripts) {
    if (t.assetID != assetID) continue;
    if (!best) {
      best = &t;
      continue;
    }
    double a = t.selectedAt.value_or(0), b = best->selectedAt.value_or(0);
    // Both comparisons are strict, so on a full tie the transcript listed first stays.
    if (a > b || (a == b && t.audioTrackID < best->audioTrackID)) best = &t;
  }
  // Points into the caller's vector, so it is valid only while that vector is unchanged.
  return best;
}

std::vector<TimelineWord> timelineWords(const std::vector<Clip>& clips,
                                        const std::vector<SourceTranscript>& transcripts) {
  std::vector<TimelineWord> out;
  for (const auto& clip : clips) {
    if (clip.hold || !clip.assetID) continue;
    const SourceTranscript* transcript = countingTranscript(transcripts, *clip.assetID);
    if (!transcript) continue;
    const MediaTime sourceStart = clip.sourceRange.start;
    const MediaTime sourceEnd = clip.sourceRange.end();
    const double slower = 1 / clip.speed;
    for (const auto& w : transcript->words) {
      MediaTime playedStart = sourceStart < w.range.start ? w.range.start : sourceStart;
      MediaTime wordEnd = w.range.end();
      MediaTime playedEnd = wordEnd < sourceEnd ? wordEnd : sourceEnd;
      if (!(playedStart < playedEnd)) continue;
      TimelineWord t;
      t.id = clip.id + ":" + w.id;
      t.sourceWordID = w.id;
      t.clipID = clip.id;
      t.assetID = *clip.assetID;
      t.text = w.text;
      // With source 10 to 14 s placed at 20 s and speed 2, a word at 13.5 to 14.5 s is cut at 14 s
      // and lands at 21.75 s for 0.25 s.
      t.range =
          MediaRange(clip.start + (playedStart - sourceStart).scaled(slower), (playedEnd - playedStart).scaled(slower));
      out.push_back(std::move(t));
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const TimelineWord& a, const TimelineWord& b) { return a.range.start < b.range.start; });
  return out;
}

}  // namespace korvessan
