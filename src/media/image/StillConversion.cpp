#include "media/image/StillConversion.hpp"

#include "media/image/Vips.hpp"
#include "media/image/VipsUnref.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <vips/vips.h>

namespace korvessan::StillConversion {

namespace {

// The saver's suffix for each kind; anything else has no writer here.
const char* suffix(std::string_view extension) {
  if (extension == "png") return ".png";
  if (extension == "jpg" || extension == "jpeg") return ".jpg";
  if (extension == "heic") return ".heic";
  if (extension == "tif" || extension == "tiff") return ".tif";
  return nullptr;
}

bool lossy(std::string_view extension) {
  return extension == "jpg" || extension == "jpeg" || extension == "heic";
}

using vips::Unref;

}  // namespace

Outcome convert(int sourceFD, int targetFD, std::string_view extension, double quality) {
  const char* saveSuffix = suffix(extension);
  if (!saveSuffix) return Outcome::unreadable;
  vips::start();

  Unref<VipsSource> source{vips_source_new_from_descriptor(sourceFD)};
  if (!source.object) {
    vips_error_clear();
    return Outcome::unreadable;
  }
  // Sequential access reads the file once, front to back; the first page only.
  Unref<VipsImage> image{vips_image_new_from_source(source.object, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr)};
  if (!image.object) {
    vips_error_clear();
    return Outcome::unreadable;
  }
  Unref<VipsTarget> target{vips_target_new_to_descriptor(targetFD)};
  if (!target.object) {
    vips_error_clear();
    return Outcome::unwritten;
  }
  int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
  int failed = lossy(extension) ? vips_image_write_to_target(image.object, saveSuffix, target.object, "Q", q, nullptr)
                                : vips_image_write_to_target(image.object, saveSuffix, target.object, nullptr);
  if (failed) {
    // A source that only shows itself broken while its pixels are decoded
    // counts as unreadable, as one that fails at once does.
    std::string problem = vips_error_buffer();
    vips_error_clear();
    bool readFailure = problem.find("load") != std::string::npos || problem.find("read") != std::string::npos;
    return readFailure ? Outcome::unreadable : Outcome::unwritten;
  }
  return Outcome::converted;
}

}  // namespace korvessan::StillConversion
