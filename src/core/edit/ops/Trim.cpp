// Trimming one end of a clip by whole frames, with or without ripple, and
// setting a clip's source range directly.

#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"

#include <cmath>
#include <limits>

namespace korvessan {

namespace {

// Grows (or with a negative sign shrinks) a clip's tail by `amount` of the cut.
void resizeTail(Clip& c, const MediaTime& amount, bool grow) {
  if (c.hold) {
    c.hold = grow ? *c.hold + amount : *c.hold - amount;
    return;
  }
  MediaTime source = amount.scaled(c.speed);
  c.sourceRange.duration = grow ? c.sourceRange.duration + source : c.sourceRange.duration - source;
}

// Moves a clip's in point earlier (grow) or later by `amount` of the cut.
void resizeHead(Clip& c, const MediaTime& amount, bool grow) {
  if (c.hold) {
    c.hold = grow ? *c.hold + amount : *c.hold - amount;
    return;
  }
  MediaTime source = amount.scaled(c.speed);
  if (grow) {
    c.sourceRange.start -= source;
    c.sourceRange.duration += source;
  } else {
    c.sourceRange.start += source;
    c.sourceRange.duration -= source;
  }
}

}  // namespace

void EditWork::restoreEdges(const Clip& of, bool tail) {
  for (Clip& c : clips()) {
    if (c.id != of.id) continue;
    if (tail) {
      c.soundTail = of.soundTail;
      c.fadeOut = of.fadeOut;
    } else {
      c.transition = of.transition;
      c.soundLead = of.soundLead;
      c.fadeIn = of.fadeIn;
    }
    return;
  }
}

Outcome EditWork::trim(const EditOperation& op) {
  size_t index = clipIndex(op.clipID, "clipID");
  const Clip untouched = clips()[index];
  Outcome out;

  if (!op.edge && op.range) {
    Clip& clip = clips()[index];
    MediaTime oldEnd = clip.end();
    clip.sourceRange = *op.range;
    MediaTime newEnd = clip.start + clip.duration();
    std::string id = clip.id;
    if (op.ripple.value_or(false)) {
      MediaTime by = newEnd - oldEnd;
      for (Clip& c : clips())
        if (c.id != id && oldEnd <= c.start) c.start += by;
    }
    double s = untouched.start.seconds();
    out.summary = "Trimmed " + label(untouched);
    out.changes.push_back(
        LocalChange{{s, oldEnd.seconds()}, SecondsSpan{s, newEnd.seconds()}, {untouched.trackName()}});
    return out;
  }

  if (!op.edge || (*op.edge != "head" && *op.edge != "tail")) badArgument("edge is head or tail.");
  if (!op.frames || *op.frames == 0) badArgument("frames is a whole number: positive lengthens, negative shortens.");
  bool tail = *op.edge == "tail";
  bool grow = *op.frames > 0;
  MediaTime amount = frameAmount(*op.frames);
  double f = amount.seconds();
  bool ripple = op.ripple ? *op.ripple : !song(untouched).has_value();
  double s = untouched.start.seconds();
  double e = untouched.end().seconds();
  double length = untouched.duration().seconds();
  std::string trackName = untouched.trackName();
  Track track{untouched.kind == ClipKind::audio, untouched.layer};

  out.summary = std::string(grow ? "Extended" : "Trimmed") + " " + label(untouched) + "\u2019s " + *op.edge + ", " +
                deltaText(static_cast<double>(*op.frames) * frame());

  if (!grow && !(frame() - kTimeTolerance <= length - f))
    badArgument(untouched.id + " is only " + framesText(length) + " long.");
  if (grow) {
    double room = tail ? handleAfter(untouched) : handleBefore(untouched);
    if (!(f <= room + 0.000001))
      badArgument(label(untouched) + " has only " + framesText(room) +
                  (tail ? " after its out point." : " before its in point."));
  }
  if (grow && !tail && !ripple && s - f < -kTimeTolerance)
    badArgument("There's no room before " + label(untouched) + " to extend its head; use ripple.");

  bool story = untouched.layer == 0;
  MediaTime start = untouched.start;
  MediaTime end = untouched.end();
  std::optional<Track> own = story ? std::nullopt : std::optional<Track>(track);
  auto clip = [&]() -> Clip& { return clips()[clipIndex(untouched.id, "clipID")]; };
  LocalChange change{{0, 0}, std::nullopt, {trackName}};

  if (tail && grow) {
    if (ripple) {
      std::optional<Splice> splice = shift(end, amount, untouched.id, own);
      if (splice) out.splices.push_back(*splice);
    }
    resizeTail(clip(), amount, true);
    change.before = {e, e};
    change.after = SecondsSpan{e, e + f};
  } else if (tail) {
    if (ripple && story) {
      change.tracks = tracksTouching({e - f, e});
      out.splices.push_back(*removeRange(MediaRange(end - amount, amount), true));
      restoreEdges(untouched, true);
      change.after = SecondsSpan{e - f, e - f};
    } else {
      resizeTail(clip(), amount, false);
      if (ripple) shift(end, MediaTime::zero - amount, untouched.id, track);
      change.after = ripple ? SecondsSpan{e - f, e - f} : SecondsSpan{e - f, e};
    }
    change.before = {e - f, e};
  } else if (grow) {
    if (ripple) {
      std::optional<Splice> splice = shift(start, amount, untouched.id, own);
      if (splice) out.splices.push_back(*splice);
      resizeHead(clip(), amount, true);
      change.before = {s, s};
      change.after = SecondsSpan{s, s + f};
    } else {
      Clip& c = clip();
      c.start -= amount;
      resizeHead(c, amount, true);
      change.before = {s - f, s};
      change.after = SecondsSpan{s - f, s};
    }
  } else {
    if (ripple && story) {
      change.tracks = tracksTouching({s, s + f});
      out.splices.push_back(*removeRange(MediaRange(start, amount), true));
      restoreEdges(untouched, false);
      change.after = SecondsSpan{s, s};
    } else if (ripple) {
      resizeHead(clip(), amount, false);
      shift(end, MediaTime::zero - amount, untouched.id, track);
      change.after = SecondsSpan{s, s};
    } else {
      Clip& c = clip();
      c.start += amount;
      resizeHead(c, amount, false);
      change.after = SecondsSpan{s, s + f};
    }
    change.before = {s, s + f};
  }
  out.changes.push_back(std::move(change));
  return out;
}

}  // namespace korvessan
