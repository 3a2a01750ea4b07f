// The frame work of a study: the text on screen once a second, the second
// look at every detected cut, and the middle frame of every shot. Frames are
// read a batch at a time and analysed four at a time on the vision threads.

#include "media/checks/LayoutAnalysis.hpp"
#include "media/index/ShotDetector.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/studies/VideoStudying.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace korvessan::VideoStudying {

namespace {

// Reads frames at chosen times and turns them into on-screen text, confirmed cuts and a summary of
// the shots' middle frames. The three frame passes share one pattern: slice the times, read a
// batch, hand it to each() and append the results in time order. A batch that can't be read
// doesn't end the study: its looks and middles stay empty and its cuts are kept unchecked. A stop
// is different and leaves every pass as the "cancelled" error. What the passes return lines up by
// index with the times they were given, which the callers rely on.
constexpr size_t perBatch = 12;
constexpr int frameSize = 1280;

double secondsOf(const MediaAsset& asset) {
  return asset.duration.timescale < 1 ? NAN : asset.duration.seconds();
}

Lines readOrNothing(const vision::Picture& picture) {
  try {
    // An exception leaving a body would make each() stop the others and fail the whole pass, so a
    // frame whose text can't be read counts as one without text.
    return text(picture);
  } catch (const std::exception&) {
    return {};
  }
}

void check(const std::stop_token& stop) {
  if (stop.stop_requested()) throw cancelled();
}

// The frames of the batch, one per time, or none when any can't be read.
std::vector<SourceFrames::Frame> batch(const MediaAsset& asset, const std::vector<double>& times, double tolerance,
                                       const std::stop_token& stop) {
  std::vector<SourceFrames::Frame> frames;
  try {
    frames = SourceFrames::frames(asset, times, frameSize, tolerance, stop);
  } catch (const std::exception&) {
    // A stop may be what broke the read. Checking it here keeps a cancelled study from passing for
    // one with unreadable frames.
    check(stop);
    return {};
  }
  // All or nothing, because callers match frames to times by index and dereference every one. A
  // short list would shift the results that follow the gap.
  if (frames.size() != times.size() ||
      std::any_of(frames.begin(), frames.end(), [](const SourceFrames::Frame& f) { return !f || f->empty(); }))
    return {};
  return frames;
}

}  // namespace

// --- On-screen text ----------------------------------------------------------------------

std::vector<Look> looks(const MediaAsset& asset, const Fraction& progress, std::stop_token stop) {
  std::vector<Look> out;
  if (asset.video.empty() || asset.isImage) return out;
  const double d = secondsOf(asset);
  std::vector<double> times;
  // A video of 3.2 seconds is looked at at 0.5, 1.5 and 2.5; one of 0.6 seconds just once, at 0.3.
  if (d >= 1)
    for (double t = 0.5; t < d; t += 1) times.push_back(t);
  else
    times.push_back(d / 2);
  for (size_t begin = 0; begin < times.size(); begin += perBatch) {
    check(stop);
    const std::vector<double> group(times.begin() + std::ptrdiff_t(begin),
                                    times.begin() + std::ptrdiff_t(std::min(times.size(), begin + perBatch)));
    const std::vector<SourceFrames::Frame> frames = batch(asset, group, 0.25, stop);
    const std::vector<Lines> read = each(
        frames, [](const SourceFrames::Frame& f, std::stop_token) { return readOrNothing(*f); }, stop);
    // Every time gets its look even when the batch failed, so the size of out also tells how many
    // times are done.
    for (size_t i = 0; i < group.size(); ++i)
      out.push_back({group[i], read.size() == group.size() ? read[i] : Lines{}});
    if (progress) progress(double(out.size()) / double(std::max<size_t>(times.size(), 1)));
  }
  return out;
}

// --- Picture cuts ------------------------------------------------------------------------

std::optional<vision::Picture> covered(const vision::Picture& picture, const Lines& lines) {
  if (picture.empty()) return std::nullopt;
  // Painting happens on a scaled copy, so the frame itself stays as it was. The text boxes are
  // fractions of the picture and fit any size.
  vision::Picture copy = SourceFrames::scaled(picture, 512);
  const int w = copy.width, h = copy.height;
  if (w <= 0 || h <= 0 || copy.rgba.size() < size_t(w) * size_t(h) * 4) return std::nullopt;
  // The matrix borrows the copy's pixels instead of owning its own: painting on it changes copy,
  // which mustn't be resized while it is in use.
  cv::Mat surface(h, w, CV_8UC4, copy.rgba.data());
  for (const ScreenReader::Read& line : lines) {
    // Each box grows by half the line's height on all sides. In a 512 by 288 picture, a line from
    // 0.25 to 0.75 across and 0.1 to 0.15 up grows by 7.2 pixels and covers columns 120 to 392 and
    // rows 237 to 267.
    const double grow = line.rect.height * h / 2;
    const double left = line.rect.x * w - grow, right = line.rect.maxX() * w + grow;
    // The boxes count up from the bottom; the rows count down from the top.
    const double top = h - (line.rect.maxY() * h + grow), bottom = h - (line.rect.y * h - grow);
    const int x0 = std::clamp(int(std::floor(left)), 0, w), x1 = std::clamp(int(std::ceil(right)), 0, w);
    const int y0 = std::clamp(int(std::floor(top)), 0, h), y1 = std::clamp(int(std::ceil(bottom)), 0, h);
    // A box wholly outside the picture is clamped to no width or height and is skipped.
    if (x1 > x0 && y1 > y0) surface(cv::Rect(x0, y0, x1 - x0, y1 - y0)).setTo(cv::Scalar(128, 128, 128, 255));
  }
  // Alpha is made opaque everywhere, so that transparency can't make two pictures differ.
  for (size_t i = 3; i < copy.rgba.size(); i += 4) copy.rgba[i] = 255;
  return copy;
}

// Tells whether the picture itself changes at a cut, or only the text on it. The text of both
// frames is covered in both, so a caption present in just one leaves the same grey patch in each.
// The brightness test comes first because it needs no reading. Whenever the comparison can't be
// made the answer is true, which keeps the cut.
bool differs(const vision::Picture& before, const vision::Picture& after) {
  const bool darkBefore = SourceFrames::luminance(before) < ShotDetector::black;
  const bool darkAfter = SourceFrames::luminance(after) < ShotDetector::black;
  if (darkBefore != darkAfter) return true;
  Lines lines = readOrNothing(before);
  const Lines later = readOrNothing(after);
  lines.insert(lines.end(), later.begin(), later.end());
  // Without text there is nothing that could have fooled the detector, so its cut stands.
  if (lines.empty()) return true;
  const std::optional<vision::Picture> a = covered(before, lines);
  const std::optional<vision::Picture> b = covered(after, lines);
  if (!a || !b) return true;
  try {
    return ShotDetector::distance(ShotDetector::featurePrint(*a), ShotDetector::featurePrint(*b)) >
           ShotDetector::threshold;
  } catch (const std::exception&) {
    return true;
  }
}

// The ranges are taken to follow on from each other, since only the starts of the later ones
// become cuts. The result spans the same time with fewer pieces: 0–3, 3–8 and 8–10 become 0–8 and
// 8–10 when the cut at 3 is dropped.
Ranges pictureCuts(const MediaAsset& asset, const Ranges& ranges, const Fraction& progress, std::stop_token stop) {
  if (ranges.size() < 2) return ranges;
  std::vector<double> cuts;
  for (size_t i = 1; i < ranges.size(); ++i) cuts.push_back(ranges[i].first);
  std::vector<double> kept;
  check(stop);
  for (size_t begin = 0; begin < cuts.size(); begin += perBatch) {
    const size_t end = std::min(cuts.size(), begin + perBatch);
    std::vector<double> times;
    for (size_t i = begin; i < end; ++i) {
      // Two times per cut, just before and just after, so a full batch reads 24 frames. The frames
      // of the batch's cut k sit at 2k and 2k + 1, which is how they are paired below.
      times.push_back(cuts[i] - 0.1);
      times.push_back(cuts[i] + 0.1);
    }
    const std::vector<SourceFrames::Frame> frames = batch(asset, times, 0, stop);
    if (frames.empty()) {
      kept.insert(kept.end(), cuts.begin() + std::ptrdiff_t(begin), cuts.begin() + std::ptrdiff_t(end));
    } else {
      std::vector<std::pair<SourceFrames::Frame, SourceFrames::Frame>> pairs;
      for (size_t i = 0; i + 1 < frames.size(); i += 2) pairs.push_back({frames[i], frames[i + 1]});
      const std::vector<bool> changed = each(
          pairs, [](const auto& pair, std::stop_token) { return differs(*pair.first, *pair.second); }, stop);
      for (size_t i = begin; i < end; ++i)
        if (changed[i - begin]) kept.push_back(cuts[i]);
    }
    if (progress) progress(double(end) / double(cuts.size()));
    // A stop that comes after the last batch no longer cancels here; the finished ranges are
    // returned.
    if (end < cuts.size()) check(stop);
  }
  Ranges out;
  double start = ranges.front().first;
  for (double cut : kept) {
    out.push_back({start, cut});
    start = cut;
  }
  out.push_back({start, ranges.back().second});
  return out;
}

// --- Framing and tone --------------------------------------------------------------------

std::string framing(double height) {
  // A face 0.33 of the frame high is close, 0.2 is medium and 0.1 is wide. Both limits belong to
  // the larger framing.
  return height >= 0.33 ? "close" : height >= 0.15 ? "medium" : "wide";
}

Tone tone(const vision::Picture& picture) {
  // Starts out black, so a picture that is empty or has too few bytes for its size measures as
  // zero throughout.
  cv::Mat small(36, 64, CV_8UC3, cv::Scalar(0, 0, 0));
  if (!picture.empty() && picture.rgba.size() >= size_t(picture.width) * size_t(picture.height) * 4) {
    // OpenCV takes no const pixels here, but the conversion only reads them and writes to its own
    // matrix.
    cv::Mat rgba(picture.height, picture.width, CV_8UC4, const_cast<unsigned char*>(picture.rgba.data()));
    cv::Mat rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    cv::resize(rgb, small, cv::Size(64, 36), 0, 0, cv::INTER_LINEAR);
  }
  double sumY = 0, sumY2 = 0, sumS = 0, sumW = 0;
  for (int row = 0; row < 36; ++row) {
    const auto* p = small.ptr<unsigned char>(row);
    for (int col = 0; col < 64; ++col, p += 3) {
      const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
      // The Rec. 709 weights, applied to the stored values as they are.
      const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      const double high = std::max({r, g, b}), low = std::min({r, g, b});
      sumY += y;
      sumY2 += y * y;
      // Black has no saturation, and the test avoids dividing by zero. A pixel of 200, 100, 100
      // gives 0.5.
      sumS += high > 0 ? (high - low) / high : 0;
      sumW += r - b;
    }
  }
  constexpr double count = 64 * 36;
  Tone out;
  out.brightness = sumY / count;
  // Variance as the mean of the squares less the square of the mean: half black and half white
  // gives 0.5 - 0.25, a contrast of 0.5. Rounding can take a flat picture slightly below zero,
  // where the root would be NaN.
  const double spread = sumY2 / count - out.brightness * out.brightness;
  out.contrast = spread > 0 ? std::sqrt(spread) : 0;
  out.saturation = sumS / count;
  out.warmth = sumW / count;
  return out;
}

namespace {

// Face, text and tone are found independently, so a failed face search still leaves the other two.
// The face is sought in a smaller copy, while text is read from the frame as it came.
Middle middleOf(const vision::Picture& frame) {
  Middle middle;
  try {
    if (auto face = LayoutAnalysis::largestFace(SourceFrames::scaled(frame, 640)))
      middle.face = Face{face->x, face->y, face->h};
  } catch (const std::exception&) {
    // No detector, no face: the shot counts as one without.
  }
  const Lines lines = readOrNothing(frame);
  middle.tone = tone(frame);
  middle.text = brief(ScreenReader::ordered(lines, frame.height));
  return middle;
}

}  // namespace

std::vector<Middle> middles(const MediaAsset& asset, const std::vector<double>& times, const Fraction& progress,
                            std::stop_token stop) {
  // A still image or a file without video still gets one empty Middle per time, so index i keeps
  // meaning shot i.
  if (asset.video.empty() || asset.isImage) return std::vector<Middle>(times.size());
  std::vector<Middle> out;
  for (size_t begin = 0; begin < times.size(); begin += perBatch) {
    check(stop);
    const std::vector<double> group(times.begin() + std::ptrdiff_t(begin),
                                    times.begin() + std::ptrdiff_t(std::min(times.size(), begin + perBatch)));
    const std::vector<SourceFrames::Frame> frames = batch(asset, group, 0.1, stop);
    std::vector<Middle> read = each(
        frames, [](const SourceFrames::Frame& f, std::stop_token) { return middleOf(*f); }, stop);
    // An unreadable batch gives no results at all; empty ones take their place to keep the later
    // shots aligned.
    if (read.size() != group.size()) read.assign(group.size(), Middle{});
    out.insert(out.end(), read.begin(), read.end());
    if (progress) progress(double(out.size()) / double(std::max<size_t>(times.size(), 1)));
  }
  return out;
}

VideoStudy::Picture picture(const std::vector<Middle>& middles) {
  VideoStudy::Picture out;
  // Framing shares are taken over every shot, so a frame that couldn't be read counts as one
  // without a face. Tone is averaged only over the shots that have one. With no shots the divisor
  // is 1 and everything stays zero.
  const double n = middles.empty() ? 1 : double(middles.size());
  size_t pairs = 0, punches = 0, toned = 0;
  for (size_t i = 0; i < middles.size(); ++i) {
    const Middle& m = middles[i];
    if (!m.face) {
      out.noFace += 1;
    } else {
      const std::string label = framing(m.face->h);
      (label == "close" ? out.close : label == "medium" ? out.medium : out.wide) += 1;
    }
    if (m.tone) {
      ++toned;
      out.brightness += m.tone->brightness;
      out.contrast += m.tone->contrast;
      out.saturation += m.tone->saturation;
      out.warmth += m.tone->warmth;
    }
    if (i == 0) continue;
    const Middle& p = middles[i - 1];
    if (!p.face || !m.face) continue;
    // Only neighbouring shots whose faces sit in nearly the same place are compared. The negated
    // test also turns away a distance that is NaN.
    if (!(std::hypot(p.face->x - m.face->x, p.face->y - m.face->y) < 0.12)) continue;
    ++pairs;
    // A face going from 0.20 to 0.22 changes by 0.1 and counts. So does one that shrinks, since
    // the size of the change is what's measured.
    if (std::abs(m.face->h - p.face->h) / p.face->h >= 0.08) ++punches;
  }
  out.close /= n;
  out.medium /= n;
  out.wide /= n;
  out.noFace /= n;
  out.punchIns = pairs == 0 ? 0 : double(punches) / double(pairs);
  const double t = double(std::max<size_t>(toned, 1));
  out.brightness /= t;
  out.contrast /= t;
  out.saturation /= t;
  out.warmth /= t;
  return out;
}

}  // namespace korvessan::VideoStudying
