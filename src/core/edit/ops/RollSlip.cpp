// Roll (move a cut between two clips) and slip (change which part of the take
// a clip plays); neither moves any other clip or changes the cut's length.

#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"

#include <algorithm>
#include <set>

namespace korvessan {

// Both clips are checked before either is changed. Whichever way the cut goes, one clip needs
// unused footage to grow into and the other must keep at least a frame. The clips' outer ends stay
// put.
Outcome EditWork::roll(const EditOperation& op) {
  EditPoint point = editPoint(op.editPoint, true);
  if (!op.frames || *op.frames == 0) badArgument("frames moves the cut: positive later, negative earlier.");
  bool later = *op.frames > 0;
  // The direction is kept in `later`; the steps below add or subtract this amount as a magnitude.
  MediaTime amount = frameAmount(*op.frames);
  double m = amount.seconds();
  // Copies from before the edit, used for the checks and at the end for where the cut was.
  const Clip left = clips()[*point.left];
  const Clip right = clips()[point.right];
  if (later) {
    double room = handleAfter(left);
    if (!(room + 0.000001 >= m)) badArgument(label(left) + " has only " + framesText(room) + " after its out point.");
    double length = right.duration().seconds();
    // The tolerance lets a clip shrink to exactly one frame despite rounding. At 25 frames a
    // second, rolling 5 frames (0.2 s) into a clip of 0.24 s leaves 0.04 s and passes; a clip of
    // 0.2 s fails.
    if (!(frame() - kTimeTolerance <= length - m))
      badArgument(label(right) + " is only " + framesText(length) + " long.");
  } else {
    double room = handleBefore(right);
    if (!(room + 0.000001 >= m)) badArgument(label(right) + " has only " + framesText(room) + " before its in point.");
    double length = left.duration().seconds();
    if (!(frame() - kTimeTolerance <= length - m))
      badArgument(label(left) + " is only " + framesText(length) + " long.");
  }

  Clip& l = clips()[*point.left];
  // A hold is a length on the timeline and takes the amount directly. Footage is measured in
  // source time, so the amount is scaled by speed: 0.2 s at double speed is 0.4 s of the take.
  if (l.hold)
    l.hold = later ? *l.hold + amount : *l.hold - amount;
  else
    l.sourceRange.duration =
        later ? l.sourceRange.duration + amount.scaled(l.speed) : l.sourceRange.duration - amount.scaled(l.speed);
  Clip& r = clips()[point.right];
  // Start, source start and length must change together, so that the end stays and the remaining
  // pictures keep their place. A clip at 10 s playing 3 s from source 4 s, rolled 0.2 s later at
  // normal speed, starts at 10.2 s, plays 2.8 s from 4.2 s and still ends at 13 s.
  r.start = later ? r.start + amount : r.start - amount;
  if (r.hold) {
    r.hold = later ? *r.hold - amount : *r.hold + amount;
  } else {
    MediaTime source = amount.scaled(r.speed);
    r.sourceRange.start = later ? r.sourceRange.start + source : r.sourceRange.start - source;
    r.sourceRange.duration = later ? r.sourceRange.duration - source : r.sourceRange.duration + source;
  }

  Outcome out;
  out.summary = "Rolled the cut from " + label(left) + " to " + label(right) + " " + framesText(m) + " " +
                (later ? "later" : "earlier");
  double was = right.start.seconds();
  double now = r.start.seconds();
  SecondsSpan span{std::min(was, now), std::max(was, now)};
  out.changes.push_back(LocalChange{span, span, {right.trackName()}});
  return out;
}

Outcome EditWork::slip(const EditOperation& op) {
  size_t index = clipIndex(op.clipID, "clipID");
  const Clip original = clips()[index];
  if (!op.frames || *op.frames == 0) badArgument("frames slips the take: positive shows later footage.");
  bool later = *op.frames > 0;
  MediaTime amount = frameAmount(*op.frames);
  double q = amount.seconds();
  // Clips that belong to the same song slip together, so there may be more than one to check and
  // move.
  std::vector<size_t> slipping = withSong(index);
  for (size_t i : slipping) {
    const Clip& c = clips()[i];
    const MediaAsset* a = c.hold ? nullptr : assetOf(c);
    if (!a || a->isImage) continue;
    if (later) {
      // Dividing by speed turns spare footage into timeline seconds, the unit of q: 1 s of source
      // at double speed covers a slip of 0.5 s.
      double room = (a->duration - c.sourceRange.end()).seconds() / c.speed;
      if (!(room >= q - 0.000001))
        badArgument(label(c) + " has only " + framesText(handleAfter(c)) + " after its out point.");
    } else {
      double room = c.sourceRange.start.seconds() / c.speed;
      if (!(room >= q - 0.000001)) badArgument(label(c) + " has only " + framesText(room) + " before its in point.");
    }
  }
  // Moving starts only after each clip has passed, so one without enough footage can't leave the
  // others out of step.
  std::set<std::string> tracks;
  double lo = 0, hi = 0;
  bool first = true;
  for (size_t i : slipping) {
    Clip& c = clips()[i];
    MediaTime source = amount.scaled(c.speed);
    // Only the source start changes; the place on the timeline and the length stay as they were.
    c.sourceRange.start = later ? c.sourceRange.start + source : c.sourceRange.start - source;
    tracks.insert(c.trackName());
    double cs = c.start.seconds();
    double ce = c.end().seconds();
    // The first clip seeds the bounds, since starting from 0 would stretch the reported span back
    // to the head of the cut.
    lo = first ? cs : std::min(lo, cs);
    hi = first ? ce : std::max(hi, ce);
    first = false;
  }
  std::string direction = later ? "later" : "earlier";
  if (slipping.size() > 1) {
    Outcome out;
    std::optional<std::string> name = song(original);
    out.summary =
        "Slipped " + (name ? *name : label(original)) + " " + framesText(q) + " " + direction + " in the song";
    out.changes.push_back(LocalChange{{lo, hi}, SecondsSpan{lo, hi}, {tracks.begin(), tracks.end()}});
    return out;
  }
  return change("Slipped " + label(original) + " " + framesText(q) + " " + direction + " in the take", clips()[index],
                false);
}

}  // namespace korvessan
