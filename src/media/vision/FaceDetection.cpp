// The standard face engine: OpenCV's Haar cascades find the faces, dlib's
// 68-point shape model places their landmarks, and the head's turn comes from
// fitting six of them to a generic head. dlib's headers stay in this file.

#include "media/vision/Vision.hpp"

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/serialize.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace korvessan::vision {

namespace {

constexpr double kMergeOverlap = 0.3;
// How much smaller than the smallest wanted face the cascades' windows go.
constexpr double kWindowLeeway = 0.8;
// Faces big enough to measure are many windows wide, so coarser steps
// between window sizes still box them closely.
constexpr double kMeasurableStep = 1.15;

cv::Mat grey(const Picture& picture) {
  if (picture.empty() || picture.rgba.size() < static_cast<size_t>(picture.width) * picture.height * 4)
    throw analysisFailed("the picture is empty or short");
  cv::Mat rgba(picture.height, picture.width, CV_8UC4, const_cast<unsigned char*>(picture.rgba.data()));
  cv::Mat out;
  cv::cvtColor(rgba, out, cv::COLOR_RGBA2GRAY);
  cv::equalizeHist(out, out);
  return out;
}

double overlap(const cv::Rect& a, const cv::Rect& b) {
  const double inter = (a & b).area();
  const double uni = a.area() + b.area() - inter;
  return uni > 0 ? inter / uni : 0;
}

Box toBox(const cv::Rect& r, int width, int height) {
  return Box{double(r.x) / width, 1.0 - double(r.y + r.height) / height, double(r.width) / width,
             double(r.height) / height};
}

cv::Rect toRect(const Box& b, int width, int height) {
  const int x = static_cast<int>(std::lround(b.x * width));
  const int y = static_cast<int>(std::lround((1.0 - b.maxY()) * height));
  return cv::Rect(x, y, static_cast<int>(std::lround(b.width * width)),
                  static_cast<int>(std::lround(b.height * height)));
}

bool sameBox(const Box& a, const Box& b) {
  return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.width - b.width) < 1e-9 &&
         std::abs(a.height - b.height) < 1e-9;
}

// Loaded once for the process: the model is 100 MB and reading it takes a
// second; the predictor only reads it, so every thread shares it.
const dlib::shape_predictor& shapeModel() {
  static std::once_flag once;
  static dlib::shape_predictor model;
  static std::string failure;
  std::call_once(once, [] {
    const std::filesystem::path file(KORVESSAN_DLIB_MODEL);
    try {
      if (!std::filesystem::is_regular_file(file)) throw std::runtime_error("missing");
      dlib::deserialize(file.string()) >> model;
    } catch (const std::exception&) {
      failure = "The face landmark model isn't installed (sudo apt install libdlib-data).";
    }
  });
  if (!failure.empty()) throw KorvessanError("detector_unavailable", failure);
  return model;
}

// A generic adult head in millimetres, x to the picture's right, y up, z out
// of the face: nose tip, chin, the outer eye corners and the mouth corners
// (landmarks 30, 8, 36, 45, 48, 54). Proportions of a real head rather than a
// flattened one, so a face looking into the lens comes out near zero.
const std::vector<cv::Point3d>& headModel() {
  static const std::vector<cv::Point3d> model = {{0, 0, 0},     {0, -75, -15},   {-45, 35, -35},
                                                 {45, 35, -35}, {-25, -30, -25}, {25, -30, -25}};
  return model;
}
constexpr int kHeadPoints[6] = {30, 8, 36, 45, 48, 54};

struct Turn {
  double yaw = 0;
  double pitch = 0;
};

std::optional<Turn> headTurn(const dlib::full_object_detection& shape, int width, int height) {
  std::vector<cv::Point2d> image;
  for (int index : kHeadPoints) image.emplace_back(shape.part(index).x(), shape.part(index).y());
  const double eyes = cv::norm(image[3] - image[2]);
  if (eyes < 2) return std::nullopt;
  const double focal = std::max(width, height);
  const cv::Matx33d camera(focal, 0, width / 2.0, 0, focal, height / 2.0, 0, 0, 1);
  // Start from a face looking at the camera at the distance its eyes tell,
  // so the fit settles on the solution in front of the lens.
  cv::Mat rotation = (cv::Mat_<double>(3, 1) << CV_PI, 0, 0);
  cv::Mat translation = (cv::Mat_<double>(3, 1) << 0, 0, focal * 90.0 / eyes);
  if (!cv::solvePnP(headModel(), image, camera, cv::noArray(), rotation, translation, true, cv::SOLVEPNP_ITERATIVE))
    return std::nullopt;
  cv::Matx33d r;
  cv::Rodrigues(rotation, r);
  // The camera looks down +z with y down; the head model has y up and z
  // toward the viewer, so a face looking straight in has r = diag(1, −1, −1).
  // The head's own turn is that flip undone.
  const cv::Matx33d flip(1, 0, 0, 0, -1, 0, 0, 0, -1);
  const cv::Matx33d head = flip * r;
  Turn turn;
  turn.yaw = std::asin(std::clamp(-head(2, 0), -1.0, 1.0));
  turn.pitch = std::atan2(head(2, 1), head(2, 2));
  if (!std::isfinite(turn.yaw) || !std::isfinite(turn.pitch)) return std::nullopt;
  return turn;
}

class CascadeFaces : public FaceDetector {
public:
  CascadeFaces() {
    const std::filesystem::path folder(KORVESSAN_HAAR_FOLDER);
    if (!frontal_.load((folder / "haarcascade_frontalface_alt2.xml").string()) ||
        !profile_.load((folder / "haarcascade_profileface.xml").string()))
      throw KorvessanError("detector_unavailable",
                           "The face detector's data isn't installed (sudo apt install opencv-data).");
  }

  std::vector<Face> rectangles(const Picture& picture) override {
    const cv::Mat image = grey(picture);
    const int smallest = std::max(20, std::min(image.cols, image.rows) / 40);
    return found(image, smallest, true);
  }

  std::vector<Face> measurable(const Picture& picture, double smallestHeight) override {
    const cv::Mat image = grey(picture);
    // A box is the cascade's window and a fifth more for the chin; the
    // windows a little smaller still vote for the faces at the limit, so
    // they stay in the search. The small windows are most of the work.
    const int window = static_cast<int>(std::floor(smallestHeight * image.rows / 1.2 * kWindowLeeway));
    const int smallest = std::max({20, std::min(image.cols, image.rows) / 40, window});
    // A face the frontal cascade found has its landmarks trusted; one found
    // only in profile never has, so the profile passes look only when the
    // frontal one found nobody.
    std::vector<Face> faces = found(image, smallest, false, kMeasurableStep);
    if (faces.empty()) return faces;
    try {
      return marked(image, faces);
    } catch (const std::exception&) {
      return faces;
    }
  }

  std::vector<Face> landmarks(const Picture& picture, const std::vector<Face>& faces) override {
    return marked(grey(picture), faces);
  }

private:
  // The faces of a grey picture, frontal ones first; the profile passes run
  // always, or only when `profileAlways` is false and no frontal face was found.
  std::vector<Face> found(const cv::Mat& image, int smallest, bool profileAlways, double step = 1.1) {
    std::vector<cv::Rect> frontal, profile, mirrored;
    try {
      frontal_.detectMultiScale(image, frontal, step, 3, 0, cv::Size(smallest, smallest));
      if (profileAlways || frontal.empty()) {
        profile_.detectMultiScale(image, profile, step, 3, 0, cv::Size(smallest, smallest));
        cv::flip(image, flipped_, 1);
        // The profile cascade knows faces turned one way; the mirror finds the other.
        profile_.detectMultiScale(flipped_, mirrored, step, 3, 0, cv::Size(smallest, smallest));
      }
    } catch (const cv::Exception& e) {
      throw analysisFailed(e.err);
    }
    for (cv::Rect& r : mirrored) r.x = image.cols - r.x - r.width;
    std::vector<cv::Rect> kept = frontal;
    std::vector<bool> front(frontal.size(), true);
    for (const std::vector<cv::Rect>* side : {&profile, &mirrored})
      for (const cv::Rect& r : *side) {
        const bool merged =
            std::any_of(kept.begin(), kept.end(), [&](const cv::Rect& k) { return overlap(k, r) > kMergeOverlap; });
        if (merged) continue;
        kept.push_back(r);
        front.push_back(false);
      }
    std::vector<Face> faces;
    last_.clear();
    for (size_t i = 0; i < kept.size(); ++i) {
      // The cascades' windows end at the mouth; a face's box reaches the chin.
      const int chin = kept[i].height / 5;
      kept[i].height = std::min(kept[i].height + chin, image.rows - kept[i].y);
      Face face;
      face.box = toBox(kept[i], image.cols, image.rows);
      faces.push_back(face);
      last_.push_back({face.box, front[i]});
    }
    return faces;
  }

  std::vector<Face> marked(const cv::Mat& image, const std::vector<Face>& faces) {
    const dlib::shape_predictor& model = shapeModel();
    dlib::array2d<unsigned char> pixels(image.rows, image.cols);
    for (int y = 0; y < image.rows; ++y) std::copy_n(image.ptr<unsigned char>(y), image.cols, &pixels[y][0]);
    std::vector<Face> out;
    for (const Face& given : faces) {
      Face face = given;
      const cv::Rect r = toRect(face.box, image.cols, image.rows);
      if (r.width < 2 || r.height < 2) {
        out.push_back(face);
        continue;
      }
      dlib::full_object_detection shape;
      try {
        shape = model(pixels, dlib::rectangle(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1));
      } catch (const std::exception& e) {
        throw analysisFailed(e.what());
      }
      if (shape.num_parts() != 68) {
        out.push_back(face);
        continue;
      }
      FaceLandmarks marks;
      marks.confidence = frontal(face.box, image) ? 1.0 : 0.0;
      auto eye = [&](int first) {
        std::vector<Point> points;
        for (int i = first; i < first + 6; ++i)
          points.push_back({double(shape.part(i).x()) / image.cols, 1.0 - double(shape.part(i).y()) / image.rows});
        return points;
      };
      // The person's own left and right, as the platform's face landmarks
      // name them: points 42–47 are the eye on the picture's right, the
      // person's left; 36–41 the person's right.
      marks.leftEye = eye(42);
      marks.rightEye = eye(36);
      face.landmarks = marks;
      if (std::optional<Turn> turn = headTurn(shape, image.cols, image.rows)) {
        face.yaw = turn->yaw;
        face.pitch = turn->pitch;
      }
      out.push_back(face);
    }
    return out;
  }

  // Whether the frontal cascade found this face: known from the last
  // rectangles of this thread, or else asked again around the box.
  bool frontal(const Box& box, const cv::Mat& image) {
    for (const auto& [seen, front] : last_)
      if (sameBox(seen, box)) return front;
    cv::Rect r = toRect(box, image.cols, image.rows);
    const int grow = r.height / 4;
    r = cv::Rect(r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow) &
        cv::Rect(0, 0, image.cols, image.rows);
    if (r.width < 20 || r.height < 20) return false;
    std::vector<cv::Rect> found;
    const int smallest = std::max(20, std::min(r.width, r.height) / 2);
    frontal_.detectMultiScale(image(r), found, 1.1, 3, 0, cv::Size(smallest, smallest));
    return std::any_of(found.begin(), found.end(), [&](cv::Rect f) {
      f.x += r.x;
      f.y += r.y;
      return overlap(f, toRect(box, image.cols, image.rows)) > kMergeOverlap;
    });
  }

  cv::CascadeClassifier frontal_;
  cv::CascadeClassifier profile_;
  std::vector<std::pair<Box, bool>> last_;
  cv::Mat flipped_;
};

}  // namespace

std::vector<Face> FaceDetector::measurable(const Picture& picture, double) {
  std::vector<Face> faces = rectangles(picture);
  if (faces.empty()) return faces;
  try {
    return landmarks(picture, faces);
  } catch (const std::exception&) {
    return faces;
  }
}

FaceDetector& threadFaceDetector() {
  thread_local std::unique_ptr<CascadeFaces> detector;
  if (!detector) detector = std::make_unique<CascadeFaces>();
  return *detector;
}

}  // namespace korvessan::vision
