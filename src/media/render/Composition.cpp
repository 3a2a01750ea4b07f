/*
 * Edits and queries a track as a list of segments laid end to end in time order, where a gap is
 * itself a segment without a source. Insertion and scaling first cut the segments at the edit
 * point, so that whole segments can then be moved or stretched. Lookups go the other way, from a
 * cut time to its segment and on to a file time by proportion. That proportion comes rounded from
 * mulRatio, or as an unrounded fraction from exactSourceTime.
 */
#include "media/render/Composition.hpp"

#include <cmath>
#include <limits>

namespace korvessan {

namespace {

using i128 = __int128;

// Ties go away from zero: 7 / 2 gives 4 and -7 / 2 gives -4. The sign comes from n because q may
// already be 0, as in -1 / 2. d must not be zero.
i128 roundedDiv(i128 n, i128 d) {
  if (d < 0) n = -n, d = -d;
  i128 q = n / d, r = n % d;
  if (2 * (r < 0 ? -r : r) >= d) q += n < 0 ? -1 : 1;
  return q;
}

bool mulFits(i128 a, i128 b, i128& out) {
  return !__builtin_mul_overflow(a, b, &out);
}

}  // namespace

MediaTime mulRatio(const MediaTime& a, const MediaTime& num, const MediaTime& den) {
  if (!a.isValid() || !num.isValid() || !den.isValid() || den.value == 0) return MediaTime::invalid();
  // a.v/a.ts × num.v/num.ts ÷ (den.v/den.ts), expressed at num.ts.
  i128 n = 0, d = 0;
  // num's timescale cancels out, as the result is counted in it. For 10/30 × 50/25 ÷ 100/30, n is
  // 15000 and d is 3000, giving 5 at timescale 25, or 0.2 s.
  if (mulFits(static_cast<i128>(a.value) * num.value, den.timescale, n) &&
      mulFits(static_cast<i128>(a.timescale), den.value, d)) {
    i128 q = roundedDiv(n, d);
    if (q >= std::numeric_limits<int64_t>::min() && q <= std::numeric_limits<int64_t>::max())
      return MediaTime(static_cast<int64_t>(q), num.timescale);
    return MediaTime::invalid();
  }
  // Reached only when a product overflows 128 bits; precision drops to that of a double. The bound
  // sits just under 2^63, so the cast below stays defined.
  double v = std::round(a.seconds() * num.seconds() / den.seconds() * num.timescale);
  if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return MediaTime::invalid();
  return MediaTime(static_cast<int64_t>(v), num.timescale);
}

MediaTime CompositionTrack::end() const {
  return segments.empty() ? MediaTime::zero : segments.back().target.end();
}

void CompositionTrack::splitAt(const MediaTime& t) {
  for (size_t i = 0; i < segments.size(); ++i) {
    CompositionSegment& s = segments[i];
    // Only a time strictly inside a segment cuts it; one on a boundary changes nothing, so no
    // zero-length piece arises.
    if (!(s.target.start < t) || !(t < s.target.end())) continue;
    MediaTime headLength = t - s.target.start;
    CompositionSegment tail = s;
    tail.target = MediaRange(t, s.target.end() - t);
    if (s.source) {
      // The source is divided in proportion: target 0–10 s showing file 20–25 s, cut at 4 s,
      // leaves 20–22 and 22–25. The tail takes the remainder, so rounding loses no file time. It
      // must be built before the head is shortened.
      MediaTime sourceHead = mulRatio(headLength, s.source->duration, s.target.duration);
      tail.source = MediaRange(s.source->start + sourceHead, s.source->duration - sourceHead);
      s.source->duration = sourceHead;
    }
    s.target.duration = headLength;
    segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    return;
  }
}

void CompositionTrack::insert(const MediaRange& source, const MediaTime& at) {
  MediaTime trackEnd = end();
  if (trackEnd < at) {
    segments.push_back({MediaRange(trackEnd, at - trackEnd), std::nullopt});
    segments.push_back({MediaRange(at, source.duration), source});
    return;
  }
  // After this no segment straddles the insertion point, so each one either stays or moves whole.
  // Inserting 3 s at 6 into 0–4, 4–10 gives 0–4, 4–6, 6–9, 9–13.
  splitAt(at);
  size_t position = segments.size();
  for (size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].target.start >= at) {
      if (position == segments.size()) position = i;
      segments[i].target.start += source.duration;
    }
  }
  segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(position), {MediaRange(at, source.duration), source});
}

void CompositionTrack::insertEmpty(const MediaRange& range) {
  MediaTime trackEnd = end();
  if (trackEnd <= range.start) {
    MediaTime until = range.end();
    if (trackEnd < until) segments.push_back({MediaRange(trackEnd, until - trackEnd), std::nullopt});
    return;
  }
  splitAt(range.start);
  size_t position = segments.size();
  for (size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].target.start >= range.start) {
      if (position == segments.size()) position = i;
      segments[i].target.start += range.duration;
    }
  }
  segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(position), {range, std::nullopt});
}

void CompositionTrack::scale(const MediaRange& range, const MediaTime& duration) {
  // Also keeps a zero length from becoming the divisor in mulRatio.
  if (!(range.duration > MediaTime::zero)) return;
  MediaTime rangeEnd = range.end();
  splitAt(range.start);
  splitAt(rangeEnd);
  MediaTime shift = duration - range.duration;
  for (CompositionSegment& s : segments) {
    if (s.target.start >= rangeEnd) {
      s.target.start += shift;
    } else if (s.target.start >= range.start) {
      MediaTime offset = s.target.start - range.start;
      MediaTime newStart = range.start + mulRatio(offset, duration, range.duration);
      // The piece ending the range is pinned to the exact new end, where the shifted followers
      // begin, so rounding cannot open a gap there. Scaling 2–6 s to 8 s turns a piece at 3–5 into
      // 4–8 and moves what follows by 4. Sources stay untouched, which is what changes the speed.
      MediaTime newEnd = s.target.end() == rangeEnd
                             ? range.start + duration
                             : range.start + mulRatio(s.target.end() - range.start, duration, range.duration);
      s.target = MediaRange(newStart, newEnd - newStart);
    }
  }
}

const CompositionSegment* CompositionTrack::segmentAt(const MediaTime& t) const {
  // Ends are exclusive: on a boundary the later segment plays, and at the track's end none does.
  for (const CompositionSegment& s : segments)
    if (s.target.start <= t && t < s.target.end()) return &s;
  return nullptr;
}

std::optional<MediaTime> CompositionTrack::sourceTime(const MediaTime& t) const {
  const CompositionSegment* s = segmentAt(t);
  if (!s || !s->source) return std::nullopt;
  return s->source->start + mulRatio(t - s->target.start, s->source->duration, s->target.duration);
}

// The reference points into the vector, so adding another track may invalidate it.
CompositionTrack& Composition::addTrack(MediaKind kind, const std::filesystem::path& file, int stream) {
  CompositionTrack track;
  track.trackID = nextID_++;
  track.kind = kind;
  track.file = file;
  track.stream = stream;
  tracks_.push_back(std::move(track));
  return tracks_.back();
}

const CompositionTrack* Composition::track(int32_t trackID) const {
  for (const CompositionTrack& t : tracks_)
    if (t.trackID == trackID) return &t;
  return nullptr;
}

MediaTime Composition::duration() const {
  MediaTime longest = MediaTime::zero;
  for (const CompositionTrack& t : tracks_)
    if (longest < t.end()) longest = t.end();
  return longest;
}

void Composition::insertEmpty(const MediaRange& range) {
  for (CompositionTrack& t : tracks_) t.insertEmpty(range);
}

}  // namespace korvessan

namespace korvessan {

std::optional<ExactTime> exactSourceTime(const CompositionSegment& segment, const MediaTime& t) {
  if (!segment.source || !t.isValid()) return std::nullopt;
  const MediaTime offset = t - segment.target.start;
  const MediaTime& s0 = segment.source->start;
  const MediaTime& sd = segment.source->duration;
  const MediaTime& td = segment.target.duration;
  // A positive target length rules out division by zero and a negative sign in the denominator.
  if (!offset.isValid() || !s0.isValid() || !sd.isValid() || !td.isValid() || td.value <= 0) return std::nullopt;
  // s0 + offset × sd ÷ td
  __int128 scaledDen = 0, scaledNum = 0, den = 0, left = 0, right = 0, num = 0;
  // Unlike mulRatio, an overflow here gives none instead of an approximation. The fraction is not
  // reduced.
  if (!mulFits(static_cast<__int128>(offset.timescale) * sd.timescale, td.value, scaledDen)) return std::nullopt;
  if (!mulFits(static_cast<__int128>(offset.value) * sd.value, td.timescale, scaledNum)) return std::nullopt;
  if (!mulFits(scaledDen, s0.timescale, den)) return std::nullopt;
  if (!mulFits(static_cast<__int128>(s0.value), scaledDen, left)) return std::nullopt;
  if (!mulFits(scaledNum, s0.timescale, right)) return std::nullopt;
  if (__builtin_add_overflow(left, right, &num)) return std::nullopt;
  return ExactTime{num, den};
}

}  // namespace korvessan
