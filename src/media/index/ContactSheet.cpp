/*
 * Draws sheets of video frames as one picture, each frame in its own cell with a label. `layout`
 * fixes the cells and the moment each one shows, `SourceFrames` fetches the pictures, and `draw`
 * paints them with labels, cut marks and an optional footer; `render` runs that chain for one take
 * and writes a JPEG. Cells are measured from the bottom-left corner, while pictures and ink are
 * stored top row first, so the drawing helpers turn rows over. Text is rendered under one
 * process-wide lock.
 */
#include "media/index/ContactSheet.hpp"

#include "core/KorvessanError.hpp"
#include "core/index/IndexRecords.hpp"
#include "core/support/ThreadRoom.hpp"
#include "media/image/Vips.hpp"
#include "media/index/SourceFrames.hpp"

#include <fontconfig/fontconfig.h>
#include <unicode/utf8.h>
#include <vips/vips.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace korvessan::ContactSheet {

namespace {

// The labels' face, shipped by fonts-jetbrains-mono.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/jetbrains-mono/";

// Channels run from 0 to 1 and `blend` scales them by 255, so kLight drawn at full alpha is stored
// as 245, 245, 247.
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kPlaceholder{0.08, 0.085, 0.1};
constexpr Colour kBadge{0.09, 0.095, 0.11};
constexpr double kBadgeAlpha = 0.78;
constexpr Colour kLight{0.96, 0.96, 0.97};
constexpr Colour kFooter{0.75, 0.76, 0.79};

KorvessanError drawFailed() {
  return KorvessanError("image_write_failed", "Cannot draw the contact sheet.");
}

// An 8-bit RGBA canvas addressed from its bottom-left corner.
struct Canvas {
  vision::Picture picture;
  int originY = 0;  // the drawing origin's lift from the bottom

  // Mixes one pixel; points outside the canvas are dropped, so callers need not clip. With y
  // counted upwards, y 0 is the last stored row. Half-covered black over white gives lround(127.5)
  // = 128, and the result is opaque whatever the alpha.
  void blend(int x, int y, const Colour& c, double alpha) {
    y += originY;
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
    unsigned char* p = &picture.rgba[(static_cast<size_t>(picture.height - 1 - y) * picture.width + x) * 4];
    for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(std::lround(p[i] * (1 - alpha) + c[i] * 255 * alpha));
    p[3] = 255;
  }
  // Rounds both edges rather than the size, so rectangles that share an edge neither overlap nor
  // leave a gap: x 0.4 with width 1 covers column 0 only, and the next one, from 1.4, starts at
  // column 1.
  void fill(double x, double y, double w, double h, const Colour& c, double alpha = 1) {
    for (int yy = static_cast<int>(std::lround(y)); yy < std::lround(y + h); ++yy)
      for (int xx = static_cast<int>(std::lround(x)); xx < std::lround(x + w); ++xx) blend(xx, yy, c, alpha);
  }
  // A rectangle with corners of radius `r`, its edge pixels covered in part.
  void roundedFill(double x, double y, double w, double h, double r, const Colour& c, double alpha) {
    for (int yy = static_cast<int>(std::floor(y)); yy < std::ceil(y + h); ++yy)
      for (int xx = static_cast<int>(std::floor(x)); xx < std::ceil(x + w); ++xx) {
        // Coverage is judged at the pixel's centre by its distance from the rectangle shrunk by
        // `r` on each side. With r 5 and a corner at (0, 0), pixel (0, 0) lies 6.36 away and gets
        // nothing, pixel (1, 1) lies 4.95 away and gets 0.55, and a pixel along a straight edge
        // lies 4.5 away and is covered in full.
        const double px = xx + 0.5, py = yy + 0.5;
        const double dx = std::max({x + r - px, 0.0, px - (x + w - r)});
        const double dy = std::max({y + r - py, 0.0, py - (y + h - r)});
        const double cover = std::clamp(r + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
        if (cover > 0) blend(xx, yy, c, alpha * cover);
      }
  }
};

// A line of text as its ink: one byte of coverage a pixel, rows top down.
struct Ink {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> coverage;
};

// Each face's file joins the process's fonts once, before its first line.
// Not through libvips's "fontfile": it remembers a file by the string of the
// call that named it, freed when that call ends, and reads it again on the
// next call naming a file.
void registerFace(const char* file) {
  // This set has no lock of its own: call only while `inkOf` holds its lock.
  static std::set<std::string> registered;
  if (!registered.insert(file).second) return;
  const std::string path = std::string(kFontFolder) + file;
  FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()));
}

Ink inkOf(const std::string& text, const char* face, const char* file, int size) {
  vips::start();
  static std::mutex lock;  // the text renderer's font map is shared
  std::lock_guard<std::mutex> held(lock);
  registerFace(file);
  VipsImage* image = nullptr;
  // At 72 dpi a point is one pixel, so `size` is in pixels.
  const std::string font = std::string(face) + " " + std::to_string(size);
  // Only a step whose own threads or memory ran short is the shortage.
  const size_t need = text.size() * size_t(size) * size_t(size);
  if (!vips::runHere(
          [&] {
            // `runHere` may run the step a second time, so an image left by an earlier attempt is
            // released before the pointer is overwritten.
            if (image) g_object_unref(std::exchange(image, nullptr));
            return vips_text(&image, text.c_str(), "font", font.c_str(), "dpi", 72, nullptr) == 0 && image;
          },
          need))
    throw drawFailed();
  Ink ink;
  ink.width = vips_image_get_width(image);
  ink.height = vips_image_get_height(image);
  size_t length = 0;
  void* bytes = nullptr;
  bool drawn = false;
  // `image` is a bare reference, and `runHere` can throw a shortage, so it is released on this
  // path as well.
  try {
    drawn = vips::runHere([&] { return (bytes = vips_image_write_to_memory(image, &length)) != nullptr; }, need);
  } catch (...) {
    g_object_unref(image);
    throw;
  }
  g_object_unref(image);
  if (!drawn) throw drawFailed();
  ink.coverage.assign(static_cast<unsigned char*>(bytes), static_cast<unsigned char*>(bytes) + length);
  g_free(bytes);
  // `drawInk` and `tag` index by width × height without checking; a shorter buffer would be read
  // past its end.
  if (ink.coverage.size() < static_cast<size_t>(ink.width) * ink.height) throw drawFailed();
  return ink;
}

// `bottom` is where the ink's last row lands: ink 12 rows high at bottom 14 puts row 11 at y 14
// and row 0 at y 25. Coverage serves as alpha, which keeps the edges of the letters smooth.
void drawInk(Canvas& canvas, const Ink& ink, double left, double bottom, const Colour& c) {
  const int x0 = static_cast<int>(std::lround(left)), y0 = static_cast<int>(std::lround(bottom));
  for (int row = 0; row < ink.height; ++row)
    for (int col = 0; col < ink.width; ++col) {
      const unsigned char a = ink.coverage[static_cast<size_t>(row) * ink.width + col];
      if (a) canvas.blend(x0 + col, y0 + ink.height - 1 - row, c, a / 255.0);
    }
}

// A badge at (x, y) from its bottom-left (or, with `fromTop`, its top-left) holding the text.
void badge(Canvas& canvas, const Ink& ink, double x, double y, bool fromTop) {
  // The padding is 8 on the left and right and 5 above and below, so ink of 40 × 13 gets a box of
  // 56 × 23.
  const double w = ink.width + 16, h = ink.height + 10;
  const double bottom = fromTop ? y - h : y;
  canvas.roundedFill(x, bottom, w, h, 5, kBadge, kBadgeAlpha);
  drawInk(canvas, ink, x + 8, bottom + 5, kLight);
}

// A fixed box at the cell's top-left with the text set on a baseline in it.
// The ink's lowest row stands on the baseline: labels are digits and
// punctuation, which have no descenders.
void tag(Canvas& canvas, const Tag& style, const std::string& text, const vision::Box& cell) {
  const double top = cell.maxY();
  canvas.fill(cell.x, top - style.height, style.width, style.height, kBlack, style.shade);
  const Ink ink = inkOf(text, style.face, style.file, style.size);
  // Looks for the lowest row with any ink, as the image may have empty rows beneath the digits.
  // The search stops at row 0, so blank ink stays in range.
  int lowest = ink.height - 1;
  while (lowest > 0) {
    const unsigned char* row = &ink.coverage[static_cast<size_t>(lowest) * ink.width];
    if (std::any_of(row, row + ink.width, [](unsigned char a) { return a > 0; })) break;
    --lowest;
  }
  // Lowers the image by its empty rows: with 20 rows and the lowest ink in row 16, the image
  // starts 3 below the baseline and row 16 lands on it.
  drawInk(canvas, ink, cell.x + style.left, top - style.baseline - (ink.height - 1 - lowest), style.ink);
}

// Fills the cell without distortion and crops what overflows evenly on both sides. A 1080 × 1920
// picture in a 522 × 294 cell is scaled by 0.483 to 522 × 928, losing 317 rows above and 317
// below. An empty picture draws nothing.
void cover(Canvas& canvas, const vision::Picture& picture, const vision::Box& cell) {
  if (picture.empty()) return;
  const double s = std::max(cell.width / picture.width, cell.height / picture.height);
  const int w = std::max(1, static_cast<int>(std::lround(picture.width * s)));
  const int h = std::max(1, static_cast<int>(std::lround(picture.height * s)));
  // Wraps the picture's own memory without a copy; the cast is only for the constructor, since
  // `resize` just reads it. The channels stay in RGBA order.
  cv::Mat from(picture.height, picture.width, CV_8UC4, const_cast<unsigned char*>(picture.rgba.data()));
  cv::Mat to;
  cv::resize(from, to, cv::Size(w, h), 0, 0, s < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
  const double left = cell.x + (cell.width - w) / 2, bottom = cell.y + (cell.height - h) / 2;
  const int cx0 = static_cast<int>(std::lround(cell.x)), cx1 = static_cast<int>(std::lround(cell.maxX()));
  const int cy0 = static_cast<int>(std::lround(cell.y)), cy1 = static_cast<int>(std::lround(cell.maxY()));
  // Walks the cell's pixels, not the picture's, so the overflow cannot spill into neighbouring
  // cells.
  for (int y = cy0; y < cy1; ++y)
    for (int x = cx0; x < cx1; ++x) {
      const int px = x - static_cast<int>(std::lround(left));
      const int row = h - 1 - (y - static_cast<int>(std::lround(bottom)));
      // The cell and the picture are rounded separately and may differ by a pixel at an edge; `at`
      // must not be asked for a pixel outside `to`.
      if (px < 0 || px >= w || row < 0 || row >= h) continue;
      const cv::Vec4b p = to.at<cv::Vec4b>(row, px);
      canvas.blend(x, y, Colour{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0}, 1);
    }
}

// The footer cut at its end with "…" to fit `room` pixels.
Ink footerInk(const std::string& footer, int room) {
  // The width is known only once the text is drawn, so each try renders again with one code point
  // fewer. Cutting at code point ends keeps UTF-8 sequences whole: "aé" has the ends 1 and 3,
  // never 2.
  Ink whole = inkOf(footer, "JetBrains Mono", "JetBrainsMono-Regular.ttf", 17);
  if (whole.width <= room) return whole;
  std::vector<int32_t> ends;  // byte ends of each code point
  for (int32_t i = 0; i < static_cast<int32_t>(footer.size());) {
    UChar32 c;
    U8_NEXT(footer.data(), i, static_cast<int32_t>(footer.size()), c);
    ends.push_back(i);
  }
  size_t keep = ends.size();
  while (keep > 0) {
    --keep;
    Ink cut =
        inkOf(footer.substr(0, keep ? ends[keep - 1] : 0) + "…", "JetBrains Mono", "JetBrainsMono-Regular.ttf", 17);
    if (cut.width <= room) return cut;
  }
  // Reached when not even the lone "…" fits; it is returned all the same, and `blend` drops what
  // passes the canvas edge.
  return inkOf("…", "JetBrains Mono", "JetBrainsMono-Regular.ttf", 17);
}

}  // namespace

// Nine frames at 16:9 give 3 columns and 3 rows of 522 × 294 cells and a height of 8 + 882 + 16 +
// 8 = 914. One frame still gets 2 columns, and past 36 frames only the rows grow. There is at
// least one cell, which `render` relies on.
Layout layout(int frames, double start, double end, double shape) {
  const int n = std::max(1, frames);
  const int columns = std::clamp(static_cast<int>(std::ceil(std::sqrt(double(n)))), 2, 6);
  const int rows = (n + columns - 1) / columns;
  const int cellWidth = (1584 - (columns - 1) * 8) / columns;
  // The floor on `shape` avoids dividing by zero and keeps a cell at most about ten times as high
  // as it is wide.
  const int cellHeight = static_cast<int>(std::lround(cellWidth / std::max(shape, 0.1)));
  Layout out;
  out.columns = columns;
  out.rows = rows;
  out.width = width;
  out.height = 8 + rows * cellHeight + (rows - 1) * 8 + 8;
  const double d = end < start ? 0 : end - start;
  for (int i = 0; i < n; ++i) {
    const int row = i / columns, column = i % columns;
    // Row 0 is the top row, so it has the largest y: 914 - 8 - 294 = 612 in the nine-frame sheet.
    out.cells.push_back({8.0 + column * (cellWidth + 8.0), double(out.height - 8 - (row + 1) * cellHeight - row * 8),
                         double(cellWidth), double(cellHeight)});
    // Each time is the middle of an equal slice, so neither end of the range is hit: 4 frames over
    // 0 to 8 seconds fall at 1, 3, 5 and 7. A reversed range puts them all at `start`.
    out.times.push_back(start + d * (i + 0.5) / n);
  }
  return out;
}

// Cells touch, with no margin, and `times` is left unset. Seven frames in 3 columns take 3 rows,
// the last with one cell. No frames means a height of 0, which `draw` refuses when there is no
// footer.
Layout tiled(int frames, int columns, int cellWidth, int cellHeight) {
  Layout out;
  const int n = std::max(0, frames);
  out.columns = std::max(1, columns);
  out.rows = (n + out.columns - 1) / out.columns;
  out.width = out.columns * cellWidth;
  out.height = out.rows * cellHeight;
  for (int i = 0; i < n; ++i)
    out.cells.push_back({double(i % out.columns) * cellWidth, double(out.height - (i / out.columns + 1) * cellHeight),
                         double(cellWidth), double(cellHeight)});
  return out;
}

// Only the first video track counts. A take without one, or with a size below 1, is treated as
// 16:9, so the result is always positive.
double aspect(const MediaAsset& take) {
  if (!take.video.empty() && take.video.front().width >= 1 && take.video.front().height >= 1)
    return double(take.video.front().width) / double(take.video.front().height);
  return 16.0 / 9.0;
}

vision::Picture draw(const Layout& sheet, const std::vector<const vision::Picture*>& images,
                     const std::vector<std::string>& labels, const std::set<size_t>& marks,
                     const std::optional<std::string>& footer, const Look& look) {
  const int height = sheet.height + (footer ? footerHeight : 0);
  if (sheet.width < 1 || height < 1) throw drawFailed();
  Canvas canvas;
  canvas.picture =
      vision::Picture{sheet.width, height, std::vector<unsigned char>(size_t(sheet.width) * height * 4, 255)};
  // Painted before the origin is lifted, so the ground also covers the footer strip. The lift then
  // lets the cells keep their coordinates from `sheet`.
  canvas.fill(0, 0, sheet.width, height, look.ground);
  if (footer) canvas.originY = footerHeight;
  if (!sheet.cells.empty()) {
    // Labels grow with the cell: 522 wide gives 27 pixels, and cells of 250 or less get the
    // minimum of 13.
    const int size = std::max(13, static_cast<int>(std::lround(0.052 * sheet.cells.front().width)));
    for (size_t i = 0; i < sheet.cells.size(); ++i) {
      const vision::Box& cell = sheet.cells[i];
      if (i < images.size() && images[i] && !images[i]->empty())
        cover(canvas, *images[i], cell);
      else
        canvas.fill(cell.x, cell.y, cell.width, cell.height, kPlaceholder);
      if (i < labels.size() && !labels[i].empty() && look.tag)
        tag(canvas, *look.tag, labels[i], cell);
      else if (i < labels.size() && !labels[i].empty())
        badge(canvas, inkOf(labels[i], "JetBrains Mono Medium", "JetBrainsMono-Medium.ttf", size), cell.x + 8,
              cell.y + 8, false);
      // Drawn after the picture, which would otherwise hide the bar. `marks` holds cell indexes.
      if (marks.count(i)) {
        canvas.fill(cell.x, cell.y, 4, cell.height, kLight);
        badge(canvas, inkOf("CUT", "JetBrains Mono Medium", "JetBrainsMono-Medium.ttf", size), cell.x + 8,
              cell.maxY() - 8, true);
      }
    }
  }
  if (footer) {
    // Back to the true bottom, or the footer would be drawn over the lowest cells.
    canvas.originY = 0;
    drawInk(canvas, footerInk(*footer, sheet.width - 16), 12, 14, kFooter);
  }
  // A member is not moved out implicitly on return; without the move every pixel would be copied.
  return std::move(canvas.picture);
}

Layout render(const MediaAsset& take, int frames, const std::optional<std::pair<double, double>>& range,
              const std::filesystem::path& to, std::stop_token stop) {
  double start = 0, end = 0;
  if (range) {
    start = range->first;
    end = range->second;
  } else if (take.duration.timescale >= 1 && take.duration.seconds() >= 0) {
    end = take.duration.seconds();
  }  // else every frame at 0
  const Layout sheet = layout(frames, start, end, aspect(take));
  const int longest = static_cast<int>(sheet.cells.front().width);
  const std::vector<SourceFrames::Frame> pictures = SourceFrames::frames(take, sheet.times, longest, 0.05, stop);
  const double fps = take.video.empty() ? 24 : take.video.front().frameRate;
  std::vector<std::string> labels;
  // These point into `pictures`, which must outlive the call to `draw`. A null, for a time that
  // got no picture, becomes a placeholder cell.
  std::vector<const vision::Picture*> images;
  for (size_t i = 0; i < sheet.times.size(); ++i) {
    labels.push_back(SourceTimecode::format(sheet.times[i], fps));
    images.push_back(i < pictures.size() ? pictures[i].get() : nullptr);
  }
  SourceFrames::writeJPEG(draw(sheet, images, labels, {}, std::nullopt), to, 0.8);
  return sheet;
}

}  // namespace korvessan::ContactSheet
