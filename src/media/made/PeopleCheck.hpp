#pragma once

// Whether any of a request's still pictures shows a person: a face at any
// score, or a whole body whose detector weight is above 0.5. Pictures are
// decoded here, looked at in order on the picture-analysis threads, and the
// first that shows someone ends the look. A detector failure ends it too,
// answering false: false means no one was found, not that no one is there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::PeopleCheck {

// A decoded picture: 8-bit RGB, rows packed.
struct Still {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

struct Findings {
  int faces = 0;
  std::vector<double> bodies;  // each whole body's confidence
};

class Detector {
public:
  virtual ~Detector() = default;
  // Both detectors over one picture; throws when it cannot look.
  virtual Findings look(const Still& still) = 0;
};

// The Haar frontal-face cascade and the HOG people detector. Throws
// "detector_unavailable" when the cascade file is missing.
std::unique_ptr<Detector> standardDetector();

// The picture in `bytes`, or none when it does not decode (libvips, with
// the loaders that are not for outside files blocked).
std::optional<Still> decode(const std::string& bytes);

bool anyPerson(const std::vector<std::string>& images);
bool anyPerson(const std::vector<std::string>& images, Detector& detector);

}  // namespace korvessan::PeopleCheck
