// The basic structural operations: placing a take, taking a stretch or a clip
// out, cutting a clip in two, and laying a title.

#include "core/Ids.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"
#include "core/text/Unicode.hpp"

#include <fmt/format.h>

#include <cmath>

namespace korvessan {

namespace {

// Margin in seconds that split() uses, so that rounding in the conversion to double can't make a
// cut on a clip's edge count as inside it.
constexpr double kEpsilon = 0.000000001;

[[noreturn]] void badArgument(std::string message) {
  throw KorvessanError("bad_argument", std::move(message));
}

// A fresh id that also serves as the lineage id, so the clip starts a lineage of its own.
Clip newClip() {
  Clip c;
  c.id = newID("clip");
  c.lineageID = c.id;
  c.speed = 1;
  c.grade = ColorGrade{0, 1, 1, 0, 0};
  c.framing = Framing{true, 1, 0, 0, 1};
  return c;
}

}  // namespace

// Places a stretch of an asset, either by opening a gap for it or over what is there. The argument
// checks written here come before the first change to the sequence, so a refused call leaves the
// cut as it was.
Outcome EditWork::insert(const EditOperation& op, bool overwrite) {
  const MediaAsset& source = asset(op.assetID, "assetID");
  MediaRange range = sourceRange(op.sourceRange ? op.sourceRange : op.range, source);
  Track track;
  if (op.track) {
    track = parseTrack(op.track);
    if (track.audio && source.audio.empty()) badArgument(source.name + " has no sound.");
    if (!track.audio && source.video.empty()) badArgument(source.name + " has no picture; put it on an A track.");
  } else {
    // Without a named track, an asset with no picture goes to an audio track and others to a video
    // track, on layer 0 unless one is given.
    track.audio = source.video.empty();
    track.layer = op.layer.value_or(0);
  }
  // Without a time the clip goes to the end of the cut.
  MediaTime at = snap(op.at ? *op.at : sequence().duration());
  if (at < MediaTime::zero) badArgument("at is a time in the cut.");
  double speed = op.speed.value_or(1);
  if (!(std::isfinite(speed) && speed >= 0.1 && speed <= 8)) badArgument("speed is 0.1 to 8.");

  Clip clip = newClip();
  clip.assetID = source.id;
  clip.name = source.name;
  clip.kind = track.audio ? ClipKind::audio : ClipKind::video;
  clip.layer = track.layer;
  clip.start = at;
  clip.sourceRange = range;
  clip.speed = speed;
  // Asked only now, since end(), trackName() and label() read the clip as filled in so far.
  MediaTime end = clip.end();
  const std::string trackName = clip.trackName();
  std::string what = label(clip);

  Outcome out;
  if (overwrite) {
    out.summary = "Put " + what + " over " + tc(at) + "\u2013" + tc(end) + " on " + trackName;
    std::vector<Clip> others, here;
    for (Clip& c : sequence().clips) {
      // Titles count as picture here, so one on the same layer is on this track.
      bool onTrack = (c.kind == ClipKind::audio) == track.audio && c.layer == track.layer;
      (onTrack ? here : others).push_back(std::move(c));
    }
    // Only this track's clips are handed over, so the other tracks keep theirs. The sequence's own
    // list holds moved-from clips until it is replaced below.
    here = EditReducer::removing(MediaRange(at, end - at), here, false);
    others.insert(others.end(), std::make_move_iterator(here.begin()), std::make_move_iterator(here.end()));
    sequence().clips = std::move(others);
  } else {
    out.summary = "Inserted " + what + " at " + tc(at);
    if (!op.legacy) out.splices.push_back(insertGap(at, end - at));
  }
  // Added after the gap is opened or the stretch cleared, so neither step touches the new clip.
  sequence().clips.push_back(clip);
  double s = at.seconds(), e = end.seconds();
  // The stretch before, then after: a 4 s clip inserted at 10 s turns 10–10 into 10–14, while an
  // overwrite keeps 10–14 on both sides.
  out.changes.push_back(LocalChange{overwrite ? std::pair{s, e} : std::pair{s, s}, std::pair{s, e}, {trackName}});
  out.clipIDs.push_back(clip.id);
  return out;
}

Outcome EditWork::removeRangeOp(const EditOperation& op) {
  if (!op.range) badArgument("range is required: {start, end} in cut seconds.");
  MediaTime start = snap(op.range->start);
  MediaTime end = snap(op.range->end());
  MediaTime length = end - start;
  MediaTime duration = sequence().duration();
  double over = (start + length).seconds() - duration.seconds();
  // Snapping can carry the end past the cut's last moment. Up to one frame over is pulled back:
  // with a frame of 0.04 s and a 10.02 s cut, an end at 10.04 becomes 10.02, but one at 10.12 is
  // refused below.
  if (over > 0 && over <= frame()) length = duration - start;
  MediaRange range(start, length);
  if (!range.isValid() || duration < range.end())
    badArgument("range must fall inside the cut, 0\u2013" + fmt::format("{:.2f}", duration.seconds()) + " s.");
  bool ripple = op.ripple.value_or(true);
  double s = start.seconds(), e = range.end().seconds();
  // Asked before the removal, while the clips in the stretch are still there.
  std::vector<std::string> tracks = tracksTouching({s, e});
  Outcome out;
  out.summary = "Removed " + tc(start) + "\u2013" + tc(range.end());
  std::optional<Splice> splice = removeRange(range, ripple);
  out.changes.push_back(LocalChange{{s, e}, ripple ? std::pair{s, s} : std::pair{s, e}, std::move(tracks)});
  if (splice) out.splices.push_back(*splice);
  return out;
}

Outcome EditWork::remove(const EditOperation& op) {
  size_t index = clipIndex(op.clipID, "clipID");
  // A copy, because the removal changes the list and the clip is still needed for the change
  // record.
  const Clip clip = sequence().clips[index];
  double s = clip.start.seconds(), e = clip.end().seconds();
  bool ripple = op.ripple.value_or(false);
  // Closing up a clip on layer 0 takes its stretch out of the whole cut; on a higher layer only
  // its own track moves. Unlike removing a range, ripple is off unless asked for.
  bool wholeCut = clip.layer == 0 || op.legacy;
  Outcome out;
  out.summary = "Removed " + label(clip);
  if (ripple && wholeCut) {
    std::vector<std::string> tracks = tracksTouching({s, e});
    std::optional<Splice> splice = removeRange(MediaRange(clip.start, clip.duration()), true);
    out.changes.push_back(LocalChange{{s, e}, std::pair{s, s}, std::move(tracks)});
    if (splice) out.splices.push_back(*splice);
    return out;
  }
  sequence().clips.erase(sequence().clips.begin() + static_cast<std::ptrdiff_t>(index));
  if (ripple) {
    // The offset is zero minus the duration: after a 3 s clip ending at 12 s, what follows on this
    // track moves by -3 s.
    shift(clip.end(), MediaTime(0, 1) - clip.duration(), std::nullopt, Track{clip.kind == ClipKind::audio, clip.layer});
    out.warnings.push_back("Only " + clip.trackName() + " closed up; other tracks didn't move.");
  }
  out.changes.push_back(LocalChange{{s, e}, ripple ? std::pair{s, s} : std::pair{s, e}, {clip.trackName()}});
  return out;
}

Outcome EditWork::split(const EditOperation& op) {
  size_t index = clipIndex(op.clipID, "clipID");
  const Clip clip = sequence().clips[index];
  if (!op.at) badArgument("at is the cut time to split at.");
  MediaTime t = snap(*op.at);
  MediaTime end = clip.end();
  // The timescales are tested first, so seconds() is compared only for times whose timescale is at
  // least 1.
  bool inside = clip.start.timescale >= 1 && end.timescale >= 1 && t.timescale >= 1 &&
                clip.start.seconds() + kEpsilon < t.seconds() && t.seconds() < end.seconds() - kEpsilon;
  if (!inside) badArgument("Split inside the clip, between " + tc(clip.start) + " and " + tc(end) + ".");
  auto [left, right] = EditReducer::split(clip, t);
  // Kept before right is moved into the list, as it is returned below.
  std::string rightID = right.id;
  auto& clips = sequence().clips;
  // The left part takes the old slot and the right part goes directly after it, so the clip order
  // holds.
  clips[index] = std::move(left);
  clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(right));
  Outcome out;
  out.summary = "Split " + label(clip) + " at " + tc(t);
  double at = t.seconds();
  out.changes.push_back(LocalChange{{at, at}, std::pair{at, at}, {clip.trackName()}});
  out.clipIDs.push_back(rightID);
  return out;
}

Outcome EditWork::title(const EditOperation& op) {
  // Trimming serves only to refuse blank text; the title keeps its spaces. Length is counted in
  // graphemes, so an accented letter made of two code points counts once.
  if (!op.text || text::trimmed(*op.text).empty() || text::graphemeCount(*op.text) > 2000)
    badArgument("Provide 1\u20132,000 title characters.");
  Clip clip = newClip();
  clip.name = *op.text;
  clip.kind = ClipKind::title;
  clip.layer = op.layer.value_or(100);
  clip.start = op.at.value_or(MediaTime::zero);
  // Without a range a title lasts 3 seconds.
  clip.sourceRange = op.range.value_or(MediaRange(MediaTime::zero, MediaTime::fromSeconds(3)));
  double s = clip.start.seconds(), e = clip.end().seconds();
  Outcome out;
  out.summary = "Added a title";
  out.changes.push_back(LocalChange{{s, e}, std::pair{s, e}, {clip.trackName()}});
  // Read before the clip is moved into the sequence on the next line.
  out.clipIDs.push_back(clip.id);
  sequence().clips.push_back(std::move(clip));
  return out;
}

}  // namespace korvessan
