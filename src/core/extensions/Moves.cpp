// Moves on the story picture: punch-ins that step the framing on every jump
// cut, a punch in for one line, and slow pushes on long still shots, all
// framed toward the face.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"
#include "core/extensions/LayoutGeometry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// Halves away from zero; never a negative zero.
double roundedTo4(double v) {
  // Adding positive zero turns a rounded -0.0 into 0.0 and leaves other values as they are.
  return LayoutGeometry::round4(v) + 0.0;
}

// The g format drops trailing zeros, so 1.15 reads "1.15×" and 1.0 reads "1×".
std::string timesText(double v) {
  return fmt::format("{:g}\u00d7", v);
}

// The layout pointer or optional is tested before it is read, so a clip without a layout gives
// false. Layer 0, where the story picture sits, doesn't count.
bool youCamera(const Clip& c) {
  return c.layer >= 1 && c.layout && c.layout->layout.kind == FrameLayout::Kind::you &&
         c.layout->role == ClipLayout::Role::camera;
}

}  // namespace

// Returns copies in play order, so callers can go on using them while fullFrame inserts into
// clips(). The overlap test is strict at both ends: a shot that merely touches the stretch is left
// out, and one that overlaps it in part comes back whole.
std::vector<Clip> EditWork::storyClips(const MediaRange& stretch) const {
  std::vector<Clip> out;
  const MediaTime end = stretch.end();
  for (const Clip& c : clips())
    if (isStory(c) && c.start < end && stretch.start < c.end()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
  return out;
}

// One upper clip with a layout, of whatever kind, must cover the whole clip by itself, give or
// take half a frame. Two that cover it between them don't count.
bool EditWork::hidden(const Clip& clip) const {
  const double half = frame() / 2;
  for (const Clip& c : clips())
    if (c.layer >= 1 && c.layout && c.start.seconds() <= clip.start.seconds() + half &&
        c.end().seconds() >= clip.end().seconds() - half)
      return true;
  return false;
}

// Finds what carries the picture during a story shot. Camera clips running past the shot's edges
// are first cut there, so that a new framing can't leak into the neighbouring shots. The indexes
// returned point into clips() and hold only until clips are next inserted or removed.
std::vector<size_t> EditWork::fullFrame(const Clip& story) {
  const double half = frame() / 2;
  for (const MediaTime& T : {story.start, story.end()}) {
    const double t = T.seconds();
    // The insert shifts the list and invalidates the reference c, so the scan starts over after a
    // split. It ends because the two halves meet at T, and a clip that starts or ends at T fails
    // the test below.
    for (bool again = true; again;) {
      again = false;
      auto& list = clips();
      for (size_t i = 0; i < list.size(); ++i) {
        const Clip& c = list[i];
        // A clip must reach more than half a frame past T on both sides to be cut, which avoids
        // slivers when its edge already sits on the shot's edge.
        if (!youCamera(c) || !(c.start.seconds() < t - half) || !(c.end().seconds() > t + half)) continue;
        auto [left, right] = EditReducer::split(c, T);
        list[i] = std::move(left);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(right));
        again = true;
        break;
      }
    }
  }
  std::vector<size_t> out;
  const auto& list = clips();
  for (size_t i = 0; i < list.size(); ++i)
    if (youCamera(list[i]) && list[i].start.seconds() >= story.start.seconds() - half &&
        list[i].end().seconds() <= story.end().seconds() + half)
      out.push_back(i);
  // With no camera piece inside, the story shot itself is the one to frame, unless a layout clip
  // covers it. In that case the result is empty and callers set no framing for the shot.
  if (!out.empty() || hidden(story)) return out;
  // Looked up by id because the splits above may have moved the shot's index.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].id == story.id) return {i};
  return {};
}

// Keyframes on scale or x count as movement. A transform with fixed values, or with keys on other
// parameters alone, is still.
bool EditWork::moving(const Clip& clip) {
  const ClipEffect* t = firstEffectNamed(clip, "transform");
  return t && t->keys && (t->keys->count("scale") || t->keys->count("x"));
}

// A missing transform, a missing scale and a scale that isn't a number all read as 1.
double EditWork::scaleOf(const Clip& clip) {
  const ClipEffect* t = firstEffectNamed(clip, "transform");
  if (!t) return 1;
  auto scale = t->params.find("scale");
  return scale != t->params.end() && scale->second.is_number() ? scale->second.get<double>() : 1;
}

// The scale at which the picture covers the frame, counted from the size that just fits inside it.
// A 1920x1080 video in a 1080x1920 sequence fits at f = 0.5625, so it is 607.5 high and needs 1920
// / 607.5, about 3.16. Callers multiply their framings by this, so 1 means a full frame for
// differing shapes. Backdrop clips and clips without video use 1.
double EditWork::base(const Clip& clip) const {
  if (firstEffectNamed(clip, "backdrop")) return 1;
  const MediaAsset* a = assetOf(clip);
  if (!a || a->video.empty()) return 1;
  const double W = std::max<double>(static_cast<double>(sequence().width), 1);
  const double H = std::max<double>(static_cast<double>(sequence().height), 1);
  const double aw = std::max<double>(a->video.front().width, 1), ah = std::max<double>(a->video.front().height, 1);
  const double f = std::min(W / aw, H / ah);
  return std::max(W / (aw * f), H / (ah * f));
}

// Gives the x and y offsets, as fractions of the frame, that bring the face to its target at this
// scale. Without video, a face track for the asset or samples in the clip's source range, the
// picture stays centred.
EditWork::Offsets EditWork::faceFraming(const Clip& clip, double scale, const std::optional<std::string>& keepIn,
                                        const FaceMap& faces) const {
  const MediaAsset* a = assetOf(clip);
  if (!a || a->video.empty() || !faces || faces->empty()) return {0, 0};
  auto track = faces->find(a->id);
  if (track == faces->end()) return {0, 0};
  const std::vector<FaceSample> samples =
      track->second.within(clip.sourceRange.start.seconds(), clip.sourceRange.end().seconds());
  if (samples.empty()) return {0, 0};

  const double W = std::max<double>(static_cast<double>(sequence().width), 1);
  const double H = std::max<double>(static_cast<double>(sequence().height), 1);
  const double aw = a->video.front().width, ah = a->video.front().height;
  const double f = std::min(H / ah, W / aw);
  // The scaled picture's width and height as multiples of the frame's; above 1 it hangs over the
  // edges.
  const double sW = scale * f * aw / W, sH = scale * f * ah / H;
  std::vector<double> xs, ys;
  for (const FaceSample& s : samples) {
    xs.push_back(s.x);
    ys.push_back(s.y);
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  // The median keeps a few stray detections from pulling the framing. With an even count this is
  // the upper of the two middle values.
  const double mx = xs[xs.size() / 2], my = ys[ys.size() / 2];
  const bool centred = keepIn == std::optional<std::string>("center");
  // Targets are measured from the frame's centre. "center" aims at the middle; otherwise the face
  // keeps the sideways place it has in the fitted picture and goes 0.12 of the frame to the
  // smaller-y side.
  const double tx = centred ? 0 : f * aw * (mx - 0.5) / W;
  const double ty = centred ? 0 : -0.12;
  // Limits a shift to half the overhang, so the picture's edge isn't pulled into view. At size
  // 1.15 the room is 0.075 either way; at 1 or less the offset is 0.
  auto heldWithin = [](double v, double size) {
    if (size < 1) return 0.0;
    const double room = (size - 1) / 2;
    return std::min(std::max(v, -room), room);
  };
  // With matching shapes, scale 1.15 and a face at (0.6, 0.4), x is 0.1 - 1.15 * 0.1 = -0.015 and
  // y is -0.12 + 1.15 * 0.1 = -0.005, both within the room of 0.075.
  return {roundedTo4(heldWithin(tx - sW * (mx - 0.5), sW)), roundedTo4(heldWithin(ty - sH * (my - 0.5), sH))};
}

// Gives a clip one still framing. An existing transform is copied and keeps its id and other
// parameters; a new id is made when there is none.
std::string EditWork::setFraming(size_t index, double scale, Offsets at) {
  const ClipEffect* existing = firstEffectNamed(clips()[index], "transform");
  ClipEffect effect = existing ? *existing : ClipEffect(newID("fx"), "transform");
  effect.params["scale"] = JSONValue(roundedTo4(scale));
  effect.params["x"] = JSONValue(at.first);
  effect.params["y"] = JSONValue(at.second);
  // Old keys for these three would compete with the fixed values, so they go. Keys on other
  // parameters stay, and an emptied map is removed altogether.
  if (effect.keys) {
    for (const char* name : {"scale", "x", "y"}) effect.keys->erase(name);
    if (effect.keys->empty()) effect.keys.reset();
  }
  setEffect(effect, index);
  return effect.id;
}

namespace {

// A take cut to itself: the same take (or two clips without one) meeting on the cut.
bool jump(const Clip& a, const Clip& b, double half) {
  // Half a frame of gap or overlap still counts as meeting.
  return a.assetID == b.assetID && std::fabs(a.end().seconds() - b.start.seconds()) <= half;
}

// Both spans are the same because a framing change leaves the clip's timing alone.
LocalChange changeOf(const Clip& c) {
  const SecondsSpan span{c.start.seconds(), c.end().seconds()};
  return LocalChange{span, span, {c.trackName()}};
}

}  // namespace

// Walks the shots in order and steps through the scales at jump cuts, going back to the first
// scale when the take changes or there is a gap. Shots that overlap the range in part are framed
// whole.
Outcome EditWork::punchIn(const EditOperation& op) {
  if (!op.range) badArgument("range is the stretch whose jump cuts change framing, {start, end} in cut seconds.");
  const std::vector<double> scales = op.scales.value_or(std::vector<double>{1, 1.15});
  bool scalesOK = scales.size() >= 2;
  // Written as positive comparisons so that NaN fails too.
  for (double s : scales) scalesOK = scalesOK && s >= 1 && s <= 3;
  if (!scalesOK) badArgument("scales lists two or more framings from 1 to 3, like [1, 1.15].");
  if (op.keepIn && *op.keepIn != "thirds" && *op.keepIn != "center") badArgument("keepIn is thirds or center.");
  const MediaTime start = snap(op.range->start), end = snap(op.range->end());
  const std::vector<Clip> stories = storyClips(MediaRange(start, end - start));
  if (stories.empty()) badArgument("There's no picture on V1 between " + tc(start) + " and " + tc(end) + ".");

  const double half = frame() / 2;
  const size_t n = scales.size();
  // Carries on from the shot just before the range, so the first cut also changes framing. With
  // scales 1 and 1.15, a previous shot at 1.15 matches j = 1 and gives k = 0, so the first shot
  // gets 1. With no jump or no matching scale, k stays 0.
  size_t k = 0;
  for (const Clip& c : clips()) {
    if (c.kind != ClipKind::video || c.layer != 0 || !c.assetID ||
        std::fabs(c.end().seconds() - stories.front().start.seconds()) > half)
      continue;
    if (jump(c, stories.front(), half)) {
      // Dividing by base turns the stored scale back into the terms of the scales list.
      const double relative = scaleOf(c) / base(c);
      for (size_t j = 0; j < n; ++j)
        if (std::fabs(scales[j] - relative) <= 0.005) {
          k = (j + 1) % n;
          break;
        }
    }
    break;
  }

  const std::string keepIn = op.keepIn.value_or("thirds");
  const FaceMap faces = op.resolved ? op.resolved->faces : std::nullopt;
  std::vector<std::string> leftAlone;
  Outcome out;
  for (size_t s = 0; s < stories.size(); ++s) {
    const Clip& story = stories[s];
    // Stepped before the moving test, so a shot that is left alone still takes its turn in the
    // cycle.
    if (s > 0) k = jump(stories[s - 1], story, half) ? (k + 1) % n : 0;
    if (moving(story)) {
      leftAlone.push_back(label(story));
      continue;
    }
    for (size_t i : fullFrame(story)) {
      // A camera piece can have its own keyframes even when the story shot holds still.
      if (moving(clips()[i])) continue;
      const double scale = scales[k] * base(clips()[i]);
      setFraming(i, scale, faceFraming(clips()[i], scale, keepIn, faces));
    }
    out.changes.push_back(changeOf(story));
    out.clipIDs.push_back(story.id);
  }

  std::string listed;
  for (double s : scales) listed += (listed.empty() ? "" : ", ") + timesText(s);
  out.summary = "Punched in on the cuts " + tc(start) + "\u2013" + tc(end) + ": " + listed;
  if (!leftAlone.empty()) {
    const bool one = leftAlone.size() == 1;
    std::string names;
    for (const std::string& name : leftAlone) names += (names.empty() ? "" : ", ") + name;
    out.warnings.push_back(names + " already move" + (one ? "s" : "") + ", so I left " + (one ? "it" : "them") +
                           " as " + (one ? "it is" : "they are") + ".");
  }
  return out;
}

// Cuts the line out of its shot and reframes that piece, so the picture before and after keeps its
// framing.
Outcome EditWork::emphasisPunch(const EditOperation& op) {
  if (!op.range) badArgument("range is the line to punch in on, {start, end} in cut seconds.");
  const double scale = op.scale.value_or(1.3);
  if (!(scale >= 1.05 && scale <= 3)) badArgument("scale is 1.05 to 3.");
  const MediaTime start = snap(op.range->start), end = snap(op.range->end());
  const FrameRate rate = sequence().frameRate;
  // The floor is six frames, as an exact fraction: at 24 frames a second, 6 * 1 / 24 = 0.25 s. An
  // end before the start fails here too.
  if (end - start < MediaTime(6 * static_cast<int64_t>(rate.denominator), rate.numerator))
    badArgument("Punch in on a line of at least a quarter of a second.");
  const std::vector<Clip> stories = storyClips(MediaRange(start, end - start));
  if (stories.empty() || stories.front().start > start || stories.front().end() < end)
    badArgument("The line from " + tc(start) + " to " + tc(end) +
                " has to sit inside one shot on V1. Punch in on each shot's part.");
  const Clip& shot = stories.front();
  if (moving(shot))
    badArgument(label(shot) + " already moves (a push or a follow). Take that off first, or punch in on another line.");

  auto& list = clips();
  // shot is a copy, so the live clip has to be found by id before it can be split.
  auto found = std::find_if(list.begin(), list.end(), [&](const Clip& c) { return c.id == shot.id; });
  if (found == list.end()) badArgument("There's no shot there.");
  size_t i = static_cast<size_t>(found - list.begin());
  const double half = frame() / 2;
  // The start is cut first, and i moves on to the right half. The cut at the end then leaves the
  // line in the left half, so i stays right. An edge within half a frame isn't cut.
  if (list[i].start.seconds() < start.seconds() - half) {
    auto [left, right] = EditReducer::split(list[i], start);
    list[i] = std::move(left);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(right));
    ++i;
  }
  if (list[i].end().seconds() > end.seconds() + half) {
    auto [left, right] = EditReducer::split(list[i], end);
    list[i] = std::move(left);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(right));
  }
  // Copied because fullFrame may insert into the list, which would leave a reference dangling.
  const Clip line = list[i];
  const std::string keepIn = op.keepIn.value_or("thirds");
  const FaceMap faces = op.resolved ? op.resolved->faces : std::nullopt;
  for (size_t j : fullFrame(line)) {
    const double s = scale * base(clips()[j]);
    setFraming(j, s, faceFraming(clips()[j], s, keepIn, faces));
  }

  Outcome out;
  out.summary = "Punched in to " + timesText(scale) + " on " + tc(start) + "\u2013" + tc(end);
  const SecondsSpan span{start.seconds(), end.seconds()};
  out.changes.push_back(LocalChange{span, span, {line.trackName()}});
  out.clipIDs.push_back(line.id);
  return out;
}

// Picks the shots first and edits them afterwards, so that nothing is changed when no shot
// qualifies.
Outcome EditWork::slowPush(const EditOperation& op) {
  if (!op.range) badArgument("range is the stretch whose long shots push in, {start, end} in cut seconds.");
  const std::vector<double> scales = op.scales.value_or(std::vector<double>{1, 1.05});
  if (scales.size() != 2 || !(scales[0] >= 1 && scales[0] <= 3) || !(scales[1] >= 1 && scales[1] <= 3) ||
      !(scales[0] < scales[1]))
    badArgument("scales is where the push starts and ends, like [1, 1.05].");
  const double longerThan = op.longerThan.value_or(8);
  if (!(longerThan >= 0 && longerThan < 600)) badArgument("longerThan is the shortest shot to push in on, in seconds.");
  const double from = scales[0], to = scales[1];
  const MediaTime start = snap(op.range->start), end = snap(op.range->end());

  std::vector<Clip> pushed;
  // A shot must be long enough, still, and already at the starting scale. From 1 with a base of
  // 1.3333, a stored scale of 1.3333 passes, while 1 gives 0.75 and is skipped. The small
  // allowance lets an 8 s shot through when its length comes out a hair under 8.
  for (const Clip& c : storyClips(MediaRange(start, end - start)))
    if (c.duration().seconds() >= longerThan - 0.000001 && !moving(c) &&
        std::fabs(scaleOf(c) / base(c) - from) <= 0.005)
      pushed.push_back(c);
  if (pushed.empty())
    badArgument("No shot between " + tc(start) + " and " + tc(end) + " is " + fmt::format("{:g}", longerThan) +
                " s or longer and holding still at " + timesText(from) + ".");

  const std::string keepIn = op.keepIn.value_or("thirds");
  const FaceMap faces = op.resolved ? op.resolved->faces : std::nullopt;
  Outcome out;
  for (const Clip& story : pushed) {
    for (size_t i : fullFrame(story)) {
      const Clip& c = clips()[i];
      if (moving(c)) continue;
      const double b = base(c);
      // Both framings use the same source range and so the same median face; just the scale and
      // the room to shift differ.
      const Offsets a = faceFraming(c, from * b, keepIn, faces), z = faceFraming(c, to * b, keepIn, faces);
      const ClipEffect* existing = firstEffectNamed(c, "transform");
      ClipEffect effect = existing ? *existing : ClipEffect(newID("fx"), "transform");
      // Keyframes are placed in source time, from the clip's first source second to its last, not
      // in cut time.
      const double in = c.sourceRange.start.seconds(), outAt = c.sourceRange.end().seconds();
      // The fixed values repeat the first keyframe.
      effect.params["scale"] = JSONValue(roundedTo4(from * b));
      effect.params["x"] = JSONValue(a.first);
      effect.params["y"] = JSONValue(a.second);
      if (!effect.keys) effect.keys.emplace();
      (*effect.keys)["scale"] = {Keyframe(in, roundedTo4(from * b)), Keyframe(outAt, roundedTo4(to * b))};
      (*effect.keys)["x"] = {Keyframe(in, a.first), Keyframe(outAt, z.first)};
      (*effect.keys)["y"] = {Keyframe(in, a.second), Keyframe(outAt, z.second)};
      setEffect(effect, i);
    }
    out.changes.push_back(changeOf(story));
    out.clipIDs.push_back(story.id);
  }
  out.summary = "Pushed in " + timesText(from) + " to " + timesText(to) + " on " + std::to_string(pushed.size()) +
                " long shot" + (pushed.size() == 1 ? "" : "s");
  return out;
}

}  // namespace korvessan
