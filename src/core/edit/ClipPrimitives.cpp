/*
 * Cuts clips to parts of themselves for splitting, removing and copying out ranges, and carries
 * track keyframes through a splice. The range functions all build their pieces with trimmed, which
 * keeps the clip's id, and then call renew on those that must not share it. The results are new
 * values; the clips passed in are left as they were.
 */
#include "core/Ids.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"

namespace korvessan {

namespace EditReducer {

// Expects r to lie inside the clip, in cut time. A held clip has its hold shortened and its source
// range left alone.
Clip trimmed(const Clip& clip, const MediaRange& r) {
  Clip c = clip;
  if (!clip.hold) {
    // Cut time becomes source time through the speed: a clip at 10 s with source start 2 s and
    // speed 2, trimmed to start at 12 s, reads its source from 6 s.
    c.sourceRange.start = clip.sourceRange.start + (r.start - clip.start).scaled(clip.speed);
    c.sourceRange.duration = r.duration.scaled(clip.speed);
  } else {
    c.hold = r.duration;
  }
  // These belong to the clip's original head, so a piece that begins later must not repeat them.
  if (clip.start < r.start) {
    c.transition.reset();
    c.fadeIn.reset();
    c.soundLead.reset();
    c.joined.reset();
  }
  // Likewise for what belongs to the original tail.
  if (r.end() < clip.end()) {
    c.fadeOut.reset();
    c.soundTail.reset();
  }
  c.start = r.start;
  return c;
}

namespace {
// A piece cut from the middle or tail of a clip that keeps its head: a new clip
// of the same lineage, with effects of its own.
void renew(Clip& piece) {
  piece.id = newID("clip");
  piece.effects = reIDed(piece.effects);
}
}  // namespace

// The left piece keeps the id, so references to the clip still find its head.
std::pair<Clip, Clip> split(const Clip& clip, const MediaTime& t) {
  Clip left = trimmed(clip, MediaRange(clip.start, t - clip.start));
  Clip right = trimmed(clip, MediaRange(t, clip.end() - t));
  renew(right);
  return {std::move(left), std::move(right)};
}

std::vector<Clip> removing(const MediaRange& r, const std::vector<Clip>& clips, bool ripple) {
  const MediaTime rEnd = r.end();
  std::vector<Clip> out;
  out.reserve(clips.size() + 1);
  for (const Clip& clip : clips) {
    const MediaTime end = clip.end();
    const MediaTime overlapStart = std::max(r.start, clip.start);
    const MediaTime overlapEnd = std::min(rEnd, end);
    if (overlapStart < overlapEnd) {
      // When the head survives it keeps the id and the tail is renewed; when only the tail
      // survives, it keeps the id itself.
      bool head = clip.start < overlapStart;
      if (head) out.push_back(trimmed(clip, MediaRange(clip.start, overlapStart - clip.start)));
      if (overlapEnd < end) {
        Clip tail = trimmed(clip, MediaRange(overlapEnd, end - overlapEnd));
        if (head) renew(tail);
        // The tail closes up to the start of the gap: removing 4 to 6 s puts it at 4 s.
        if (ripple) tail.start = overlapEnd - r.duration;
        out.push_back(std::move(tail));
      }
      continue;
    }
    Clip kept = clip;
    if (ripple && clip.start >= rEnd) kept.start = clip.start - r.duration;
    out.push_back(std::move(kept));
  }
  return out;
}

std::vector<Clip> cutOut(const MediaRange& r, const std::vector<Clip>& clips) {
  const MediaTime rEnd = r.end();
  std::vector<Clip> out;
  for (const Clip& clip : clips) {
    const MediaTime overlapStart = std::max(r.start, clip.start);
    const MediaTime overlapEnd = std::min(rEnd, clip.end());
    if (!(overlapStart < overlapEnd)) continue;
    MediaRange piece(overlapStart, overlapEnd - overlapStart);
    Clip c = trimmed(clip, piece);
    // Only a clip taken whole keeps its id.
    if (!(piece == MediaRange(clip.start, clip.duration()))) renew(c);
    // Times in the result count from the start of r.
    c.start = overlapStart - r.start;
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<std::vector<ClipEffect>> reIDed(const std::optional<std::vector<ClipEffect>>& effects) {
  if (!effects) return std::nullopt;
  std::vector<ClipEffect> out = *effects;
  for (ClipEffect& e : out) e.id = newID("fx");
  return out;
}

}  // namespace EditReducer

// Moves the gain keys and effect keys of each track through the splice, so they stay with the
// material they were set on.
std::optional<std::map<std::string, TrackSettings>> EditWork::spliced(
    const std::optional<std::map<std::string, TrackSettings>>& tracks, const Splice& splice) {
  if (!tracks) return std::nullopt;
  auto out = *tracks;
  for (auto& [name, settings] : out) {
    if (settings.gainKeys)
      for (Keyframe& k : *settings.gainKeys) k.t = splice.forward(k.t);
    if (settings.effects)
      for (ClipEffect& e : *settings.effects)
        if (e.keys)
          for (auto& [param, keys] : *e.keys)
            for (Keyframe& k : keys) k.t = splice.forward(k.t);
  }
  return out;
}

}  // namespace korvessan
