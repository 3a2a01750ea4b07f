#pragma once

// The text shown on screen in a take, shot by shot, and the rules for the
// lines of one frame that every reader of screens shares: confident lines
// only, cleaned of recognition noise, the largest text first and otherwise
// in reading order.

#include "core/index/IndexRecords.hpp"
#include "core/model/MediaAsset.hpp"
#include "media/vision/Vision.hpp"

#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::ScreenReader {

inline constexpr int64_t version = 1;
inline constexpr double interval = 2.0;    // seconds between the samples of a shot read again
inline constexpr int frameSize = 1920;     // longest side of a frame read for text
inline constexpr size_t wordsToRead = 12;  // words at a shot's middle that make it read again
inline constexpr double changed = 0.001;   // share of thumbnail pixels that makes a frame new
inline constexpr float minimumConfidence = 0.8f;
inline constexpr size_t recognitionsAtOnce = 4;

struct Read {
  std::string text;  // cleaned
  vision::Box rect;  // fractions of the picture, origin bottom left
};

struct Sample {
  double time = 0;
  std::vector<std::string> lines;
  bool operator==(const Sample&) const = default;
};

// The recognition of one picture, on the calling pool thread: the standard
// one is the thread's own text recogniser; tests stand in for it.
using Recognition = std::function<std::vector<vision::TextLine>(const vision::Picture&)>;
Recognition standardRecognition();

// The take's screen text over its shots, in shot order. Throws the frame
// reader's and the recognition's errors, and "cancelled".
std::vector<ScreenText> read(const MediaAsset& take, const std::vector<Shot>& shots, std::stop_token stop = {},
                             const Recognition& recognise = standardRecognition());

// The lines at each time; with `skipUnchanged`, a frame that looks like the
// last one read gets its lines without being read.
std::vector<std::vector<std::string>> lines(const MediaAsset& take, const std::vector<double>& times,
                                            bool skipUnchanged, std::stop_token stop = {},
                                            const Recognition& recognise = standardRecognition());

// One frame's lines in display order; the recognition runs on the vision threads.
std::vector<std::string> lines(const vision::Picture& picture, const Recognition& recognise = standardRecognition());

// A shot's items from its samples: the text standing through most of it,
// then the stretches of changing text.
std::vector<ScreenText> stretches(std::vector<Sample> samples, const Shot& shot);

double jaccard(const std::set<std::string>& a, const std::set<std::string>& b);

// The line without the recognition's noise: whitespace collapsed, words
// without a letter or number dropped at both ends, a misread "AI" mended;
// none when two letters and numbers or fewer remain.
std::optional<std::string> clean(std::string_view recognised);

// The lines' texts, the largest first (in steps of 3 px), then top to bottom and left to right.
std::vector<std::string> ordered(std::vector<Read> lines, double frameHeight);

// A line reduced to its lower-case letters and numbers: lines of one key are one line.
std::string key(std::string_view line);

}  // namespace korvessan::ScreenReader
