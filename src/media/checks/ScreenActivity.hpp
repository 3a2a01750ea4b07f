#pragma once

// What changes on a screen recording and where a text stands on it. Activity
// compares small grey frames four times a second and is kept in 10-second
// pieces beside the face measures; text is found by reading one full-size
// frame.

#include "core/extensions/LayoutMeasure.hpp"
#include "core/model/MediaAsset.hpp"
#include "media/vision/Vision.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::ScreenActivity {

inline constexpr double fps = 4.0;

// One sample per pair of neighbouring frames whose `t` lies in [from − 0.5, to + 0.5].
// Throws "source_changed" and the errors of opening the file.
std::vector<ActivitySample> measure(const MediaAsset& take, double from, double to,
                                    const std::filesystem::path& cacheDirectory, std::stop_token stop = {});

// The samples of the 10 seconds from 10 × n, kept once every frame was read.
std::vector<ActivitySample> piece(const MediaAsset& take, int64_t n, const std::filesystem::path& cacheDirectory,
                                  std::stop_token stop = {});

struct GreyFrame {
  double t = 0;
  std::vector<uint8_t> pixels;  // rows from the top
  int w = 0;
  int h = 0;
};
// 480-wide grey frames of the times whose frame could be read, in order.
std::vector<GreyFrame> grey(const MediaAsset& take, const std::vector<double>& times, std::stop_token stop = {});
// A picture as a grey frame 480 wide, filling it.
GreyFrame greyFrame(const vision::Picture& picture, double t);

// Where and how much two frames differ: changes of more than 22 grey levels.
ActivitySample compare(const std::vector<uint8_t>& earlier, const std::vector<uint8_t>& later, int w, int h, double t);

// [x, y, width, height] from the top left of the shortest recognised line that
// holds `text`, at source second `at`; none when no line does or no frame can
// be read there.
std::optional<std::array<double, 4>> find(const std::string& text, const MediaAsset& take, double at,
                                          vision::TextRecognizer* recognizer = nullptr);
// The same on a picture already read.
std::optional<std::array<double, 4>> find(const std::string& text, const vision::Picture& picture,
                                          vision::TextRecognizer& recognizer);

}  // namespace korvessan::ScreenActivity
