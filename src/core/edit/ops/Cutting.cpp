// Insert, overwrite, range removal, clip removal and split.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"

#include <fmt/format.h>

#include <cmath>

namespace korvessan {

// Inserting opens a gap for the clip, while overwriting clears the same stretch on one track and
// moves nothing. The clip joins the list only after either step, so it is neither shifted nor
// cleared itself.
Outcome EditWork::insert(const EditOperation& op, bool overwrite) {
  const MediaAsset& a = asset(op.assetID, "assetID");
  MediaRange source = sourceRange(op.sourceRange ? op.sourceRange : op.range, a);
  Track track;
  if (op.track) {
    track = parseTrack(op.track);
    if (track.audio && a.audio.empty()) badArgument(a.name + " has no sound.");
    if (!track.audio && a.video.empty()) badArgument(a.name + " has no picture; put it on an A track.");
  } else {
    // With no track named, the take decides: one without picture goes to sound, others to picture,
    // on layer 0 unless a layer is given.
    track = Track{a.video.empty(), op.layer ? *op.layer : 0};
  }
  // Without at, the clip goes on the end of the cut.
  MediaTime at = snap(op.at ? *op.at : sequence().duration());
  if (at < MediaTime::zero) badArgument("at is a time in the cut.");
  double speed = op.speed ? *op.speed : 1;
  if (!std::isfinite(speed) || speed < 0.1 || speed > 8) badArgument("speed is 0.1 to 8.");

  Clip clip(newID("clip"), a.id, a.name, track.audio ? ClipKind::audio : ClipKind::video, track.layer, at, source,
            speed);
  // Asked of the clip rather than the source range, since speed makes the two lengths differ.
  MediaTime end = clip.end();
  double s = at.seconds();
  double e = end.seconds();
  Outcome out;
  std::string name = track.name();
  if (overwrite) {
    out.summary = "Put " + label(clip) + " over " + tc(at) + "\u2013" + tc(end) + " on " + name;
    std::vector<Clip> others;
    std::vector<Clip> mine;
    // Only clips on the target track go through the removal; the rest are set aside. The clips are
    // moved out here, so the list must not be read again until it is rebuilt below.
    for (Clip& c : clips()) (track.holds(c) ? mine : others).push_back(std::move(c));
    std::vector<Clip> cleared = EditReducer::removing(MediaRange(at, end - at), mine, false);
    others.insert(others.end(), std::make_move_iterator(cleared.begin()), std::make_move_iterator(cleared.end()));
    clips() = std::move(others);
    out.changes.push_back(LocalChange{{s, e}, SecondsSpan{s, e}, {name}});
  } else {
    out.summary = "Inserted " + label(clip) + " at " + tc(at);
    // For a legacy operation no gap is opened here and no splice is reported.
    if (!op.legacy) out.splices.push_back(insertGap(at, clip.duration()));
    out.changes.push_back(LocalChange{{s, s}, SecondsSpan{s, e}, {name}});
  }
  out.clipIDs.push_back(clip.id);
  clips().push_back(std::move(clip));
  return out;
}

// Closes the gap on the tracks unless told otherwise; remove has the opposite default and leaves
// the hole.
Outcome EditWork::removeRangeOp(const EditOperation& op) {
  if (!op.range) badArgument("range is required: {start, end} in cut seconds.");
  MediaTime start = snap(op.range->start);
  MediaTime end = snap(op.range->end());
  MediaTime length = end - start;
  MediaTime duration = sequence().duration();
  double over = (start + length).seconds() - duration.seconds();
  // An end up to one frame past the cut is trimmed rather than refused, because snapping can push
  // it over: in a cut of 10.02 s at 25 fps, an end snapped to 10.04 is 0.02 over, and a range from
  // 8 gets a length of 2.02. Anything further over fails the check below.
  if (over > 0 && over <= frame()) length = duration - start;
  MediaRange range(start, length);
  if (!range.isValid() || duration < range.end())
    badArgument("range must fall inside the cut, 0\u2013" + fmt::format("{:.2f}", duration.seconds()) + " s.");
  bool ripple = op.ripple.value_or(true);
  double s = start.seconds();
  double e = range.end().seconds();
  // Has to be read before the removal, while the clips in the range are still there to be found.
  std::vector<std::string> tracks = tracksTouching({s, e});
  Outcome out;
  out.summary = "Removed " + tc(start) + "\u2013" + tc(range.end());
  std::optional<Splice> splice = removeRange(range, ripple);
  if (splice) out.splices.push_back(*splice);
  out.changes.push_back(LocalChange{{s, e}, ripple ? SecondsSpan{s, s} : SecondsSpan{s, e}, tracks});
  return out;
}

// Rippling has two meanings. On layer 0, or for a legacy operation, the clip's whole stretch is
// removed across the cut; on other layers only the clip's own track closes up, and a warning says
// so.
Outcome EditWork::remove(const EditOperation& op) {
  size_t index = clipIndex(op.clipID, "clipID");
  // A copy, because its times, label and track are needed after the clip has left the list.
  Clip clip = clips()[index];
  double s = clip.start.seconds();
  double e = clip.end().seconds();
  bool ripple = op.ripple.value_or(false);
  bool wholeCut = clip.layer == 0 || op.legacy;
  Outcome out;
  out.summary = "Removed " + label(clip);
  if (ripple && wholeCut) {
    std::vector<std::string> tracks = tracksTouching({s, e});
    // The result is dereferenced untested, so removeRange must return a splice whenever it
    // ripples.
    out.splices.push_back(*removeRange(MediaRange(clip.start, clip.duration()), true));
    out.changes.push_back(LocalChange{{s, e}, SecondsSpan{s, s}, tracks});
    return out;
  }
  clips().erase(clips().begin() + static_cast<std::ptrdiff_t>(index));
  if (ripple) {
    Track track{clip.kind == ClipKind::audio, clip.layer};
    // Runs after the erase, so that only later clips on this track move. With a clip from 4 to 7 s
    // removed, one that started at 7 starts at 4.
    shift(clip.end(), MediaTime::zero - clip.duration(), std::nullopt, track);
    out.warnings.push_back("Only " + clip.trackName() + " closed up; other tracks didn't move.");
  }
  out.changes.push_back(LocalChange{{s, e}, ripple ? SecondsSpan{s, s} : SecondsSpan{s, e}, {clip.trackName()}});
  return out;
}

Outcome EditWork::split(const EditOperation& op) {
  size_t index = clipIndex(op.clipID, "clipID");
  if (!op.at) badArgument("at is the cut time to split at.");
  Clip clip = clips()[index];
  MediaTime t = snap(*op.at);
  MediaTime end = clip.end();
  // The split must be more than the tolerance away from both ends, or one of the halves would have
  // next to no length.
  bool inside = clip.start.isValid() && end.isValid() && t.isValid() &&
                clip.start.seconds() + kTimeTolerance < t.seconds() && t.seconds() < end.seconds() - kTimeTolerance;
  if (!inside) badArgument("Split inside the clip, between " + tc(clip.start) + " and " + tc(end) + ".");
  auto [left, right] = EditReducer::split(clip, t);
  Outcome out;
  out.summary = "Split " + label(clip) + " at " + tc(t);
  double ts = t.seconds();
  out.changes.push_back(LocalChange{{ts, ts}, SecondsSpan{ts, ts}, {clip.trackName()}});
  out.clipIDs.push_back(right.id);
  // The left half takes the old slot and the right goes straight after it, so the order of the
  // list is kept. The index is still good because nothing was added or removed since the lookup.
  clips()[index] = std::move(left);
  clips().insert(clips().begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(right));
  return out;
}

}  // namespace korvessan
