/*
 * Measures what a drawn graphic shows, turns each broken rule into a GraphicProblem and composes
 * the still that goes with it. For contrast, problems() has contrastRatio() build the colour
 * behind a text from its backing layers, with average() of the picture beneath them where needed,
 * and compare the two luminances. still() works in premultiplied RGBA up to its last step. The
 * functions keep no state between calls; text colours are 0–255 with alpha 0–1, pixels 0–255
 * throughout.
 */
#include "media/graphics/GraphicChecks.hpp"

#include "core/KorvessanError.hpp"
#include "core/text/Unicode.hpp"
#include "media/image/Vips.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace fs = std::filesystem;

namespace korvessan::GraphicChecks {

namespace {

// Counted in graphemes, so the cut never splits an emoji or an accented letter; 41 of them become
// 39 and an ellipsis.
std::string label(const std::string& text) {
  std::string shown = text::graphemeCount(text) <= 40 ? text : text::graphemePrefix(text, 39) + "…";
  return "“" + shown + "”";
}

// Letters and combining marks count, so digits and signs alone, such as “42%”, give false.
bool hasLetter(const std::string& text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  for (int32_t i = 0; i < u.length();) {
    UChar32 c = u.char32At(i);
    int8_t type = u_charType(c);
    if ((U_GC_L_MASK | U_GC_M_MASK) & U_MASK(type)) return true;
    i += U16_LENGTH(c);
  }
  return false;
}

std::string oneDecimal(double v) {
  return fmt::format("{:.1f}", v);
}

// `top` needs four entries, with straight alpha from 0 to 1; `below` is opaque, and so is the
// result, which has three. White at 0.5 over black gives 127.5 a channel.
std::vector<double> over(const std::vector<double>& top, const std::vector<double>& below) {
  double a = top[3];
  return {a * top[0] + (1 - a) * below[0], a * top[1] + (1 - a) * below[1], a * top[2] + (1 - a) * below[2]};
}

// Premultiplied RGBA of any picture (3 or 4 bands).
std::vector<uint8_t> premultipliedRGBA(const PixelImage& p) {
  std::vector<uint8_t> out(size_t(p.width) * p.height * 4);
  for (size_t i = 0, n = size_t(p.width) * p.height; i < n; ++i) {
    const uint8_t* s = &p.pixels[i * size_t(p.bands)];
    unsigned a = p.bands == 4 ? s[3] : 255;
    // Adding 127 rounds to the nearest: 200 at alpha 128 is 25727 / 255, so 100. Resizing
    // premultiplied values keeps the colour of transparent pixels from bleeding into the edges.
    for (int c = 0; c < 3; ++c) out[i * 4 + c] = uint8_t((s[c] * a + 127) / 255);
    out[i * 4 + 3] = uint8_t(a);
  }
  return out;
}

// Premultiplied RGBA stretched to width × height with a Lanczos kernel.
std::vector<uint8_t> stretched(const std::vector<uint8_t>& rgba, int w, int h, int width, int height) {
  if (w == width && h == height) return rgba;
  vips::start();
  // libvips refers to this memory without copying it, so `rgba` must outlive the images made from
  // it here.
  VipsImage* in = vips_image_new_from_memory(rgba.data(), rgba.size(), w, h, 4, VIPS_FORMAT_UCHAR);
  VipsImage* out = nullptr;
  std::vector<uint8_t> result;
  if (in && vips_resize(in, &out, double(width) / w, "vscale", double(height) / h, "kernel", VIPS_KERNEL_LANCZOS3,
                        nullptr) == 0) {
    VipsImage* cast = nullptr;
    if (vips_cast_uchar(out, &cast, nullptr) == 0) {
      size_t size = 0;
      void* memory = vips_image_write_to_memory(cast, &size);
      int rw = vips_image_get_width(cast), rh = vips_image_get_height(cast);
      if (memory && size == size_t(rw) * rh * 4) {
        const auto* m = static_cast<const uint8_t*>(memory);
        result.assign(size_t(width) * height * 4, 0);
        // vips rounds its size; a pixel short at an edge repeats the last one.
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x)
            std::memcpy(&result[(size_t(y) * width + x) * 4],
                        &m[(size_t(std::min(y, rh - 1)) * rw + std::min(x, rw - 1)) * 4], 4);
      }
      g_free(memory);
      g_object_unref(cast);
    }
    g_object_unref(out);
  }
  if (in) g_object_unref(in);
  vips_error_clear();
  if (result.empty()) throw KorvessanError("graphic_still_failed", "Couldn't make the still.");
  return result;
}

}  // namespace

// A word without a maximum or a resolved text is passed over. With a max of 12, 12 graphemes pass
// and 13 are reported.
std::vector<GraphicProblem> tooLong(const std::vector<GraphicWord>& words,
                                    const std::map<std::string, std::string>& resolved) {
  std::vector<GraphicProblem> out;
  if (resolved.empty()) return out;
  for (const auto& w : words) {
    if (!w.maxLength) continue;
    auto it = resolved.find(w.key);
    if (it == resolved.end()) continue;
    size_t length = text::graphemeCount(it->second);
    if (int64_t(length) > *w.maxLength)
      out.push_back(
          {"too_long",
           w.label + " is " + std::to_string(length) + " characters; its max is " + std::to_string(*w.maxLength) + ".",
           w.key, std::nullopt});
  }
  return out;
}

// Relative luminance as WCAG defines it, 0 for black and 1 for white. The channels are made linear
// first, so 128 counts about 0.216 and not 0.5. `rgb` needs at least three entries.
double luminance(const std::vector<double>& rgb) {
  auto linear = [](double v) {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
}

// Samples a grid of 1 to 64 points a side, which bounds the cost for a large picture. Half the
// width of a 1920 picture is 960 pixels: 64 columns, sx = 15, and the first sample lies 7 pixels
// right of x0. Alpha is multiplied in, as if over black.
std::optional<std::array<double, 3>> average(const PixelImage& picture, std::array<double, 4> rect) {
  if (picture.width < 1 || picture.height < 1 || (picture.bands != 3 && picture.bands != 4)) return std::nullopt;
  auto side = [](double v) { return int(std::clamp(std::round(v), 1.0, 64.0)); };
  const int gw = side(rect[2] * picture.width), gh = side(rect[3] * picture.height);
  const double x0 = rect[0] * picture.width, y0 = rect[1] * picture.height;
  const double sx = rect[2] * picture.width / gw, sy = rect[3] * picture.height / gh;
  auto at = [&](int x, int y, int c) -> double {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return 0;
    const uint8_t* p = &picture.pixels[(size_t(y) * picture.width + x) * size_t(picture.bands)];
    double a = picture.bands == 4 ? p[3] / 255.0 : 1;
    return p[c] * a;
  };
  std::array<double, 3> sum{0, 0, 0};
  for (int j = 0; j < gh; ++j)
    for (int i = 0; i < gw; ++i) {
      // Bilinear at the grid pixel's centre; outside the picture is black.
      double fx = x0 + (i + 0.5) * sx - 0.5, fy = y0 + (j + 0.5) * sy - 0.5;
      int ix = int(std::floor(fx)), iy = int(std::floor(fy));
      double tx = fx - ix, ty = fy - iy;
      for (int c = 0; c < 3; ++c)
        sum[size_t(c)] += (1 - ty) * ((1 - tx) * at(ix, iy, c) + tx * at(ix + 1, iy, c)) +
                          ty * ((1 - tx) * at(ix, iy + 1, c) + tx * at(ix + 1, iy + 1, c));
    }
  for (auto& s : sum) s /= double(gw) * gh;
  return sum;
}

// None means the contrast can't be judged: no backing data, no usable picture where one is needed,
// or a colour without alpha. The ratio runs from 1 for equal colours to 1.05 / 0.05 = 21 for black
// on white.
std::optional<double> contrastRatio(const GraphicText& text, const std::optional<PixelImage>& picture, double width,
                                    double height) {
  if (!text.backing) return std::nullopt;
  const auto& backing = *text.backing;
  std::vector<double> base;
  // The last layer is the farthest one. When it is opaque nothing behind it shows, so no picture
  // is needed and the black base is covered over.
  if (!backing.empty() && backing.back().size() >= 4 && backing.back()[3] >= 0.999) {
    base = {0, 0, 0};
  } else {
    if (!picture || width <= 0 || height <= 0) return std::nullopt;
    auto mean = average(*picture, {text.x / width, text.y / height, text.width / width, text.height / height});
    if (!mean) return std::nullopt;
    base = {(*mean)[0], (*mean)[1], (*mean)[2]};
  }
  // Laid on from the farthest to the nearest: opaque white under black at 0.5 gives 255, then
  // 127.5.
  for (auto it = backing.rbegin(); it != backing.rend(); ++it)
    if (it->size() >= 4) base = over(*it, base);
  if (text.color.size() < 4) return std::nullopt;
  std::vector<double> t = over(text.color, base);
  double a = luminance(t) + 0.05, b = luminance(base) + 0.05;
  return std::max(a, b) / std::min(a, b);
}

std::vector<GraphicProblem> problems(const GraphicInspection& inspection, const std::string& at,
                                     const std::optional<PixelImage>& picture) {
  std::vector<GraphicProblem> out;
  const double W = inspection.width, H = inspection.height;
  // Half a pixel of slack lets text that sits right on the line pass. At 1920 × 1080 the bounds
  // are 95.5, 53.5, 1824.5 and 1026.5.
  const double left = 0.05 * W - 0.5, top = 0.05 * H - 0.5, right = 0.95 * W + 0.5, bottom = 0.95 * H + 0.5;
  for (const auto& t : inspection.texts) {
    const std::string l = label(t.text);
    if (t.overflow == "box")
      out.push_back({"overflow", l + " doesn’t fit its box (at " + at + ").", t.word, at});
    else if (t.overflow == "picture")
      out.push_back({"overflow", l + " runs off the picture (at " + at + ").", t.word, at});
    if (t.x < left || t.y < top || t.x + t.width > right || t.y + t.height > bottom)
      out.push_back({"outside_title_safe", l + " is outside title safe, the middle 90% of the picture (at " + at + ").",
                     t.word, at});
    // Sizes are compared as if the picture were 1080 high: 20 px in a graphic 720 high counts as
    // 30. The 23.99 below leaves room for a 24 that scaling made slightly smaller.
    double size = H < 1 ? t.fontSize * 1080 : t.fontSize * 1080 / H;
    if (size < 23.99) {
      std::string written = std::floor(size) == size ? std::to_string(int64_t(size)) : oneDecimal(size);
      out.push_back({"small_text", l + " is " + written + " px at 1080p. Make text at least 24 px.", t.word, at});
    }
    if (!t.word && hasLetter(t.text))
      out.push_back({"not_in_words",
                     l + " is visible but isn’t in words. Put every visible word in words so the director can change "
                         "it, or mark the element with data-word.",
                     std::nullopt, at});
    // Text less than half opaque isn't judged, and a ratio that can't be computed raises no
    // problem.
    if (t.color.size() >= 4 && t.color[3] >= 0.5)
      if (auto ratio = contrastRatio(t, picture, W, H); ratio && *ratio < 4.5)
        out.push_back({"low_contrast",
                       l + " has a contrast of " + oneDecimal(*ratio) + ":1 against the picture behind it (at " + at +
                           "). It needs 4.5:1.",
                       t.word, at});
  }
  return out;
}

// A problem repeated at several stills is kept once, as first met, because the identity stops
// before “ (at ”. A contrast figure stands ahead of that mark, so different ratios stay separate.
std::vector<GraphicProblem> unique(const std::vector<GraphicProblem>& problems) {
  std::set<std::string> seen;
  std::vector<GraphicProblem> out;
  for (const auto& p : problems) {
    std::string identity = p.code + "|" + p.word.value_or("") + "|" + p.message.substr(0, p.message.find(" (at "));
    if (seen.insert(identity).second) out.push_back(p);
  }
  return out;
}

void still(const GraphicImage& image, const std::optional<PixelImage>& picture, const fs::path& to) {
  if (image.width < 1 || image.height < 1 || image.bytes.size() != size_t(image.width) * image.height * 4)
    throw KorvessanError("graphic_still_failed", "Couldn't make the still.");
  // Never enlarges: 2560 × 1440 gives 0.5 and so 1280 × 720, while a graphic 640 wide stays 640.
  // The lower limit of 1 keeps a very flat one from losing its height.
  const double scale = std::min(1280.0 / image.width, 1.0);
  const int w = std::max(1, int(scale * image.width)), h = std::max(1, int(scale * image.height));
  std::vector<uint8_t> surface;
  if (picture && picture->width > 0 && picture->height > 0) {
    surface = stretched(premultipliedRGBA(*picture), picture->width, picture->height, w, h);
  } else {
    surface.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < surface.size(); i += 4) {
      surface[i] = uint8_t(std::lround(0.1 * 255));
      surface[i + 1] = uint8_t(std::lround(0.105 * 255));
      surface[i + 2] = uint8_t(std::lround(0.115 * 255));
      surface[i + 3] = 255;
    }
  }
  std::vector<uint8_t> frame(image.bytes.size());
  // The graphic's bytes come as BGRA, so red and blue trade places. They are taken as
  // premultiplied already, unlike the picture's.
  for (size_t i = 0; i < frame.size(); i += 4) {
    frame[i] = image.bytes[i + 2];
    frame[i + 1] = image.bytes[i + 1];
    frame[i + 2] = image.bytes[i];
    frame[i + 3] = image.bytes[i + 3];
  }
  frame = stretched(frame, image.width, image.height, w, h);
  PixelImage out;
  out.width = w;
  out.height = h;
  out.bands = 4;
  out.pixels.resize(surface.size());
  for (size_t i = 0; i < surface.size(); i += 4) {
    // Source-over: white at alpha 128 over a slate red of 26 gives 128 + 26 × 127 / 255 = 140. PNG
    // holds straight alpha, so the colour is divided by outA again. Lanczos overshoot can lift a
    // colour above its alpha, hence the limits at 255.
    unsigned a = frame[i + 3];
    unsigned outA = a + surface[i + 3] * (255 - a) / 255;
    for (int c = 0; c < 3; ++c) {
      unsigned premultiplied = std::min(255u, frame[i + c] + surface[i + c] * (255 - a) / 255);
      out.pixels[i + c] = uint8_t(outA == 0 ? 0 : std::min(255u, (premultiplied * 255 + outA / 2) / outA));
    }
    out.pixels[i + 3] = uint8_t(outA);
  }
  fs::create_directories(to.parent_path());
  MediaInspector::writePNG(out, to);
}

}  // namespace korvessan::GraphicChecks
