#include "media/made/PeopleCheck.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/Shortage.hpp"
#include "core/support/ThreadRoom.hpp"
#include "media/image/Vips.hpp"
#include "media/image/VipsUnref.hpp"
#include "media/threads/VisionWork.hpp"

#include <vips/vips.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <filesystem>

namespace korvessan::PeopleCheck {

namespace {

using vips::Unref;

class StandardDetector : public Detector {
public:
  explicit StandardDetector(const std::string& cascade) {
    if (!faces_.load(cascade))
      throw KorvessanError("detector_unavailable",
                           "The face detector's data isn't installed (sudo apt install opencv-data).");
    people_.setSVMDetector(cv::HOGDescriptor::getDefaultPeopleDetector());
  }

  Findings look(const Still& still) override {
    cv::Mat rgb(still.height, still.width, CV_8UC3, const_cast<uint8_t*>(still.rgb.data()));
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    Findings findings;
    cv::Mat equalised;
    cv::equalizeHist(grey, equalised);
    std::vector<cv::Rect> faces;
    faces_.detectMultiScale(equalised, faces, 1.1, 4, 0, cv::Size(24, 24));
    findings.faces = static_cast<int>(faces.size());
    std::vector<cv::Rect> bodies;
    std::vector<double> weights;
    // The detector's window is 64 × 128: a picture smaller than that holds no whole body it can see.
    if (grey.cols >= 64 && grey.rows >= 128) people_.detectMultiScale(grey, bodies, weights, 0, cv::Size(8, 8));
    findings.bodies = weights;
    return findings;
  }

private:
  cv::CascadeClassifier faces_;
  cv::HOGDescriptor people_;
};

}  // namespace

std::unique_ptr<Detector> standardDetector() {
  const std::filesystem::path cascade =
      std::filesystem::path(KORVESSAN_HAAR_FOLDER) / "haarcascade_frontalface_default.xml";
  return std::make_unique<StandardDetector>(cascade.string());
}

namespace {

// The picture in `bytes` decoded on this thread, or none when libvips fails
// it; `need` is what its pixels take, once its header is read. libvips starts
// a decode's threads from the thread that asks for its pixels: the loader
// reads the picture once a region is made on it (all of it here, for a
// loader that can't read it in order), then the rows are written out, both
// asked for here.
std::optional<Still> decodeHere(const std::string& bytes, size_t& need) {
  Unref<VipsImage> image{
      vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr)};
  if (!image.object) return std::nullopt;
  need = std::max(need, size_t(vips_image_get_width(image.object)) * size_t(vips_image_get_height(image.object)) *
                            size_t(vips_image_get_bands(image.object)) *
                            size_t(vips_format_sizeof(vips_image_get_format(image.object))));
  {
    Unref<VipsRegion> loaded{vips_region_new(image.object)};
    if (!loaded.object) return std::nullopt;
  }
  // 8-bit sRGB with three bands, whatever the file held.
  Unref<VipsImage> srgb, flat, eight;
  if (vips_colourspace(image.object, &srgb.object, VIPS_INTERPRETATION_sRGB, nullptr) != 0) return std::nullopt;
  VipsImage* current = srgb.object;
  if (vips_image_hasalpha(current)) {
    if (vips_flatten(current, &flat.object, nullptr) != 0) return std::nullopt;
    current = flat.object;
  }
  if (vips_cast_uchar(current, &eight.object, nullptr) != 0) return std::nullopt;
  size_t size = 0;
  void* memory = vips_image_write_to_memory(eight.object, &size);
  if (!memory) return std::nullopt;
  Still still;
  still.width = vips_image_get_width(eight.object);
  still.height = vips_image_get_height(eight.object);
  const int bands = vips_image_get_bands(eight.object);
  const auto* pixels = static_cast<const uint8_t*>(memory);
  still.rgb.resize(static_cast<size_t>(still.width) * still.height * 3);
  for (size_t i = 0, n = static_cast<size_t>(still.width) * still.height; i < n; ++i)
    for (int c = 0; c < 3; ++c) still.rgb[i * 3 + c] = pixels[i * bands + std::min(c, bands - 1)];
  g_free(memory);
  return still;
}

}  // namespace

std::optional<Still> decode(const std::string& bytes) {
  vips::start();
  // Bytes no loader takes for a picture are none, whatever thread was
  // refused meanwhile: telling needs no thread.
  if (!vips_foreign_find_load_buffer(bytes.data(), bytes.size())) {
    vips_error_clear();
    return std::nullopt;
  }
  // A picture that can't be decoded is none, unless the machine was short
  // of memory or of a thread for this decode: that passes on as it is.
  std::optional<Still> still;
  size_t need = bytes.size();
  if (!vips::runHere([&] { return bool(still = decodeHere(bytes, need)); }, need)) return std::nullopt;
  return still;
}

bool anyPerson(const std::vector<std::string>& images, Detector& detector) {
  std::vector<Still> stills;
  for (const std::string& bytes : images)
    if (std::optional<Still> still = decode(bytes)) stills.push_back(std::move(*still));
  if (stills.empty()) return false;
  return visionThreads().perform([&]() -> bool {
    try {
      for (const Still& still : stills) {
        Findings findings = detector.look(still);
        if (findings.faces > 0) return true;
        for (double confidence : findings.bodies)
          if (confidence > 0.5) return true;
      }
    } catch (...) {
      // A picture the detectors cannot look at ends the check: no one was found.
    }
    return false;
  });
}

bool anyPerson(const std::vector<std::string>& images) {
  std::unique_ptr<Detector> detector;
  try {
    detector = standardDetector();
  } catch (const KorvessanError&) {
    return false;
  }
  return anyPerson(images, *detector);
}

}  // namespace korvessan::PeopleCheck
