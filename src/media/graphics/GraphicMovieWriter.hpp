#pragma once

// A graphic's movie: QuickTime, Apple ProRes 4444 with alpha (prores_ks,
// yuva444p10le), BT.709 colour, frame n at n × denominator in the frame
// rate's numerator as timescale. Its file is created fresh (never over
// another) and a cancel removes only that file. Finishing clears the header
// times, so the same frames make the same bytes.

#include "core/model/MediaTime.hpp"
#include "media/graphics/GraphicMessages.hpp"

#include <filesystem>
#include <memory>

namespace korvessan {

class GraphicMovieWriter {
public:
  // Creates the folder and the file (O_EXCL, so an existing file is an
  // error); "graphic_write_failed" when ProRes 4444 can't be had.
  GraphicMovieWriter(const std::filesystem::path& url, int width, int height, FrameRate frameRate);
  ~GraphicMovieWriter();
  GraphicMovieWriter(const GraphicMovieWriter&) = delete;
  GraphicMovieWriter& operator=(const GraphicMovieWriter&) = delete;

  void append(const GraphicImage& image);
  void finish();
  // Stops and deletes the file it made; never fails.
  void cancel() noexcept;

  const std::filesystem::path& url() const { return url_; }
  int64_t frames() const { return frames_; }

private:
  struct Encoder;
  void drain(bool flushing);
  std::filesystem::path url_;
  int width_, height_;
  FrameRate rate_;
  int64_t frames_ = 0;
  bool done_ = false;
  std::unique_ptr<Encoder> e_;
};

namespace MovieTimestamps {
// Zeroes the creation and modification times of mvhd, every tkhd and mdhd.
void zero(const std::filesystem::path& file);
// The same on bytes in memory.
void zero(std::string& bytes);
}  // namespace MovieTimestamps

}  // namespace korvessan
