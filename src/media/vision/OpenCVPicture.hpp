#pragma once

// Our pictures as OpenCV matrices, for the engines built on OpenCV.

#include "media/vision/Vision.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace korvessan::vision {

// One channel, 8 bits; a copy.
inline cv::Mat greyOf(const Picture& picture) {
  cv::Mat rgba(picture.height, picture.width, CV_8UC4, const_cast<unsigned char*>(picture.rgba.data()));
  cv::Mat grey;
  cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
  return grey;
}

}  // namespace korvessan::vision
