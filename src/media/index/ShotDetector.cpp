#include "media/index/ShotDetector.hpp"

#include "core/KorvessanError.hpp"
#include "media/threads/VisionWork.hpp"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <cmath>
#include <limits>

namespace korvessan::ShotDetector {

namespace {

constexpr int kSide = 64;
constexpr int kHueBins = 8, kSaturationBins = 4, kValueBins = 4;

KorvessanError unreadable() {
  return KorvessanError("feature_print_failed", "The picture analysis couldn't read a frame.");
}

// Scaled to unit length and then by √0.5, so the two halves weigh alike and the print is of unit length.
void appendHalf(Print& print, const std::vector<float>& part) {
  double sum = 0;
  for (float v : part) sum += double(v) * v;
  const double scale = sum > 0 ? std::sqrt(0.5 / sum) : 0;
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
    appendHalf(print, gradients);
    appendHalf(print, colours);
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

}  // namespace korvessan::ShotDetector
