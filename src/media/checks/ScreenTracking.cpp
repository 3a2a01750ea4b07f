// Screens in a shot: found, followed through its pictures, and turned into
// the corner tracks of a pin or the keys of a push into the screen.

#include "core/KorvessanError.hpp"
#include "media/checks/TimelineAnalysis.hpp"
#include "media/checks/VisionJobs.hpp"
#include "media/threads/VisionWork.hpp"
#include "media/vision/Rectangles.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvessan::TimelineAnalysis {

namespace {

// Index c names corner c of a Quad. quad, observation and the targets in zoomThrough keep the same
// order, so changing it here alone would swap corners in the keys, which are named like "tl.x".
constexpr const char* cornerNames[] = {"tl", "tr", "br", "bl"};

[[noreturn]] void noScreen(const std::string& name) {
  throw KorvessanError("no_screen", "I couldn't find a screen, window or sign in " + name +
                                        " to use. Give corners: four [x, y] points, fractions of the frame from its "
                                        "top left (top left, top right, bottom right, bottom left).");
}

// Must run before start, which indexes four points and two numbers in each without a check of its
// own. Absent corners pass, because the screen is then looked for in the picture.
void checkCorners(const std::optional<Corners>& corners) {
  if (!corners) return;
  bool four = corners->size() == 4;
  for (const auto& point : *corners) four = four && point.size() == 2;
  if (!four)
    badArgument(
        "corners is four [x, y] points, fractions of the frame from its top left: top left, top right, bottom "
        "right, bottom left.");
}

double rounded(double v, double places) {
  double k = std::pow(10.0, places);
  return std::round(v * k) / k;
}

// The inverse of quad: a Quad counts y down from the top and a vision rectangle counts it up, so y
// 0.2 becomes 0.8. The tracker is started with this form.
vision::Rectangle observation(const Quad& q) {
  auto up = [](vision::Point p) { return vision::Point{p.x, 1 - p.y}; };
  return vision::Rectangle{up(q[0]), up(q[1]), up(q[2]), up(q[3]), 1};
}

// Takes a point from fractions of the picture to fractions of the frame; start does the opposite
// for given corners. With x −0.5 and width 2, the picture's 0.75 lands on 1, the frame's right
// edge.
vision::Point inFrame(const Placement& at, vision::Point p) {
  return {at.x + at.width * p.x, at.y + at.height * p.y};
}

}  // namespace

// Shoelace formula over the corners in order round the shape; the absolute value makes the
// direction irrelevant. The unit is the whole picture, so a quad on its four corners sums to 2 and
// gives 1.
double area(const Quad& q) {
  double sum = 0;
  for (size_t i = 0; i < 4; ++i) {
    const vision::Point &a = q[i], &b = q[(i + 1) % 4];
    sum += a.x * b.y - b.x * a.y;
  }
  return std::fabs(sum) / 2;
}

Quad quad(const vision::Rectangle& r) {
  auto down = [](vision::Point p) { return vision::Point{p.x, 1 - p.y}; };
  return {down(r.topLeft), down(r.topRight), down(r.bottomRight), down(r.bottomLeft)};
}

std::vector<Quad> quads(const vision::Picture& picture, const Engines& engines) {
  vision::RectangleRequest request;  // aspect 0.2–1, size 0.08, 8 at most, confidence 0.4, 30°
  std::vector<Quad> out;
  for (const vision::Rectangle& r : engines.rectangles().detect(picture, request)) out.push_back(quad(r));
  // Largest first, which is what lets biggest take the front. Equal areas stay in the detector's
  // order.
  std::stable_sort(out.begin(), out.end(), [](const Quad& a, const Quad& b) { return area(a) > area(b); });
  return out;
}

std::optional<Quad> biggest(const std::vector<const vision::Picture*>& pictures, const Engines& engines,
                            const std::string& name) {
  return onVisionThreads(name, [&]() -> std::optional<Quad> {
    // The order of the pictures is a preference: a later one is searched only when those before it
    // show no rectangle at all, even if its own would be larger.
    for (const vision::Picture* p : pictures) {
      std::vector<Quad> found = quads(*p, engines);
      if (!found.empty()) return found.front();
    }
    return std::nullopt;
  });
}

std::optional<Quad> start(const vision::Picture& picture, const std::optional<Corners>& corners,
                          const Placement& placement, const Engines& engines, const std::string& name) {
  if (!corners) return biggest({&picture}, engines, name);
  Quad q;
  for (size_t i = 0; i < 4; ++i)
    q[i] = {((*corners)[i][0] - placement.x) / placement.width, ((*corners)[i][1] - placement.y) / placement.height};
  return q;
}

// Where the picture lies in the frame, in fractions of the frame, from the clip's framing and the
// first effect named "transform". Only the picture's proportions matter, since its size cancels
// out: a 640 × 360 copy of a 1920 × 1080 source gives the same result. Filling a 16:9 frame with
// scale 2 gives width 2 and x −0.5.
Placement placement(const Clip& clip, Size picture, Size frame, std::optional<double> at) {
  const ClipEffect* transform = nullptr;
  if (clip.effects)
    for (const ClipEffect& e : *clip.effects)
      if (e.name == "transform") {
        transform = &e;
        break;
      }
  double scale = transform ? transform->number("scale", at, 1) : 1;
  double x = transform ? transform->number("x", at, 0) : 0;
  double y = transform ? transform->number("y", at, 0) : 0;
  double a = frame.width / picture.width, b = frame.height / picture.height;
  // The smaller ratio shows the whole picture in the frame, the larger one covers the frame and
  // lets the picture overhang.
  double s = clip.framing.scale * (clip.framing.fit ? std::min(a, b) : std::max(a, b)) * scale;
  Placement p;
  p.width = picture.width * s / frame.width;
  p.height = picture.height * s / frame.height;
  p.x = clip.framing.offsetX + 0.5 - p.width / 2 + x;
  p.y = clip.framing.offsetY + 0.5 - p.height / 2 + y;
  return p;
}

// Gives one quad for each picture, with the same index, which pin and zoomThrough rely on when
// they pair quads with times. It does its work on the calling thread; following wraps it for
// callers outside the vision threads.
Tracking follow(const Quad& first, const std::vector<const vision::Picture*>& pictures, const Engines& engines) {
  Tracking out;
  out.quads.push_back(first);
  if (pictures.size() < 2) return out;
  std::unique_ptr<vision::RectangleTracker> tracker = engines.tracker();
  // The first picture is only the tracker's reference, so its quad is the given one and the loop
  // begins at the second.
  tracker->start(*pictures.front(), observation(first));
  for (size_t i = 1; i < pictures.size(); ++i) {
    std::optional<vision::Rectangle> seen;
    try {
      seen = tracker->next(*pictures[i]);
    } catch (const std::exception&) {
      // A failed look counts as a lost picture, as a weak one does.
    }
    if (seen && seen->confidence > 0.3) {
      out.quads.push_back(quad(*seen));
    } else {
      ++out.lost;
      // Repeating the last quad keeps the indexes in step with the pictures, and the screen stands
      // still until it is seen again.
      out.quads.push_back(out.quads.back());
    }
  }
  return out;
}

Tracking following(const Quad& first, const std::vector<const vision::Picture*>& pictures, const Engines& engines) {
  return visionThreads().perform([&] { return follow(first, pictures, engines); });
}

// Each value is paired with the time at its index, and the longer of the two lists is cut to the
// shorter. Times keep six decimals and values four.
Keys keys(const std::vector<double>& times, const std::map<std::string, std::vector<double>>& tracks) {
  Keys out;
  for (const auto& [name, values] : tracks) {
    std::vector<Keyframe>& list = out[name];
    for (size_t i = 0; i < std::min(times.size(), values.size()); ++i)
      list.push_back(Keyframe(rounded(times[i], 6), rounded(values[i], 4)));
  }
  return out;
}

// Works on the stretch of the timeline that both clips cover, reads the story's source there,
// follows the screen, and puts each corner into the frame. The keys carry timeline seconds.
ResolvedValues pin(const Clip& clip, const Clip& story, const MediaAsset& asset, const std::optional<Corners>& corners,
                   Size frame, double fps, std::stop_token stop, const Engines& engines) {
  checkCorners(corners);
  const double begin = std::max(clip.start.seconds(), story.start.seconds());
  const double end = std::min(clip.end().seconds(), story.end().seconds());
  if (!(begin < end)) badArgument(clip.name + " isn't over " + story.name + ".");
  const double from = story.sourceTime(MediaTime::fromSeconds(begin)).seconds();
  // Where both ends map to the same source time, one millisecond is still left, so frames has a
  // range to read.
  const double until = std::max(from + 0.001, story.sourceTime(MediaTime::fromSeconds(end)).seconds());
  // The rate is per source second, hence the factor of speed: at speed 2 and 30 fps, 30 pictures a
  // source second make 15 a timeline second. Long stretches are thinned to 600 pictures.
  std::vector<FrameSample> pictures =
      frames(asset, MediaRange::fromSeconds(from, until), std::min(fps, 15.0) * story.speed, 640, 600, stop);

  const double storyStart = story.start.seconds(), sourceStart = story.sourceRange.start.seconds();
  std::vector<double> times;
  // Source seconds back to timeline seconds: a picture 4 s into the source range at speed 2 stands
  // 2 s after the story's start.
  for (const FrameSample& p : pictures) times.push_back(storyStart + (p.t - sourceStart) / story.speed);
  const Size size{double(pictures.front().image.width), double(pictures.front().image.height)};
  // Worked out anew for each time, as a transform with keys moves the picture under the pin while
  // the screen stays put in the source.
  auto placedAt = [&](double t) {
    return placement(story, size, frame, story.sourceTime(MediaTime::fromSeconds(t)).seconds());
  };
  std::optional<Quad> first = start(pictures.front().image, corners, placedAt(times.front()), engines, asset.name);
  if (!first) noScreen(story.name);

  std::vector<const vision::Picture*> images;
  // These point into pictures, which must neither grow nor go away before the tracking is done.
  for (const FrameSample& p : pictures) images.push_back(&p.image);
  Tracking tracked = following(*first, images, engines);

  std::map<std::string, std::vector<double>> tracks;
  for (size_t i = 0; i < pictures.size(); ++i) {
    Placement at = placedAt(times[i]);
    for (size_t c = 0; c < 4; ++c) {
      vision::Point p = inFrame(at, tracked.quads[i][c]);
      tracks[std::string(cornerNames[c]) + ".x"].push_back(p.x);
      tracks[std::string(cornerNames[c]) + ".y"].push_back(p.y);
    }
  }
  ResolvedValues out;
  out.keys = keys(times, tracks);
  const size_t n = pictures.size();
  // Warns when more than a quarter of the pictures were lost: 11 of 40 warns with 27%, 10 of 40
  // does not.
  if (n < 4 * size_t(tracked.lost))
    out.warnings = std::vector<std::string>{"I lost the screen in " + std::to_string(size_t(tracked.lost) * 100 / n) +
                                            "% of " + story.name + "; the pin holds its last place there."};
  return out;
}

// Makes the keys of a push over the clip's last pictures, which grows until the screen fills the
// frame, along with the corner tracks that go with it. One key falls on each timeline frame from
// the start of the push to the clip's end.
ResolvedValues zoomThrough(const Clip& left, const MediaAsset& asset, double seconds,
                           const std::optional<Corners>& corners, Size frame, double fps, std::stop_token stop,
                           const Engines& engines) {
  checkCorners(corners);
  double product = std::round(seconds * fps);
  // Whole frames, from 2 to 300. Written as a negated test so that a product that isn't a number
  // also gives 2.
  int64_t n = !(product >= 2) ? 2 : product > 300 ? 300 : int64_t(product);
  const double end = left.end().seconds(), pushStart = end - double(n) / fps;
  // The small allowance keeps a push exactly as long as the clip from being refused over a
  // rounding error.
  if (!(left.start.seconds() - 0.000001 <= pushStart)) badArgument(left.name + " is shorter than the push.");
  const double from = left.sourceTime(MediaTime::fromSeconds(pushStart)).seconds();
  const double until = std::max(from + 0.001, left.sourceTime(MediaTime::fromSeconds(end)).seconds());
  std::vector<FrameSample> pictures =
      frames(asset, MediaRange::fromSeconds(from, until), std::min(fps, 30.0) * left.speed, 640, 300, stop);

  const double leftStart = left.start.seconds(), sourceStart = left.sourceRange.start.seconds();
  std::vector<double> times;
  for (const FrameSample& p : pictures) times.push_back(leftStart + (p.t - sourceStart) / left.speed);
  const Placement placed = placement(
      left, Size{double(pictures.front().image.width), double(pictures.front().image.height)}, frame, std::nullopt);
  std::optional<Quad> first = start(pictures.front().image, corners, placed, engines, asset.name);
  if (!first) first = biggest({&pictures[pictures.size() / 2].image, &pictures.back().image}, engines, asset.name);
  if (!first) noScreen(left.name);
  std::vector<const vision::Picture*> images;
  for (const FrameSample& p : pictures) images.push_back(&p.image);
  Tracking tracked = following(*first, images, engines);

  // The screen's corners in the frame at any timeline time, blended linearly between the two
  // pictures around it. Pictures at 1.0 and 1.2 s asked for 1.05 s mix with f = 0.25. Before the
  // first picture and after the last, the nearest quad holds.
  auto shown = [&](double t) {
    size_t i = 0;
    for (size_t k = times.size(); k-- > 0;)
      if (times[k] <= t + 0.000000001) {
        i = k;
        break;
      }
    size_t next = std::min(i + 1, times.size() - 1);
    // The last picture is its own neighbour, and equal times would divide by zero.
    double f = times[next] == times[i] ? 0 : std::clamp((t - times[i]) / (times[next] - times[i]), 0.0, 1.0);
    Quad q;
    for (size_t c = 0; c < 4; ++c) {
      const vision::Point &a = tracked.quads[i][c], &b = tracked.quads[next][c];
      q[c] = inFrame(placed, {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
    }
    return q;
  };
  auto bounds = [](const Quad& q) {
    std::array<double, 4> b{q[0].x, q[0].x, q[0].y, q[0].y};  // min x, max x, min y, max y
    for (const vision::Point& p : q) {
      b[0] = std::min(b[0], p.x);
      b[1] = std::max(b[1], p.x);
      b[2] = std::min(b[2], p.y);
      b[3] = std::max(b[3], p.y);
    }
    return b;
  };

  // The size at the end of the push decides the zoom. A sliver of 1% or less of the frame counts
  // as no screen and keeps the divisions below finite.
  const std::array<double, 4> cut = bounds(shown(end));
  const double w = cut[1] - cut[0], h = cut[3] - cut[2];
  if (w <= 0.01 || h <= 0.01) noScreen(left.name);
  // The larger ratio, so that the narrower side fills the frame too: 0.5 wide and 0.4 high needs
  // 2.5×, not 2×.
  const double Z = std::max(1 / w, 1 / h);
  if (Z > 8)
    badArgument(
        fmt::format("The screen in {} is only {}% of the frame; filling the frame with it would take {:.1f}\u00d7, "
                    "and 8\u00d7 is the most a transform does. Use a closer shot, or a shorter push from a closer "
                    "frame.",
                    left.name, std::llround(w * h * 100), Z));

  static constexpr double targets[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<double> keyTimes;
  std::map<std::string, std::vector<double>> tracks;
  for (int64_t k = 0; k <= n; ++k) {
    const double T = pushStart + double(k) / fps;
    keyTimes.push_back(T);
    double p = (T - pushStart) / (end - pushStart);
    p = std::isnan(p) ? 0 : std::clamp(p, 0.0, 1.0);
    // Smoothstep: no speed at either end, and exactly 0.5 halfway.
    const double s = p * p * (3 - 2 * p);
    const Quad G = shown(T);
    const std::array<double, 4> b = bounds(G);
    const double cx = (b[0] + b[1]) / 2, cy = (b[2] + b[3]) / 2;
    // Growing by a power makes the zoom look even, as equal steps of s multiply the size by the
    // same factor: for Z = 4, halfway is 2×.
    const double K = std::pow(Z, s);
    // Scaling about the frame's centre pushes the screen outwards, and the last term takes that
    // back. What remains moves the screen's centre from cx at s = 0 to 0.5 at s = 1, and both
    // offsets start at 0.
    const double x = cx + s * (0.5 - cx) - 0.5 - (cx - 0.5) * K;
    const double y = cy + s * (0.5 - cy) - 0.5 - (cy - 0.5) * K;
    tracks["scale"].push_back(K);
    tracks["x"].push_back(x);
    tracks["y"].push_back(y);
    double blend = 0;
    // Over the last 40% the corners ease from the tracked screen onto the frame's own corners, so
    // that a tilted screen still ends square on the frame. At p = 0.8, q is 0.5 and the blend is
    // half.
    if (p > 0.6) {
      double q = (p - 0.6) / 0.4;
      blend = q * q * (3 - 2 * q);
    }
    for (size_t j = 0; j < 4; ++j) {
      // The corners go through the same scale and offset as the picture, so they stay on the
      // screen while it grows.
      double px = (G[j].x - 0.5) * K + 0.5 + x, py = (G[j].y - 0.5) * K + 0.5 + y;
      px = std::clamp(px + blend * (targets[j][0] - px), -1.0, 2.0);
      py = std::clamp(py + blend * (targets[j][1] - py), -1.0, 2.0);
      tracks[std::string(cornerNames[j]) + ".x"].push_back(px);
      tracks[std::string(cornerNames[j]) + ".y"].push_back(py);
    }
  }
  ResolvedValues out;
  out.keys = keys(keyTimes, tracks);
  const size_t count = pictures.size();
  if (count < 4 * size_t(tracked.lost))
    out.warnings =
        std::vector<std::string>{"I lost the screen in " + std::to_string(size_t(tracked.lost) * 100 / count) +
                                 "% of the push; it holds its last place there."};
  return out;
}

}  // namespace korvessan::TimelineAnalysis
