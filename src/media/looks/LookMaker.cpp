/*
 * Carries pictures between files, float Rec. 709 pixels and L*a*b*, and derives looks from them.
 * Statistics shrink each picture, convert its pixels and pool them; two such statistics then
 * define a per-channel shift and stretch that is baked into a 3D LUT. Choosing still moments is
 * separate and works on the sequence alone. Reading and writing stills go through libvips, whose
 * error buffer is cleared after a failure so that its text doesn't turn up in a later message.
 */
#include "media/looks/LookMaker.hpp"

#include "core/store/StoreSupport.hpp"
#include "media/image/Vips.hpp"
#include "media/image/VipsUnref.hpp"

#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
// Each row of toXYZ sums to about the matching white component (0.4124 + 0.3576 + 0.1805 =
// 0.9505), which is why greys get a* and b* near 0. The matrices are rounded inverses, so change
// all three constants together.
constexpr Matrix toXYZ = {{{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}};
constexpr Matrix fromXYZ = {{{3.2406, -1.5372, -0.4986}, {-0.9689, 1.8758, 0.0415}, {0.0557, -0.2040, 1.0570}}};
constexpr std::array<double, 3> white = {0.95047, 1.0, 1.08883};

std::array<double, 3> times(const Matrix& m, const std::array<double, 3>& v) {
  std::array<double, 3> out{};
  for (int r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
  return out;
}

double clamp01(double v) {
  // std::clamp would pass NaN through, so it is turned into 0 first.
  return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

using vips::Unref;

// Scaled in libvips so that no more than 160 pixels across are ever read.
std::optional<LookMaker::Picture> scaledForStats(const LookMaker::Picture& p) {
  // The pixel count must match the dimensions exactly, because libvips is about to read the buffer
  // by width and height.
  if (p.width <= 0 || p.height <= 0 || p.rgb.size() != static_cast<size_t>(p.width) * p.height * 3) return std::nullopt;
  // A 1920 by 1080 picture gets k = 0.0833 and becomes 160 by 90; one of 160 or narrower is
  // returned as it is, never enlarged.
  double k = std::min(160.0 / p.width, 1.0);
  if (k >= 1) return p;
  vips::start();
  // libvips wraps these pixels without copying them, so p must stay alive until the scaled image
  // has been written out.
  Unref<VipsImage> in{
      vips_image_new_from_memory(p.rgb.data(), p.rgb.size() * sizeof(float), p.width, p.height, 3, VIPS_FORMAT_FLOAT)};
  if (!in.object) return std::nullopt;
  VipsImage* out = nullptr;
  if (vips_resize(in.object, &out, k, nullptr) != 0) {
    vips_error_clear();
    return std::nullopt;
  }
  Unref<VipsImage> scaled{out};
  size_t bytes = 0;
  void* memory = vips_image_write_to_memory(scaled.object, &bytes);
  if (!memory) {
    vips_error_clear();
    return std::nullopt;
  }
  LookMaker::Picture small{vips_image_get_width(scaled.object), vips_image_get_height(scaled.object), {}};
  small.rgb.assign(static_cast<float*>(memory), static_cast<float*>(memory) + bytes / sizeof(float));
  g_free(memory);
  return small;
}

}  // namespace

void toJSON(JSONValue& out, const ColorStats& s) {
  out = JSONValue::object();
  out["mean"] = JSONValue{s.mean[0], s.mean[1], s.mean[2]};
  out["deviation"] = JSONValue{s.deviation[0], s.deviation[1], s.deviation[2]};
}

void fromJSON(const JsonIn& in, ColorStats& s) {
  std::vector<double> mean = in.req<std::vector<double>>("mean");
  std::vector<double> deviation = in.req<std::vector<double>>("deviation");
  // The lengths are checked ahead of the copies, which write into arrays of exactly three.
  if (mean.size() != 3) in.fail("mean needs three numbers.");
  if (deviation.size() != 3) in.fail("deviation needs three numbers.");
  std::copy(mean.begin(), mean.end(), s.mean.begin());
  std::copy(deviation.begin(), deviation.end(), s.deviation.begin());
}

// Decodes to linear light, goes to XYZ relative to white, then applies the cube-root curve. Grey
// 0.5 becomes 0.189 linear, whose cube root 0.574 gives L* of about 50.6.
LookMaker::Triple LookMaker::lab(const Triple& rgb) {
  Triple linear;
  for (int i = 0; i < 3; ++i) linear[i] = std::pow(clamp01(rgb[i]), 2.4);
  Triple xyz = times(toXYZ, linear);
  // Near black a straight line replaces the cube root, whose slope would grow without limit; at 0
  // it gives 16/116, which makes L* exactly 0.
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  double fx = f(xyz[0] / white[0]), fy = f(xyz[1] / white[1]), fz = f(xyz[2] / white[2]);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

LookMaker::Triple LookMaker::rgb(const Triple& lab) {
  double fy = (lab[0] + 16) / 116, fx = lab[1] / 500 + fy, fz = fy - lab[2] / 200;
  // 0.206893 is the cube root of the 0.008856 used in lab(), so both directions switch branches at
  // the same colour.
  auto g = [](double t) { return t > 0.206893 ? t * t * t : (t - 16.0 / 116.0) / 7.787; };
  Triple linear = times(fromXYZ, {g(fx) * white[0], g(fy) * white[1], g(fz) * white[2]});
  Triple out;
  // Colours outside the RGB range are cut channel by channel, and before the power, which would
  // give NaN for a negative base.
  for (int i = 0; i < 3; ++i) out[i] = std::pow(clamp01(linear[i]), 1 / 2.4);
  return out;
}

// Every pixel left after scaling weighs the same, so a taller picture of equal width counts for
// more. Pictures that are empty, inconsistent or can't be scaled are skipped; only when nothing
// remains is there no result.
std::optional<ColorStats> LookMaker::stats(const std::vector<Picture>& pictures) {
  std::vector<Triple> pooled;
  for (const auto& picture : pictures) {
    auto small = scaledForStats(picture);
    if (!small || small->width < 1 || small->height < 1) continue;
    for (size_t i = 0; i + 2 < small->rgb.size(); i += 3)
      pooled.push_back(lab({small->rgb[i], small->rgb[i + 1], small->rgb[i + 2]}));
  }
  if (pooled.empty()) return std::nullopt;
  ColorStats s;
  const auto n = static_cast<double>(pooled.size());
  for (const auto& c : pooled)
    for (int i = 0; i < 3; ++i) s.mean[i] += c[i];
  for (int i = 0; i < 3; ++i) s.mean[i] /= n;
  for (const auto& c : pooled)
    for (int i = 0; i < 3; ++i) s.deviation[i] += (c[i] - s.mean[i]) * (c[i] - s.mean[i]);
  // The floor keeps a flat, single-colour set from giving a zero deviation, which transfer()
  // divides by.
  for (int i = 0; i < 3; ++i) s.deviation[i] = std::max(std::sqrt(s.deviation[i] / n), 0.001);
  return s;
}

CubeLUT LookMaker::transfer(const ColorStats& from, const ColorStats& to, int64_t size,
                            std::optional<std::string> title) {
  Triple ratio;
  for (int i = 0; i < 3; ++i) {
    // Floored again here because statistics read by fromJSON don't pass through the floor in
    // stats().
    double r = to.deviation[i] / std::max(from.deviation[i], 0.001);
    // Lightness has the tighter limits. Deviations of 10 and 30 ask for a ratio of 3, held to 1.6
    // for L* and 2.5 for a* or b*.
    double low = i == 0 ? 0.6 : 0.4, high = i == 0 ? 1.6 : 2.5;
    ratio[i] = std::isnan(r) ? low : std::clamp(r, low, high);
  }
  return CubeLUT::make(size, CubeLUT::Kind::threeD, std::move(title), [&](const CubeLUT::RGB& c) {
    Triple l = lab({c[0], c[1], c[2]});
    Triple moved;
    // The source mean lands on the target mean and distances from it are scaled: with means 40 and
    // 50 and ratio 1.5, L* 60 goes to 50 + 1.5 × 20 = 80.
    for (int i = 0; i < 3; ++i) moved[i] = to.mean[i] + ratio[i] * (l[i] - from.mean[i]);
    Triple out = rgb(moved);
    return CubeLUT::RGB{static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2])};
  });
}

std::vector<LookMaker::StillPick> LookMaker::picks(const Sequence& sequence,
                                                   const std::map<std::string, std::string>& sceneForAsset,
                                                   int64_t count) {
  const int64_t story = sequence.storyLayer();
  std::vector<const Clip*> clips;
  for (const auto& clip : sequence.clips)
    if (clip.kind == ClipKind::video && clip.layer == story) clips.push_back(&clip);
  // Scenes are kept by first appearance below, so time order decides which clip stands for a
  // scene; clips with equal starts keep their sequence order.
  std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
  // The latest moment allowed. In a 10 s sequence a last clip from 9.96 to 10 has its middle at
  // 9.98, which is pulled back to 9.95. An invalid duration makes this 0.
  double end = sequence.duration().isValid() ? std::max(sequence.duration().seconds() - 0.05, 0.0) : 0.0;
  std::vector<StillPick> all;
  std::set<std::string> seen;
  for (const Clip* clip : clips) {
    std::optional<std::string> scene;
    if (clip->assetID)
      if (auto found = sceneForAsset.find(*clip->assetID); found != sceneForAsset.end()) scene = found->second;
    // The prefixes keep a scene ID and a clip ID with the same text from being taken for one
    // another.
    if (!seen.insert(scene ? "scene:" + *scene : "clip:" + clip->id).second) continue;
    double mid = clip->start.seconds() + clip->duration().seconds() / 2;
    all.push_back(StillPick{end < mid ? end : mid, clip->assetID, scene});
  }
  const auto n = static_cast<int64_t>(all.size());
  // First and last picks are both included: 4 out of 10 takes indices 0, 3, 6 and 9. The step is
  // above 1, so no index repeats. A count of 1 would divide by zero here and takes the first pick
  // below instead.
  if (count > 1 && count < n) {
    std::vector<StillPick> spread;
    for (int64_t i = 0; i < count; ++i)
      spread.push_back(
          all[static_cast<size_t>(std::llround(static_cast<double>(i * (n - 1)) / static_cast<double>(count - 1)))]);
    return spread;
  }
  // Must come before the resize, where a negative count would turn into a huge size.
  if (count < 0) return {};
  all.resize(static_cast<size_t>(std::min(count, n)));
  return all;
}

namespace {

// An sRGB value as Rec. 709 (the pure 2.4 power these pictures use) encodes it.
double rec709FromSRGB(double v) {
  v = clamp01(v);
  // Above the short linear part the two powers cancel, leaving (v + 0.055) / 1.055: sRGB 0.5
  // becomes 0.526.
  double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  return std::pow(linear, 1 / 2.4);
}

}  // namespace

std::optional<LookMaker::Picture> LookMaker::image(const fs::path& file, StillSpace untagged) {
  vips::start();
  Unref<VipsImage> loaded{vips_image_new_from_file(file.c_str(), nullptr)};
  if (!loaded.object) {
    vips_error_clear();
    return std::nullopt;
  }
  VipsImage* step = nullptr;
  // Done before the size is read, since a quarter turn swaps width and height.
  if (vips_autorot(loaded.object, &step, nullptr) != 0) {
    vips_error_clear();
    return std::nullopt;
  }
  Unref<VipsImage> upright{step};
  // A file that carries its colour space is brought into sRGB through it;
  // one that carries none is in the space the caller knows it has.
  bool sRGB = untagged == StillSpace::sRGB;
  Unref<VipsImage> colour;
  // When the embedded profile can't be applied, the file is handled like one without a profile and
  // `untagged` decides.
  if (vips_image_get_typeof(upright.object, VIPS_META_ICC_NAME) &&
      vips_icc_transform(upright.object, &step, "srgb", "embedded", TRUE, "intent", VIPS_INTENT_RELATIVE, "depth", 16,
                         nullptr) == 0) {
    colour.object = step;
    sRGB = true;
  } else {
    vips_error_clear();
    if (vips_colourspace(upright.object, &step, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
      vips_error_clear();
      return std::nullopt;
    }
    colour.object = step;
  }
  // Borrowed, not owned: colour or flattened holds the image, and must do so until the format test
  // after the copy.
  VipsImage* three = colour.object;
  Unref<VipsImage> flattened;
  // Bands past the third, such as alpha, are dropped; the picture's buffer holds exactly three
  // values per pixel.
  if (vips_image_get_bands(colour.object) > 3) {
    if (vips_extract_band(colour.object, &step, 0, "n", 3, nullptr) != 0) {
      vips_error_clear();
      return std::nullopt;
    }
    flattened.object = step;
    three = step;
  }
  if (vips_cast(three, &step, VIPS_FORMAT_FLOAT, nullptr) != 0) {
    vips_error_clear();
    return std::nullopt;
  }
  Unref<VipsImage> floats{step};
  size_t bytes = 0;
  void* memory = vips_image_write_to_memory(floats.object, &bytes);
  if (!memory) {
    vips_error_clear();
    return std::nullopt;
  }
  // 8-bit files read 0–255, 16-bit ones 0–65535.
  double scale = vips_image_get_format(three) == VIPS_FORMAT_USHORT ? 65535.0 : 255.0;
  Picture picture{vips_image_get_width(floats.object), vips_image_get_height(floats.object), {}};
  const auto* values = static_cast<const float*>(memory);
  picture.rgb.resize(bytes / sizeof(float));
  for (size_t i = 0; i < picture.rgb.size(); ++i) {
    double v = values[i] / scale;
    picture.rgb[i] = static_cast<float>(sRGB ? rec709FromSRGB(v) : v);
  }
  g_free(memory);
  return picture;
}

namespace {

// A Rec. 709 value (the pure 2.4 power these pictures use) as sRGB encodes it.
double sRGBFrom709(double v) {
  // The inverse of rec709FromSRGB: 0.526 goes back to 0.5.
  double linear = std::pow(clamp01(v), 2.4);
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

}  // namespace

void LookMaker::writePNG(const Picture& picture, const fs::path& to, std::optional<StillSpace> space) {
  bool sRGB = space == StillSpace::sRGB;
  std::error_code error;
  fs::create_directories(to.parent_path(), error);
  if (error) store::throwFileError("make the folder", to.parent_path(), error.value());
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3)
    throw KorvessanError("image_write_failed", "The picture to write as " + to.filename().string() + " is empty.");
  std::vector<uint8_t> rgba(static_cast<size_t>(picture.width) * picture.height * 4);
  for (size_t p = 0, n = static_cast<size_t>(picture.width) * picture.height; p < n; ++p) {
    for (int c = 0; c < 3; ++c) {
      double v = picture.rgb[p * 3 + c];
      // Clamping first keeps the rounded result within a byte: 0.5 gives 127.5 and rounds to 128,
      // and NaN is written as 0.
      rgba[p * 4 + c] = static_cast<uint8_t>(std::lround(clamp01(sRGB ? sRGBFrom709(v) : v) * 255));
    }
    rgba[p * 4 + 3] = 255;
  }
  vips::start();
  // The image refers to rgba without copying it, so the buffer has to outlive the save.
  Unref<VipsImage> image{
      vips_image_new_from_memory(rgba.data(), rgba.size(), picture.width, picture.height, 4, VIPS_FORMAT_UCHAR)};
  if (!image.object || vips_pngsave(image.object, to.c_str(), "profile", sRGB ? "srgb" : "none", nullptr) != 0) {
    // The text is copied before the clear, which empties the buffer it comes from.
    std::string problem = vips_error_buffer();
    vips_error_clear();
    throw KorvessanError("image_write_failed", "Couldn't write " + to.string() + ": " + problem);
  }
}

}  // namespace korvessan
