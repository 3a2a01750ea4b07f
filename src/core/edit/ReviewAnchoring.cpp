/*
 * Carries a note from its place in the cut to the source material under it, and back to a place in
 * a later cut. `anchors` records, for each clip touched, the lineage, the asset and the stretch of
 * source; `project` searches a sequence for clips of that lineage and asset whose source still
 * meets the stretch. `markerTime` uses the note's own times while the revision is unchanged and
 * goes through `project` once it differs.
 */
#include "core/edit/ReviewAnchoring.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// Ranges that merely touch do not overlap: 0 to 5 and 5 to 8 give start 5 and end 5, hence
// nothing.
std::optional<MediaRange> overlap(const MediaRange& a, const MediaRange& b) {
  MediaTime start = std::max(a.start, b.start);
  MediaTime end = std::min(a.end(), b.end());
  if (!(start < end)) return std::nullopt;
  return MediaRange(start, end - start);
}

}  // namespace

std::vector<SourceAnchor> ReviewAnchoring::anchors(const Project& project, const Sequence& sequence,
                                                   const std::optional<MediaRange>& range,
                                                   const std::optional<MediaTime>& time) {
  std::vector<SourceAnchor> out;
  const FrameRate& rate = sequence.frameRate;
  // The cast keeps the division in floating point: 30000/1001 gives about 0.0334 s, where
  // whole-number division would round the rate down to 29.
  const MediaTime oneFrame = MediaTime::fromSeconds(1.0 / (static_cast<double>(rate.numerator) / rate.denominator));
  for (const Clip& clip : sequence.clips) {
    const MediaTime end = clip.end();
    std::optional<MediaRange> touched;
    // A stretch wins over a moment when both are given.
    if (range) {
      touched = overlap(*range, MediaRange(clip.start, end - clip.start));
    } else if (time) {
      // The end is exclusive, so a moment on a cut belongs to the incoming clip alone. The frame
      // is shortened where less than one is left of the clip.
      if (clip.start <= *time && *time < end) touched = MediaRange(*time, std::min(oneFrame, end - *time));
    } else {
      touched = MediaRange(clip.start, end - clip.start);
    }
    if (!touched) continue;
    SourceAnchor a;
    a.clipID = clip.id;
    a.lineageID = clip.lineageID;
    a.assetID = clip.assetID;
    a.kind = clip.kind;
    a.sequenceRange = *touched;
    // Cut time becomes source time through the speed: a clip at 10 s with source from 4 s at speed
    // 2, touched at 12 s for 3 s, gives source 8 s for 6 s. A held clip keeps its source start
    // wherever it is touched.
    MediaTime sourceStart =
        clip.hold ? clip.sourceRange.start : clip.sourceRange.start + (touched->start - clip.start).scaled(clip.speed);
    a.sourceRange = MediaRange(sourceStart, touched->duration.scaled(clip.speed));
    if (clip.assetID)
      for (const MediaAsset& asset : project.assets)
        if (asset.id == *clip.assetID) {
          for (const AudioStream& stream : asset.audio) a.audioTrackIDs.push_back(stream.id);
          break;
        }
    out.push_back(std::move(a));
  }
  return out;
}

AnchorProjection ReviewAnchoring::project(const SourceAnchor& anchor, const Sequence& sequence) {
  struct Hit {
    const Clip* clip;
    MediaRange source;
  };
  std::vector<Hit> hits;
  for (const Clip& clip : sequence.clips) {
    if (clip.lineageID != anchor.lineageID || clip.assetID != anchor.assetID) continue;
    if (auto o = overlap(anchor.sourceRange, clip.sourceRange)) hits.push_back(Hit{&clip, *o});
  }
  AnchorProjection p;
  if (hits.empty()) {
    p.status = "removed";
    return p;
  }
  bool twice = false;
  // Two hits that share source mean the same material plays twice: 4 to 8 with 6 to 9 is
  // ambiguous, while 4 to 6 with 6 to 9 is a split. A single hit counts as exact even if part of
  // the stretch was trimmed away.
  for (size_t i = 0; i < hits.size() && !twice; ++i)
    for (size_t j = 0; j < i && !twice; ++j) twice = overlap(hits[i].source, hits[j].source).has_value();
  p.status = twice ? "ambiguous" : hits.size() == 1 ? "exact" : "split";
  for (const Hit& h : hits) {
    const Clip& c = *h.clip;
    const double inverse = 1.0 / c.speed;
    // The reverse of the step in `anchors`: source 8 s in that clip lands at 10 + (8 - 4) / 2 = 12
    // s.
    MediaTime start = c.hold ? c.start : c.start + (h.source.start - c.sourceRange.start).scaled(inverse);
    p.clipIDs.push_back(c.id);
    p.ranges.push_back(MediaRange(start, h.source.duration.scaled(inverse)));
  }
  return p;
}

std::optional<double> ReviewAnchoring::markerTime(const ReviewComment& note, const Sequence& sequence,
                                                  int64_t revision) {
  if (note.sequenceID != sequence.id) return std::nullopt;
  if (note.editRevision == revision) {
    if (note.range) return note.range->start.seconds();
    if (note.time) return note.time->seconds();
    return std::nullopt;
  }
  if (note.scope == "cut") return std::nullopt;
  // The marker goes to the earliest surviving place. Removed anchors add no ranges and are passed
  // over, but one ambiguous anchor leaves the note without a marker.
  std::optional<double> earliest;
  for (const SourceAnchor& anchor : note.anchors) {
    AnchorProjection p = project(anchor, sequence);
    if (p.status == "ambiguous") return std::nullopt;
    for (const MediaRange& r : p.ranges) {
      double s = r.start.seconds();
      if (!earliest || s < *earliest) earliest = s;
    }
  }
  return earliest;
}

}  // namespace korvessan
