/*
 * Compares a project before and after a change and throws when the change crosses a lock.
 * Sequences and clips are paired by id, starting from the earlier project, so a sequence found
 * only in the later one is not looked at. A locked picture holds the place, source timing, speed
 * and layer of its picture clips as well as their number; a locked scene holds the cut of the
 * clips that use its takes.
 */
#include "core/store/LockRules.hpp"

#include "core/edit/TimelineLocks.hpp"
#include "core/model/Project.hpp"

#include <fmt/format.h>

#include <cmath>
#include <set>
#include <unordered_map>
#include <vector>

namespace korvessan {

namespace {

const char* const sequenceRemoved = "Picture is locked. Unlock it from the Film menu to change the edit.";
const char* const timingChanged =
    "Picture is locked. Finishing can change color, sound and the graphics over the picture, not timing.";

// The shortest text that reads back to the same number; every NaN alike.
std::string number(double v) {
  // A NaN with its sign bit set would print as "-nan", and two keys could then differ over it.
  if (std::isnan(v)) return "nan";
  std::string s = fmt::format("{}", v);
  // A whole number gets a ".0": 2 becomes "2.0", while 2.5 and 1e+20 stay as they are.
  if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// The pointers lead into `sequence`, which must outlive the list. Layer 0 counts as picture even
// when it holds a title; from layer 1 up, titles and clips of the given graphics are left out, and
// other clips still count.
std::vector<const Clip*> pictureClips(const Sequence& sequence, const std::set<std::string>& graphics) {
  std::vector<const Clip*> clips;
  for (const Clip& clip : sequence.clips) {
    if (clip.layer >= 1 && (clip.kind == ClipKind::title || (clip.assetID && graphics.count(*clip.assetID)))) continue;
    clips.push_back(&clip);
  }
  return clips;
}

bool sameTimes(const MediaTime& a, const MediaTime& b) {
  // A time without a positive timescale equals nothing, not even itself, so a clip with such a
  // time counts as changed.
  return a.timescale > 0 && b.timescale > 0 && a == b;
}

// The place on the timeline is not compared: a clip of a locked scene may start later, as long as
// its source range, speed, framing and layer hold.
bool keepsItsCut(const Clip& a, const Clip& b) {
  return sameTimes(a.sourceRange.start, b.sourceRange.start) &&
         sameTimes(a.sourceRange.duration, b.sourceRange.duration) && a.speed == b.speed &&
         a.framing.fit == b.framing.fit && a.framing.scale == b.framing.scale &&
         a.framing.offsetX == b.framing.offsetX && a.framing.offsetY == b.framing.offsetY &&
         a.framing.opacity == b.framing.opacity && a.layer == b.layer;
}

}  // namespace

std::string LockRules::timingKey(const Clip& clip) {
  // A clip of asset "a" at 4 s that plays 2 s from 0.5 s of its source at normal speed on layer 0
  // gives "a|4.0|0.5|2.0|1.0|0". Without an asset the first part is empty.
  return clip.assetID.value_or("") + "|" + number(clip.start.seconds()) + "|" +
         number(clip.sourceRange.start.seconds()) + "|" + number(clip.sourceRange.duration.seconds()) + "|" +
         number(clip.speed) + "|" + std::to_string(clip.layer);
}

void LockRules::check(const Project& before, const Project& after, const Dailies& dailies,
                      const DirectingState& state) {
  const std::set<std::string> lockedTakes = dailies.lockedAssetIDs();
  if (!state.pictureLocked && lockedTakes.empty()) return;
  const std::set<std::string> graphics = TimelineLocks::exemptGraphics(before, after);

  for (const Sequence& old : before.sequences) {
    const Sequence* now = nullptr;
    for (const Sequence& s : after.sequences)
      if (s.id == old.id) {
        now = &s;
        break;
      }
    if (!now) {
      if (state.pictureLocked) throw KorvessanError("picture_locked", sequenceRemoved);
      continue;
    }
    std::unordered_map<std::string, const Clip*> byID;
    // A later clip of the same id stands for it.
    for (const Clip& clip : now->clips) byID[clip.id] = &clip;

    if (state.pictureLocked) {
      auto was = pictureClips(old, graphics);
      auto is = pictureClips(*now, graphics);
      // The loop below walks only the old clips, so the count is what shows an added one: with A
      // and B before and A, B and C after, both old clips are found unchanged and only 2 against 3
      // differs.
      if (was.size() != is.size()) throw KorvessanError("picture_locked", timingChanged);
      for (const Clip* clip : was) {
        auto it = byID.find(clip->id);
        if (it == byID.end() || timingKey(*it->second) != timingKey(*clip))
          throw KorvessanError("picture_locked", timingChanged);
      }
    }

    if (!lockedTakes.empty())
      for (const Clip& clip : old.clips) {
        if (!clip.assetID || !lockedTakes.count(*clip.assetID)) continue;
        auto it = byID.find(clip.id);
        // A clip that is gone from the sequence breaks the scene's lock just as a changed one
        // does.
        if (it != byID.end() && keepsItsCut(clip, *it->second)) continue;
        const DailiesScene* scene = dailies.scene(clip.assetID);
        throw KorvessanError("scene_locked", (scene ? scene->label() : std::string("That scene")) +
                                                 " is locked. The director has to unlock it first.");
      }
  }
}

}  // namespace korvessan
