/*
 * Measures how much of a take's picture changes between frames a quarter second apart, and finds
 * text on a frame. measure divides the asked range into ten-second pieces; piece answers from its
 * cache file, or reads grey frames and runs compare on neighbours. The files go through
 * LayoutAnalysis's cache and save, next to the face measures. find stands apart: it reads one
 * frame and looks for the words on a vision thread. Positions in the answers are fractions of the
 * picture from the top left.
 */
#include "media/checks/ScreenActivity.hpp"

#include "core/KorvessanError.hpp"
#include "core/text/Unicode.hpp"
#include "media/checks/LayoutAnalysis.hpp"
#include "media/checks/TakeFrames.hpp"
#include "media/threads/VisionWork.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>

namespace korvessan::ScreenActivity {

namespace {

double places(double value, double scale) {
  return std::round(value * scale) / scale;
}

// No change at all: the centre falls back to the middle of the picture and the box is empty.
ActivitySample unchanged(double t) {
  return {t, 0, 0.5, 0.5, 0, 0, 0, 0};
}

// Sleeps, or less once `stop` is asked; stopping is not an error here.
void wait(std::chrono::milliseconds span, const std::stop_token& stop) {
  if (span.count() == 0) return;
  std::mutex lock;
  std::condition_variable_any woken;
  std::unique_lock held(lock);
  // The predicate is always false, so a spurious wake-up doesn't end the wait; the time running
  // out or a stop does.
  woken.wait_for(held, stop, span, [] { return false; });
}

// The first index at which the running sum reaches the share of the total. Counters 0, 3, 5, 2
// with a share of 0.5 sum to 0, 3, 8, so the answer is 2. There must be at least one counter,
// which compare has made sure of.
size_t percentile(const std::vector<int64_t>& counters, double share, int64_t total) {
  int64_t sum = 0;
  for (size_t i = 0; i < counters.size(); ++i) {
    sum += counters[i];
    if (static_cast<double>(sum) >= share * static_cast<double>(total)) return i;
  }
  return counters.size() - 1;
}

}  // namespace

ActivitySample compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h, double t) {
  // Frames of different sizes can't be compared pixel by pixel and count as no change.
  if (w <= 0 || h <= 0 || a.size() != static_cast<size_t>(w) * h || b.size() != a.size()) return unchanged(t);
  std::vector<int64_t> columns(static_cast<size_t>(w)), rows(static_cast<size_t>(h));
  int64_t changed = 0;
  for (int r = 0; r < h; ++r) {
    const uint8_t* pa = a.data() + static_cast<size_t>(r) * w;
    const uint8_t* pb = b.data() + static_cast<size_t>(r) * w;
    int64_t inRow = 0;
    // A pixel has changed when its grey differs by more than 22 levels: from 100 to 122 doesn't
    // count, to 123 does.
    for (int c = 0; c < w; ++c)
      if (std::abs(static_cast<int>(pa[c]) - static_cast<int>(pb[c])) > 22) {
        ++columns[c];
        ++inRow;
      }
    rows[r] = inRow;
    changed += inRow;
  }
  // A few stray pixels are not activity. This also keeps the total above zero for the percentiles.
  if (changed < 4) return unchanged(t);
  const double W = w, H = h;
  // The box runs from the 5th to the 95th percentile of the changed pixels, so a few far from the
  // rest don't stretch it over the whole picture. The centre is the median for the same reason.
  const size_t x0 = percentile(columns, 0.05, changed), x1 = percentile(columns, 0.95, changed);
  const size_t y0 = percentile(rows, 0.05, changed), y1 = percentile(rows, 0.95, changed);
  const size_t mx = percentile(columns, 0.5, changed), my = percentile(rows, 0.5, changed);
  // The half puts the centre in the middle of its pixel. The added 1 counts both end columns, so a
  // change within one column is 1/W wide and not 0.
  return {t,
          places(static_cast<double>(changed) / (W * H), 10000),
          places((static_cast<double>(mx) + 0.5) / W, 10000),
          places((static_cast<double>(my) + 0.5) / H, 10000),
          places(static_cast<double>(x0) / W, 10000),
          places(static_cast<double>(y0) / H, 10000),
          places(static_cast<double>(x1 - x0 + 1) / W, 10000),
          places(static_cast<double>(y1 - y0 + 1) / H, 10000)};
}

GreyFrame greyFrame(const vision::Picture& picture, double t) {
  GreyFrame out;
  out.t = t;
  out.w = 480;
  // Keeps the picture's shape at a width of 480: 1920 by 1080 becomes 480 by 270. The lower bounds
  // avoid a division by zero and a frame with no rows.
  out.h = std::max(2, static_cast<int>(std::llround(picture.height * 480.0 / std::max(picture.width, 1))));
  out.pixels.assign(static_cast<size_t>(out.w) * out.h, 0);
  if (picture.empty()) return out;
  // Nearest pixels: the comparison wants whole grey levels, not smoothness.
  std::vector<int> xs(out.w);
  // Picks the source pixel under the middle of each target pixel: from a width of 960, x of 0 and
  // 1 take columns 1 and 3. The columns are worked out once and shared by all rows.
  for (int x = 0; x < out.w; ++x) xs[x] = std::min(picture.width - 1, (2 * x + 1) * picture.width / (2 * out.w));
  for (int y = 0; y < out.h; ++y) {
    const int sy = std::min(picture.height - 1, (2 * y + 1) * picture.height / (2 * out.h));
    const unsigned char* row = picture.rgba.data() + static_cast<size_t>(sy) * picture.width * 4;
    uint8_t* to = out.pixels.data() + static_cast<size_t>(y) * out.w;
    for (int x = 0; x < out.w; ++x) {
      const unsigned char* p = row + static_cast<size_t>(xs[x]) * 4;
      // The weights add up to 1000 and the 500 rounds to the nearest level, so white stays 255 and
      // the sum can't overflow the byte.
      to[x] = static_cast<uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
    }
  }
  return out;
}

std::vector<GreyFrame> grey(const MediaAsset& take, const std::vector<double>& times, std::stop_token stop) {
  TakeFrames source(take);
  // Milliseconds before each try: two at once, then growing pauses, 600 in total. A time that
  // fails all five is left out, which callers see as a shorter answer.
  static constexpr int waits[] = {0, 0, 50, 150, 400};
  std::vector<GreyFrame> out;
  for (double t : times) {
    for (int wait_ms : waits) {
      wait(std::chrono::milliseconds(wait_ms), stop);
      std::optional<vision::Picture> picture;
      try {
        // The tolerance is half the quarter-second spacing that piece asks for.
        picture = source.at(t, 0.125, 480, 480);
      } catch (const KorvessanError&) {
        picture.reset();
      }
      if (picture) {
        out.push_back(greyFrame(*picture, t));
        break;
      }
    }
  }
  return out;
}

std::vector<ActivitySample> piece(const MediaAsset& take, int64_t n, const std::filesystem::path& cacheDirectory,
                                  std::stop_token stop) {
  const std::filesystem::path file = LayoutAnalysis::cache(take, "activity-" + std::to_string(n), cacheDirectory);
  try {
    if (auto bytes = [&]() -> std::optional<std::string> {
          std::ifstream in(file, std::ios::binary);
          if (!in) return std::nullopt;
          return std::string(std::istreambuf_iterator<char>(in), {});
        }())
      return decodeText<std::vector<ActivitySample>>(*bytes);
  } catch (const std::exception&) {
    // Measured again.
  }
  const double D = take.duration.seconds();
  const double s = 10.0 * static_cast<double>(n);
  // Stops just short of the take's end. A piece that begins beyond this has no samples, and
  // nothing is cached for it.
  const double e = std::min(s + 10, D - 0.05);
  if (!(s < e)) return {};
  std::vector<double> times;
  // Begins one step early so the first sample has a frame to be compared with. Piece 2 reads from
  // 19.75 and gives samples from 20.0 to 29.75; piece 3 goes on at 30.0, without a gap or a
  // repeat.
  const double a = std::max(s - 0.25, 0.0);
  for (int64_t k = 0;; ++k) {
    // Worked out from k each time, so no error builds up by adding.
    const double t = a + static_cast<double>(k) * 0.25;
    if (!(t < e)) break;
    times.push_back(places(t, 1000));
  }
  std::vector<GreyFrame> frames = grey(take, times, stop);
  std::vector<ActivitySample> samples;
  for (size_t i = 1; i < frames.size(); ++i) {
    const GreyFrame& earlier = frames[i - 1];
    const GreyFrame& later = frames[i];
    // Neighbours are normally 0.25 apart. If a frame between them is missing they are 0.5 apart,
    // and the pair is skipped since its change would cover twice the time.
    if (later.t >= s - 0.000001 && later.t - earlier.t <= 0.375)
      samples.push_back(compare(earlier.pixels, later.pixels, later.w, later.h, later.t));
  }
  // Kept only when every frame was read, so a passing failure doesn't leave a hole in the cache
  // for good.
  if (frames.size() == times.size()) LayoutAnalysis::save(samples, file);
  return samples;
}

std::vector<ActivitySample> measure(const MediaAsset& take, double from, double to,
                                    const std::filesystem::path& cacheDirectory, std::stop_token stop) {
  if (take.video.empty() || take.isImage || !(from < to)) return {};
  const double D = take.duration.seconds();
  if (!(D > 0)) return {};
  // From 12 to 34 needs pieces 1 to 3.
  const auto first = static_cast<int64_t>(std::floor(std::max(from, 0.0) / 10));
  const auto last = std::max(first, static_cast<int64_t>(std::floor(std::min(to, D) / 10)));
  std::vector<ActivitySample> out;
  for (int64_t n = first; n <= last; ++n) {
    if (stop.stop_requested()) throw KorvessanError("cancelled", "Measuring the screen's activity was cancelled.");
    for (const ActivitySample& sample : piece(take, n, cacheDirectory, stop))
      if (sample.t >= from - 0.5 && sample.t <= to + 0.5) out.push_back(sample);
  }
  return out;
}

namespace {

// The folded text of each symbol, with where it starts in their joined text.
struct Spelled {
  std::string joined;
  std::vector<size_t> starts;
};

Spelled spelled(const std::vector<vision::TextSymbol>& symbols) {
  Spelled out;
  for (const auto& s : symbols) {
    // Offsets are taken after folding, which may change a symbol's length. Symbols "ab" and "cd"
    // join to "abcd" and start at 0 and 2.
    out.starts.push_back(out.joined.size());
    out.joined += text::folded(s.text);
  }
  return out;
}

std::string withoutSpaces(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// The box of the symbols that spell the needle, when they can be told.
std::optional<vision::Box> matchedBox(const vision::TextLine& line, const std::string& needle) {
  if (line.symbols.empty()) return std::nullopt;
  Spelled s = spelled(line.symbols);
  // The symbols are joined with nothing between them, so the needle has to lose its spaces too:
  // "save as" is looked for as "saveas".
  const std::string wanted = withoutSpaces(text::folded(needle));
  if (wanted.empty()) return std::nullopt;
  size_t at = s.joined.find(wanted);
  if (at == std::string::npos) return std::nullopt;
  const size_t end = at + wanted.size();
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  bool any = false;
  for (size_t i = 0; i < line.symbols.size(); ++i) {
    const size_t from = s.starts[i];
    const size_t to = i + 1 < line.symbols.size() ? s.starts[i + 1] : s.joined.size();
    // Keeps the symbols whose stretch of the joined text overlaps the match. With starts at 0, 2
    // and 4, a match from 2 to 4 takes the second alone. The box is the smallest one around those
    // kept.
    if (to <= at || from >= end) continue;
    const vision::Box& b = line.symbols[i].box;
    minX = std::min(minX, b.x);
    minY = std::min(minY, b.y);
    maxX = std::max(maxX, b.maxX());
    maxY = std::max(maxY, b.maxY());
    any = true;
  }
  if (!any) return std::nullopt;
  return vision::Box{minX, minY, maxX - minX, maxY - minY};
}

}  // namespace

std::optional<std::array<double, 4>> find(const std::string& wanted, const vision::Picture& picture,
                                          vision::TextRecognizer& recognizer) {
  const std::string needle = text::lowercased(text::trimmed(wanted));
  if (needle.empty()) return std::nullopt;
  const std::string key = text::folded(needle);
  struct Kept {
    std::string text;
    vision::Box box;
  };
  std::vector<Kept> kept;
  for (const vision::TextLine& line : recognizer.read(picture)) {
    if (line.text.empty() || text::folded(line.text).find(key) == std::string::npos) continue;
    // If the match can't be traced to single symbols, the box of the whole line stands in.
    kept.push_back({line.text, matchedBox(line, needle).value_or(line.box)});
  }
  if (kept.empty()) return std::nullopt;
  // The shortest line wins, as it is the closest to being just the wanted words: "Save" goes
  // before "Save your work first". Equal lengths stay in the recognizer's order.
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    return text::graphemeCount(a.text) < text::graphemeCount(b.text);
  });
  const vision::Box& b = kept.front().box;
  // Turns the bottom-based box into one from the top: y of 0.1 and height of 0.05 give a top of
  // 0.85.
  return std::array<double, 4>{places(b.x, 10000), places(1 - b.maxY(), 10000), places(b.width, 10000),
                               places(b.height, 10000)};
}

std::optional<std::array<double, 4>> find(const std::string& wanted, const MediaAsset& take, double at,
                                          vision::TextRecognizer* recognizer) {
  std::optional<vision::Picture> picture;
  {
    // The inner scope releases the take before the text is read.
    TakeFrames source(take);
    try {
      // No limit on the tolerance: a frame away from the asked time is better here than none.
      picture = source.at(at, std::numeric_limits<double>::infinity(), 1920, 1920);
    } catch (const KorvessanError&) {
      picture.reset();
    }
  }
  if (!picture) return std::nullopt;
  return visionThreads().perform(
      [&] { return find(wanted, *picture, recognizer ? *recognizer : vision::threadTextRecognizer()); });
}

}  // namespace korvessan::ScreenActivity
