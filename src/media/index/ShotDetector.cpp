#include "media/index/ShotDetector.hpp"

#include "core/KorvessanError.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/threads/VisionWork.hpp"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <memory>

namespace korvessan::ShotDetector {

namespace {

constexpr int kSide = 64;
constexpr size_t kBatch = 48;  // sample times read and printed at once: 12 s of take
constexpr int kHueBins = 8, kSaturationBins = 4, kValueBins = 4;

KorvessanError unreadable() {
  return KorvessanError("feature_print_failed", "The picture analysis couldn't read a frame.");
}

// The gradients' share of the print (squared length); the colours hold the
// rest. Gradients alone see a busy moving picture (moving bars, noise) as a
// change as large as a cut's threshold, so colour weighs more.
constexpr double kGradientShare = 0.25;

// Scaled to unit length and then by the root of its share, so the print is of unit length.
void appendPart(Print& print, const std::vector<float>& part, double share) {
  double sum = 0;
  for (float v : part) sum += double(v) * v;
  const double scale = sum > 0 ? std::sqrt(share / sum) : 0;
  for (float v : part) print.push_back(static_cast<float>(v * scale));
}

// One pixel's vote, shared between the nearest bins of each axis by how
// close it lies to their middles (hue wraps round), so a colour on a bin's
// edge, or an encoder's small shift of it, moves the print only a little.
void vote(std::vector<float>& bins, double hue, double saturation, double value) {
  auto split = [](double at, int count, bool wraps, int& low, int& high, double& share) {
    const double centred = at - 0.5;
    low = static_cast<int>(std::floor(centred));
    share = centred - low;  // the upper bin's part
    high = low + 1;
    if (wraps) {
      low = (low % count + count) % count;
      high = high % count;
    } else {
      if (low < 0) low = 0, share = 1;
      if (high >= count) high = count - 1, share = 0;
    }
  };
  int h0, h1, s0, s1, v0, v1;
  double hs, ss, vs;
  split(hue, kHueBins, true, h0, h1, hs);
  split(saturation, kSaturationBins, false, s0, s1, ss);
  split(value, kValueBins, false, v0, v1, vs);
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int c = 0; c < 2; ++c) {
        const double w = (a ? hs : 1 - hs) * (b ? ss : 1 - ss) * (c ? vs : 1 - vs);
        if (w > 0) bins[((a ? h1 : h0) * kSaturationBins + (b ? s1 : s0)) * kValueBins + (c ? v1 : v0)] += float(w);
      }
}

}  // namespace

Print featurePrint(const vision::Picture& picture) {
  if (picture.empty() || picture.rgba.size() < static_cast<size_t>(picture.width) * picture.height * 4)
    throw unreadable();
  try {
    cv::Mat rgba(picture.height, picture.width, CV_8UC4, const_cast<unsigned char*>(picture.rgba.data()));
    cv::Mat small, rgb, grey, hsv;
    cv::resize(rgba, small, cv::Size(kSide, kSide), 0, 0, cv::INTER_AREA);
    cv::cvtColor(small, rgb, cv::COLOR_RGBA2RGB);
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);  // hue 0…179

    cv::HOGDescriptor hog(cv::Size(kSide, kSide), cv::Size(16, 16), cv::Size(8, 8), cv::Size(8, 8), 9);
    std::vector<float> gradients;
    hog.compute(grey, gradients);

    std::vector<float> colours(kHueBins * kSaturationBins * kValueBins, 0.f);
    for (int y = 0; y < hsv.rows; ++y)
      for (int x = 0; x < hsv.cols; ++x) {
        const cv::Vec3b p = hsv.at<cv::Vec3b>(y, x);
        vote(colours, p[0] / 180.0 * kHueBins, p[1] / 256.0 * kSaturationBins, p[2] / 256.0 * kValueBins);
      }
    // Square roots of the shares: a few large bins don't drown the rest.
    for (float& c : colours) c = std::sqrt(c / float(kSide * kSide));

    Print print;
    print.reserve(gradients.size() + colours.size());
    appendPart(print, gradients, kGradientShare);
    appendPart(print, colours, 1 - kGradientShare);
    return print;
  } catch (const cv::Exception&) {
    throw unreadable();
  }
}

std::vector<Print> featurePrints(const std::vector<vision::Picture>& pictures) {
  return visionThreads().perform([&pictures] {
    std::vector<Print> prints;
    prints.reserve(pictures.size());
    for (const vision::Picture& picture : pictures) prints.push_back(featurePrint(picture));
    return prints;
  });
}

float distance(const Print& a, const Print& b) {
  if (a.size() != b.size()) return std::numeric_limits<float>::infinity();
  float sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const float d = a[i] - b[i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

namespace {

// The frame with the covered region filled with mid grey; prints only.
vision::Picture masked(const vision::Picture& frame, const Region& region) {
  vision::Picture out = frame;
  const int w = frame.width, h = frame.height;
  const int left = std::clamp(static_cast<int>(std::lround(region.x * w)), 0, w);
  const int right = std::clamp(static_cast<int>(std::lround((region.x + region.width) * w)), 0, w);
  // Bottom-left origin: row 0 of the picture is the top.
  const int top = std::clamp(static_cast<int>(std::lround((1 - region.y - region.height) * h)), 0, h);
  const int bottom = std::clamp(static_cast<int>(std::lround((1 - region.y) * h)), 0, h);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      unsigned char* p = &out.rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = p[1] = p[2] = 128;
      p[3] = 255;
    }
  return out;
}

vision::Picture printed(const SourceFrames::Frame& frame, const std::optional<Region>& covering) {
  return covering ? masked(*frame, *covering) : *frame;
}

std::vector<Print> printsOf(const std::vector<SourceFrames::Frame>& frames, const std::optional<Region>& covering) {
  std::vector<vision::Picture> pictures;
  pictures.reserve(frames.size());
  for (const auto& f : frames) pictures.push_back(printed(f, covering));
  return featurePrints(pictures);
}

struct Printed {
  std::vector<Print> prints;
  std::vector<double> luma;
};

// One batch's prints and brightness, made on the vision threads in a few
// parts while the caller decodes the next batch. The parts own what they
// read, so a caller leaving early leaves nothing dangling.
class PendingPrints {
public:
  PendingPrints(std::vector<SourceFrames::Frame> frames, std::optional<Region> covering) {
    constexpr size_t kPart = 12;
    auto shared = std::make_shared<const std::vector<SourceFrames::Frame>>(std::move(frames));
    for (size_t begin = 0; begin < shared->size(); begin += kPart) {
      const size_t end = std::min(shared->size(), begin + kPart);
      auto promise = std::make_shared<std::promise<Printed>>();
      parts_.push_back(promise->get_future());
      visionThreads().run([promise, shared, covering, begin, end] {
        try {
          Printed out;
          for (size_t i = begin; i < end; ++i) {
            out.prints.push_back(featurePrint(printed((*shared)[i], covering)));
            out.luma.push_back(SourceFrames::luminance(*(*shared)[i]));
          }
          promise->set_value(std::move(out));
        } catch (...) {
          promise->set_exception(std::current_exception());
        }
      });
    }
  }

  // In order; the first part's failure is thrown.
  Printed get() {
    Printed all;
    for (std::future<Printed>& part : parts_) {
      Printed p = part.get();
      for (Print& print : p.prints) all.prints.push_back(std::move(print));
      all.luma.insert(all.luma.end(), p.luma.begin(), p.luma.end());
    }
    return all;
  }

private:
  std::vector<std::future<Printed>> parts_;
};

bool lit(double luma) {
  return luma >= black;
}

struct Candidate {
  size_t index;
  float strength;
};

}  // namespace

std::vector<size_t> boundaries(const std::vector<double>& times, const std::vector<float>& distances,
                               const std::vector<double>& luma, double duration) {
  const size_t n = times.size();
  if (n < 2) return {};
  std::vector<Candidate> candidates;
  for (size_t k = 1; k < n; ++k) {
    if (lit(luma[k - 1]) != lit(luma[k])) {
      candidates.push_back({k, std::numeric_limits<float>::infinity()});
      continue;
    }
    const float d = distances[k];
    if (d > threshold && d >= distances[k - 1] && (k == n - 1 || d >= distances[k + 1])) candidates.push_back({k, d});
  }
  std::vector<Candidate> kept;
  for (const Candidate& c : candidates) {
    const double t = times[c.index];
    if (!(t >= minimumShot && duration - t >= minimumShot)) continue;
    if (!kept.empty() && t - times[kept.back().index] < minimumShot) {
      if (c.strength > kept.back().strength) kept.back() = c;
      continue;
    }
    kept.push_back(c);
  }
  std::vector<size_t> out;
  for (const Candidate& c : kept) out.push_back(c.index);
  return out;
}

namespace {

double refineOn(SourceFrames::Reader& reader, const MediaAsset& take, const Sample& from, const Sample& to, bool fade,
                const std::optional<Region>& covering, std::stop_token stop) {
  double r = take.video.empty() ? 24 : take.video.front().frameRate;
  if (!(r >= 1)) r = take.video.empty() ? 24 : 1;
  const auto f1 = static_cast<int64_t>(std::floor(r * from.time + 0.000001)) + 1;
  const auto f2 = static_cast<int64_t>(std::llround(r * to.time));
  if (f1 > f2) return to.time;
  std::vector<double> times;
  for (int64_t k = f1; k <= f2; ++k) times.push_back((double(k) + 0.5) / r);
  const std::vector<SourceFrames::Frame> frames = reader.frames(times, sampleSize, stop);
  if (fade) {
    const bool before = lit(from.luma);
    for (size_t i = 0; i < frames.size(); ++i)
      if (lit(SourceFrames::luminance(*frames[i])) != before) return double(f1 + int64_t(i)) / r;
    return to.time;
  }
  const std::vector<Print> prints = printsOf(frames, covering);
  const Print* previous = &from.print;
  int64_t best = f2;
  float bestDistance = 0;
  for (size_t i = 0; i < prints.size(); ++i) {
    const float d = distance(*previous, prints[i]);
    if (d > bestDistance) {
      best = f1 + int64_t(i);
      bestDistance = d;
    }
    previous = &prints[i];
  }
  return double(best) / r;
}

}  // namespace

double refine(const MediaAsset& take, const Sample& from, const Sample& to, bool fade,
              const std::optional<Region>& covering, std::stop_token stop) {
  SourceFrames::Reader reader(take);
  return refineOn(reader, take, from, to, fade, covering, std::move(stop));
}

Result detect(const MediaAsset& take, const std::optional<Region>& covering,
              const std::function<void(double)>& progress, std::stop_token stop) {
  const double d = take.duration.timescale < 1 ? NAN : take.duration.seconds();
  Result result;
  if (take.video.empty() || take.isImage || !(d > 0)) {
    if (d > 0) result.ranges.push_back({0, d});
    return result;
  }
  std::vector<double> grid;
  for (double t = 0; t < d; t += 1 / rate) grid.push_back(t);
  // One decoder for the whole pass: the batches read on from each other and
  // the refinements seek back. Each batch is printed while the next decodes.
  SourceFrames::Reader reader(take);
  std::optional<PendingPrints> pending;
  std::vector<double> pendingTimes;
  auto collect = [&] {
    Printed printed = pending->get();
    pending.reset();
    for (size_t i = 0; i < pendingTimes.size() && i < printed.prints.size(); ++i)
      result.samples.push_back({pendingTimes[i], std::move(printed.prints[i]), printed.luma[i]});
    if (progress) progress(double(result.samples.size()) / double(grid.size()));
  };
  for (size_t begin = 0; begin < grid.size(); begin += kBatch) {
    std::vector<double> times(grid.begin() + begin, grid.begin() + std::min(grid.size(), begin + kBatch));
    std::vector<SourceFrames::Frame> frames;
    try {
      frames = reader.frames(times, sampleSize, stop);
    } catch (...) {
      // The earlier batch's failure came first.
      if (pending) collect();
      throw;
    }
    if (pending) collect();
    frames.resize(std::min(frames.size(), times.size()));
    times.resize(frames.size());
    pending.emplace(std::move(frames), covering);
    pendingTimes = std::move(times);
  }
  if (pending) collect();
  const std::vector<Sample>& samples = result.samples;
  std::vector<double> times, luma;
  std::vector<float> distances;
  for (size_t k = 0; k < samples.size(); ++k) {
    times.push_back(samples[k].time);
    luma.push_back(samples[k].luma);
    distances.push_back(k == 0 ? 0.f : distance(samples[k - 1].print, samples[k].print));
  }
  std::vector<double> cuts;
  for (size_t b : boundaries(times, distances, luma, d)) {
    const bool fade = lit(samples[b].luma) != lit(samples[b - 1].luma);
    double t = samples[b].time;
    try {
      t = refineOn(reader, take, samples[b - 1], samples[b], fade, covering, stop);
    } catch (...) {
      // A cut that can't be placed exactly stays at its sample.
    }
    if (t >= minimumShot && d - t >= minimumShot && (cuts.empty() || t - cuts.back() >= minimumShot)) cuts.push_back(t);
  }
  double start = 0;
  for (double cut : cuts) {
    result.ranges.push_back({start, cut});
    start = cut;
  }
  result.ranges.push_back({start, d});
  return result;
}

}  // namespace korvessan::ShotDetector
