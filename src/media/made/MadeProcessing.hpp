#pragma once

// The made-media operations: finishing a made shot (a range kept, join
// frames dropped, sharpened, slowed down, with or without its sound) into a
// 10-bit HEVC QuickTime movie; exporting a range of a take small enough to
// send to a model; and finding or removing a movie's sound.

#include "core/KorvessanError.hpp"
#include "media/made/MadePictures.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace korvessan::MadeProcessing {

struct Steps {
  using Size = MadeProcessing::Size;
  std::optional<std::pair<double, double>> range;  // seconds on the source's time line; none is all of it
  bool dropFirstFrame = false;
  bool dropLastFrame = false;
  std::optional<Size> sharpenTo;
  std::optional<int> slowMotion;  // 2, 3 or 4
  bool keepSound = true;
  bool operator==(const Steps&) const = default;
};

struct Result {
  int width = 0;  // displayed, with the transform applied
  int height = 0;
  int64_t frames = 0;
  double duration = 0;  // seconds: where the new movie ends
  bool sharpened = false;
  std::optional<Size> sharpenedFrom;
  bool operator==(const Result&) const = default;
};

using Progress = std::function<void(double)>;

// Writes the processed movie to `output`, replacing what is there only once
// the whole pass has succeeded. `progress` may be called from any thread.
Result process(const std::filesystem::path& input, const Steps& steps, const std::filesystem::path& output,
               const Progress& progress = {}, std::stop_token stop = {});

// The average bitrate of a made shot of `size` at `fps`.
int64_t finishingBitrate(Size size, double fps);

// Sharpening: here a Lanczos resample followed by an unsharp mask, which
// needs nothing to download.
enum class SharpeningState { downloading, unsupported, needsDownload, ready };
struct Sharpening {
  SharpeningState state = SharpeningState::unsupported;
  double fraction = 0;  // for downloading
  bool operator==(const Sharpening&) const = default;
};
Sharpening sharpeningStatus(int width, int height);
// Throws "sharpening_unsupported"; reports 1.0 once when ready.
void prepareSharpening(int width, int height, const Progress& progress);
// The shape a frame is offered to the scaler in: landscape first, and
// whether that is the frame turned a quarter. None for a side below 1.
std::optional<std::pair<Size, bool>> superResolution(int width, int height);

// Writes `start`–`end` seconds of the take at `path` as H.264 High in
// MPEG-4, no longer side above `maxDimension` and at most `maxBytes` bytes.
void exportRange(const std::filesystem::path& path, double start, double end, int64_t maxDimension, int64_t maxBytes,
                 const std::filesystem::path& output, std::stop_token stop = {});
// The first bitrate the export tries, and the sizes of its byte count.
int64_t firstExportBitrate(double fps, Size size, double span, int64_t maxBytes);
// A byte count as file managers write it: 16,000,000 is "16.0 MB".
std::string formatFileSize(int64_t bytes);

bool hasSound(const std::filesystem::path& path);
// Copies the picture streams of `input` into a new MPEG-4 file, packets as
// they are, without the sound. Throws "no_picture" and "destination_exists".
void withoutSound(const std::filesystem::path& input, const std::filesystem::path& output);

// The cancellation of a pass.
KorvessanError cancelled();

}  // namespace korvessan::MadeProcessing
