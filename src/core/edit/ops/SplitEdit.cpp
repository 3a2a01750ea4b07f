// J- and L-cuts: the sound of one side of a cut leads or carries over it.

#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"

namespace korvessan {

Outcome EditWork::splitEdit(const EditOperation& op) {
  EditPoint point = editPoint(op.editPoint, true);
  if (!op.lead || (*op.lead != "sound" && *op.lead != "picture"))
    badArgument("lead is sound (a J-cut) or picture (an L-cut).");
  if (!op.frames || *op.frames < 0)
    badArgument("frames is how far the sound leads or carries; 0 makes it a straight cut again.");
  double d = frameAmount(*op.frames).seconds();
  auto hasSound = [&](const Clip& c) {
    const MediaAsset* a = c.hold ? nullptr : assetOf(c);
    return a && !a->audio.empty();
  };
  const Clip left = clips()[*point.left];
  const Clip right = clips()[point.right];
  if (!hasSound(left) && !hasSound(right)) badArgument("Neither clip has sound.");

  Outcome out;
  Clip& l = clips()[*point.left];
  Clip& r = clips()[point.right];
  if (*op.frames == 0) {
    l.soundTail.reset();
    r.soundLead.reset();
    out.summary = "Made the cut into " + label(right) + " straight";
  } else if (*op.lead == "sound") {
    double room = handleBefore(right);
    if (!(d <= room + 0.000001))
      badArgument(label(right) + " has only " + framesText(room) + " before its in point for its sound to lead.");
    if (!(frame() - kTimeTolerance <= left.duration().seconds() - d))
      badArgument(label(left) + " is shorter than that.");
    r.soundLead = d;
    l.soundTail = -d;
    out.summary = "J-cut: " + label(right) + "\u2019s sound starts " + framesText(d) + " early";
  } else {
    double room = handleAfter(left);
    if (!(d <= room + 0.000001))
      badArgument(label(left) + " has only " + framesText(room) + " after its out point for its sound to carry.");
    if (!(frame() - kTimeTolerance <= right.duration().seconds() - d))
      badArgument(label(right) + " is shorter than that.");
    l.soundTail = d;
    r.soundLead = -d;
    out.summary = "L-cut: " + label(left) + "\u2019s sound carries " + framesText(d) + " over";
  }
  double cut = right.start.seconds();
  out.changes.push_back(LocalChange{{cut - d, cut + d}, SecondsSpan{cut - d, cut + d}, {"A1"}});
  return out;
}

}  // namespace korvessan
