/*
 * Boxes the salient blobs of a picture: its grey copy becomes a saliency map, Otsu's threshold
 * splits that in two, and each large enough connected region gives one box, in label order rather
 * than by size.
 */
#include "media/vision/Subjects.hpp"

#include "media/vision/OpenCVPicture.hpp"

#include <opencv2/saliency.hpp>

namespace korvessan::vision {

namespace {

class FineGrainedSubjects : public SubjectFinder {
public:
  std::vector<Box> salientObjects(const Picture& picture) override {
    std::vector<Box> boxes;
    if (picture.empty()) return boxes;
    cv::Mat grey = greyOf(picture), map;
    if (!saliency_->computeSaliency(grey, map)) return boxes;
    cv::Mat map8;
    if (map.depth() == CV_8U) {
      map8 = map;
    } else {
      // Labelling below needs an 8-bit image, so a map of another depth is stretched to 0…255
      // first.
      cv::normalize(map, map8, 0, 255, cv::NORM_MINMAX, CV_8U);
    }
    cv::Mat binary, labels, stats, centroids;
    cv::threshold(map8, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    int count = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_32S);
    const double W = picture.width, H = picture.height, least = 0.01 * W * H;
    // Label 0 is the background.
    for (int i = 1; i < count; ++i) {
      if (!(stats.at<int>(i, cv::CC_STAT_AREA) > least)) continue;
      double x = stats.at<int>(i, cv::CC_STAT_LEFT), top = stats.at<int>(i, cv::CC_STAT_TOP);
      double w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
      // Rows count downwards: top 20 and height 30 in a picture 100 high give y = 0.5.
      boxes.push_back(Box{x / W, 1 - (top + h) / H, w / W, h / H});
    }
    return boxes;
  }

private:
  cv::Ptr<cv::saliency::StaticSaliencyFineGrained> saliency_ = cv::saliency::StaticSaliencyFineGrained::create();
};

}  // namespace

SubjectFinder& threadSubjectFinder() {
  // Lives until its thread ends, so the reference mustn't outlast it.
  thread_local FineGrainedSubjects finder;
  return finder;
}

}  // namespace korvessan::vision
