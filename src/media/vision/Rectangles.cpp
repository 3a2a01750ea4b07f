#include "media/vision/Rectangles.hpp"

#include "media/vision/OpenCVPicture.hpp"

#include <opencv2/calib3d.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace korvessan::vision {

namespace {

using Corners = std::array<cv::Point2f, 4>;  // tl, tr, br, bl in pixels, y down

double length(cv::Point2f a, cv::Point2f b) {
  return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

// The four points of a convex quadrilateral from its top left, clockwise on screen.
Corners ordered(const std::vector<cv::Point>& points) {
  cv::Point2f c(0, 0);
  for (const cv::Point& p : points) c += cv::Point2f(float(p.x), float(p.y)) * 0.25f;
  std::vector<cv::Point2f> around(points.begin(), points.end());
  std::sort(around.begin(), around.end(), [&](cv::Point2f a, cv::Point2f b) {
    return std::atan2(a.y - c.y, a.x - c.x) < std::atan2(b.y - c.y, b.x - c.x);
  });
  size_t first = 0;
  for (size_t i = 1; i < 4; ++i)
    if (around[i].x + around[i].y < around[first].x + around[first].y) first = i;
  Corners out;
  for (size_t i = 0; i < 4; ++i) out[i] = around[(first + i) % 4];
  return out;
}

double cornerAngle(cv::Point2f before, cv::Point2f at, cv::Point2f after) {
  cv::Point2f u = before - at, v = after - at;
  double dot = double(u.x) * v.x + double(u.y) * v.y;
  return std::acos(std::clamp(dot / (length(before, at) * length(after, at)), -1.0, 1.0)) * 180 / CV_PI;
}

// The share of the outline that lies on edge pixels.
double onEdges(const Corners& q, const cv::Mat& edges) {
  int on = 0, all = 0;
  for (int i = 0; i < 4; ++i) {
    cv::Point2f a = q[i], b = q[(i + 1) % 4];
    int steps = std::max(1, int(std::ceil(length(a, b))));
    for (int k = 0; k < steps; ++k) {
      cv::Point2f p = a + (b - a) * (float(k) / float(steps));
      int x = std::clamp(int(std::lround(p.x)), 0, edges.cols - 1),
          y = std::clamp(int(std::lround(p.y)), 0, edges.rows - 1);
      ++all;
      if (edges.at<unsigned char>(y, x)) ++on;
    }
  }
  return all ? double(on) / all : 0;
}

Rectangle fractions(const Corners& q, double W, double H) {
  auto f = [&](cv::Point2f p) { return Point{p.x / W, 1 - p.y / H}; };
  return Rectangle{f(q[0]), f(q[1]), f(q[2]), f(q[3]), 0};
}

Corners pixels(const Rectangle& r, double W, double H) {
  auto p = [&](Point f) { return cv::Point2f(float(f.x * W), float((1 - f.y) * H)); };
  return {p(r.topLeft), p(r.topRight), p(r.bottomRight), p(r.bottomLeft)};
}

// The longest side detection works at: a screen's outline is tens of
// pixels long at this size, and a bigger picture only costs time.
constexpr int workingSide = 640;

// How far, in working pixels, a found side may stray from the outline it
// was read from and still be one straight side.
constexpr double straightness = 1.6;

bool onPictureEdge(cv::Point2f a, cv::Point2f b, double W, double H) {
  const float near = 2.5f;
  auto both = [&](auto test) { return test(a) && test(b); };
  return both([&](cv::Point2f p) { return p.x <= near; }) || both([&](cv::Point2f p) { return p.y <= near; }) ||
         both([&](cv::Point2f p) { return p.x >= W - 1 - near; }) ||
         both([&](cv::Point2f p) { return p.y >= H - 1 - near; });
}

double distanceToSegment(cv::Point2f p, cv::Point2f a, cv::Point2f b) {
  const cv::Point2f d = b - a;
  const double l2 = double(d.x) * d.x + double(d.y) * d.y;
  double t = l2 > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return length(p, a + d * float(t));
}

// The mean distance of the outline's points from the nearest side.
double strayOf(const std::vector<cv::Point>& contour, const Corners& q) {
  if (contour.empty()) return 0;
  double sum = 0;
  for (const cv::Point& c : contour) {
    const cv::Point2f p(float(c.x), float(c.y));
    double best = distanceToSegment(p, q[0], q[1]);
    for (int i = 1; i < 4; ++i) best = std::min(best, distanceToSegment(p, q[i], q[(i + 1) % 4]));
    sum += best;
  }
  return sum / double(contour.size());
}

// Outlines are read from the picture's regions at several levels of
// brightness, where a screen, window or sign is a region of its own whatever
// it shows, and from its edges. Each outline that is four straight sides
// within the request's limits is a candidate; its confidence is the share
// of its sides that lie on edges of the picture.
class ContourRectangles : public RectangleDetector {
public:
  std::vector<Rectangle> detect(const Picture& picture, const RectangleRequest& request) override {
    std::vector<Rectangle> found;
    if (picture.empty()) return found;
    cv::Mat grey = greyOf(picture);
    const double scale = std::min(1.0, double(workingSide) / std::max(picture.width, picture.height));
    if (scale < 1) cv::resize(grey, grey, cv::Size(), scale, scale, cv::INTER_AREA);
    const double W = grey.cols, H = grey.rows, shortest = request.minimumSize * std::min(W, H);

    cv::Mat smooth, edges, near;
    cv::GaussianBlur(grey, smooth, cv::Size(3, 3), 0);
    cv::Canny(smooth, edges, 30, 90);
    cv::dilate(edges, near, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));

    std::vector<Candidate> kept;
    auto consider = [&](const std::vector<std::vector<cv::Point>>& contours, double stray) {
      for (const auto& contour : contours) consider1(contour, stray, request, W, H, shortest, near, kept);
    };
    std::vector<std::vector<cv::Point>> contours;
    cv::Mat level;
    for (int k = 1; k < levels; ++k) {
      cv::threshold(smooth, level, 256.0 * k / levels, 255, cv::THRESH_BINARY);
      contours.clear();
      cv::findContours(level, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
      consider(contours, straightness);
    }
    // The edges' own outlines catch what no one level parts from its ground;
    // closed over short gaps, where something dark inside meets a dark
    // ground and the outline has no edge for a few pixels.
    cv::Mat closed;
    cv::dilate(edges, closed, cv::Mat());
    cv::morphologyEx(closed, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
    contours.clear();
    cv::findContours(closed, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
    consider(contours, 2 * straightness);

    std::stable_sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) { return a.area > b.area; });
    for (const Candidate& c : kept) {
      if (int(found.size()) >= request.maximumObservations) break;
      Rectangle r = fractions(c.q, W, H);
      r.confidence = c.confidence;
      found.push_back(r);
    }
    return found;
  }

private:
  static constexpr int levels = 8;

  struct Candidate {
    Corners q;
    double confidence;
    double area;
  };

  static void consider1(const std::vector<cv::Point>& contour, double stray, const RectangleRequest& request, double W,
                        double H, double shortest, const cv::Mat& near, std::vector<Candidate>& kept) {
    const cv::Rect box = cv::boundingRect(contour);
    if (contour.size() < 8) return;
    if (std::max(box.width, box.height) < shortest) return;
    const double perimeter = cv::arcLength(contour, true);
    if (perimeter < 4 * shortest) return;
    std::vector<cv::Point> polygon;
    cv::approxPolyDP(contour, polygon, 0.02 * perimeter, true);
    if (polygon.size() != 4 || !cv::isContourConvex(polygon)) return;
    Corners q = ordered(polygon);
    for (int i = 0; i < 4; ++i)
      if (onPictureEdge(q[i], q[(i + 1) % 4], W, H)) return;  // the frame itself, or a region it cuts
    const double width = (length(q[0], q[1]) + length(q[3], q[2])) / 2;
    const double height = (length(q[0], q[3]) + length(q[1], q[2])) / 2;
    const double aspect = std::min(width, height) / std::max(width, height);
    if (!(std::min(width, height) >= shortest)) return;
    if (aspect < request.minimumAspectRatio || aspect > request.maximumAspectRatio) return;
    for (int i = 0; i < 4; ++i)
      if (std::fabs(cornerAngle(q[(i + 3) % 4], q[i], q[(i + 1) % 4]) - 90) > request.quadratureTolerance) return;
    if (strayOf(contour, q) > stray) return;
    const double confidence = onEdges(q, near);
    if (confidence < request.minimumConfidence) return;
    std::vector<cv::Point2f> corners(q.begin(), q.end());
    const double area = cv::contourArea(corners);
    // One outline read at several levels, or on both sides of its edge, is one rectangle.
    const double same = std::max(3.0, 0.012 * std::hypot(W, H));
    auto twin = std::find_if(kept.begin(), kept.end(), [&](const Candidate& c) {
      for (int i = 0; i < 4; ++i)
        if (length(c.q[i], q[i]) > same) return false;
      return true;
    });
    if (twin == kept.end())
      kept.push_back({q, confidence, area});
    else if (confidence > twin->confidence)
      *twin = {q, confidence, area};
  }
};

// Corner features inside (and just around) the rectangle, followed by
// pyramidal optical flow; a RANSAC homography of the flow carries the corners.
class FlowTracker : public RectangleTracker {
public:
  void start(const Picture& first, const Rectangle& rectangle) override {
    seen_ = greyOf(first);
    quad_ = pixels(rectangle, first.width, first.height);
  }

  Rectangle next(const Picture& picture) override {
    const double W = picture.width, H = picture.height;
    Rectangle last = fractions(quad_, W, H);
    cv::Mat now = greyOf(picture);
    if (seen_.empty() || now.size() != seen_.size()) return last;

    cv::Mat mask = cv::Mat::zeros(seen_.size(), CV_8U);
    cv::Point2f c = (quad_[0] + quad_[1] + quad_[2] + quad_[3]) * 0.25f;
    std::vector<cv::Point> around;
    for (const cv::Point2f& p : quad_) {
      cv::Point2f out = c + (p - c) * 1.1f;
      around.emplace_back(int(std::lround(out.x)), int(std::lround(out.y)));
    }
    cv::fillConvexPoly(mask, around, cv::Scalar(255));
    std::vector<cv::Point2f> from, to;
    // A low quality floor: the frame's own sharp corners would otherwise drown the content's.
    cv::goodFeaturesToTrack(seen_, from, 300, 0.002, 4, mask);
    if (from.size() < 8) return last;
    std::vector<unsigned char> status;
    std::vector<float> error;
    cv::calcOpticalFlowPyrLK(seen_, now, from, to, status, error, cv::Size(21, 21), 3);
    std::vector<cv::Point2f> a, b;
    for (size_t i = 0; i < from.size(); ++i)
      if (status[i]) {
        a.push_back(from[i]);
        b.push_back(to[i]);
      }
    if (a.size() < 8) return last;
    std::vector<unsigned char> inliers;
    cv::Mat h = cv::findHomography(a, b, cv::RANSAC, 3.0, inliers);
    if (h.empty()) return last;
    double confidence = double(cv::countNonZero(inliers)) / double(from.size());
    if (!(confidence > 0.3)) {
      last.confidence = confidence;
      return last;
    }
    std::vector<cv::Point2f> corners(quad_.begin(), quad_.end()), moved;
    cv::perspectiveTransform(corners, moved, h);
    std::copy(moved.begin(), moved.end(), quad_.begin());
    seen_ = now;
    Rectangle r = fractions(quad_, W, H);
    r.confidence = confidence;
    return r;
  }

private:
  cv::Mat seen_;  // the last picture the rectangle was seen in
  Corners quad_{};
};

}  // namespace

RectangleDetector& threadRectangleDetector() {
  thread_local ContourRectangles detector;
  return detector;
}

std::unique_ptr<RectangleTracker> newRectangleTracker() {
  return std::make_unique<FlowTracker>();
}

}  // namespace korvessan::vision
