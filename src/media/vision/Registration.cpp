#include "media/vision/Registration.hpp"

#include "media/vision/OpenCVPicture.hpp"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <cmath>
#include <vector>

namespace korvessan::vision {

namespace {

class KeypointRegistration : public Registration {
public:
  std::optional<Motion> motion(const Picture& from, const Picture& to) override {
    if (from.empty() || to.empty() || from.width != to.width || from.height != to.height) return std::nullopt;
    cv::Mat a = greyOf(from), b = greyOf(to);
    // Corners of the first picture followed into the second by pyramidal
    // Lucas-Kanade, then one homography over the pairs by least median of
    // squares; too few followed, or too few agreeing, is no motion.
    std::vector<cv::Point2f> corners;
    cv::goodFeaturesToTrack(a, corners, 1000, 0.01, 1.0);
    if (corners.size() < 4) return std::nullopt;
    std::vector<cv::Point2f> followed;
    std::vector<unsigned char> found;
    std::vector<float> error;
    cv::calcOpticalFlowPyrLK(a, b, corners, followed, found, error, cv::Size(21, 21), 3);
    std::vector<cv::Point2f> p0, p1;
    for (size_t i = 0; i < corners.size(); ++i)
      if (found[i]) {
        p0.push_back(corners[i]);
        p1.push_back(followed[i]);
      }
    if (p0.size() < 4) return std::nullopt;
    std::vector<unsigned char> inliers;
    cv::Mat m = cv::findHomography(p0, p1, inliers, cv::LMEDS);
    if (m.empty()) return std::nullopt;
    size_t agreeing = 0;
    for (unsigned char in : inliers) agreeing += in ? 1 : 0;
    if (double(agreeing) < 0.1 * double(p0.size())) return std::nullopt;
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
};

}  // namespace

Registration& threadRegistration() {
  thread_local KeypointRegistration registration;
  return registration;
}

}  // namespace korvessan::vision
