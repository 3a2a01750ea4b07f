// The checks the reducer runs around every operation: the director's layouts,
// songs whose parts must stay in time, synced sound, and transitions that lost
// a side.

#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace korvessan {

namespace {

// Whether putting an effect of that name on the clip changes where it sits
// in the director's layout.
bool placesClip(const Clip& clip, const std::optional<std::string>& effect) {
  // Placing effects count on any clip. A transform counts only on the camera clip of a layout
  // whose kind is not you.
  if (!effect) return false;
  if (*effect == "place" || *effect == "card" || *effect == "pin") return true;
  if (*effect == "transform")
    return clip.layout && clip.layout->role == ClipLayout::Role::camera &&
           clip.layout->layout.kind != FrameLayout::Kind::you;
  return false;
}

// A layout without the byDirector mark is not treated as the director's.
bool layoutIsDirectors(const Clip& clip) {
  return clip.layout && clip.layout->byDirector.value_or(false);
}

[[noreturn]] void layoutIsYours() {
  throw KorvessanError("layout_is_yours",
                       "The director set this layout, so where its clips sit is theirs. Zoom, blur or freeze them if "
                       "the style asks; change the layout only for a note that asks for it, and name the note.");
}

}  // namespace

// Throws layout_is_yours when the operation would move a clip within a layout the director set.
// Edits by the director, and edits made for a note, pass unchecked.
void EditWork::checkLayoutLock(const EditOperation& op) const {
  if (director || forNote) return;
  const auto& clips = sequence().clips;
  auto named = [&](const std::optional<std::string>& id) -> const Clip* {
    if (!id) return nullptr;
    for (const Clip& clip : clips)
      if (clip.id == *id) return &clip;
    return nullptr;
  };
  // Zooms, blurs and freezes play inside the director's frame and leave it as it is.
  if (op.type == "freeze" || op.type == "zoomTo" || op.type == "autoZoom") return;
  // A new layout is refused if its range overlaps any clip in a director's layout. The comparisons
  // are strict, so a range that only touches such a clip's edge passes.
  if (op.type == "layout") {
    if (!op.range) return;
    double lo = op.range->start.seconds(), hi = op.range->end().seconds();
    for (const Clip& clip : clips)
      if (layoutIsDirectors(clip) && hi > clip.start.seconds() && lo < clip.end().seconds()) layoutIsYours();
    return;
  }
  if (op.type == "addEffect") {
    const Clip* clip = named(op.targetName());
    if (clip && layoutIsDirectors(*clip) && placesClip(*clip, op.effect)) layoutIsYours();
    return;
  }
  if (op.type == "setEffect" || op.type == "removeEffect") {
    // The operation names an effect rather than a clip, so the clip is found by searching the
    // effects of the director's clips. An effect found nowhere among them passes.
    if (!op.effectID) return;
    for (const Clip& clip : clips) {
      if (!layoutIsDirectors(clip) || !clip.effects) continue;
      for (const ClipEffect& e : *clip.effects)
        if (e.id == *op.effectID) {
          if (placesClip(clip, e.name)) layoutIsYours();
          return;
        }
    }
    return;
  }
  // Any other operation is refused once its clipID names a clip in a director's layout. Without a
  // clipID, or with one that matches nothing, there is no clip to protect.
  const Clip* clip = named(op.clipID);
  if (!clip || !layoutIsDirectors(*clip)) return;
  // A reframe is judged as a transform would be, so it passes where a transform would not place
  // the clip.
  if (op.type == "reframe" && !placesClip(*clip, std::string("transform"))) return;
  layoutIsYours();
}

void EditWork::checkSongs() const {
  // Two parts of one song that sound together must start the song at the
  // same moment of the cut, at the same speed.
  struct Part {
    // Points into the sequence's clips, which this const check leaves unchanged.
    const Clip* clip;
    std::string song;
    std::string name;
    // The cut time at which the song's own zero would sound. A part at 10 s that reads from 4 s at
    // speed 2 has its origin at 8 s, and parts in time with each other share one origin.
    double origin;
  };
  std::vector<Part> parts;
  for (const Clip& clip : sequence().clips) {
    std::optional<std::string> name = song(clip);
    if (!name) continue;
    const MediaAsset* asset = assetOf(clip);
    parts.push_back(Part{&clip, *name, asset->part.value_or(clip.name),
                         clip.start.seconds() - clip.sourceRange.start.seconds() / clip.speed});
  }
  for (size_t i = 0; i < parts.size(); ++i)
    for (size_t j = i + 1; j < parts.size(); ++j) {
      const Part& a = parts[i];
      const Part& b = parts[j];
      if (a.song != b.song) continue;
      const double aEnd = a.clip->end().seconds();
      const double bStart = b.clip->start.seconds();
      // Parts that overlap by a microsecond or less are not heard together and may differ.
      if (!(std::min(aEnd, b.clip->end().seconds()) - std::max(a.clip->start.seconds(), bStart) > 0.000001)) continue;
      // Origins may differ by a tenth of a millisecond, which absorbs rounding. Speeds must match
      // exactly, as parts at different speeds would drift apart.
      if (std::fabs(a.origin - b.origin) <= 0.0001 && a.clip->speed == b.clip->speed) continue;
      throw KorvessanError("not_in_sync", "That would put " + a.song + "\u2019s " + a.name + " out of time with its " +
                                              b.name + " at " + tc(bStart) + "\u2013" + tc(aEnd) +
                                              ". A song\u2019s parts move and slip together (move or slip any of "
                                              "them), and parts says where each is heard.");
    }
}

// Drops each transition that can no longer play, leaving a straight cut, and returns one warning
// for each one dropped.
std::vector<std::string> EditWork::normalizeTransitions() {
  std::vector<std::string> warnings;
  auto& clips = sequence().clips;
  const double half = frame() * 0.5;
  for (size_t i = 0; i < clips.size(); ++i) {
    Clip& clip = clips[i];
    if (!clip.transition) continue;
    const bool audio = clip.kind == ClipKind::audio;
    const double start = clip.start.seconds();
    const Clip* left = nullptr;
    for (const Clip& other : clips) {
      // A neighbour must be on the same layer and of the same sort, sound with sound or picture
      // with picture.
      if (other.id == clip.id || (other.kind == ClipKind::audio) != audio || other.layer != clip.layer) continue;
      // Ends within half a frame of the start count as meeting it; at 25 frames a second that is
      // under 20 ms.
      if (std::fabs(other.end().seconds() - start) < half) {
        left = &other;
        break;
      }
    }
    ClipTransition& t = *clip.transition;
    // A dip can play from nothing, so it survives without a left clip. Only its part before the
    // cut is set to zero, and no warning is given.
    if (t.type == "dipToBlack" || t.type == "dipToWhite") {
      if (!left && t.before > 0) t.before = 0;
      continue;
    }
    // The outgoing clip must have enough material past its end to cover the part after the cut.
    bool keep = left != nullptr && t.after <= handleAfter(*left) + 1e-6 && !std::isnan(t.before);
    if (keep && !clip.hold) {
      const MediaAsset* asset = assetOf(clip);
      // The incoming clip needs source ahead of its first frame: a source start of 1 s at speed 2
      // covers 0.5 s before the cut. Holds and still images skip this test.
      if (asset && !asset->isImage) keep = t.before <= clip.sourceRange.start.seconds() / clip.speed + 1e-6;
    }
    if (keep) {
      MediaTime length = clip.duration();
      // The part after the cut must also fit inside the incoming clip.
      keep = length.timescale >= 1 && t.after <= length.seconds() + 1e-6;
    }
    if (keep) continue;
    std::string type = t.type == "shader" ? "transition" : t.type;
    // Worded before the reset below, which destroys the transition that t refers to.
    warnings.push_back("The " + type + " into " + label(clip) +
                       " no longer had picture on both sides, so it's a straight cut now.");
    clip.transition.reset();
  }
  return warnings;
}

}  // namespace korvessan
