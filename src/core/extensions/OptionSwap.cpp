#include "core/extensions/OptionSwap.hpp"

#include "core/KorvessanError.hpp"

#include <algorithm>

namespace korvessan {

namespace {

bool sameExceptStart(const Clip& a, const Clip& b, const MediaTime& shift) {
  Clip moved = a;
  moved.start = a.start + shift;
  return moved == b;
}

bool holds(const std::vector<Clip>& clips, const Clip& clip) {
  return std::find(clips.begin(), clips.end(), clip) != clips.end();
}

// A sound clip kept in place across both versions: a bed under the stretch.
bool isBed(const Clip& clip, const std::vector<Clip>& other) {
  if (clip.kind != ClipKind::audio) return false;
  for (const Clip& c : other)
    if (c.id == clip.id && c.kind == ClipKind::audio && c.start == clip.start) return true;
  return false;
}

// The clips of `side` that belong to the changed stretch: neither the same in
// `other`, nor the same moved by `shift` (the clips after the stretch), nor a bed.
std::vector<Clip> changed(const std::vector<Clip>& side, const std::vector<Clip>& other, const MediaTime& shift,
                          bool zeroShift) {
  std::vector<Clip> out;
  for (const Clip& c : side) {
    if (holds(other, c) || isBed(c, other)) continue;
    bool moved = !zeroShift && std::any_of(other.begin(), other.end(),
                                           [&](const Clip& o) { return sameExceptStart(c, o, shift); });
    if (!moved) out.push_back(c);
  }
  return out;
}

bool overlaps(const Clip& c, const MediaTime& start, const MediaTime& end) {
  return c.start < end && start < c.end();
}

[[noreturn]] void moved() {
  throw KorvessanError("option_moved",
                       "The cut changed around this note since, so the other version can\u2019t go in by itself. "
                       "Reply to ask the editor for it.");
}

}  // namespace

std::optional<OptionSwap::Result> OptionSwap::swap(const Sequence& current, const Sequence& from,
                                                   const Sequence& to) {
  const MediaTime shift = to.duration() - from.duration();
  if (!shift.isValid()) moved();
  const bool zeroShift = shift == MediaTime::zero;
  const MediaTime back = MediaTime::zero - shift;
  std::vector<Clip> out = changed(from.clips, to.clips, shift, zeroShift);
  std::vector<Clip> in = changed(to.clips, from.clips, back, zeroShift);
  if (out.empty() && in.empty() && zeroShift) return std::nullopt;

  std::optional<MediaTime> at;
  for (const auto* list : {&out, &in})
    for (const Clip& c : *list)
      if (!at || c.start < *at) at = c.start;
  if (!at) {
    // Only a gap changed: the stretch starts where the first moved clip did.
    for (const Clip& c : from.clips)
      if (!holds(to.clips, c) && !isBed(c, to.clips) && (!at || c.start < *at)) at = c.start;
    if (!at) return std::nullopt;
  }
  MediaTime fromEnd = *at, toEnd = *at;
  for (const Clip& c : out) fromEnd = std::max(fromEnd, c.end());
  for (const Clip& c : in) toEnd = std::max(toEnd, c.end());
  // Both stretches end where the rest of the cut picks up again.
  if (toEnd - shift > fromEnd) fromEnd = toEnd - shift;
  toEnd = fromEnd + shift;
  if (!fromEnd.isValid() || !toEnd.isValid() || toEnd < *at) moved();

  // The current sequence must still hold the `from` stretch as it was.
  for (const Clip& c : out)
    if (!holds(current.clips, c)) moved();
  for (const Clip& c : current.clips)
    if (overlaps(c, *at, fromEnd) && !isBed(c, from.clips) && !holds(from.clips, c)) moved();

  Result result{current, *at, fromEnd - *at, toEnd - *at};
  std::vector<Clip> clips;
  bool placed = false;
  for (const Clip& c : current.clips) {
    if (holds(out, c)) {
      if (!placed) clips.insert(clips.end(), in.begin(), in.end());
      placed = true;
      continue;
    }
    Clip kept = c;
    // Clips after the stretch move with it; beds start before it and stay.
    if (!(c.start < fromEnd) && !zeroShift) kept.start = c.start + shift;
    clips.push_back(std::move(kept));
  }
  if (!placed) clips.insert(clips.end(), in.begin(), in.end());
  result.sequence.clips = std::move(clips);
  return result;
}

}  // namespace korvessan
