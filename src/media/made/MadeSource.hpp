#pragma once

// A movie opened for made-media processing: its first picture stream, its
// sound streams, sizes, turn and frame timing; the frames shown in a range,
// listed from the stored packets without decoding; and a reader decoding a
// run of those frames. Every blocking read goes through the read-stall guard.

#include "media/made/MadePictures.hpp"
#include "media/read/MediaReader.hpp"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace korvessan::MadeProcessing {

struct Rational {
  int64_t num = 0;
  int64_t den = 1;
  double seconds() const { return static_cast<double>(num) / static_cast<double>(den); }
};

// A time of `base` units in units of 1 / `scale`, halves away from zero.
int64_t toTimescale(int64_t value, Rational base, int64_t scale);

// One displayed frame: its presentation time and how long it is shown, in
// the stream's time base, on the file's own time line.
struct Frame {
  int64_t time = 0;
  int64_t duration = 0;
};

// The image orientation (1 to 8) of a track's transform (a, b, c, d).
int orientationOf(double a, double b, double c, double d);

class PictureReader;

struct Source {
  std::filesystem::path path;
  int video = -1;                                // stream index of the first picture stream
  std::vector<int> audio;                        // sound streams, in the file's order
  Size natural;                                  // as stored, before the turn
  double transform[6] = {1, 0, 0, 1, 0, 0};      // a, b, c, d, tx, ty of the display matrix
  std::optional<std::array<int32_t, 9>> matrix;  // the display matrix as stored, when there is one
  int orientation = 1;
  double duration = 0;      // seconds
  Rational frameDuration;   // seconds
  int32_t timescale = 600;  // of the picture stream
  Rational timeBase;        // of the picture stream's timestamps

  // Throws "missing_media", "no_picture" or the reader's failures.
  static Source open(const std::filesystem::path& path);

  Size displayed() const { return turnedSize(natural, orientation); }
  double seconds(int64_t t) const { return static_cast<double>(t) * timeBase.num / timeBase.den; }

  // The frames whose display overlaps [lower, upper] seconds, in presentation order.
  std::vector<Frame> frames(double lower, double upper) const;

  // A decoding reader over `frames` (non-empty), giving pictures in `format`.
  std::unique_ptr<PictureReader> pictureReader(const std::vector<Frame>& frames, PixelFormat format) const;
};

struct Sample {
  Picture picture;
  int64_t time = 0;      // presentation time, stream time base
  int64_t duration = 0;  // 0 when the file does not say
};

class PictureReader {
public:
  PictureReader(const Source& source, int64_t start, int64_t end, PixelFormat format);
  ~PictureReader();
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;

  // The next decoded frame inside the reader's time range, or none at the end.
  std::optional<Sample> next();
  // After next gave none: the guard's stall, or "media_unreadable".
  void check();

private:
  bool decodeOne(Sample& into);

  const Source& source_;
  std::shared_ptr<MediaReader> reader_;
  CodecPtr decoder_;
  int64_t start_ = 0, end_ = 0;
  PixelFormat format_;
  bool sentAll_ = false;
  bool ended_ = false;
  std::optional<KorvessanError> failure_;
  struct Convert;
  std::unique_ptr<Convert> convert_;
};

}  // namespace korvessan::MadeProcessing
