// Picture laid over the story without moving it: a muted cutaway on V2 or
// above (a fixed stretch of a take, or the moment in sync with V1), a clip
// pinned into a screen of the shot under it, and a push into a screen that
// carries the cut through it. Screens are found and followed by the edit
// tool; what it measured arrives as keys.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/catalogue/EditCatalog.hpp"
#include "core/edit/ops/MutedSound.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvessan {

namespace {

// Half a time, exactly where its timescale allows.
MediaTime half(const MediaTime& t) {
  // Doubling the timescale keeps odd values exact: 5/30 becomes 5/60, where halving the 5 would
  // lose a part. Above half the int32 range the doubled timescale would overflow, so the time goes
  // through seconds instead.
  if (t.timescale >= 1 && t.timescale <= std::numeric_limits<int32_t>::max() / 2)
    return MediaTime(t.value, t.timescale * 2);
  return MediaTime::fromSeconds(t.seconds() / 2);
}

}  // namespace

// Absent corners pass through as absent, leaving the caller to decide whether they are needed.
// Values run from -1 to 2, not 0 to 1, so a corner may lie up to a whole frame outside the
// picture, as when a screen is partly out of shot.
std::optional<EditWork::Corners> EditWork::checkedCorners(const std::optional<Corners>& corners) {
  if (!corners) return std::nullopt;
  bool good = corners->size() == 4;
  for (const std::vector<double>& point : *corners) {
    if (point.size() != 2) good = false;
    for (double v : point)
      if (!std::isfinite(v) || v < -1 || v > 2) good = false;
  }
  if (!good)
    badArgument(
        "corners is four [x, y] points, fractions of the frame from its top left: top left, top right, bottom "
        "right, bottom left.");
  return corners;
}

// Turns the points into flat parameter names: a first point of [0.2, 0.3] becomes the first corner
// name with ".x" = 0.2 and with ".y" = 0.3. The order of the points must match pinCorners. Missing
// points or coordinates are left out.
std::map<std::string, JSONValue> EditWork::pinParams(const Corners& corners) {
  std::map<std::string, JSONValue> out;
  const auto& names = EditCatalog::pinCorners();
  for (size_t i = 0; i < corners.size() && i < names.size(); ++i) {
    if (corners[i].size() > 0) out[names[i] + ".x"] = corners[i][0];
    if (corners[i].size() > 1) out[names[i] + ".y"] = corners[i][1];
  }
  return out;
}

// The length is settled first, then the start, then the source, because centring on a cut needs
// the length and finding the moment in sync needs both.
Outcome EditWork::cutaway(const EditOperation& op) {
  const MediaAsset take = asset(op.assetID, "assetID");
  if (take.video.empty()) badArgument(take.name + " has no picture to cut away to.");

  std::optional<MediaRange> fixed;
  MediaTime length;
  if (op.sourceRange || op.range) {
    fixed = sourceRange(op.sourceRange ? op.sourceRange : op.range, take);
    length = fixed->duration;
  } else {
    // Written as a negated test so that NaN is refused along with zero and negative lengths.
    if (!op.seconds || !(*op.seconds > 0))
      badArgument(
          "Without sourceRange, seconds says how long the cutaway runs; it plays the same moment from a take in "
          "sync with V1.");
    length = snap(MediaTime::fromSeconds(*op.seconds));
  }

  MediaTime start;
  if (op.cover) {
    MediaTime cut;
    // A "|" marks an edit point, whose right-hand clip starts at the cut. Without one, cover is a
    // clip id and the cut is that clip's start.
    if (op.cover->find('|') != std::string::npos)
      cut = clips()[editPoint(op.cover, false).right].start;
    else
      cut = clips()[clipIndex(op.cover, "cover")].start;
    // Centres the cutaway on the cut: a cut at 10 s and a length of 4 s give a start of 8 s,
    // covering 8 to 12.
    start = snap(cut - half(length));
    // Near the head of the cut the cutaway keeps its length and loses its centring: a cut at 1 s
    // with 4 s to cover would start at -1, so it runs from 0 to 4.
    if (start < MediaTime::zero) start = MediaTime::zero;
  } else {
    if (!op.at) badArgument("at, or cover with an edit point, says where the cutaway goes.");
    start = snap(*op.at);
  }

  const MediaRange source = fixed ? *fixed : syncedSource(take, start, length);
  // The search starts at layer 1, which is V2, to keep V1 for the story. The clip plays at speed
  // 1, so its source duration is also the time it fills in the cut.
  const int64_t layer = firstFree(false, 1, MediaRange(start, source.duration));
  Clip clip(newID("clip"), take.id, take.name, ClipKind::video, layer, start, source, 1);
  // Marks only a source that was worked out from V1; a stretch chosen by the caller makes no claim
  // to be in sync.
  if (!fixed) clip.synced = true;
  clip.audioOverrides = mutedStreams(take);

  Outcome out;
  out.summary = "Cut away to " + label(clip) + " at " + tc(start);
  if (op.cover) out.summary += ", over the jump cut";
  out.changes.push_back(LocalChange{clipSpan(clip), clipSpan(clip), {clip.trackName()}});
  out.clipIDs.push_back(clip.id);
  clips().push_back(std::move(clip));
  return out;
}

// Stores either moving keys or fixed corners, never both: each branch clears the other kind.
// Pinning again reuses the existing pin and its id, so setEffect replaces it where it stands
// instead of adding a second.
Outcome EditWork::pin(const EditOperation& op) {
  const size_t i = clipIndex(op.clipID, "clipID");
  const Clip& clip = clips()[i];
  if (clip.kind != ClipKind::video || clip.layer < 1)
    badArgument("pin puts a clip on V2 or above into the shot under it.");
  if (op.follow && *op.follow != "screen") badArgument("follow is screen.");
  const std::optional<Corners> corners = checkedCorners(op.corners);

  const ClipEffect* existing = firstEffectNamed(clip, "pin");
  ClipEffect effect = existing ? *existing : ClipEffect(newID("fx"), "pin", {}, std::nullopt, std::nullopt);
  const std::optional<ResolvedValues>& measured = op.resolved;
  // Measured keys win even if corners were given as well. Unlike stabilize's, they go through
  // checkedKeys, so they are tested and carried into the clip's time.
  if (measured && measured->keys && !measured->keys->empty()) {
    effect.keys = checkedKeys("pin", *measured->keys, &clip, std::nullopt);
    effect.params.clear();
  } else if (corners && !op.follow) {
    effect.params = checkedParams("pin", pinParams(*corners), ParamMap{}, std::nullopt);
    effect.keys.reset();
  } else {
    badArgument(
        "Without corners, pin finds and follows the screen with Korvessan's tools; send it through "
        "korvessan_edit.");
  }
  setEffect(effect, i);

  const Clip& now = clips()[i];
  Outcome out =
      change("Pinned " + label(now) + " into the shot under it" + (effect.keys ? ", following it" : ""), now, false);
  out.effectID = effect.id;
  return out;
}

// Works in two parts that run over the same stretch before the cut: a transform on the left shot
// that pushes in, and a held still of the right shot pinned into the screen. The shots themselves
// keep their timing, so no splice is reported.
Outcome EditWork::zoomThrough(const EditOperation& op) {
  const EditPoint point = editPoint(op.editPoint, true);
  if (!point.left) badArgument("zoomThrough needs a shot on each side of the cut.");
  // Copies, so both shots can still be read as they were after the transform is stored and the
  // still is added to the clips.
  const Clip left = clips()[*point.left];
  const Clip right = clips()[point.right];
  if (left.layer != 0 || right.layer != 0 || left.kind != ClipKind::video || right.kind != ClipKind::video ||
      !right.assetID)
    badArgument("zoomThrough works at a cut on V1.");
  const std::optional<ResolvedValues>& measured = op.resolved;
  // One set of measured keys serves both parts: scale is for the push and tl.x for the pin, so
  // both have to be there.
  if (!(measured && measured->keys && !measured->keys->empty() && measured->keys->count("scale") &&
        measured->keys->count("tl.x")))
    badArgument(
        "zoomThrough finds the screen and works out the push with Korvessan's tools; send it through "
        "korvessan_edit.");
  const KeyMap& keys = *measured->keys;

  const double seconds = op.seconds.value_or(1);
  // The small allowance lets a push last exactly as long as the left shot without rounding in the
  // seconds refusing it.
  if (!(seconds >= 0.2 && seconds <= 5 && seconds <= left.duration().seconds() + 0.000001))
    badArgument("seconds is how long the push takes, 0.2\u20135, and no longer than " + label(left) + ".");
  // The push needs a transform of its own, and a clip holds only one.
  if (firstEffectNamed(left, "transform"))
    badArgument(label(left) + " already has a transform. Take it off with removeEffect, then zoom through.");

  const MediaTime cut = left.end();
  const MediaTime pushStart = snap(cut - MediaTime::fromSeconds(seconds));
  // Measured from the snapped start rather than from seconds, so the still ends exactly on the cut
  // even when snapping moved its start.
  const MediaTime pushLength = cut - pushStart;

  KeyMap push;
  // Plain names go to the transform; names with a dot, such as tl.x, are gathered further down for
  // the pin.
  for (const char* name : {"scale", "x", "y"})
    if (auto k = keys.find(name); k != keys.end()) push[name] = k->second;
  ClipEffect transform(newID("fx"), "transform", {}, checkedKeys("transform", push, &left, std::nullopt), std::nullopt);
  setEffect(transform, *point.left);

  const MediaAsset* take = assetOf(right);
  // The source is the first frame the right shot shows: one cut frame times its speed, so 0.04 s
  // at 25 fps becomes 0.08 s at speed 2. hold then stretches that frame over the whole push.
  Clip still(newID("clip"), right.assetID, right.name, ClipKind::video,
             firstFree(false, 1, MediaRange(pushStart, pushLength)), pushStart,
             MediaRange(right.sourceRange.start, MediaTime::fromSeconds(frame() * right.speed)), 1);
  still.hold = pushLength;
  // The same grade as the right shot, so the picture in the screen doesn't change color at the
  // cut.
  still.grade = right.grade;
  if (take) still.audioOverrides = mutedStreams(*take);
  std::vector<ClipEffect> effects;
  // Only the crop is taken over from the right shot's transform, under a new effect id; its other
  // parameters and keys stay behind. It goes in ahead of the pin.
  if (const ClipEffect* framed = firstEffectNamed(right, "transform"))
    if (auto crop = framed->params.find("crop"); crop != framed->params.end())
      effects.emplace_back(newID("fx"), "transform", ParamMap{{"crop", crop->second}}, std::nullopt, std::nullopt);
  KeyMap screen;
  for (const auto& [name, list] : keys)
    if (name.find('.') != std::string::npos) screen[name] = list;
  effects.emplace_back(newID("fx"), "pin", ParamMap{}, checkedKeys("pin", screen, &still, std::nullopt), std::nullopt);
  still.effects = std::move(effects);

  Outcome out;
  out.summary = "Pushed into the screen in " + label(left) + " and through to " + label(right) + " over " +
                fmt::format("{:.1f}", pushLength.seconds()) + " s";
  // The change stops at the cut, as the right shot itself isn't touched. V1 is listed for the push
  // and the upper track for the still.
  const SecondsSpan span{pushStart.seconds(), cut.seconds()};
  out.changes.push_back(LocalChange{span, span, {"V1", still.trackName()}});
  out.clipIDs.push_back(still.id);
  clips().push_back(std::move(still));
  return out;
}

}  // namespace korvessan
