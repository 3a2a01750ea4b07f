/*
 * Turns a picture into a per-pixel coverage of its subjects. Detection and the cut run on a copy
 * at most 320 pixels on its longer side: the boxes found there are painted into a seed mask, the
 * graph cut refines that mask, and the result is scaled back to the picture's size. Salient
 * regions are tried only when no face or body left a seed. The masker holds a people detector
 * between calls, so each thread gets its own.
 */
#include "media/techniques/SubjectMask.hpp"

#include "media/vision/Subjects.hpp"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>

namespace korvessan::SubjectMask {

namespace {

// The finders and the graph cut work on a smaller copy: their cost grows
// with every pixel, and a cell of the grid is many pixels even there.
constexpr int kCutSide = 320;
constexpr int kCutRounds = 3;

// A box in picture fractions (origin bottom left) as pixels from the top left, held to the picture.
cv::Rect pixels(const vision::Box& box, int width, int height) {
  // Near edges round down and far edges up, so a partly covered pixel counts: 0.1 to 0.35 of 64
  // pixels is 6.4 to 22.4, which gives x0 = 6 and x1 = 23.
  int x0 = static_cast<int>(std::floor(box.x * width)), x1 = static_cast<int>(std::ceil(box.maxX() * width));
  int y0 = static_cast<int>(std::floor((1 - box.maxY()) * height));
  int y1 = static_cast<int>(std::ceil((1 - box.y) * height));
  // A box wholly outside collapses to zero area here, which the callers skip.
  x0 = std::clamp(x0, 0, width);
  x1 = std::clamp(x1, 0, width);
  y0 = std::clamp(y0, 0, height);
  y1 = std::clamp(y1, 0, height);
  return cv::Rect(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
}

class StandardMasker : public Masker {
public:
  StandardMasker() { people_.setSVMDetector(cv::HOGDescriptor::getDefaultPeopleDetector()); }

  std::optional<Coverage> mask(const vision::Picture& picture) override {
    if (picture.empty() || picture.rgba.size() < static_cast<size_t>(picture.width) * picture.height * 4)
      throw vision::analysisFailed("the picture is empty or short");
    const int W = picture.width, H = picture.height;
    // Never enlarges: 1920 × 1080 gives 320 × 180, while a small picture keeps its size. The floor
    // of 1 below keeps a very thin picture from rounding to no rows or columns.
    const double k = std::min(1.0, double(kCutSide) / std::max(W, H));
    const int w = std::max(1, static_cast<int>(std::lround(W * k))),
              h = std::max(1, static_cast<int>(std::lround(H * k)));
    cv::Mat rgba(H, W, CV_8UC4, const_cast<unsigned char*>(picture.rgba.data()));
    cv::Mat full, small;
    cv::cvtColor(rgba, full, cv::COLOR_RGBA2BGR);
    cv::resize(full, small, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    vision::Picture smallPicture{w, h, std::vector<unsigned char>(static_cast<size_t>(w) * h * 4)};
    // A view over smallPicture's own bytes; its size and type already match, so the conversion
    // writes straight into them.
    cv::Mat smallRGBA(h, w, CV_8UC4, smallPicture.rgba.data());
    cv::cvtColor(small, smallRGBA, cv::COLOR_BGR2RGBA);

    // Sure background is fixed for the graph cut, so nothing outside the painted boxes can become
    // subject.
    cv::Mat seeds(h, w, CV_8U, cv::Scalar(cv::GC_BGD));
    bool seeded = false;
    try {
      seeded = seedPeople(smallPicture, small, seeds);
      if (!seeded) seeded = seedSalient(smallPicture, seeds);
    } catch (const KorvessanError&) {
      throw;
    } catch (const cv::Exception& e) {
      throw vision::analysisFailed(std::string("finding the subject failed: ") + e.what());
    }
    if (!seeded) return std::nullopt;

    cv::Mat cut = seeds.clone();
    const int foreground = cv::countNonZero((seeds == cv::GC_FGD) | (seeds == cv::GC_PR_FGD));
    const int background = w * h - foreground;
    // A cut needs both sides to learn from; seeds over the whole picture are the answer.
    if (foreground > 0 && background > 0) {
      try {
        cv::Mat bgModel, fgModel;
        cv::grabCut(small, cut, cv::Rect(), bgModel, fgModel, kCutRounds, cv::GC_INIT_WITH_MASK);
      } catch (const cv::Exception& e) {
        throw vision::analysisFailed(std::string("separating the subject failed: ") + e.what());
      }
    }
    cv::Mat kept = (cut == cv::GC_FGD) | (cut == cv::GC_PR_FGD);
    // The cut may move every likely pixel to the background, which counts as no subject.
    if (cv::countNonZero(kept) == 0) return std::nullopt;
    cv::Mat unit, scaled;
    // OpenCV's comparisons mark a match with 255, hence the division; the linear scaling after it
    // softens the edges into fractions.
    kept.convertTo(unit, CV_32F, 1.0 / 255);
    cv::resize(unit, scaled, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
    Coverage coverage{W, H, std::vector<float>(static_cast<size_t>(W) * H)};
    for (int y = 0; y < H; ++y) {
      const float* row = scaled.ptr<float>(y);
      for (int x = 0; x < W; ++x) coverage.values[static_cast<size_t>(y) * W + x] = std::clamp(row[x], 0.f, 1.f);
    }
    return coverage;
  }

private:
  // Faces and whole bodies. A face is sure; the head and shoulders below it,
  // and a body's box, are likely.
  bool seedPeople(const vision::Picture& picture, const cv::Mat& small, cv::Mat& seeds) {
    const int w = seeds.cols, h = seeds.rows;
    bool any = false;
    const std::vector<vision::Face> faces = vision::threadFaceDetector().rectangles(picture);
    for (const vision::Face& face : faces) {
      cv::Rect f = pixels(face.box, w, h);
      if (f.area() <= 0) continue;
      // A 40 × 48 face at (100, 60) gives a 120 × 288 box at (60, 44), which a 180-pixel-high
      // picture cuts to 136 rows.
      cv::Rect body(f.x - f.width, f.y - f.height / 3, f.width * 3, f.height * 6);
      body &= cv::Rect(0, 0, w, h);
      seeds(body).setTo(cv::GC_PR_FGD);
      any = true;
    }
    // A second pass, so that no neighbour's body box paints over a sure face.
    for (const vision::Face& face : faces) {
      cv::Rect f = pixels(face.box, w, h);
      cv::Rect core(f.x + f.width / 5, f.y + f.height / 5, f.width * 3 / 5, f.height * 3 / 5);
      core &= cv::Rect(0, 0, w, h);
      if (core.area() > 0) seeds(core).setTo(cv::GC_FGD);
    }
    // The people detector's window is 64 × 128: a smaller picture holds no body it can see.
    if (small.cols >= 64 && small.rows >= 128) {
      cv::Mat grey;
      cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
      std::vector<cv::Rect> bodies;
      std::vector<double> weights;
      people_.detectMultiScale(grey, bodies, weights, 0, cv::Size(8, 8));
      for (size_t i = 0; i < bodies.size(); ++i) {
        if (!(i < weights.size() && weights[i] > 0.5)) continue;
        cv::Rect b = bodies[i] & cv::Rect(0, 0, w, h);
        if (b.area() <= 0) continue;
        // The mask spares the sure face pixels, which a body's box usually covers.
        seeds(b).setTo(cv::GC_PR_FGD, seeds(b) != cv::GC_FGD);
        any = true;
      }
    }
    return any;
  }

  // The salient regions over 1 % of the picture: likely inside, unsure in
  // their boxes, background beyond.
  bool seedSalient(const vision::Picture& picture, cv::Mat& seeds) {
    const int w = seeds.cols, h = seeds.rows;
    std::vector<vision::Box> regions = vision::threadSubjectFinder().salientObjects(picture);
    if (regions.empty()) return false;
    for (const vision::Box& region : regions) {
      cv::Rect r = pixels(region, w, h);
      if (r.area() <= 0) continue;
      // A 50 × 30 region has margins of 5 and 3: unsure over 60 × 36, likely inside 40 × 24. A
      // region two pixels wide has no inside left.
      int mx = std::max(1, r.width / 10), my = std::max(1, r.height / 10);
      cv::Rect around = cv::Rect(r.x - mx, r.y - my, r.width + 2 * mx, r.height + 2 * my) & cv::Rect(0, 0, w, h);
      seeds(around).setTo(cv::GC_PR_BGD);
      cv::Rect inner(r.x + mx, r.y + my, r.width - 2 * mx, r.height - 2 * my);
      inner &= cv::Rect(0, 0, w, h);
      if (inner.area() > 0) seeds(inner).setTo(cv::GC_PR_FGD);
    }
    // Regions too small to leave an inside give no seed, and the picture then has no subject.
    return cv::countNonZero(seeds == cv::GC_PR_FGD) > 0;
  }

  cv::HOGDescriptor people_;
};

}  // namespace

Masker& threadMasker() {
  thread_local StandardMasker masker;
  return masker;
}

}  // namespace korvessan::SubjectMask
