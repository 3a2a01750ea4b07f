#include "core/KorvessanError.hpp"
#include "core/support/Shortage.hpp"
#include "media/render/FrameDecoder.hpp"
#include "media/render/RenderFixtures.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/render/WorkerModel.hpp"
#include "media/render/gl/Compositor.hpp"
#include "media/render/gl/GLDevice.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
}

namespace korvessan {
namespace {

constexpr int FrameWidth = 64, FrameHeight = 36;
using RGBA = std::array<float, 4>;

MediaTime secondsAt(double s) {
  return MediaTime::fromSeconds(s);
}

// An sRGB picture, rows from the top; 255 is 1.0 in linear light.
std::shared_ptr<const LayerImage> compositorPicture(int width, int height,
                                                    const std::function<std::array<uint8_t, 3>(int, int)>& colour) {
  auto image = std::make_shared<LayerImage>();
  image->width = width;
  image->height = height;
  image->transfer = Transfer::srgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto c = colour(x, y);
      image->rgba.insert(image->rgba.end(), {c[0], c[1], c[2], 255});
    }
  return image;
}

std::shared_ptr<const LayerImage> solid(std::array<uint8_t, 3> c, int width = FrameWidth, int height = FrameHeight) {
  return compositorPicture(width, height, [c](int, int) { return c; });
}

const std::array<uint8_t, 3> redRGB{255, 0, 0}, greenRGB{0, 255, 0}, whiteRGB{255, 255, 255};
// sRGB 188 is 0.5029 in linear light.
const std::array<uint8_t, 3> greyRGB{188, 188, 188};
constexpr float greyLinear = 0.5029f;

RenderLayer layerOf(std::shared_ptr<const LayerImage> image, const std::string& id, int64_t lane, double start,
                    double length) {
  RenderLayer layer;
  layer.kind = LayerKind::image;
  layer.image = std::move(image);
  layer.clip = Clip(id, std::nullopt, id, ClipKind::video, lane, secondsAt(start),
                    MediaRange(MediaTime::zero, secondsAt(length)), 1);
  layer.start = start;
  layer.end = start + length;
  return layer;
}

ClipEffect effect(const std::string& name, std::map<std::string, JSONValue> params = {}) {
  return ClipEffect(name + "-1", name, std::move(params));
}

const char* redShader = "stitchable vec4 effect(Pixel s) { return vec4(1.0, 0.0, 0.0, 1.0); }\n";

class CompositorTest : public ::testing::Test {
protected:
  WorkerModel::Model modelOf(std::vector<RenderLayer> layers, std::optional<LookContext> looks = std::nullopt,
                             double fps = 24) {
    auto settings = std::make_shared<RenderSettings>();
    settings->fps = fps;
    settings->width = FrameWidth;
    settings->height = FrameHeight;
    settings->looks = std::move(looks);
    WorkerModel::Model model;
    model.video.instructions.emplace_back(MediaRange(MediaTime::zero, secondsAt(100)), std::move(layers), std::nullopt,
                                          settings);
    model.video.renderWidth = FrameWidth;
    model.video.renderHeight = FrameHeight;
    model.video.frameDuration = MediaTime(1, 24);
    return model;
  }

  // The frame's linear light at t, rows from the top.
  std::vector<float> frame(std::vector<RenderLayer> layers, double t, std::optional<LookContext> looks = std::nullopt) {
    compositor.load(modelOf(std::move(layers), std::move(looks)));
    return compositor.compose(secondsAt(t)).floats();
  }

  static RGBA at(const std::vector<float>& v, int x, int y) {
    const float* p = &v[(static_cast<size_t>(FrameHeight - 1 - y) * FrameWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  static void expectNear(RGBA got, RGBA want, const char* where) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 2e-3) << where << " channel " << i;
  }

  // Columns of row y whose red is lit.
  static std::vector<int> litColumns(const std::vector<float>& v, int y) {
    std::vector<int> lit;
    for (int x = 0; x < FrameWidth; ++x)
      if (at(v, x, y)[0] > 0.5f) lit.push_back(x);
    return lit;
  }

  GLDevice device;
  Compositor compositor;
  testing::TestFolder folder;
};

TEST_F(CompositorTest, DissolvesAddTheirRampsAndDipsCoverTheClip) {
  ClipTransition dissolve("dissolve", 24, 0.5, 0.5);
  RenderLayer a = layerOf(solid(redRGB), "a", 0, 0, 10), b = layerOf(solid(greenRGB), "b", 0, 10, 10);
  a.outgoing = dissolve;
  a.end = 10.5;
  b.clip.transition = dissolve;
  b.start = 9.5;

  ClipTransition dip("dipToBlack", 24, 0, 1);
  RenderLayer c = layerOf(solid(redRGB), "c", 0, 0, 10), d = layerOf(solid(greenRGB), "d", 0, 10, 10);
  d.clip.transition = dip;
  RenderLayer e = layerOf(solid(greenRGB), "e", 0, 10, 10);
  e.clip.transition = ClipTransition("dipToWhite", 24, 0, 1);

  struct Case {
    const char* what;
    std::vector<RenderLayer> layers;
    double t;
    RGBA want;
  };
  const Case cases[] = {
      {"dissolve halfway", {a, b}, 10, {0.5f, 0.5f, 0, 1}},
      {"dissolve a quarter in", {a, b}, 9.75, {0.75f, 0.25f, 0, 1}},
      {"before the dissolve", {a, b}, 9.4, {1, 0, 0, 1}},
      {"dip at its start", {c, d}, 10, {0, 0, 0, 1}},
      {"dip half way out", {c, d}, 10.5, {0, 0.5f, 0, 1}},
      {"dip over", {c, d}, 11, {0, 1, 0, 1}},
      {"dip to white half way", {c, e}, 10.5, {0.5f, 1, 0.5f, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<float> v = frame(k.layers, k.t);
    expectNear(at(v, 32, 18), k.want, "middle");
    expectNear(at(v, 0, 0), k.want, "corner");
  }
}

TEST_F(CompositorTest, BlendsLanesAboveTheBottomOne) {
  auto withBlend = [](RenderLayer layer, const char* blend) {
    layer.clip.blend = blend;
    return layer;
  };
  RenderLayer below = layerOf(solid(greyRGB), "below", 0, 0, 10);
  struct Case {
    const char* what;
    std::vector<RenderLayer> layers;
    RGBA want;
  };
  const Case cases[] = {
      {"lane 0 draws normally", {withBlend(layerOf(solid(redRGB), "a", 0, 0, 10), "multiply")}, {1, 0, 0, 1}},
      {"lane 0 screen draws normally", {withBlend(layerOf(solid(redRGB), "a", 0, 0, 10), "screen")}, {1, 0, 0, 1}},
      {"lane 1 screens",
       {below, withBlend(layerOf(solid(redRGB), "a", 1, 0, 10), "screen")},
       {1, greyLinear, greyLinear, 1}},
      {"lane 1 multiplies",
       {below, withBlend(layerOf(solid(redRGB), "a", 1, 0, 10), "multiply")},
       {greyLinear, 0, 0, 1}},
      {"lane 1 adds",
       {below, withBlend(layerOf(solid(redRGB), "a", 1, 0, 10), "add")},
       {1 + greyLinear, greyLinear, greyLinear, 2}},
      {"an unknown blend draws normally",
       {below, withBlend(layerOf(solid(redRGB), "a", 1, 0, 10), "dodge")},
       {1, 0, 0, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    expectNear(at(frame(k.layers, 5), 32, 18), k.want, "middle");
  }
}

TEST_F(CompositorTest, LanesAboveTheLookKeepTheirColours) {
  // A look that makes everything black.
  std::filesystem::path cube = folder.path() / "night.cube";
  std::string table = "LUT_3D_SIZE 17\n";
  for (int i = 0; i < 17 * 17 * 17; ++i) table += "0 0 0\n";
  std::ofstream(cube) << table;
  LookContext looks;
  looks.look.film = LookSettings{"Night", cube.string(), 1, {}, {}, "you", std::nullopt};

  RenderLayer below = layerOf(solid(greyRGB), "below", 0, 0, 10);
  RenderLayer inset = layerOf(solid(redRGB), "inset", 1, 0, 10);
  inset.framing.scale = 0.5;  // 32 × 18 in the middle
  RenderLayer above = inset;
  above.aboveLook = true;

  std::vector<float> looked = frame({below, inset}, 5, looks);
  expectNear(at(looked, 32, 18), {0, 0, 0, 1}, "a lane under the look");
  std::vector<float> kept = frame({below, above}, 5, looks);
  expectNear(at(kept, 32, 18), {1, 0, 0, 1}, "a lane above the look");
  expectNear(at(kept, 4, 4), {0, 0, 0, 1}, "the look around it");
  above.clip.blend = "add";
  expectNear(at(frame({below, above}, 5, looks), 32, 18), {1, 0, 0, 2}, "added onto the looked picture");
}

TEST_F(CompositorTest, EffectsShowInsideTheirMasks) {
  auto rect = [](double x, double y, bool invert = false) {
    std::map<std::string, JSONValue> p{{"x", x}, {"y", y}, {"w", 0.25}, {"h", 0.25}, {"feather", 0}};
    if (invert) p["invert"] = true;
    return effect("mask", p);
  };
  ClipEffect shader("s-1", "shader", {}, std::nullopt, redShader);
  auto masked = [&](std::vector<ClipEffect> effects) {
    RenderLayer layer = layerOf(solid(greyRGB), "a", 0, 0, 10);
    layer.clip.effects = std::move(effects);
    return frame({layer}, 5);
  };
  const RGBA shown{1, 0, 0, 1}, plain{greyLinear, greyLinear, greyLinear, 1};

  std::vector<float> two = masked({shader, rect(0, 0), rect(0.75, 0.75)});
  expectNear(at(two, 4, 4), shown, "inside the first (top left)");
  expectNear(at(two, 60, 32), shown, "inside the second (bottom right)");
  expectNear(at(two, 32, 18), plain, "between them");
  expectNear(at(two, 60, 4), plain, "top right");

  std::vector<float> inverted = masked({shader, rect(0.375, 0.375, true)});
  expectNear(at(inverted, 32, 18), plain, "inside the inverted mask");
  expectNear(at(inverted, 4, 4), shown, "outside it");

  expectNear(at(masked({rect(0, 0)}), 4, 4), plain, "a mask alone");
  expectNear(at(masked({shader}), 32, 18), shown, "no mask");
  ClipEffect broken("s-2", "shader", {}, std::nullopt,
                    std::string("stitchable vec4 effect(Pixel s) { return s * nothing; }\n"));
  expectNear(at(masked({broken}), 32, 18), plain, "a shader that does not compile is left out");
}

TEST_F(CompositorTest, CropsFramesAndStabilises) {
  {
    SCOPED_TRACE("crop 0.6 and 0.6 keeps one column");
    RenderLayer layer = layerOf(solid(whiteRGB), "a", 0, 0, 10);
    layer.clip.effects = std::vector<ClipEffect>{effect("transform", {{"crop.l", 0.6}, {"crop.r", 0.6}})};
    std::vector<float> v = frame({layer}, 5);
    for (int y : {0, 18, 35}) EXPECT_EQ(litColumns(v, y), std::vector<int>{38}) << "row " << y;
  }
  {
    SCOPED_TRACE("fit leaves bars at the sides of 4:3; fill covers the frame");
    RenderLayer layer = layerOf(solid(whiteRGB, 48, 36), "a", 0, 0, 10);
    std::vector<int> middle;
    for (int x = 8; x < 56; ++x) middle.push_back(x);
    EXPECT_EQ(litColumns(frame({layer}, 5), 18), middle);
    layer.framing.fit = false;
    std::vector<float> filled = frame({layer}, 5);
    EXPECT_EQ(litColumns(filled, 0).size(), size_t(FrameWidth));
    EXPECT_EQ(litColumns(filled, 35).size(), size_t(FrameWidth));
  }
  {
    SCOPED_TRACE("stabilise zooms by its largest key");
    // White left of x = 16. Shifted by amount × dx × w = 16; zoomed 1.25 about
    // the middle, the edge lands at 28, unzoomed at 32.
    auto quarter = compositorPicture(FrameWidth, FrameHeight, [](int x, int) {
      return x < 16 ? whiteRGB : std::array<uint8_t, 3>{0, 0, 0};
    });
    RenderLayer layer = layerOf(quarter, "a", 0, 0, 10);
    ClipEffect keyed = effect("stabilize", {{"amount", 0.5}});
    keyed.keys = std::map<std::string, std::vector<Keyframe>>{{"dx", {Keyframe{0, 0.5}}}};
    layer.clip.effects = std::vector<ClipEffect>{keyed};
    EXPECT_EQ(litColumns(frame({layer}, 5), 18).back(), 27);
    layer.clip.effects = std::vector<ClipEffect>{effect("stabilize", {{"amount", 0.5}, {"dx", 0.5}})};
    EXPECT_EQ(litColumns(frame({layer}, 5), 18).back(), 31);
  }
}

TEST_F(CompositorTest, PlacesPinsCardsAndBacksClips) {
  auto halves = compositorPicture(FrameWidth, FrameHeight, [](int x, int) { return x < 32 ? redRGB : greenRGB; });
  auto with = [](RenderLayer layer, std::vector<ClipEffect> effects) {
    layer.clip.effects = std::move(effects);
    return layer;
  };
  const RGBA black{0, 0, 0, 1};
  {
    SCOPED_TRACE("place carries the left half onto the right");
    std::vector<float> v =
        frame({with(layerOf(halves, "a", 0, 0, 10), {effect("place", {{"fromW", 0.5}, {"x", 0.5}, {"w", 0.5}})})}, 5);
    expectNear(at(v, 48, 18), {1, 0, 0, 1}, "right");
    expectNear(at(v, 16, 18), black, "left");
  }
  {
    SCOPED_TRACE("a pin puts the picture in its corners, whatever the framing");
    RenderLayer layer = with(layerOf(solid(whiteRGB), "a", 0, 0, 10),
                             {effect("pin", {{"tr.x", 0.5}, {"br.x", 0.5}, {"br.y", 0.5}, {"bl.y", 0.5}})});
    layer.framing.scale = 0.1;
    std::vector<float> v = frame({layer}, 5);
    expectNear(at(v, 16, 9), {1, 1, 1, 1}, "top left quarter");
    expectNear(at(v, 48, 27), black, "bottom right");
  }
  {
    SCOPED_TRACE("a card rounds its corners over its background");
    RenderLayer layer = with(layerOf(solid(redRGB), "a", 0, 0, 10), {effect("card", {{"background", "#00ff00"}})});
    layer.framing.scale = 0.5;
    std::vector<float> v = frame({layer}, 5);
    expectNear(at(v, 32, 18), {1, 0, 0, 1}, "the card");
    expectNear(at(v, 16, 9), {0, 1, 0, 1}, "its rounded corner");
    expectNear(at(v, 2, 2), {0, 1, 0, 1}, "the background");
  }
  {
    SCOPED_TRACE("a backdrop fills the bars with the dimmed picture");
    RenderLayer layer = layerOf(solid(whiteRGB, 48, 36), "a", 0, 0, 10);
    float dimmed = std::exp2(-0.75f);
    expectNear(at(frame({with(layer, {effect("backdrop")})}, 5), 2, 18), {dimmed, dimmed, dimmed, 1}, "dimmed");
    expectNear(at(frame({with(layer, {effect("backdrop", {{"dim", 0}})})}, 5), 2, 18), {1, 1, 1, 1}, "undimmed");
    expectNear(at(frame({with(layer, {effect("backdrop"), effect("pin")})}, 5), 2, 18), {1, 1, 1, 1},
               "a pin leaves it out (and fills the frame)");
  }
}

TEST_F(CompositorTest, GradesAndCameraLUTsColourTheClip) {
  std::filesystem::path cube = folder.path() / "camera.cube";
  std::string table = "LUT_3D_SIZE 2\n";
  for (int i = 0; i < 8; ++i) table += "0 0 0\n";
  std::ofstream(cube) << table;
  RenderLayer layer = layerOf(solid(greyRGB), "a", 0, 0, 10);
  layer.grade.exposure = 1;
  expectNear(at(frame({layer}, 5), 32, 18), {2 * greyLinear, 2 * greyLinear, 2 * greyLinear, 1}, "one stop up");
  layer.lut = CameraLUTChoice{cube.string()};
  expectNear(at(frame({layer}, 5), 32, 18), {0, 0, 0, 1}, "through a LUT of black");
}

TEST_F(CompositorTest, WideBlursKeepTheirGaussian) {
  // A step from white to black, blurred with held edges at sigmas that run on
  // shrunk pictures, against the Gaussian worked out here.
  Filters filters(FrameWidth, FrameHeight);
  std::vector<float> step(FrameWidth * FrameHeight * 4);
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x) {
      float v = x < 32 ? 1.f : 0.f;
      std::copy_n(std::array<float, 4>{v, v, v, 1}.begin(), 4, &step[(y * FrameWidth + x) * 4]);
    }
  GLImage in = GLImage::fromFloats(FrameWidth, FrameHeight, step.data());
  for (double sigma : {9.0, 17.0, 40.0}) {
    SCOPED_TRACE(sigma);
    std::vector<float> out = filters.gaussianBlur(in, sigma, true).floats();
    int radius = static_cast<int>(std::ceil(sigma * 3));
    for (int x = 0; x < FrameWidth; x += 7) {
      double sum = 0, total = 0;
      for (int i = -radius; i <= radius; ++i) {
        double w = std::exp(-double(i * i) / (2 * sigma * sigma));
        sum += w * (std::clamp(x + i, 0, FrameWidth - 1) < 32 ? 1 : 0);
        total += w;
      }
      // The widest reads its edge from a picture shrunk eight times.
      EXPECT_NEAR(out[(18 * FrameWidth + x) * 4], sum / total, sigma < 20 ? 0.02 : 0.03) << "x " << x;
      EXPECT_NEAR(out[(18 * FrameWidth + x) * 4 + 3], 1, 1e-3) << "x " << x;
    }
  }
}

TEST_F(CompositorTest, FailsFramesItCannotPlaceOrFeed) {
  RenderLayer fed = layerOf(solid(redRGB), "a", 0, 0, 10);
  compositor.load(modelOf({fed}, std::nullopt, INFINITY));
  try {
    compositor.compose(secondsAt(1));
    ADD_FAILURE() << "drawn at an endless rate";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "render_failed");
    EXPECT_EQ(e.message(), "The frame’s time can’t be placed on the cut’s frames.");
  }
  RenderLayer unfed = fed;
  unfed.image.reset();
  compositor.load(modelOf({unfed}));
  try {
    compositor.compose(secondsAt(1));
    ADD_FAILURE() << "drawn without a source";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "missing_frame");
    EXPECT_EQ(e.message(), "A source frame is unavailable for this edit.");
  }
  // A layer ending at t is not drawn; one starting at t is.
  RenderLayer first = layerOf(solid(redRGB), "a", 0, 0, 5), second = layerOf(solid(greenRGB), "b", 0, 5, 5);
  expectNear(at(frame({first, second}, 5), 32, 18), {0, 1, 0, 1}, "at the cut");
  expectNear(at(frame({}, 5), 32, 18), {0, 0, 0, 1}, "no layer");
}

// FFmpeg allocates nothing larger than `bytes` while it lives: the take's
// packets find no memory, as under a small address space, but surely.
struct FFmpegAllocations {
  explicit FFmpegAllocations(size_t bytes) { av_max_alloc(bytes); }
  ~FFmpegAllocations() { av_max_alloc(INT_MAX); }
  FFmpegAllocations(const FFmpegAllocations&) = delete;
  FFmpegAllocations& operator=(const FFmpegAllocations&) = delete;
};

// A take whose every packet is larger than 16 KB: 720p for 4 s, one key frame.
std::filesystem::path packedTake(const std::filesystem::path& folder) {
  const std::filesystem::path take = folder / "take.mov";
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=24:duration=4", "-c:v", "libx264", "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", take.string()});
  return take;
}

// A frame whose footage finds no memory to be read into is answered as the
// shortage; once there is memory again, the next frames are drawn, never
// refused as footage that can't be sought in.
TEST_F(CompositorTest, AFrameWhoseFootageFoundNoMemoryIsTheShortageAndTheNextAreDrawn) {
  testing::useBuiltWorker();
  const MediaAsset take = testing::assetOf(packedTake(folder.path()));
  Project film = testing::filmWith({take});
  film.sequences[0].clips = {testing::clipOf("a", take, MediaTime::zero, MediaRange(MediaTime::zero, secondsAt(4)))};
  CompileOptions options;
  options.cacheDirectory = folder.path() / "cache";
  auto compiled = SequenceRenderer::compile(film, options);
  auto [header, bytes] = WorkerModel::encode(*compiled);
  compositor.load(WorkerModel::decode(header, bytes));
  ASSERT_FALSE(compositor.draw(secondsAt(3), 64).rgb.empty());
  {
    FFmpegAllocations none(16 * 1024);
    try {
      compositor.draw(secondsAt(0), 64);
      ADD_FAILURE() << "drawn without memory for the footage";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "busy") << e.message();
    }
  }
  for (double t : {0.0, 2.0, 1.0}) {
    SCOPED_TRACE(t);
    try {
      EXPECT_FALSE(compositor.draw(secondsAt(t), 64).rgb.empty());
    } catch (const KorvessanError& e) {
      ADD_FAILURE() << e.code() << ": " << e.message();
    }
  }
}

// A decoder whose reading found no memory says so at every later frame it
// is asked for, not that its footage can't be sought in.
TEST(FrameDecoderShortage, AReadThatFoundNoMemoryIsSaidAtEveryLaterFrame) {
  testing::TestFolder folder;
  const std::filesystem::path take = packedTake(folder.path());
  FrameDecoder decoder(take, 0);
  ASSERT_TRUE(decoder.frameAt(ExactTime{3, 1}));
  const auto code = [&](ExactTime at) {
    try {
      decoder.frameAt(at);
      return std::string("drawn");
    } catch (const KorvessanError& e) {
      return e.code() + ": " + e.message();
    }
  };
  const std::string busy = Shortage::ofMemory().code() + ": " + Shortage::ofMemory().message();
  {
    FFmpegAllocations none(16 * 1024);
    EXPECT_EQ(code(ExactTime{0, 1}), busy);
  }
  for (int64_t t : {0, 2}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(code(ExactTime{t, 1}), busy);
  }
}

// A limit on the process's address space, set far above what it takes, so
// that the decoder reads its failures as a machine under one would.
struct AddressSpaceLimit {
  rlimit before{};
  AddressSpaceLimit() {
    ::getrlimit(RLIMIT_AS, &before);
    rlimit limited = before;
    // Twice what is mapped now, at the least: a sanitized process maps terabytes.
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    const rlim_t mapped = pages * rlim_t(::sysconf(_SC_PAGESIZE));
    limited.rlim_cur = std::min<rlim_t>(before.rlim_max, std::max<rlim_t>(rlim_t(1) << 46, 2 * mapped));
    EXPECT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
  }
  ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &before); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
};

// 720p for 2 s, at 24 fps.
std::filesystem::path shortTake(const std::filesystem::path& folder) {
  const std::filesystem::path take = folder / "take.mov";
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=24:duration=2", "-c:v", "libx264", "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", take.string()});
  return take;
}

// How each of the first `frames` frames was answered: "drawn", or the
// error's code and words, with how often.
std::map<std::string, int> answersOf(FrameDecoder& decoder, int frames) {
  std::map<std::string, int> answers;
  for (int frame = 0; frame < frames; ++frame) {
    try {
      decoder.frameAt(ExactTime{frame, 24});
      ++answers["drawn"];
    } catch (const KorvessanError& e) {
      ++answers[e.code() + ": " + e.message()];
    }
  }
  return answers;
}

// Some frames were answered as the machine's shortage, the rest drawn.
void drawnOrTheShortage(std::map<std::string, int>& answers) {
  const std::string busy = Shortage::ofMemory().code() + ": " + Shortage::ofMemory().message();
  EXPECT_GT(answers[busy], 0);
  for (const auto& [answer, times] : answers)
    EXPECT_TRUE(answer == busy || answer == "drawn") << answer << " (" << times << " times)";
}

// A decoder that gets no memory for its pictures goes on to call the ones
// after them damaged: under a limit on the address space that is the
// machine's shortage, never footage that can't be decoded. Without a word of
// memory, a failure is still the footage's.
TEST(FrameDecoderShortage, PicturesThatGotNoMemoryAreTheShortageNotDamagedFootage) {
  testing::TestFolder folder;
  const std::filesystem::path take = shortTake(folder.path());
  AddressSpaceLimit limited;
  ASSERT_TRUE(Shortage::addressSpaceLimited());
  FrameDecoder decoder(take, 0);
  std::map<std::string, int> answers;
  {
    // Room for the packets, none for a 720p picture. The decoder has drawn
    // no picture yet: its threads keep the buffers of pictures they drew for
    // the next, and on a busy machine as many were drawn ahead of the limit
    // as the pictures after it needed.
    FFmpegAllocations few(512 * 1024);
    answers = answersOf(decoder, 48);
  }
  drawnOrTheShortage(answers);
}

// The address space under the limit all but used up, `room` left: held
// (reserved, never touched) until this goes.
class AddressSpaceHeld {
public:
  explicit AddressSpaceHeld(size_t room) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    const size_t mapped = pages * size_t(::sysconf(_SC_PAGESIZE));
    size_t left = limit.rlim_cur - mapped - room;
    for (size_t chunk = size_t(1) << 44; chunk >= (size_t(1) << 20); chunk >>= 1)
      while (left >= chunk) {
        void* at = ::mmap(nullptr, chunk, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at == MAP_FAILED) break;
        held_.emplace_back(at, chunk);
        left -= chunk;
      }
  }
  ~AddressSpaceHeld() {
    for (auto [at, size] : held_) ::munmap(at, size);
  }
  AddressSpaceHeld(const AddressSpaceHeld&) = delete;
  AddressSpaceHeld& operator=(const AddressSpaceHeld&) = delete;

private:
  std::vector<std::pair<void*, size_t>> held_;
};

// Some of a decoder's allocations fail without a word (a picture's tables
// of a few hundred kilobytes), and the pictures after it are called damaged.
// With the address space all but used up that is the machine's shortage too.
TEST(FrameDecoderShortage, ADecoderFailingWithoutAWordWhereTheSpaceIsUsedUpIsTheShortage) {
  testing::TestFolder folder;
  const std::filesystem::path take = shortTake(folder.path());
  AddressSpaceLimit limited;
  FrameDecoder decoder(take, 0);
  std::map<std::string, int> answers;
  {
    AddressSpaceHeld nearlyAll(size_t(32) << 20);
    ASSERT_TRUE(Shortage::memoryTight());
    FFmpegAllocations few(128 * 1024);
    answers = answersOf(decoder, 24);
  }
  drawnOrTheShortage(answers);
}

}  // namespace
}  // namespace korvessan
