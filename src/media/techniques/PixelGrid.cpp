/*
 * Turns a pixel-grid effect's text track into what one frame draws: a byte mask of its cells and a
 * premultiplied picture of the grid lines. The way in is drawing(), which fetches the parsed
 * track, picks the look nearest the source time, scales its levels to mask bytes and asks for the
 * lines. Parsed tracks and drawn lines are kept in two maps, each behind its own lock, held for
 * the lookup and the store but not for the work between. Two threads that miss together both do
 * the work, and the later store replaces an equal result.
 */
#include "media/techniques/PixelGrid.hpp"

#include "media/render/ClipRendering.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace korvessan::PixelGrid {

namespace {

constexpr size_t kMostTracks = 32;
constexpr size_t kMostGrids = 16;
constexpr int kMostColumns = 64;
// The most a grid 64 across over the narrowest frame measured (0.1 wide for 1 high) has.
constexpr int kMostRows = 640;

std::mutex tracksLock;
std::unordered_map<std::string, std::shared_ptr<const Track>> tracks;

using GridKey = std::tuple<int, int, long long, long long, double, std::string, double>;
std::mutex gridsLock;
std::map<GridKey, std::shared_ptr<const Lines>> grids;

// Empty parts are dropped, so doubled spaces and blank lines don't count. The parts point into
// `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char by) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(by, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The whole text has to be the number: "12x" is refused, not read as 12.
template <class T>
bool parse(std::string_view text, T& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// A character that isn't a hex digit reads as 0, an empty cell.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

double param(const ClipEffect& effect, const char* key, double fallback) {
  auto found = effect.params.find(key);
  if (found == effect.params.end() || !found->second.is_number()) return fallback;
  double value = found->second.get<double>();
  return std::isfinite(value) ? value : fallback;
}

long long roundedAway(double v) {
  return std::llround(v);
}

}  // namespace

// Keyed by the whole text. A text that is refused isn't kept, so it is parsed again on the next
// call.
std::shared_ptr<const Track> track(const std::string& text) {
  {
    std::lock_guard<std::mutex> hold(tracksLock);
    if (auto found = tracks.find(text); found != tracks.end()) return found->second;
  }
  std::vector<std::string_view> lines = split(text, '\n');
  if (lines.empty()) return nullptr;
  std::vector<std::string_view> header = split(lines[0], ' ');
  if (header.size() != 6 || header[0] != "pixelGrid") return nullptr;
  auto made = std::make_shared<Track>();
  if (!parse(header[2], made->cols) || !parse(header[3], made->rows) || !parse(header[4], made->fps) ||
      !parse(header[5], made->t0))
    return nullptr;
  // Checked before anything is sized from them. The finite tests are needed because from_chars
  // also reads "nan" and "inf".
  if (made->cols < 1 || made->cols > kMostColumns || made->rows < 1 || made->rows > kMostRows ||
      !std::isfinite(made->fps) || !std::isfinite(made->t0))
    return nullptr;
  const size_t n = static_cast<size_t>(made->cols) * made->rows;
  for (size_t i = 1; i < lines.size(); ++i) {
    // A line of another length is left out, so each look kept has exactly cols × rows levels, as
    // the mask made from it must.
    if (lines[i].size() != n) continue;
    std::vector<uint8_t> look(n);
    for (size_t k = 0; k < n; ++k) look[k] = static_cast<uint8_t>(hexValue(lines[i][k]));
    made->looks.push_back(std::move(look));
  }
  std::lock_guard<std::mutex> hold(tracksLock);
  // Emptying the map drops only its own references; a frame still drawing a track keeps it alive.
  if (tracks.size() > kMostTracks) tracks.clear();
  tracks[text] = made;
  return made;
}

std::shared_ptr<const Lines> lines(int cols, int rows, const Rect& bounds, double width, const std::string& color,
                                   double opacity) {
  if (cols < 1 || rows < 1) return nullptr;
  // Held in range before the casts below, since converting a double too large for the integer type
  // is undefined.
  const double bw = std::isfinite(bounds.width) ? std::clamp(bounds.width, -1.0, 65536.0) : 0;
  const double bh = std::isfinite(bounds.height) ? std::clamp(bounds.height, -1.0, 65536.0) : 0;
  // Sizes are cut to whole pixels, so bounds 640.2 and 640.9 wide share one picture. The origin is
  // left out because it doesn't change the pixels.
  const GridKey key{cols, rows, static_cast<long long>(bw), static_cast<long long>(bh), width, color, opacity};
  {
    std::lock_guard<std::mutex> hold(gridsLock);
    if (auto found = grids.find(key); found != grids.end()) return found->second;
  }
  const int W = static_cast<int>(bw), H = static_cast<int>(bh);
  if (W <= 0 || H <= 0) return nullptr;

  std::array<float, 3> rgb{0.08f, 0.08f, 0.08f};
  if (std::optional<std::array<float, 3>> read = ClipRendering::color(color)) rgb = *read;
  const double alpha = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0;
  const double lw = std::isfinite(width) ? std::clamp(width, 1.0, 65536.0) : 1;

  // Each pixel's share of the bars across it, as a filled rectangle covers it.
  auto shares = [&](int size, int count) {
    std::vector<double> share(static_cast<size_t>(size), 0);
    // Bars stand only between cells, not on the outer edges, so a count of 1 draws none.
    for (int i = 1; i < count; ++i) {
      // The start is rounded to a whole pixel, so the leading edge stays sharp. For 640 pixels, 16
      // cells and a 1.5 bar, the first starts at 39.25, rounded to 39, and ends at 40.5: pixel 39
      // gets 1 and pixel 40 gets 0.5.
      const double start = static_cast<double>(roundedAway(double(size) * i / count - lw / 2)), end = start + lw;
      for (int p = std::max(0, static_cast<int>(std::floor(start))); p < size && p < end; ++p)
        share[static_cast<size_t>(p)] += std::max(0.0, std::min(end, p + 1.0) - std::max(start, double(p)));
    }
    // Bars wider than their spacing overlap, and their shares would add up past full cover.
    for (double& s : share) s = std::min(s, 1.0);
    return share;
  };
  const std::vector<double> across = shares(W, cols), up = shares(H, rows);

  auto made = std::make_shared<Lines>();
  made->width = W;
  made->height = H;
  made->rgba.assign(static_cast<size_t>(W) * H * 4, 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Two bars over one pixel cover it as the second fill over the first.
      const double a = across[static_cast<size_t>(x)] * alpha, b = up[static_cast<size_t>(y)] * alpha;
      // At a crossing with both at 0.6 this gives 0.84, not 1.2.
      const double covered = a + b - a * b;
      if (covered <= 0) continue;
      uint8_t* p = &made->rgba[(static_cast<size_t>(y) * W + x) * 4];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(rgb[c] * covered * 255));
      p[3] = static_cast<uint8_t>(std::lround(covered * 255));
    }
  std::lock_guard<std::mutex> hold(gridsLock);
  if (grids.size() > kMostGrids) grids.clear();
  grids[key] = made;
  return made;
}

// A cell reaches full mask once its level, as a share of 15, meets the threshold. At 0.35, level 5
// gives 242 and level 6 is capped at 255. The floor of 0.05 also keeps the division away from
// zero.
uint8_t maskLevel(int level, double threshold) {
  const double t = std::isfinite(threshold) ? std::max(threshold, 0.05) : 0.35;
  return static_cast<uint8_t>(std::min(level / 15.0 / t * 255, 255.0));
}

std::optional<Drawing> drawing(const ClipEffect& effect, std::optional<double> sourceTime, const Rect& bounds) {
  if (!effect.data) return std::nullopt;
  std::shared_ptr<const Track> grid = track(*effect.data);
  if (!grid || grid->looks.empty()) return std::nullopt;
  // Without a usable time the first look is shown.
  const double time = sourceTime && std::isfinite(*sourceTime) ? *sourceTime : grid->t0;
  const double at = grid->fps * (time - grid->t0);
  const double last = static_cast<double>(grid->looks.size() - 1);
  // Times outside the track hold its first or last look. At 15 looks a second from 2.0, time 2.5
  // falls at 7.5 and takes look 8.
  const size_t index = std::isfinite(at) ? static_cast<size_t>(std::clamp(std::round(at), 0.0, last)) : 0;
  const double threshold = param(effect, "threshold", 0.35);

  Drawing out;
  out.cols = grid->cols;
  out.rows = grid->rows;
  const std::vector<uint8_t>& look = grid->looks[index];
  out.mask.resize(look.size());
  for (size_t i = 0; i < look.size(); ++i) out.mask[i] = maskLevel(look[i], threshold);

  const double opacity = param(effect, "lines", 0.6);
  if (opacity > 0) {
    // The width is given for a frame 1080 high: 1.5 becomes 0.5 at 360, which lines() then raises
    // to one pixel.
    const double width = param(effect, "lineWidth", 1.5) * bounds.height / 1080;
    std::string color = "#141414";
    if (auto found = effect.params.find("lineColor"); found != effect.params.end() && found->second.is_string())
      color = found->second.get<std::string>();
    // May be null for empty bounds; the mask is still returned.
    out.lines = lines(grid->cols, grid->rows, bounds, width, color, opacity);
  }
  return out;
}

}  // namespace korvessan::PixelGrid
