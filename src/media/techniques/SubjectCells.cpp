/*
 * Measures which cells of a grid the subject covers over a range of a take, as text: a header
 * line, then one line of hex digits for each picture. A track already in the cache is returned at
 * once; otherwise measure() reads frames at the sample times, has cells() average each one's
 * subject mask on the vision threads, and stores the result. PixelGrid's track() parses this text,
 * so the header's order and the digits must change in both places together. A picture that can't
 * be masked becomes a blank line, while bad arguments and cancelling throw.
 */
#include "media/techniques/SubjectCells.hpp"

#include "core/KorvessanError.hpp"
#include "core/assets/Files.hpp"
#include "media/checks/LayoutAnalysis.hpp"
#include "media/checks/VisionJobs.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvessan::SubjectCells {

namespace {

constexpr int kMostColumns = 64;

// Writes the fewest digits that read back as the same double, without an exponent. A whole number
// gains ".0", so 2 is written "2.0".
std::string shortest(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string blank(int cols, int rows) {
  return std::string(static_cast<size_t>(cols) * rows, '0');
}

// Makes an empty or foreign cache file count as missing, so the take is measured again.
bool isTrack(const std::string& text) {
  return text.rfind("pixelGrid v1", 0) == 0;
}

}  // namespace

// 16 columns at 16:9 give 9 rows. The floor of 0.1 limits 64 columns to 640 rows, the most
// PixelGrid reads back, and a very wide frame still has one row.
int rows(int cols, double aspect) {
  const double shape = std::isnan(aspect) ? 0.1 : std::max(aspect, 0.1);
  return static_cast<int>(std::max<long>(1, std::lround(cols / shape)));
}

// A reversed range that starts at zero or later gives one time, its start; a range wholly before
// zero gives none.
std::vector<double> sampleTimes(double from, double to) {
  const double start = std::max(from, 0.0), end = std::max(to, from);
  std::vector<double> times;
  if (!std::isfinite(start) || !std::isfinite(end)) return times;
  const double span = end - start;
  // Each time is worked out from n, so rounding errors don't add up over a long range. The small
  // allowance keeps an end that falls exactly on a step.
  for (long n = 0; n / fps <= span + 1e-9; ++n) times.push_back(std::round((start + n / fps) * 1000) / 1000);
  return times;
}

// Part of the cache file's name, so whatever changes the cells has to be in it. 16 × 9 cells over
// 0 to 4 seconds give "cells-16x9-0-4000".
std::string kind(int cols, int rows, double from, double to) {
  auto milli = [](double s) { return std::to_string(static_cast<long long>(std::trunc(s * 1000))); };
  return "cells-" + std::to_string(cols) + "x" + std::to_string(rows) + "-" + milli(from) + "-" + milli(to);
}

std::string measure(const MediaAsset& take, double from, double to, int cols, double aspect,
                    const std::filesystem::path& cacheDirectory) {
  return measure(take, from, to, cols, aspect, cacheDirectory, {}, nullptr);
}

std::string measure(const MediaAsset& take, double from, double to, int cols, double aspect,
                    const std::filesystem::path& cacheDirectory, std::stop_token stop, SubjectMask::Masker* masker) {
  if (cols < 1 || cols > kMostColumns) throw KorvessanError("bad_argument", "A pixel grid is 1 to 64 squares across.");
  // The limit also keeps the milliseconds in kind() well inside a long long.
  if (!std::isfinite(from) || !std::isfinite(to) || std::fabs(from) > 1e9 || std::fabs(to) > 1e9)
    throw KorvessanError("bad_argument", "A pixel grid is measured over a range of the take's own seconds.");
  const int R = rows(cols, aspect);
  const std::filesystem::path file = LayoutAnalysis::cache(take, kind(cols, R, from, to), cacheDirectory);
  try {
    if (std::optional<std::string> kept = AssetFiles::read(file); kept && isTrack(*kept)) return *kept;
  } catch (const std::exception&) {
    // Measured again below.
  }

  const std::vector<double> times = sampleTimes(from, to);
  if (stop.stop_requested()) throw KorvessanError("cancelled", "Measuring the subject's squares was cancelled.");
  const std::vector<LayoutAnalysis::TimedPicture> pictures = LayoutAnalysis::frames(take, times, 1.0 / 30);
  std::vector<std::string> lines = onVisionThreads(take.name, [&] {
    // Asked for inside the job, so a masker that belongs to a thread is that of the thread doing
    // the work.
    SubjectMask::Masker& used = masker ? *masker : SubjectMask::threadMasker();
    std::vector<std::string> out;
    out.reserve(pictures.size());
    for (const LayoutAnalysis::TimedPicture& picture : pictures) {
      // Stands outside the try below, which would otherwise turn the cancelling into a blank line.
      if (stop.stop_requested()) throw KorvessanError("cancelled", "Measuring the subject's squares was cancelled.");
      try {
        out.push_back(cells(picture.picture, cols, R, used));
      } catch (const KorvessanError&) {
        // The line is still added, because a look's time is told by its place in the track.
        out.push_back(blank(cols, R));
      } catch (const std::exception&) {
        out.push_back(blank(cols, R));
      }
    }
    return out;
  });

  // The last header field is the first sample's time, from which PixelGrid counts its looks;
  // `from` stands in when there are no samples.
  std::string text = "pixelGrid v1 " + std::to_string(cols) + " " + std::to_string(R) + " 15.0 " +
                     shortest(times.empty() ? from : times.front()) + "\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  try {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    AssetFiles::writeAtomically(file, text);
  } catch (const std::exception&) {
    // The track stands without its cache.
  }
  return text;
}

std::string cells(const vision::Picture& picture, int cols, int rows) {
  return cells(picture, cols, rows, SubjectMask::threadMasker());
}

// A missing mask, or one with fewer values than its size calls for, gives all zeros.
std::string cells(const vision::Picture& picture, int cols, int rows, SubjectMask::Masker& masker) {
  if (cols < 1 || rows < 1) return {};
  std::optional<SubjectMask::Coverage> mask = masker.mask(picture);
  const size_t n = static_cast<size_t>(cols) * rows;
  if (!mask || mask->width <= 0 || mask->height <= 0 ||
      mask->values.size() < static_cast<size_t>(mask->width) * mask->height)
    return blank(cols, rows);
  const long W = mask->width, H = mask->height;
  std::vector<double> sum(n, 0);
  std::vector<long> count(n, 0);
  for (long y = 0; y < H; ++y) {
    const long r = std::min<long>(rows * y / H, rows - 1);
    for (long x = 0; x < W; ++x) {
      // Whole-number division shares the pixels out among the cells: with 100 pixels and 16
      // columns, x = 50 lands in column 8.
      const long c = std::min<long>(cols * x / W, cols - 1);
      const size_t cell = static_cast<size_t>(r * cols + c);
      sum[cell] += mask->values[static_cast<size_t>(y * W + x)];
      ++count[cell];
    }
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string line(n, '0');
  for (size_t i = 0; i < n; ++i) {
    // A mean of 0.5 is 7.5 of 15 and rounds to 8. A mask smaller than the grid leaves some cells
    // without pixels; the divisor of at least 1 makes those 0.
    const long level = std::min(15L, std::lround(sum[i] / std::max(count[i], 1L) * 15));
    line[i] = digits[std::max(0L, level)];
  }
  return line;
}

}  // namespace korvessan::SubjectCells
