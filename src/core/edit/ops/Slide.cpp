// Sliding a clip between its neighbours: it keeps its content and length, the
// neighbours give up or take up the difference.

#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

// Checks the room on both sides first, then moves three things by the same amount: the left
// neighbour's out point, the clip, and the right neighbour's in point. The clip's own source range
// isn't touched.
Outcome EditWork::slide(const EditOperation& op) {
  size_t index = clipIndex(op.clipID, "clipID");
  const Clip clip = clips()[index];
  if (std::optional<std::string> name = song(clip))
    badArgument(*name +
                "\u2019s parts play in time together: move it with move, or say where each part is heard with parts.");
  if (!op.frames || *op.frames == 0) badArgument("frames slides the clip: positive later, negative earlier.");
  bool later = *op.frames > 0;
  MediaTime amount = frameAmount(*op.frames);
  double a = amount.seconds();
  Track track{clip.kind == ClipKind::audio, clip.layer};
  // Neighbours count as touching within half a frame, which absorbs small rounding gaps; a gap of
  // a whole frame means there is no neighbour on that side.
  double half = frame() / 2;
  double s = clip.start.seconds();
  double e = clip.end().seconds();
  std::optional<size_t> left;
  std::optional<size_t> right;
  for (size_t i = 0; i < clips().size(); ++i) {
    const Clip& c = clips()[i];
    if (i == index || !track.holds(c)) continue;
    if (!left && std::fabs(c.end().seconds() - s) < half) left = i;
    if (!right && std::fabs(c.start.seconds() - e) < half) right = i;
  }

  if (later) {
    // Going later, a touching right neighbour must keep at least a frame. Without one, the stretch
    // the clip moves into must be free on its track.
    if (right) {
      const Clip& r = clips()[*right];
      double length = r.duration().seconds();
      if (!(frame() - kTimeTolerance <= length - a))
        badArgument(label(r) + " is only " + framesText(length) + " long.");
    } else if (!free(track, MediaRange(clip.end(), amount), clip.id)) {
      throw KorvessanError("overlap", "There's no room after " + label(clip) + ".");
    }
    // The left neighbour has to fill the space left behind, so it needs that much footage after
    // its out point. With no left neighbour, a gap simply opens.
    if (left) {
      const Clip& l = clips()[*left];
      double room = handleAfter(l);
      if (!(room + 0.000001 >= a)) badArgument(label(l) + " has only " + framesText(room) + " after its out point.");
    }
  } else {
    // Going earlier is the mirror case, with one more limit: the clip can't start before time
    // zero.
    if (!(s - a >= -kTimeTolerance)) badArgument("That would slide " + label(clip) + " before the cut starts.");
    if (!left) {
      if (!free(track, MediaRange(clip.start - amount, amount), clip.id))
        throw KorvessanError("overlap", "There's no room before " + label(clip) + ".");
    } else {
      const Clip& l = clips()[*left];
      double length = l.duration().seconds();
      if (!(frame() - kTimeTolerance <= length - a))
        badArgument(label(l) + " is only " + framesText(length) + " long.");
    }
    if (right) {
      const Clip& r = clips()[*right];
      double room = handleBefore(r);
      if (!(room + 0.000001 >= a)) badArgument(label(r) + " has only " + framesText(room) + " before its in point.");
    }
  }

  // The left neighbour keeps its start and only its length changes, so its end follows the clip's
  // new start.
  if (left) {
    Clip& l = clips()[*left];
    if (l.hold)
      l.hold = later ? *l.hold + amount : *l.hold - amount;
    else
      l.sourceRange.duration =
          later ? l.sourceRange.duration + amount.scaled(l.speed) : l.sourceRange.duration - amount.scaled(l.speed);
  }
  Clip& moved = clips()[index];
  moved.start = later ? moved.start + amount : moved.start - amount;
  if (right) {
    Clip& r = clips()[*right];
    // The start moves one way and the length changes the other way by the same amount, which keeps
    // the right neighbour's end, and all that follows it, in place.
    r.start = later ? r.start + amount : r.start - amount;
    if (r.hold) {
      r.hold = later ? *r.hold - amount : *r.hold + amount;
    } else {
      MediaTime source = amount.scaled(r.speed);
      r.sourceRange.start = later ? r.sourceRange.start + source : r.sourceRange.start - source;
      r.sourceRange.duration = later ? r.sourceRange.duration - source : r.sourceRange.duration + source;
    }
  }

  Outcome out;
  out.summary = "Slid " + label(clip) + " " + framesText(a) + " " + (later ? "later" : "earlier");
  const Clip& now = clips()[index];
  // Covers both the old and the new position: a clip from 10 to 12 s slid 0.2 s later reports 10
  // to 12.2 s.
  SecondsSpan span{std::min(s, now.start.seconds()), std::max(e, now.end().seconds())};
  out.changes.push_back(LocalChange{span, span, {clip.trackName()}});
  return out;
}

}  // namespace korvessan
