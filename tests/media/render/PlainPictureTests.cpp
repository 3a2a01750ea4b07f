/*
 * Makes short clips with ffmpeg, compiles each into a one-cut film and asks a Compositor to draw
 * it or to say which way it would. The compiled sequence reaches a Compositor as the header and
 * bytes of WorkerModel::encode, read back by decode. The comparing tests load one model into two
 * compositors, turn the GPU-free path off in one and measure how far the pixels part. The others
 * look at the choice itself through isPlainAt and isMixAt, so a wrong choice shows even where the
 * pixels would agree. A test's GLDevice is made before its compositors and outlives them.
 */
#include "core/assets/Looks.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/render/RenderFixtures.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/render/WorkerModel.hpp"
#include "media/render/gl/Compositor.hpp"
#include "media/render/gl/Filters.hpp"
#include "media/render/gl/GLDevice.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// A plain clip's frame drawn without the GPU and by the compositor's passes,
// over a table of source sizes, pixel formats, ranges, matrices, canvases
// and preview sizes: the two agree within one code value everywhere, in RGB
// and in the encoders' planes.
class PlainPictureTest : public ::testing::Test {
protected:
  // Names this build's binary as the default worker program before the test body runs, so a
  // RenderWorker started without a program of its own runs the code under test.
  void SetUp() override { useBuiltWorker(); }

  // The largest byte difference and the pixel where it was first met; a difference of 0 means the
  // buffers are equal.
  struct Worst {
    int difference = 0;
    int x = 0, y = 0;
  };
  // Walks two packed RGB buffers, three bytes a pixel with no padding between rows. Only a
  // strictly larger difference replaces the one held, so the place reported is the first, in
  // reading order, to reach the worst value.
  static Worst compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width) {
    Worst worst;
    // Buffers of unequal length cannot be matched byte for byte. Two bytes differ by 255 at most,
    // so 999 is sure to fail the caller's limit of 1, and -1,-1 points at no pixel.
    if (a.size() != b.size()) return {999, -1, -1};
    for (size_t i = 0; i < a.size(); ++i) {
      int d = std::abs(int(a[i]) - int(b[i]));
      // With a width of 320, byte 1000 belongs to pixel 333, which is x 13 on row 1.
      if (d > worst.difference) worst = {d, static_cast<int>(i / 3 % width), static_cast<int>(i / 3 / width)};
    }
    return worst;
  }

  // GoogleTest builds a new fixture object for each test, so this member is not shared between
  // tests; the cases within one test do share it, cache included.
  TestFolder folder;
};

TEST_F(PlainPictureTest, APlainFrameIsTheCompositorsWithinOneCodeValue) {
  // One row of the table. No preview means no limit is put on the output's size, and a rotate that
  // is not empty also changes the source's container and codec below.
  struct Case {
    const char* name;
    std::string size;
    std::string format;
    std::vector<std::string> tags;  // colour tags and range given to ffmpeg
    int64_t canvasWidth, canvasHeight;
    std::optional<int64_t> preview;
    std::string rotate;
    std::string filter = "";  // applied after the pixel format
  };
  const std::vector<std::string> bt709{"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"};
  const Case cases[] = {
      {"4:2:0 at its own size", "320x180", "yuv420p", bt709, 320, 180, std::nullopt, ""},
      {"4:2:0 halved for the preview", "640x360", "yuv420p", bt709, 640, 360, 320, ""},
      {"4:2:0 to a preview a third smaller", "480x270", "yuv420p", bt709, 480, 270, 320, ""},
      {"4:2:2 enlarged into the canvas", "240x136", "yuv422p", bt709, 320, 180, std::nullopt, ""},
      {"4:4:4 pillarboxed", "200x150", "yuv444p", bt709, 320, 180, std::nullopt, ""},
      {"4:2:0 letterboxed", "320x100", "yuv420p", bt709, 320, 180, std::nullopt, ""},
      {"odd size", "317x179", "yuv420p", bt709, 320, 180, std::nullopt, ""},
      {"full range, untagged (BT.601)", "320x180", "yuvj420p", {}, 320, 180, std::nullopt, ""},
      {"4:4:0", "320x180", "yuv440p", bt709, 320, 180, std::nullopt, ""},
      {"a quarter turn", "180x320", "yuv420p", bt709, 320, 180, std::nullopt, "90"},
      // At their own size each goes straight into the encoders' planes.
      {"4:2:2 at its own size", "320x180", "yuv422p", bt709, 320, 180, std::nullopt, ""},
      {"4:4:4 at its own size", "320x180", "yuv444p", bt709, 320, 180, std::nullopt, ""},
      {"4:4:0 at its own size, full range", "320x180", "yuvj440p", {}, 320, 180, std::nullopt, ""},
      // The encoders' lines reach past a width that is not a multiple of 8.
      {"4:2:0 at its own size, its lines longer than it", "324x180", "yuv420p", bt709, 324, 180, std::nullopt, ""},
      // A canvas is even: an odd picture is always placed and resampled.
      {"odd 4:2:2 in the canvas", "241x135", "yuv422p", bt709, 320, 180, std::nullopt, ""},
      // Codes past 235 and chroma that no RGB holds: both sides clip them.
      {"super-whites and colours outside the RGB cube", "320x180", "yuv420p", bt709, 320, 180, std::nullopt, "",
       "lutyuv=y='clip(val*1.3-24,0,255)':u='clip((val-128)*1.9+128,0,255)':v='clip((val-128)*1.9+128,0,255)'"},
      {"out of the cube in 4:2:2, full range",
       "320x180",
       "yuvj422p",
       {},
       320,
       180,
       std::nullopt,
       "",
       "lutyuv=u='clip((val-128)*1.9+128,0,255)':v='clip((val-128)*1.9+128,0,255)'"},
  };
  // Every case's source from one ffmpeg: one input and one output each.
  std::vector<fs::path> sources;
  std::vector<std::string> args;
  // All inputs are listed before the first output: ffmpeg applies options to the next file named,
  // and the "-map k:v" below counts inputs in the order of the table.
  for (const Case& c : cases) {
    // The name is built before the push, so numbering starts at source-1. A turned picture goes
    // into a .mov, which carries the rotate tag.
    sources.push_back(folder.path() /
                      ("source-" + std::to_string(sources.size() + 1) + (c.rotate.empty() ? ".mkv" : ".mov")));
    args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc2=size=" + c.size + ":rate=24:duration=1"});
  }
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    // The extra filter comes after the format step, so it changes the code values of the tested
    // pixel format itself. FFV1 is lossless, so those values reach the file untouched.
    args.insert(args.end(), {"-map", std::to_string(k) + ":v", "-vf",
                             "format=" + c.format + (c.filter.empty() ? "" : "," + c.filter), "-c:v",
                             c.rotate.empty() ? "ffv1" : "libx264"});
    // x264 at a quantizer of 0 is lossless for 8-bit video, which keeps the turned source as exact
    // as the FFV1 ones.
    if (!c.rotate.empty()) args.insert(args.end(), {"-qp", "0", "-preset", "ultrafast"});
    args.insert(args.end(), c.tags.begin(), c.tags.end());
    if (!c.rotate.empty()) args.insert(args.end(), {"-metadata:s:v:0", "rotate=" + c.rotate});
    args.push_back(sources[k].string());
  }
  ffmpeg(args);
  GLDevice device;
  // Counts through `sources` in step with the table; both loops must keep the same order or a case
  // would be given another's footage.
  size_t made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaAsset asset = assetOf(sources[made++]);
    Project film = filmWith({asset}, c.canvasWidth, c.canvasHeight);
    film.sequences[0].clips = {clipOf("a", asset, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
    CompileOptions options;
    options.cacheDirectory = folder.path() / "cache";
    options.previewMaxDimension = c.preview;
    auto compiled = SequenceRenderer::compile(film, options);
    auto [header, bytes] = WorkerModel::encode(*compiled);

    Compositor plain, drawn;
    // Each compositor gets a model decoded for it alone, from the same header and bytes, so a
    // difference in the pixels can only come from how they are drawn.
    plain.load(WorkerModel::decode(header, bytes));
    drawn.load(WorkerModel::decode(header, bytes));
    // Only this one is switched; `plain` keeps its default, which is the behaviour under test.
    drawn.drawPlainWithoutGPU(false);
    // The first, middle and last frame of the one-second clip: at 24 fps it holds frames 0 to 23,
    // and frame 24 would already lie past its end.
    for (int64_t k : {0, 11, 23}) {
      SCOPED_TRACE("frame " + std::to_string(k));
      MediaTime t(k, 24);
      // Without this the test could pass for nothing: if the frame were not plain, both
      // compositors might draw it the same way and agree.
      ASSERT_TRUE(plain.isPlainAt(t));
      Compositor::Picture a = plain.draw(t, 4096), b = drawn.draw(t, 4096);
      // The sizes must match before the bytes are compared, as the reported position is worked out
      // from the width of `a` alone.
      ASSERT_EQ(a.width, b.width);
      ASSERT_EQ(a.height, b.height);
      Worst worst = compare(a.rgb, b.rgb, a.width);
      EXPECT_LE(worst.difference, 1) << "at " << worst.x << "," << worst.y;
      // Not all black: the picture is there.
      EXPECT_GT(*std::max_element(a.rgb.begin(), a.rgb.end()), 200);

      std::vector<uint8_t> planesA, planesB;
      // Fills the vector and returns the picture's width and height. The buffer can be larger than
      // these suggest, so its own length is checked too before the loop indexes both.
      auto sizeA = plain.drawPlanes(t, planesA);
      auto sizeB = drawn.drawPlanes(t, planesB);
      ASSERT_EQ(sizeA, sizeB);
      ASSERT_EQ(planesA.size(), planesB.size());
      int planesWorst = 0;
      for (size_t i = 0; i < planesA.size(); ++i)
        planesWorst = std::max(planesWorst, std::abs(int(planesA[i]) - int(planesB[i])));
      EXPECT_LE(planesWorst, 1);
      // A frame at its own size goes straight into the planes: bit for bit
      // the planes of its RGB picture.
      std::vector<uint8_t> fromPicture(planesA.size());
      // The planes are built anew from the RGB picture drawn above, with the line size the
      // compositor's filters use. The whole buffer starts at zero and is compared whole, so bytes
      // past the picture's width count as well.
      PlainPicture::planes(a.rgb.data(), a.width, a.height, Filters::planesLineSize(a.width), fromPicture.data());
      EXPECT_TRUE(fromPicture == planesA);
    }
  }
}

// Plain clips dissolving, and under a LUT look (alone or over a dissolve),
// drawn without the GPU and by the compositor's passes, over a table of
// sizes and strengths: the two agree within one code value.
TEST_F(PlainPictureTest, AMixedOrLookedFrameIsTheCompositorsWithinOneCodeValue) {
  // A warm grade whose entries differ from the identity's everywhere.
  fs::path warm = folder.path() / "warm.cube";
  // Each channel is bent differently, so swapped channels would show: red 0.5 becomes about 0.574,
  // green 0 becomes 0.05 and blue 0.5 becomes about 0.435.
  CubeLUT cube = CubeLUT::make(17, CubeLUT::Kind::threeD, std::string("Warm"), [](const CubeLUT::RGB& c) {
    return CubeLUT::RGB{std::pow(c[0], 0.8f), c[1] * 0.9f + 0.05f, std::pow(c[2], 1.2f)};
  });
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before a compile reads it.
  std::ofstream(warm, std::ios::binary) << cube.text();
  // A row may ask for a dissolve, a LUT or both; an empty lutStrength means no look at all, which
  // is not the same as a strength of 0.
  struct Case {
    const char* name;
    std::string size;
    std::string format;
    std::optional<int64_t> preview;
    bool dissolve;
    std::optional<double> lutStrength;
  };
  const Case cases[] = {
      {"a dissolve at its own size", "320x180", "yuv420p", std::nullopt, true, std::nullopt},
      {"a dissolve halved for the preview", "640x360", "yuv420p", 320, true, std::nullopt},
      {"a dissolve a third smaller, 4:4:4", "480x270", "yuv444p", 320, true, std::nullopt},
      {"a LUT look at its own size", "320x180", "yuv420p", std::nullopt, false, 1.0},
      {"a LUT look halved for the preview", "640x360", "yuv420p", 320, false, 1.0},
      {"a LUT look at half strength", "320x180", "yuv422p", std::nullopt, false, 0.5},
      {"a dissolve under a LUT look", "640x360", "yuv420p", 320, true, 1.0},
  };
  std::vector<fs::path> sources;
  std::vector<std::string> args;
  for (const Case& c : cases) {
    sources.push_back(folder.path() / ("mixed-" + std::to_string(sources.size() + 1) + ".mkv"));
    // Two seconds are needed, as the second clip of a dissolve reads the take from 0.5 s to 1.5 s.
    args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc2=size=" + c.size + ":rate=24:duration=2"});
  }
  for (size_t k = 0; k < std::size(cases); ++k)
    args.insert(args.end(),
                {"-map", std::to_string(k) + ":v", "-vf", "format=" + cases[k].format, "-c:v", "ffv1", "-colorspace",
                 "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", sources[k].string()});
  ffmpeg(args);
  GLDevice device;
  size_t made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaAsset asset = assetOf(sources[made++]);
    Project film = filmWith({asset}, 320, 180);
    std::vector<int64_t> frames{6};
    if (c.dissolve) {
      // The second clip from further on in the take, a half second's dissolve
      // into it: frames before, in and after the middle of it.
      Clip second = clipOf("b", asset, secs(1), MediaRange(secs(0.5), secs(1)));
      // Twelve frames at 24 fps, centred on the cut at 1 s: the dissolve runs from 0.75 s to 1.25
      // s, or frames 18 to 30.
      second.transition = ClipTransition("dissolve", 12, 0.25, 0.25);
      film.sequences[0].clips = {clipOf("a", asset, MediaTime::zero, MediaRange(MediaTime::zero, secs(1))), second};
      // Frame 24 is the middle of the dissolve, with 19 just after its start and 28 two frames
      // short of its end, so unequal weights are tried in both directions.
      frames = {19, 24, 28};
    } else {
      film.sequences[0].clips = {clipOf("a", asset, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
    }
    CompileOptions options;
    options.cacheDirectory = folder.path() / "cache";
    options.previewMaxDimension = c.preview;
    if (c.lutStrength) {
      LookContext looks;
      looks.look.film = LookSettings{"Warm", warm.string(), *c.lutStrength, {}, {}, "you", std::nullopt};
      options.looks = looks;
    }
    auto compiled = SequenceRenderer::compile(film, options);
    auto [header, bytes] = WorkerModel::encode(*compiled);

    Compositor mixed, drawn;
    mixed.load(WorkerModel::decode(header, bytes));
    drawn.load(WorkerModel::decode(header, bytes));
    drawn.drawPlainWithoutGPU(false);
    for (int64_t k : frames) {
      SCOPED_TRACE("frame " + std::to_string(k));
      MediaTime t(k, 24);
      // The two answers exclude each other here: a frame that is mixed must not also pass for
      // plain, or the dissolve or look would be left out.
      ASSERT_TRUE(mixed.isMixAt(t));
      ASSERT_FALSE(mixed.isPlainAt(t));
      // Both band counts are drawn afresh. The loop keeps only the worst difference, since
      // `compare` works out its position from three bytes a pixel.
      for (int bands : {3, 4}) {
        Compositor::Picture a = mixed.draw(t, 4096, bands), b = drawn.draw(t, 4096, bands);
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        int worst = 0;
        ASSERT_EQ(a.rgb.size(), b.rgb.size());
        for (size_t i = 0; i < a.rgb.size(); ++i) worst = std::max(worst, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
        EXPECT_LE(worst, 1) << bands << " bands";
        EXPECT_GT(*std::max_element(a.rgb.begin(), a.rgb.end()), 150);
      }
    }
  }
}

// Whatever asks for more than the picture is drawn by the compositor.
TEST_F(PlainPictureTest, OnlyAClipWithNothingOnItIsPlain) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  // `change` sets up the sequence, `t` is the moment asked about in seconds, and `plain` is the
  // expected answer there.
  struct Case {
    const char* name;
    std::function<void(Sequence&)> change;
    double t;
    bool plain;
  };
  // One second of grey.mov from `from`, placed at `start`. So clip("b", 1, 1) fills the cut from 1
  // s to 2 s, well inside the three-second take.
  auto clip = [&](const char* id, double start, double from) {
    return clipOf(id, grey, secs(start), MediaRange(secs(from), secs(1)));
  };
  // The answer belongs to a moment, not to the film: the dissolve spans 0.75 s to 1.25 s, so the
  // same two clips are not plain at 1.1 s but are at 1.5 s.
  const Case cases[] = {
      {"one clip", [&](Sequence& s) { s.clips = {clip("a", 0, 0)}; }, 0.5, true},
      {"graded",
       [&](Sequence& s) {
         s.clips = {clip("a", 0, 0)};
         s.clips[0].grade.exposure = 0.5;
       },
       0.5, false},
      {"with an effect",
       [&](Sequence& s) {
         s.clips = {clip("a", 0, 0)};
         s.clips[0].effects = std::vector<ClipEffect>{ClipEffect("b", "blur", {{"radius", 4}})};
       },
       0.5, false},
      {"in a dissolve",
       [&](Sequence& s) {
         s.clips = {clip("a", 0, 0), clip("b", 1, 1)};
         s.clips[1].transition = ClipTransition("dissolve", 12, 0.25, 0.25);
       },
       1.1, false},
      {"after the dissolve",
       [&](Sequence& s) {
         s.clips = {clip("a", 0, 0), clip("b", 1, 1)};
         s.clips[1].transition = ClipTransition("dissolve", 12, 0.25, 0.25);
       },
       1.5, true},
      {"under another lane",
       [&](Sequence& s) {
         // The last argument is the layer. Both clips cover the first second, so at 0.5 s there
         // are two pictures to put together.
         s.clips = {clip("a", 0, 0), clipOf("b", grey, secs(0), MediaRange(secs(0), secs(1)), 1)};
       },
       0.5, false},
  };
  GLDevice device;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project film = filmWith({grey});
    c.change(film.sequences[0]);
    CompileOptions options;
    options.cacheDirectory = folder.path() / "cache";
    auto compiled = SequenceRenderer::compile(film, options);
    auto [header, bytes] = WorkerModel::encode(*compiled);
    Compositor compositor;
    compositor.load(WorkerModel::decode(header, bytes));
    EXPECT_EQ(compositor.isPlainAt(secs(c.t)), c.plain);
  }
}

// Only a dissolve's sum and a LUT alone are drawn without the GPU; any
// other transition, grade or look filter is the compositor's.
TEST_F(PlainPictureTest, OnlyADissolveOrALUTAloneIsMixed) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  fs::path warm = folder.path() / "warm.cube";
  // This LUT returns each colour as it came. It still has to count as a look, because the path is
  // chosen by what the film asks for and not by whether pixels change.
  std::ofstream(warm, std::ios::binary)
      << CubeLUT::make(17, CubeLUT::Kind::threeD, std::string("Warm"), [](const CubeLUT::RGB& c) { return c; }).text();
  auto clip = [&](const char* id, double start, double from) {
    return clipOf(id, grey, secs(start), MediaRange(secs(from), secs(1)));
  };
  // Returns a change that the table runs later. `type` is copied into it, as the parameter is gone
  // once this call returns; `clip` can be held by reference because it outlives the table.
  auto dissolving = [&](const char* type) {
    return [&, type](Sequence& s) {
      s.clips = {clip("a", 0, 0), clip("b", 1, 1)};
      s.clips[1].transition = ClipTransition(type, 12, 0.25, 0.25);
    };
  };
  const LookSettings lut{"Warm", warm.string(), 1, {}, {}, "you", std::nullopt};
  // A copy of the LUT look with one filter added, so the grain alone accounts for the different
  // answer.
  LookSettings grained = lut;
  grained.filters = {{"grain", 1}};
  struct Case {
    const char* name;
    std::function<void(Sequence&)> change;
    std::optional<LookSettings> look;
    bool mixed;
  };
  const Case cases[] = {
      {"a dissolve", dissolving("dissolve"), std::nullopt, true},
      {"a dip to black", dissolving("dipToBlack"), std::nullopt, false},
      {"a shader's transition",
       [&](Sequence& s) {
         dissolving("dissolve")(s);
         // The type still says "dissolve" and the shader computes a plain mix, yet the expected
         // answer is false: a transition with its own source is left to the compositor.
         s.clips[1].transition->source = std::string(
             "uniform float progress; vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), "
             "progress); }");
       },
       std::nullopt, false},
      {"a graded clip dissolving",
       [&](Sequence& s) {
         dissolving("dissolve")(s);
         s.clips[0].grade.contrast = 1.2;
       },
       std::nullopt, false},
      {"one plain clip",
       [&](Sequence& s) {
         // With no transition the clips simply meet at 1 s, so at 1.1 s only "b" shows and there
         // is nothing to mix. The next case has the same clips and differs only by its LUT.
         s.clips = {clip("a", 0, 0), clip("b", 1, 1)};
       },
       std::nullopt, false},
      {"one clip under a LUT",
       [&](Sequence& s) {
         s.clips = {clip("a", 0, 0), clip("b", 1, 1)};
       },
       lut, true},
      {"a dissolve under a LUT", dissolving("dissolve"), lut, true},
      {"a LUT and grain", dissolving("dissolve"), grained, false},
      {"two lanes under a LUT",
       [&](Sequence& s) {
         // The clip on layer 1 runs from 0.5 s to 1.5 s, so it lies over "b" at the moment asked
         // about.
         s.clips = {clip("a", 0, 0), clip("b", 1, 1), clipOf("c", grey, secs(0.5), MediaRange(secs(0), secs(1)), 1)};
       },
       lut, false},
  };
  GLDevice device;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project film = filmWith({grey});
    c.change(film.sequences[0]);
    CompileOptions options;
    options.cacheDirectory = folder.path() / "cache";
    if (c.look) {
      LookContext looks;
      looks.look.film = *c.look;
      options.looks = looks;
    }
    auto compiled = SequenceRenderer::compile(film, options);
    auto [header, bytes] = WorkerModel::encode(*compiled);
    Compositor compositor;
    compositor.load(WorkerModel::decode(header, bytes));
    // 1.1 s falls inside the dissolve's 0.75 s to 1.25 s, and past the cut for the cases without
    // one.
    EXPECT_EQ(compositor.isMixAt(secs(1.1)), c.mixed);
  }
}

// Deeper samples than 8 bits are not read without the GPU: such a take is
// drawn, and exported, by the compositor's passes.
TEST_F(PlainPictureTest, ATenBitTakeIsLeftToTheCompositor) {
  fs::path source = folder.path() / "ten-bit.mkv";
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=24:duration=1", "-vf", "format=yuv420p10le", "-c:v", "ffv1",
          "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", source.string()});
  MediaAsset asset = assetOf(source);
  Project film = filmWith({asset}, 320, 180);
  film.sequences[0].clips = {clipOf("a", asset, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
  CompileOptions options;
  options.cacheDirectory = folder.path() / "cache";
  auto compiled = SequenceRenderer::compile(film, options);
  auto [header, bytes] = WorkerModel::encode(*compiled);
  GLDevice device;
  Compositor compositor;
  compositor.load(WorkerModel::decode(header, bytes));
  // The clip carries no grade, effect or transition, so the sample depth is what rules it out.
  EXPECT_FALSE(compositor.isPlainAt(secs(0.5)));
  std::vector<uint8_t> planes;
  // The picture must still come out whole by the other path. A width of 320 is a multiple of 8, so
  // the lines have no padding and the first 320 * 180 bytes are all luma.
  EXPECT_EQ(compositor.drawPlanes(secs(0.5), planes), std::make_pair(320, 180));
  // Luma reaches the white of the test picture.
  EXPECT_GT(*std::max_element(planes.begin(), planes.begin() + 320 * 180), 200);
}

}  // namespace
}  // namespace korvessan
