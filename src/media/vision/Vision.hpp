#pragma once

// Our layer over the picture-analysis engines. Positions are fractions of
// the picture with the origin at the bottom left and y upward, the form every
// measure converts from; pictures are upright as shown. Each engine is an
// interface so a test can stand in for it; the standard ones are not safe to
// share between threads, so a vision job takes its thread's own.

#include "core/KorvessanError.hpp"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::vision {

// 8-bit RGBA, rows packed, upright.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
  bool empty() const { return width <= 0 || height <= 0; }
};

struct Point {
  double x = 0;
  double y = 0;
};

struct Box {
  double x = 0;  // left
  double y = 0;  // bottom
  double width = 0;
  double height = 0;
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double area() const { return width * height; }
};

struct FaceLandmarks {
  double confidence = 0;
  std::vector<Point> leftEye;  // the eye outlines, in picture fractions
  std::vector<Point> rightEye;
};

struct Face {
  Box box;
  std::optional<double> yaw;  // radians
  std::optional<double> pitch;
  std::optional<FaceLandmarks> landmarks;
};

class FaceDetector {
public:
  virtual ~FaceDetector() = default;
  // Every face's rectangle, in the detector's order. Throws "analysis_failed".
  virtual std::vector<Face> rectangles(const Picture& picture) = 0;
  // The same faces with their landmarks and head turn where they can be
  // measured. Throws "analysis_failed".
  virtual std::vector<Face> landmarks(const Picture& picture, const std::vector<Face>& faces) = 0;
  // The faces at least `smallestHeight` of the picture high (smaller ones
  // may be left out, larger ones never), with their landmarks where they can
  // be measured. A failure to place landmarks leaves the rectangles bare.
  // Throws "analysis_failed" when the rectangles fail.
  virtual std::vector<Face> measurable(const Picture& picture, double smallestHeight);
};

struct TextSymbol {
  std::string text;  // one recognised character, UTF-8
  Box box;
};

struct TextLine {
  std::string text;
  double confidence = 0;  // 0…1
  Box box;
  std::vector<TextSymbol> symbols;  // in reading order; empty when not known
};

class TextRecognizer {
public:
  virtual ~TextRecognizer() = default;
  // The lines of text in the picture, in reading order. Throws "analysis_failed".
  virtual std::vector<TextLine> read(const Picture& picture) = 0;
};

// While one lives on a thread, the standard text recogniser there gives up
// its picture soon after `stop` is asked, throwing "cancelled": a frame can
// take seconds to read.
class RecognitionStop {
public:
  explicit RecognitionStop(std::stop_token stop);
  ~RecognitionStop();
  RecognitionStop(const RecognitionStop&) = delete;
  RecognitionStop& operator=(const RecognitionStop&) = delete;

private:
  std::stop_token previous_;
};

// The engines of the calling thread, made on its first use. Throw
// "detector_unavailable" naming the package when model data is missing.
FaceDetector& threadFaceDetector();
TextRecognizer& threadTextRecognizer();
// The same engine with its English dictionaries on, for printed words meant
// to be read as words (a poster, a title card) rather than screens.
TextRecognizer& threadCorrectingTextRecognizer();

// "analysis_failed" for an engine's own failure <what> (a short phrase); the
// sentence names the source when the caller knows it.
KorvessanError analysisFailed(const std::string& what, const std::string& name = {});
// The same failure told again with the source's name, for a caller that
// catches an engine's error; other errors pass through unchanged.
KorvessanError withName(const KorvessanError& error, const std::string& name);

}  // namespace korvessan::vision
