#pragma once

// What crosses between the graphic page's script and us: the page's
// declaration, its report and its inspection of the visible texts, decoded
// strictly from the JSON the page writes; and one drawn frame with alpha.

#include "core/assets/Graphics.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvessan {

// A page answer that doesn't decode; deliberately not a KorvessanError, so a
// tool reports it as an operation that failed.
class GraphicDecodingError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct GraphicDeclaration {
  double duration = 0;
  std::vector<GraphicWord> words;  // sorted by key, code point order
};

struct GraphicPageError {
  std::string message;
  std::string source;  // the file inside the graphic's folder; may be empty
  int64_t line = 0;    // below 1: unknown
  int64_t column = 0;
};

struct GraphicReport {
  std::vector<GraphicPageError> errors;
  std::vector<std::string> consoleErrors;
  std::vector<std::string> internet;
};

struct GraphicText {
  std::string text;
  std::optional<std::string> word;
  double x = 0, y = 0, width = 0, height = 0;
  double fontSize = 0;
  std::vector<double> color;                                // r, g, b 0–255, alpha 0–1
  std::optional<std::vector<std::vector<double>>> backing;  // nearest first
  std::optional<std::string> overflow;                      // "box", "picture"
};

struct GraphicInspection {
  double width = 0, height = 0;
  std::vector<GraphicText> texts;
};

// width × height pixels, 4 bytes each in blue, green, red, alpha order, sRGB
// with alpha premultiplied, rows top first with no gaps.
struct GraphicImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  // From a PNG (straight alpha, as the browser writes it); scaled nearest
  // neighbour to width × height when it differs. "graphic_snapshot_failed"
  // "Couldn't read the graphic's frame." when it doesn't decode.
  static GraphicImage fromPNG(const std::string& png, int width, int height);
  // Pixels as straight RGBA, for writing.
  std::vector<uint8_t> straightRGBA() const;
};

namespace GraphicMessages {
GraphicDeclaration declaration(const std::string& json);
GraphicReport report(const std::string& json);
GraphicInspection inspection(const std::string& json);
// The setup object the page reads before its scripts run, keys sorted.
std::string setup(int width, int height, uint32_t seed, const std::map<std::string, std::string>& words);
// The shortest text that reads back as the same number, always with a
// fraction or an exponent: 0.0, 0.5, 1e-05.
std::string number(double value);
// Compact JSON of a word map, keys sorted.
std::string words(const std::map<std::string, std::string>& words);
}  // namespace GraphicMessages

}  // namespace korvessan
