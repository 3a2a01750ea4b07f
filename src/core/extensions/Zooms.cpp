// Zooms into screen recordings: the planner's arithmetic, and the two
// operations that key a screen clip's transform with it.

#include "core/extensions/Zooms.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace korvessan {

namespace ZoomPlanner {

namespace {

// places is a factor, not a number of digits: 100 keeps two decimals, so 1.837 becomes 1.84.
// Adding 0.0 turns a negative zero into plain zero.
double roundTo(double v, double places) {
  return std::round(v * places) / places + 0.0;
}

}  // namespace

std::vector<Moment> moments(std::vector<ActivitySample> samples, double from, double to, double hold) {
  std::stable_sort(samples.begin(), samples.end(),
                   [](const ActivitySample& a, const ActivitySample& b) { return a.t < b.t; });
  std::vector<ActivitySample> run;
  std::vector<Moment> out;
  auto mean = [&] {
    double cx = 0, cy = 0;
    for (const ActivitySample& s : run) {
      cx += s.cx;
      cy += s.cy;
    }
    const auto n = static_cast<double>(run.size());
    return std::pair{cx / n, cy / n};
  };
  auto close = [&](bool newPage) {
    if (run.size() >= 3) {
      Moment m;
      m.start = run.front().t;
      m.end = std::max(run.back().t, m.start + hold);
      std::tie(m.cx, m.cy) = mean();
      double x0 = run.front().x, x1 = run.front().x + run.front().w;
      double y0 = run.front().y, y1 = run.front().y + run.front().h;
      for (const ActivitySample& s : run) {
        x0 = std::min(x0, s.x);
        x1 = std::max(x1, s.x + s.w);
        y0 = std::min(y0, s.y);
        y1 = std::max(y1, s.y + s.h);
      }
      m.w = std::min(1.0, x1 - x0);
      m.h = std::min(1.0, y1 - y0);
      m.newPage = newPage;
      out.push_back(m);
    }
    run.clear();
  };
  for (const ActivitySample& s : samples) {
    if (!(from - 0.000001 <= s.t && s.t <= to + 0.000001)) continue;
    if (s.amount >= pageChange) {
      close(true);
      // Marks the last moment even when its run was closed earlier or the closing run was too
      // short to count. Its hold must not outlast the page: a moment held from 10 to 13 s with a
      // page change at 12 s ends at 12 s.
      if (!out.empty()) {
        out.back().newPage = true;
        out.back().end = std::min(out.back().end, s.t);
      }
    } else if (s.amount > 0) {
      if (!run.empty()) {
        const auto [mx, my] = mean();
        // More than 0.18 of the picture from the mean, or over 1.5 s since the last sample, starts
        // a new run with this sample.
        if (std::hypot(s.cx - mx, s.cy - my) > 0.18 || s.t - run.back().t > 1.5) close(false);
      }
      run.push_back(s);
    } else if (!run.empty() && s.t - run.back().t > 1.5) {
      close(false);
    }
  }
  close(false);
  // Holding can carry a moment into the next one, so its end is cut back to the next start.
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i].end > out[i + 1].start) out[i].end = out[i + 1].start;
  for (Moment& m : out) m.end = std::min(m.end, to);
  return out;
}

// The scale at which the moment's box fills 55% of the picture on its tighter axis: 0.25 wide and
// 0.2 high gives 2.2 and 2.75, so 2.2. A side of 0.05 or less counts as 0.05, which is where 11
// comes from. The style's limits apply last, and max wins over min.
double scale(const Moment& moment, const StyleMoves::Zoom& zoom) {
  const double fillW = moment.w > 0.05 ? 0.55 / moment.w : 11;
  const double fillH = moment.h > 0.05 ? 0.55 / moment.h : 11;
  double s = std::min(fillW, fillH);
  if (s < zoom.min) s = zoom.min;
  if (s > zoom.max) s = zoom.max;
  return roundTo(s, 100);
}

// How far to shift the scaled picture, as a fraction of the frame, to bring cx, cy to the middle
// without pulling its edge into view. Uncropped, with fit 1 and scale 2, a centre at 0.6 gives
// -0.2; one at 0.9 would need -0.8 but room stops it at -0.5.
std::pair<double, double> offset(double cx, double cy, double scale, Fitted fitted, Crop crop) {
  auto axis = [&](double c, double lo, double hi, double fit) {
    const double visible = std::max(1 - lo - hi, 0.01);
    double f = (c - lo) / visible;
    f = f < 0 ? -0.5 : std::min(f, 1.0) - 0.5;
    const double zoomed = scale * fit;
    const double room = (zoomed - 1) / 2;
    // Even scaled, the picture is smaller than the frame on this axis, so it stays centred.
    if (room < 0) return 0.0;
    return roundTo(std::min(std::max(-f * zoomed, -room), room), 10000);
  };
  return {axis(cx, crop.l, crop.r, fitted.w), axis(cy, crop.t, crop.b, fitted.h)};
}

// Turns moments, in time order, into three key lists that share their times, with groups of near
// moments starting and ending at rest. With in and out of 0.5 s and rest.scale 1, a moment from 10
// to 14 s at scale 2 gives scale keys of 1 at 9.5 s, 2 at 10 s, 2 at 14 s and 1 at 14.5 s.
Keys keys(const std::vector<Pair>& pairs, double from, double to, const StyleMoves::Zoom& zoom, Rest rest,
          const Place& place) {
  // Less than this between two moments leaves too little time to zoom out and in again, so the
  // picture pans across instead. With in and out of 0.5 s the sum is 1.3, and the floor of 2 s
  // applies.
  const double gap = std::max(zoom.in + zoom.out + 0.3, 2.0);
  std::vector<Keyframe> scales, xs, ys;
  auto add = [&](double t, double s, std::pair<double, double> at) {
    t = roundTo(std::min(std::max(t, from), to), 1000);
    // Clamping to from..to can bring two keys to the same time; the later call wins, and the three
    // lists drop their last key together so their indices still match.
    if (!scales.empty() && t <= scales.back().t + 0.000001) {
      scales.pop_back();
      xs.pop_back();
      ys.pop_back();
    }
    scales.emplace_back(t, s, std::string("smooth"));
    xs.emplace_back(t, at.first, std::string("smooth"));
    ys.emplace_back(t, at.second, std::string("smooth"));
  };
  const std::pair<double, double> still{rest.x, rest.y};
  for (size_t first = 0; first < pairs.size();) {
    size_t last = first;
    // A new page ends the group even when the next moment is near, so the next one is zoomed to
    // from rest.
    while (last + 1 < pairs.size() && !pairs[last].m.newPage && pairs[last + 1].m.start < pairs[last].m.end + gap)
      ++last;
    auto at = [&](const Pair& p) { return place(p.m, p.scale); };
    add(pairs[first].m.start - zoom.in, rest.scale, still);
    add(pairs[first].m.start, pairs[first].scale, at(pairs[first]));
    for (size_t k = first + 1; k <= last; ++k) {
      const Pair& before = pairs[k - 1];
      add(std::max(before.m.start, pairs[k].m.start - 0.5), before.scale, at(before));
      add(pairs[k].m.start, pairs[k].scale, at(pairs[k]));
    }
    add(pairs[last].m.end, pairs[last].scale, at(pairs[last]));
    add(pairs[last].m.end + zoom.out, rest.scale, still);
    first = last + 1;
  }
  // One key can't move anything. A held clip ends here, since its span is a single source time and
  // its keys collapse into one.
  if (scales.size() <= 1) return {};
  return Keys{{"scale", std::move(scales)}, {"x", std::move(xs)}, {"y", std::move(ys)}};
}

}  // namespace ZoomPlanner

namespace {

StyleMoves::Zoom zoomOf(const EditOperation& op) {
  return op.resolved && op.resolved->zoom ? *op.resolved->zoom : *StyleMoves::standard().screenZoom;
}

std::string zoomNumberText(double v) {
  return fmt::format("{:g}", v);
}

double numberIn(const JSONValue& object, const char* key, double fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

// The clip's part of the stretch in source seconds.
std::pair<double, double> sourceSpan(const Clip& c, const MediaRange& stretch) {
  const double in = c.sourceRange.start.seconds();
  if (c.hold) return {in, in};
  // Key times are source seconds, so speed counts: a clip at 10 s with source start 4 s and speed
  // 2 maps a stretch of 12 to 15 s to 8 to 14 s.
  auto at = [&](const MediaTime& t) { return in + (t - c.start).seconds() * c.speed; };
  return {at(std::max(stretch.start, c.start)), at(std::min(stretch.end(), c.end()))};
}

}  // namespace

// A clip named by id is taken without testing its kind, time or asset, and an id that isn't found
// falls through to the search. That takes video clips of the given assets that overlap the stretch
// and have the screen role; failing those, the ones on layer 0 that aren't hidden.
std::vector<size_t> EditWork::screenClips(const MediaRange& stretch, const std::set<std::string>& assets,
                                          const std::optional<std::string>& clipID) const {
  const auto& list = clips();
  if (clipID)
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].id == *clipID) return {i};
  std::vector<size_t> candidates;
  const MediaTime end = stretch.end();
  for (size_t i = 0; i < list.size(); ++i) {
    const Clip& c = list[i];
    if (c.kind == ClipKind::video && !c.hold && c.start < end && stretch.start < c.end() &&
        assets.count(c.assetID.value_or("")))
      candidates.push_back(i);
  }
  std::vector<size_t> screens;
  for (size_t i : candidates)
    if (list[i].layout && list[i].layout->role == ClipLayout::Role::screen) screens.push_back(i);
  if (!screens.empty()) return screens;
  std::vector<size_t> out;
  for (size_t i : candidates)
    if (list[i].layer == 0 && !hidden(list[i])) out.push_back(i);
  return out;
}

// Plans in source seconds and writes the result into the clip's transform effect. The moments
// callback finds what to show, and pairs gives the moments their scales. Work is done on a copy of
// the effect and stored by setEffect() at the end, so a false return leaves the clip as it was.
bool EditWork::zoomKeys(size_t index, const MediaRange& stretch, const ZoomPairs& pairs, const ZoomMoments& moments,
                        const StyleMoves::Zoom& zoom) {
  const Clip& clip = clips()[index];
  const MediaAsset* a = assetOf(clip);
  if (!a || a->video.empty()) return false;
  const double W = a->video.front().width, H = a->video.front().height;
  const auto [from, to] = sourceSpan(clip, stretch);

  const ClipEffect* existing = firstEffectNamed(clip, "transform");
  ClipEffect effect = existing ? *existing : ClipEffect(newID("fx"), "transform");
  const JSONValue* cropParams = effect.params.count("crop") ? &effect.params.at("crop") : nullptr;
  ZoomPlanner::Crop crop;
  if (cropParams) {
    crop.l = numberIn(*cropParams, "l", 0);
    crop.r = numberIn(*cropParams, "r", 0);
    crop.t = numberIn(*cropParams, "t", 0);
    crop.b = numberIn(*cropParams, "b", 0);
  }
  // A crop that leaves nothing to see has no size to fit.
  if (!(1 - crop.l - crop.r > 0) || !(1 - crop.t - crop.b > 0)) return false;
  const double seqW = static_cast<double>(sequence().width), seqH = static_cast<double>(sequence().height);
  const double vw = (1 - crop.l - crop.r) * W, vh = (1 - crop.t - crop.b) * H;
  // Scales the cropped picture to fit inside the frame: 1600 by 1000 in a 1920 by 1080 sequence
  // gives 1.08, so fitted is 0.9 wide and 1 high.
  const double fit = std::min(seqH / vh, seqW / vw);
  const ZoomPlanner::Fitted fitted{vw * fit / seqW, vh * fit / seqH};
  auto param = [&](const char* name, double fallback) {
    auto it = effect.params.find(name);
    return it != effect.params.end() && it->second.is_number() ? it->second.get<double>() : fallback;
  };
  const ZoomPlanner::Rest rest{param("scale", 1), param("x", 0), param("y", 0)};

  std::vector<ZoomPlanner::Pair> planned = pairs(moments(from, to));
  // A zoom multiplies the clip's own scale: 2 on a clip resting at 1.2 becomes 2.4. offset() needs
  // the full figure, so this comes before keys().
  for (ZoomPlanner::Pair& p : planned) p.scale *= rest.scale;
  if (planned.empty()) return false;
  ZoomPlanner::Keys keys = ZoomPlanner::keys(
      planned, from, to, zoom, rest,
      [&](const ZoomPlanner::Moment& m, double s) { return ZoomPlanner::offset(m.cx, m.cy, s, fitted, crop); });
  if (keys.empty()) return false;

  if (!effect.keys) effect.keys.emplace();
  for (const char* name : {"scale", "x", "y"}) {
    // Older keys outside the span stay and those inside it give way to the new ones, so zooming
    // the same stretch again replaces the earlier zoom.
    std::vector<Keyframe> list;
    if (auto old = effect.keys->find(name); old != effect.keys->end())
      for (const Keyframe& k : old->second)
        if (k.t < from - 0.000001 || k.t > to + 0.000001) list.push_back(k);
    for (Keyframe k : keys[name]) {
      if (std::string_view(name) == "scale") k.v = std::round(k.v * 10000) / 10000;
      list.push_back(k);
    }
    std::stable_sort(list.begin(), list.end(), [](const Keyframe& x, const Keyframe& y) { return x.t < y.t; });
    (*effect.keys)[name] = std::move(list);
  }
  setEffect(effect, index);
  return true;
}

// Makes a single moment from a resolved box, a given point or the activity on screen, in that
// order of preference, and hands it to zoomKeys() with one scale.
Outcome EditWork::zoomTo(const EditOperation& op) {
  if (!op.range)
    badArgument("range is when the zoom shows, {start, end} in cut seconds: in at the start, out by the end.");
  const StyleMoves::Zoom zoom = zoomOf(op);
  const MediaTime start = snap(op.range->start), end = snap(op.range->end());
  const MediaTime length = end - start;
  const double least = zoom.in + zoom.out + 0.3;
  if (!length.isValid() || length.seconds() < least)
    badArgument("A zoom needs at least " + zoomNumberText(least) + " s: in over " + zoomNumberText(zoom.in) +
                " s, a moment held, out over " + zoomNumberText(zoom.out) + " s.");
  if (op.scale && !(*op.scale >= 1.05 && *op.scale <= 4)) badArgument("scale is 1.05 to 4.");
  const MediaRange stretch(start, length);

  std::set<std::string> measured;
  if (op.resolved && op.resolved->activity)
    for (const auto& [id, samples] : *op.resolved->activity) measured.insert(id);
  if (op.resolved && op.resolved->assetID) measured.insert(*op.resolved->assetID);
  const std::vector<size_t> found = screenClips(stretch, measured, op.clipID);
  if (found.empty())
    badArgument("There's no screen recording showing between " + tc(start) + " and " + tc(end) + ". Name its clipID.");
  const size_t index = found.front();
  const Clip clip = clips()[index];
  const auto [from, to] = sourceSpan(clip, stretch);

  ZoomPlanner::Moment moment;
  moment.start = from;
  moment.end = to;
  const JSONValue* focus = op.focus ? &*op.focus : nullptr;
  const bool point = focus && focus->is_object() && focus->contains("x") && focus->contains("y") &&
                     focus->at("x").is_number() && focus->at("y").is_number();
  if (op.resolved && op.resolved->box && op.resolved->box->size() == 4) {
    const std::vector<double>& box = *op.resolved->box;
    moment.cx = box[0] + box[2] / 2;
    moment.cy = box[1] + box[3] / 2;
    moment.w = box[2];
    moment.h = box[3];
  } else if (point) {
    const double x = focus->at("x").get<double>(), y = focus->at("y").get<double>();
    if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1))
      badArgument("focus x and y are fractions of the picture, 0\u20131 from its top left.");
    moment.cx = x;
    moment.cy = y;
    // A point has no size, so it is given a box that scale() turns into 0.55 / 0.2 = 2.75 before
    // the style's limits.
    moment.w = 0.2;
    moment.h = 0.2;
  } else {
    std::vector<ActivitySample> active;
    if (op.resolved && op.resolved->activity)
      if (auto it = op.resolved->activity->find(clip.assetID.value_or("")); it != op.resolved->activity->end())
        for (const ActivitySample& s : it->second)
          if (from <= s.t && s.t <= to && s.amount > 0 && s.amount < ZoomPlanner::pageChange) active.push_back(s);
    if (active.empty())
      badArgument("Nothing changes on screen between " + tc(start) + " and " + tc(end) +
                  ". Give focus {x, y} or {text}.");
    double cx = 0, cy = 0, x0 = active.front().x, x1 = x0 + active.front().w, y0 = active.front().y,
           y1 = y0 + active.front().h;
    for (const ActivitySample& s : active) {
      cx += s.cx;
      cy += s.cy;
      x0 = std::min(x0, s.x);
      x1 = std::max(x1, s.x + s.w);
      y0 = std::min(y0, s.y);
      y1 = std::max(y1, s.y + s.h);
    }
    moment.cx = cx / static_cast<double>(active.size());
    moment.cy = cy / static_cast<double>(active.size());
    moment.w = x1 - x0;
    moment.h = y1 - y0;
  }
  const double scale = op.scale ? *op.scale : ZoomPlanner::scale(moment, zoom);
  // The range covers the ramps as well: for a span of 10 to 14 s with in and out of 0.5 s, the
  // moment is 10.5 to 13.5 s, and keys() puts the rest keys back at 10 and 14 s.
  moment.start = from + zoom.in;
  moment.end = to - zoom.out;
  const bool keyed = zoomKeys(
      index, stretch,
      [&](const std::vector<ZoomPlanner::Moment>& ms) {
        std::vector<ZoomPlanner::Pair> out;
        for (const ZoomPlanner::Moment& m : ms) out.push_back({m, scale});
        return out;
      },
      [&](double, double) { return std::vector<ZoomPlanner::Moment>{moment}; }, zoom);
  if (!keyed) badArgument("Can't zoom " + label(clip) + " there.");

  Outcome out;
  out.summary = "Zoomed " + zoomNumberText(scale) + "\u00d7 on screen " + tc(start) + "\u2013" + tc(end);
  const SecondsSpan span{start.seconds(), end.seconds()};
  out.changes.push_back(LocalChange{span, span, {clip.trackName()}});
  out.clipIDs.push_back(clip.id);
  return out;
}

// Plans each clip found from its own asset's samples. A clip that can't be keyed is passed over,
// and the operation fails when none could be.
Outcome EditWork::autoZoom(const EditOperation& op) {
  if (!op.range) badArgument("range is the stretch to zoom through, {start, end} in cut seconds.");
  if (!op.resolved || !op.resolved->activity)
    badArgument("autoZoom looks at the screen with Korvessan's tools; send it through korvessan_edit.");
  const StyleMoves::Zoom zoom = zoomOf(op);
  const MediaTime start = snap(op.range->start), end = snap(op.range->end());
  const MediaRange stretch(start, end - start);
  const auto& activity = *op.resolved->activity;
  std::set<std::string> measured;
  for (const auto& [id, samples] : activity) measured.insert(id);
  const std::vector<size_t> found = screenClips(stretch, measured, op.clipID);
  if (found.empty())
    badArgument("There's no screen recording showing between " + tc(start) + " and " + tc(end) + ". Name its clipID.");

  size_t total = 0;
  Outcome out;
  for (size_t index : found) {
    const Clip clip = clips()[index];
    auto it = activity.find(clip.assetID.value_or(""));
    const std::vector<ActivitySample> none;
    const std::vector<ActivitySample>& samples = it == activity.end() ? none : it->second;
    // Set by the pairs callback while zoomKeys() runs, and added to the total once that has
    // succeeded.
    size_t count = 0;
    const bool keyed = zoomKeys(
        index, stretch,
        [&](const std::vector<ZoomPlanner::Moment>& ms) {
          std::vector<ZoomPlanner::Pair> pairs;
          for (const ZoomPlanner::Moment& m : ms)
            pairs.push_back({m, op.scale ? *op.scale : ZoomPlanner::scale(m, zoom)});
          count = ms.size();
          return pairs;
        },
        [&](double from, double to) { return ZoomPlanner::moments(samples, from, to, zoom.hold); }, zoom);
    if (!keyed) continue;
    total += count;
    const SecondsSpan span{std::max(start, clip.start).seconds(), std::min(end, clip.end()).seconds()};
    out.changes.push_back(LocalChange{span, span, {clip.trackName()}});
    out.clipIDs.push_back(clip.id);
  }
  if (out.clipIDs.empty())
    badArgument("Nothing on screen between " + tc(start) + " and " + tc(end) +
                " stays in one place long enough to zoom to. Zoom to a place with zoomTo and focus {x, y} or {text}.");
  out.summary = "Zoomed to " + std::to_string(total) + " moment" + (total == 1 ? "" : "s") + " on screen " + tc(start) +
                "\u2013" + tc(end);
  return out;
}

}  // namespace korvessan
