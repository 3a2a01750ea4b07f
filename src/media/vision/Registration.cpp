#include "media/vision/Registration.hpp"

#include "media/vision/OpenCVPicture.hpp"

#include <opencv2/videostab.hpp>

#include <cmath>

namespace korvessan::vision {

namespace {

class KeypointRegistration : public Registration {
public:
  std::optional<Motion> motion(const Picture& from, const Picture& to) override {
    if (from.empty() || to.empty() || from.width != to.width || from.height != to.height) return std::nullopt;
    cv::Mat a = greyOf(from), b = greyOf(to);
    bool ok = false;
    cv::Mat m = estimator_.estimate(a, b, &ok);
    if (!ok || m.empty()) return std::nullopt;
    cv::Mat h;
    m.convertTo(h, CV_64F);
    // The picture's centre, where the renderer turns and shifts it, followed
    // from one picture to the next; y down here, up in the answer.
    const double cx = from.width / 2.0, cy = from.height / 2.0;
    double w = h.at<double>(2, 0) * cx + h.at<double>(2, 1) * cy + h.at<double>(2, 2);
    if (!(std::fabs(w) > 1e-9)) return std::nullopt;
    double x = (h.at<double>(0, 0) * cx + h.at<double>(0, 1) * cy + h.at<double>(0, 2)) / w;
    double y = (h.at<double>(1, 0) * cx + h.at<double>(1, 1) * cy + h.at<double>(1, 2)) / w;
    Motion out{x - cx, -(y - cy), std::atan2(h.at<double>(1, 0), h.at<double>(0, 0))};
    if (!std::isfinite(out.tx) || !std::isfinite(out.ty) || !std::isfinite(out.angle)) return std::nullopt;
    return out;
  }

private:
  cv::videostab::KeypointBasedMotionEstimator estimator_{
      cv::makePtr<cv::videostab::MotionEstimatorRansacL2>(cv::videostab::MM_HOMOGRAPHY)};
};

}  // namespace

Registration& threadRegistration() {
  thread_local KeypointRegistration registration;
  return registration;
}

}  // namespace korvessan::vision
