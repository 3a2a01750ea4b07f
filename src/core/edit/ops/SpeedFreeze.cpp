// Speed (how fast a clip plays, rippling what follows) and freeze (hold one
// frame of picture for a while, the rest of the clip playing on after it).

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"

#include <fmt/format.h>

#include <cmath>

namespace korvessan {

namespace {

// Whole frames, halves away from zero, never fewer than one.
double wholeFrames(double frames) {
  return std::max(1.0, std::round(frames));
}

// One frame held at the finest of the frame's and the seconds timescale, so a
// fraction of it (a frame of a slowed clip) still has a length.
MediaTime fineFrame(const FrameRate& rate) {
  return rate.frameDuration() + MediaTime::zero;
}

}  // namespace

Outcome EditWork::speed(const EditOperation& op) {
  size_t i = clipIndex(op.clipID, "clipID");
  if (clips()[i].hold) badArgument("A freeze has no speed.");
  if (std::optional<std::string> name = song(clips()[i]))
    badArgument(*name + " plays at its own speed, so its parts stay in time.");
  std::optional<double> asked = op.rate ? op.rate : op.speed;
  if (!asked || !std::isfinite(*asked) || *asked < 0.1 || *asked > 8)
    badArgument("rate is 0.1 to 8; 2 plays twice as fast.");
  const double r = *asked;

  const Clip before = clips()[i];
  const MediaTime c = before.start;
  const MediaTime oldEnd = before.end();
  const double F = frame();
  MediaTime duration = before.sourceRange.duration;
  const MediaAsset* asset = assetOf(before);
  if (!op.legacy && asset) {
    double n = wholeFrames(before.sourceRange.duration.seconds() / r / F);
    double D = r * (F * n);
    if (!asset->isImage && asset->duration < before.sourceRange.start + MediaTime::fromSeconds(D)) {
      double room = (asset->duration - before.sourceRange.start).seconds();
      D = r * (F * std::floor(room / r / F));
    }
    duration = MediaTime::fromSeconds(D);
    // A clip left with no media would vanish from the cut without a word.
    if (!(duration > MediaTime::zero))
      badArgument(label(before) + " has less than one frame of media left after its in point at " +
                  fmt::format("{:g}", r) + "\u00d7 speed; trim its head earlier or choose a slower rate.");
  }

  Clip& clip = clips()[i];
  clip.speed = r;
  clip.sourceRange.duration = duration;
  const MediaTime newEnd = clip.end();
  const MediaTime delta = newEnd - oldEnd;
  const Clip after = clip;

  Outcome out;
  if (op.ripple.value_or(true)) {
    bool everyTrack = op.legacy || after.layer == 0;
    Track own{after.kind == ClipKind::audio, after.layer};
    double from = oldEnd.seconds() - kTimeTolerance;
    for (Clip& other : clips()) {
      if (other.id == after.id || !other.start.isValid() || !(other.start.seconds() >= from)) continue;
      if (!everyTrack && !own.holds(other)) continue;
      other.start += delta;
    }
    if (everyTrack) {
      Splice splice{c.seconds(), (oldEnd - c).seconds(), (newEnd - c).seconds()};
      spliceTrackKeys(splice);
      out.splices.push_back(splice);
    }
  }
  out.summary = "Set " + label(after) + " to " + fmt::format("{:g}", r) + "\u00d7 speed";
  out.changes.push_back(
      LocalChange{{c.seconds(), oldEnd.seconds()}, SecondsSpan{c.seconds(), newEnd.seconds()}, {after.trackName()}});
  return out;
}

Outcome EditWork::freeze(const EditOperation& op) {
  size_t i = clipIndex(op.clipID, "clipID");
  const Clip clip = clips()[i];
  if (clip.kind == ClipKind::audio || clip.hold) badArgument("Freeze holds a frame of picture.");
  if (!op.at) badArgument("at is the cut time of the frame to hold.");
  if (!op.seconds || !(*op.seconds > 0 && *op.seconds <= 600)) badArgument("seconds is how long to hold, up to 600.");
  const MediaTime t = snap(*op.at);
  const MediaTime end = clip.end();
  if (!(clip.start <= t && t < end))
    badArgument("at must be inside " + label(clip) + ", " + tc(clip.start) + "\u2013" + tc(end) + ".");
  const MediaTime hold = frameAmount(static_cast<int64_t>(wholeFrames(*op.seconds / frame())));

  Clip still = clip;
  still.id = newID("clip");
  still.lineageID = still.id;
  still.start = t;
  still.sourceRange.start = clip.sourceRange.start + (t - clip.start).scaled(clip.speed);
  still.sourceRange.duration = fineFrame(sequence().frameRate).scaled(clip.speed);
  // The held frame must keep a length of its own, or the freeze shows nothing.
  if (!(still.sourceRange.duration > MediaTime::zero))
    badArgument(label(clip) + " plays too slowly to hold one of its frames.");
  still.hold = hold;
  still.transition.reset();
  still.fadeIn.reset();
  still.fadeOut.reset();
  still.soundLead.reset();
  still.soundTail.reset();
  still.effects = EditReducer::reIDed(clip.effects);
  if (still.effects) {
    const double h = still.sourceRange.start.seconds();
    for (ClipEffect& e : *still.effects) {
      if (e.name == "stabilize" || !e.keys || e.keys->empty()) continue;
      for (const auto& [name, list] : *e.keys) e.params[name] = JSONValue(e.number(name, h, 0));
      e.keys.reset();
    }
  }

  Outcome out;
  out.splices.push_back(insertGap(t, hold));
  clips().push_back(still);
  const MediaTime holdEnd = t + hold;
  out.summary =
      "Held " + label(clip) + "\u2019s frame at " + tc(t) + " for " + fmt::format("{:.1f}", hold.seconds()) + " s";
  out.changes.push_back(LocalChange{{t.seconds(), t.seconds()},
                                    SecondsSpan{t.seconds(), holdEnd.seconds()},
                                    tracksTouching({t.seconds(), holdEnd.seconds()})});
  out.clipIDs.push_back(still.id);
  return out;
}

}  // namespace korvessan
