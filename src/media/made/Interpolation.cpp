#include "media/made/Interpolation.hpp"

#include "core/KorvessanError.hpp"

#include <fmt/format.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

extern "C" {
#include <libavutil/frame.h>
}

namespace korvessan::MadeProcessing {

namespace {

cv::Mat viewOf(const Picture& picture) {
  return cv::Mat(picture.height(), picture.width(), CV_16UC4, picture.frame()->data[0],
                 static_cast<size_t>(picture.frame()->linesize[0]));
}

cv::Mat grey(const cv::Mat& rgba16) {
  cv::Mat eight, out;
  rgba16.convertTo(eight, CV_8UC4, 1.0 / 257.0);
  cv::cvtColor(eight, out, cv::COLOR_RGBA2GRAY);
  return out;
}

}  // namespace

struct Interpolation::Flow {
  cv::Ptr<cv::DISOpticalFlow> dis = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_MEDIUM);
  cv::Mat previousGrey;  // the later frame of the last pair, reused as the next pair's earlier one
  const void* previousPixels = nullptr;
};

Interpolation::Interpolation(Size size, int factor) : size_(size), flow_(std::make_unique<Flow>()) {
  if (factor < 2) throw KorvessanError("invalid_slow_motion", "Slow motion is 2, 3 or 4 times slower.");
  if (size.width < 32 || size.height < 32)
    throw KorvessanError("slow_motion_unsupported",
                         fmt::format("This computer can't make slow motion at {} × {}.", size.width, size.height));
  destinations_ = pool(rgba(size));
  for (int j = 1; j < factor; ++j) phases_.push_back(static_cast<float>(j) / static_cast<float>(factor));
}

Interpolation::~Interpolation() = default;

std::vector<Picture> Interpolation::frames(const Picture& earlier, const Picture& later) {
  // Below this many pixels OpenCV's pool of workers, one a processor, took
  // longer to wake and wait for than the flows took on one thread, and six
  // times the processor time. OpenCV runs the loops inside one of its own
  // on the calling thread, so one loop of a single stripe holds the work here.
  constexpr int64_t sharedFrom = 640 * 360;
  if (static_cast<int64_t>(size_.width) * size_.height >= sharedFrom) return between(earlier, later);
  std::vector<Picture> out;
  cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range&) { out = between(earlier, later); });
  return out;
}

std::vector<Picture> Interpolation::between(const Picture& earlier, const Picture& later) {
  cv::Mat a = viewOf(earlier), b = viewOf(later);
  cv::Mat ga =
      flow_->previousPixels == earlier.frame()->data[0] && !flow_->previousGrey.empty() ? flow_->previousGrey : grey(a);
  cv::Mat gb = grey(b);
  cv::Mat forward, backward;  // a to b, and b to a
  flow_->dis->calc(ga, gb, forward);
  flow_->dis->calc(gb, ga, backward);
  flow_->previousGrey = gb;
  flow_->previousPixels = later.frame()->data[0];

  std::vector<Picture> out;
  cv::Mat mapA(size_.height, size_.width, CV_32FC2), mapB(size_.height, size_.width, CV_32FC2), fromA, fromB;
  for (float phase : phases_) {
    const float t = phase;
    // The flows from the in-between time back to each neighbour, made from
    // the two flows between them as if motion were straight and even.
    for (int y = 0; y < size_.height; ++y) {
      const cv::Vec2f* f01 = forward.ptr<cv::Vec2f>(y);
      const cv::Vec2f* f10 = backward.ptr<cv::Vec2f>(y);
      cv::Vec2f* ma = mapA.ptr<cv::Vec2f>(y);
      cv::Vec2f* mb = mapB.ptr<cv::Vec2f>(y);
      for (int x = 0; x < size_.width; ++x) {
        const cv::Vec2f toA = -(1 - t) * t * f01[x] + t * t * f10[x];
        const cv::Vec2f toB = (1 - t) * (1 - t) * f01[x] - t * (1 - t) * f10[x];
        ma[x] = cv::Vec2f(static_cast<float>(x), static_cast<float>(y)) + toA;
        mb[x] = cv::Vec2f(static_cast<float>(x), static_cast<float>(y)) + toB;
      }
    }
    cv::remap(a, fromA, mapA, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::remap(b, fromB, mapB, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    Picture picture = buffer(*destinations_);
    cv::Mat target = viewOf(picture);
    cv::addWeighted(fromA, 1.0 - t, fromB, t, 0.0, target);
    picture.copyTagsFrom(later);
    picture.frame()->color_range = later.frame()->color_range;
    out.push_back(std::move(picture));
  }
  return out;
}

void unsharpMask(Picture& picture) {
  cv::Mat view = viewOf(picture);
  cv::Mat blurred;
  cv::GaussianBlur(view, blurred, cv::Size(0, 0), 1.0, 1.0, cv::BORDER_REPLICATE);
  // view + 0.5 × (view − blurred), held to the 16-bit range.
  cv::addWeighted(view, 1.5, blurred, -0.5, 0.0, view);
}

}  // namespace korvessan::MadeProcessing
