#pragma once

// Re-encoding one still from an open file into another open file, for copies
// whose name asks for another image kind (a PNG logo wanted as a JPEG).

#include <string_view>

namespace korvessan::StillConversion {

enum class Outcome {
  converted,
  unreadable,  // the source is no image, or the extension names no image kind we write
  unwritten    // the image was read but could not be written
};

// Reads the first image of `sourceFD` and writes it to `targetFD` as the kind
// `extension` names ("png", "jpg", "jpeg", "heic", "tif", "tiff"), lossy kinds
// at `quality` (0..1). Neither descriptor is closed.
Outcome convert(int sourceFD, int targetFD, std::string_view extension, double quality);

}  // namespace korvessan::StillConversion
