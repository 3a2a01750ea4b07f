#include "core/KorvessanError.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/ThreadRoom.hpp"
#include "media/render/RenderFixtures.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/render/SharedFrames.hpp"
#include "media/render/shaders/BuiltInTransitions.hpp"
#include "media/render/shaders/ShaderEffect.hpp"
#include "support/PidsGroup.hpp"
#include "support/TestFolder.hpp"
#include "support/TestInChild.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// The RGB of one pixel of a PNG, as ffmpeg reads it.
std::array<int, 3> pixel(const fs::path& png, int x, int y) {
  ProgramResult r = runProgram({"ffmpeg", "-v", "error", "-i", png.string(), "-vf",
                                "crop=1:1:" + std::to_string(x) + ":" + std::to_string(y), "-f", "rawvideo", "-pix_fmt",
                                "rgb24", "-"});
  if (r.status != 0 || r.out.size() != 3) throw std::runtime_error("ffmpeg could not read " + png.string());
  return {static_cast<unsigned char>(r.out[0]), static_cast<unsigned char>(r.out[1]),
          static_cast<unsigned char>(r.out[2])};
}

class FrameTest : public ::testing::Test {
protected:
  void SetUp() override { useBuiltWorker(); }

  std::shared_ptr<const CompiledSequence> compile(const Project& project) {
    CompileOptions options;
    options.cacheDirectory = folder.path();
    return SequenceRenderer::compile(project, options);
  }

  JSONValue frameAt(const CompiledSequence& compiled, const MediaTime& t, int64_t maxDimension = 64) {
    fs::path png = folder.path() / "Frames" / ("frame-" + std::to_string(++count) + ".png");
    return SequenceRenderer::frame(worker, compiled, t, png, maxDimension);
  }

  TestFolder folder;
  RenderWorker worker;
  int count = 0;
};

// A JPEG of `png`'s picture whose EXIF says to show it a quarter turn clockwise.
fs::path orientedJPEG(const fs::path& folder) {
  fs::path plain = folder / "plain.jpg";
  ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x36:d=1", "-vf", "geq=lum='if(lt(X,32),235,16)':cb=128:cr=128",
          "-frames:v", "1", "-q:v", "2", plain.string()});
  std::ifstream in(plain, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const unsigned char exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
                                // big-endian TIFF header, one IFD entry: Orientation (0x0112) = 6
                                'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00,
                                0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  bytes.insert(2, reinterpret_cast<const char*>(exif), sizeof exif);
  fs::path oriented = folder / "oriented.jpg";
  std::ofstream(oriented, std::ios::binary) << bytes;
  return oriented;
}

TEST_F(FrameTest, DrawsTheExactFrameAtEveryTime) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  MediaAsset late = assetOf(renderFixture("late.mov"));
  MediaAsset shortened = assetOf(renderFixture("short.mov"));
  Project film = filmWith({grey, late, shortened});
  Clip held = clipOf("held", grey, secs(3), MediaRange(MediaTime(10, 24), MediaTime(1, 24)));
  held.hold = secs(3);
  film.sequences[0].clips = {
      clipOf("plain", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(2))),
      clipOf("fast", grey, secs(2), MediaRange(MediaTime::zero, secs(2)), 0, 2),
      held,
      clipOf("late", late, secs(6), MediaRange(MediaTime::zero, secs(1))),
      clipOf("past", shortened, secs(7), MediaRange(secs(1), secs(2))),
  };
  auto compiled = compile(film);

  struct Case {
    const char* what;
    MediaTime t;
    int frame;
  };
  const Case cases[] = {
      {"zero", MediaTime::zero, 0},
      {"on the boundary of frame 1", MediaTime(1, 24), 1},
      {"a unit before it", MediaTime(24999, 600000), 0},
      {"a unit after it", MediaTime(25001, 600000), 1},
      {"between boundaries", secs(1.5), 36},
      {"speed 2", secs(2.5), 24},
      {"speed 2, half a frame in", MediaTime(97, 48), 1},
      {"held, at its start", secs(3), 10},
      {"held, near its end", secs(5.9), 10},
      {"late picture: its first frame held", secs(6.1), 0},
      {"late picture, playing", secs(6.5), 7},
      {"before the end of the picture", secs(7.5), 36},
      {"past the end of the picture: its last frame held", secs(8.5), 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JSONValue answer = frameAt(*compiled, c.t);
    fs::path png = answer["path"].get<std::string>();
    auto [r, g, b] = pixel(png, 32, 18);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    EXPECT_EQ(greyFrame(r), c.frame) << "value " << r;
  }

  JSONValue answer = frameAt(*compiled, MediaTime(1, 24), 32);
  EXPECT_EQ(answer["width"], 32);
  EXPECT_EQ(answer["height"], 18);
  EXPECT_EQ(answer["mimeType"], "image/png");
  EXPECT_EQ(answer["editRevision"], film.editRevision);
  EXPECT_EQ(answer["requestedTime"], JSONValue({{"value", 1}, {"timescale", 24}}));
  EXPECT_EQ(answer["actualTime"], JSONValue({{"value", 1}, {"timescale", 24}}));
  EXPECT_EQ(answer.size(), 7u);
  JSONValue probe = ffprobe(answer["path"].get<std::string>());
  EXPECT_EQ(probe["streams"][0]["codec_name"], "png");
  EXPECT_EQ(probe["streams"][0]["width"], 32);
}

TEST_F(FrameTest, TurnsPicturesUpright) {
  // Both are stored with their white half on the left. The movie's display
  // matrix turns it a quarter anticlockwise, as ffmpeg shows it (white below);
  // the still's EXIF turns it a quarter clockwise (white above).
  fs::path movie = renderFixture("rotated-grey.mov");
  ProgramResult shown = runProgram({"ffmpeg", "-v", "error", "-i", movie.string(), "-frames:v", "1", "-vf",
                                    "crop=1:1:18:8", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
  ASSERT_EQ(shown.out.size(), 1u);
  bool ffmpegWhiteAbove = static_cast<unsigned char>(shown.out[0]) > 128;
  struct Case {
    MediaAsset asset;
    bool whiteAbove;
  };
  const Case cases[] = {{assetOf(movie), ffmpegWhiteAbove}, {assetOf(orientedJPEG(folder.path())), true}};
  EXPECT_FALSE(ffmpegWhiteAbove);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asset.name);
    Project film = filmWith({c.asset}, 36, 64);
    film.sequences[0].clips = {clipOf("a", c.asset, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
    auto compiled = compile(film);
    fs::path png = frameAt(*compiled, MediaTime::zero)["path"].get<std::string>();
    int above = pixel(png, 18, 8)[0], below = pixel(png, 18, 56)[0];
    EXPECT_EQ(above > 200, c.whiteAbove) << above;
    EXPECT_EQ(below > 200, !c.whiteAbove) << below;
    EXPECT_TRUE(above < 40 || above > 200);
    EXPECT_TRUE(below < 40 || below > 200);
  }
}

TEST_F(FrameTest, MirrorsWhatTheDisplayMatrixMirrors) {
  // White in the top left quarter only, its track header's matrix made a
  // left-right mirror: a half turn would show it bottom right, the mirror
  // top right.
  fs::path quarter = folder.path() / "quarter.mov";
  ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x36:r=24:d=1", "-vf",
          "geq=lum='if(lt(X,32)*lt(Y,18),235,16)':cb=128:cr=128", "-c:v", "libx264", "-qp", "0", "-preset", "ultrafast",
          "-pix_fmt", "yuv444p", quarter.string()});
  std::ifstream in(quarter, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t tkhd = bytes.find("tkhd");
  ASSERT_NE(tkhd, std::string::npos);
  size_t matrix = tkhd - 4 + (bytes[tkhd + 4] == 1 ? 60 : 48);
  const int32_t mirror[9] = {-65536, 0, 0, 0, 65536, 0, 64 * 65536, 0, 1 << 30};
  for (int i = 0; i < 9; ++i)
    for (int b = 0; b < 4; ++b)
      bytes[matrix + size_t(i) * 4 + size_t(b)] = static_cast<char>((uint32_t(mirror[i]) >> (24 - 8 * b)) & 0xFF);
  fs::path mirrored = folder.path() / "mirrored.mov";
  std::ofstream(mirrored, std::ios::binary) << bytes;

  auto shownByFFmpeg = [&](int x, int y) {
    ProgramResult shown = runProgram({"ffmpeg", "-v", "error", "-i", mirrored.string(), "-frames:v", "1", "-vf",
                                      "crop=1:1:" + std::to_string(x) + ":" + std::to_string(y), "-f", "rawvideo",
                                      "-pix_fmt", "gray", "-"});
    return shown.out.size() == 1 ? static_cast<unsigned char>(shown.out[0]) : -1;
  };
  EXPECT_GT(shownByFFmpeg(56, 8), 200) << "ffmpeg shows the white quarter top right";

  MediaAsset asset = assetOf(mirrored);
  Project film = filmWith({asset});
  film.sequences[0].clips = {clipOf("a", asset, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
  auto compiled = compile(film);
  fs::path png = frameAt(*compiled, MediaTime::zero)["path"].get<std::string>();
  EXPECT_GT(pixel(png, 56, 8)[0], 200);
  for (auto [x, y] : {std::pair{8, 8}, {8, 28}, {56, 28}}) EXPECT_LT(pixel(png, x, y)[0], 40) << x << "," << y;
}

TEST_F(FrameTest, RefusesTimesOutsideTheCutAndWhatItCannotDraw) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  Clip title("t", std::nullopt, "Card", ClipKind::title, 1, secs(1), MediaRange(MediaTime::zero, secs(1)), 1);
  film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(2))), title};
  auto compiled = compile(film);
  for (MediaTime bad : {secs(2), secs(-1), MediaTime(1, 0), secs(9)}) {
    SCOPED_TRACE(bad.description());
    try {
      frameAt(*compiled, bad);
      ADD_FAILURE() << "drawn";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_time");
      EXPECT_EQ(e.message(), "Frame time must fall inside the cut.");
    }
  }
  try {
    frameAt(*compiled, secs(0.5), 0);
    ADD_FAILURE() << "drawn at no size";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "bad_argument");
  }
  // Two readers over one compile draw on their own, alike.
  SequenceReader first = compiled->reader(), second = compiled->reader();
  PixelImage a = first.picture(secs(0.5), 64), b = second.picture(secs(0.5), 64);
  EXPECT_EQ(a.width, 64);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_EQ(greyFrame(a.pixels[(18 * 64 + 32) * 3]), 12);

  // A worker that dies is replaced by the next request.
  frameAt(*compiled, secs(0.5));
  ASSERT_TRUE(worker.pid());
  ::kill(*worker.pid(), SIGKILL);
  EXPECT_NO_THROW(frameAt(*compiled, secs(0.5))) << "a killed worker is replaced";
  EXPECT_FALSE(worker.renderer().empty());
}

TEST_F(FrameTest, DrawsTitlesInTheLowerThird) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  Clip title("t", std::nullopt, "HHHH HHHH", ClipKind::title, 1, secs(1), MediaRange(MediaTime::zero, secs(1)), 1);
  film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(2))), title};
  auto compiled = compile(film);
  fs::path png = frameAt(*compiled, secs(1.5))["path"].get<std::string>();
  ProgramResult r =
      runProgram({"ffmpeg", "-v", "error", "-i", png.string(), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  ASSERT_EQ(r.out.size(), 64u * 36 * 3);
  const int background = static_cast<unsigned char>(r.out[0]);
  int lit = 0;
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) {
      if (static_cast<unsigned char>(r.out[(y * 64 + x) * 3]) <= background + 6) continue;
      ++lit;
      EXPECT_TRUE(x >= 6 && x <= 57 && y >= 24 && y <= 31) << "text outside the box at " << x << "," << y;
    }
  EXPECT_GT(lit, 0);
}

TEST_F(FrameTest, StopsAFrameThatNeverComesBack) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  Clip held = clipOf("held", grey, MediaTime::zero, MediaRange(MediaTime::zero, MediaTime(1, 24)));
  held.hold = secs(13);
  film.sequences[0].clips = {held};
  auto compiled = compile(film);

  fs::path pidFile = folder.path() / "worker.pid";
  fs::path fake = folder.path() / "never-answers";
  std::ofstream(fake) << "#!/bin/sh\necho $$ > '" << pidFile.string() << "'\nexec sleep 600\n";
  fs::permissions(fake, fs::perms::owner_all);
  RenderWorker::Options options;
  options.program = fake;
  options.arguments = {};
  RenderWorker stuckWorker(options);

  std::mutex lock;
  std::vector<std::string> lines;
  KorvessanLog::setObserver([&](KorvessanLog::Level level, const std::string& category, const std::string& message) {
    std::lock_guard guard(lock);
    if (level == KorvessanLog::Level::error && category == "render") lines.push_back(message);
  });
  SequenceRenderer::setFrameLimit(2);
  auto started = std::chrono::steady_clock::now();
  try {
    SequenceRenderer::frame(stuckWorker, *compiled, secs(12), folder.path() / "stuck.png", 64);
    ADD_FAILURE() << "a frame came back";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "frame_stuck");
    EXPECT_EQ(e.message(),
              "The frame at 0:12 didn’t finish rendering in 2 seconds and was stopped. Something on it never finishes: "
              "look at the effects, graphics and made shots there (a shader that never returns, a graphic that never "
              "draws), fix or take out the one you added last, and watch it again.");
  }
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  SequenceRenderer::setFrameLimit(60);
  KorvessanLog::setObserver(nullptr);
  EXPECT_GE(took, 1.9);
  EXPECT_FALSE(fs::exists(folder.path() / "stuck.png"));
  {
    std::lock_guard guard(lock);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "The frame at 12.00 s didn’t render in 2 s and was stopped");
  }
  pid_t pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::kill(pid, 0), -1) << "the worker is gone";
  EXPECT_EQ(errno, ESRCH);
}

// A transition of the editor's that stalls its frames late in its run: the
// first such frame costs the frame limit, and from then on every worker
// draws the cut with the shader left out, at once.
TEST_F(FrameTest, AnEditorShaderThatStallsAFrameIsDrawnAsFailedFromThenOn) {
  // llvmpipe ends a loop after 65,535 turns, so the stall is the work of
  // each turn: 200 reads, minutes for even a small frame.
  std::string reads;
  for (int k = 0; k < 200; ++k)
    reads += "    sum += kv_at(from, uv + vec2(float((i + " + std::to_string(k) + ") % 13) * 0.001, 0.0));\n";
  const std::string lateStall =
      "stitchable vec4 transition(Sampler from, Sampler to, float progress, Destination dest) {\n"
      "  vec2 uv = kv_uv(from, dest);\n"
      "  int n = progress > 0.9 ? 65535 : 1;\n"
      "  vec4 sum = vec4(0.0);\n"
      "  for (int i = 0; i < n; ++i) {\n" +
      reads +
      "  }\n"
      "  return mix(sum / (200.0 * float(n)), kv_at(to, uv), progress);\n"
      "}\n";
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  // A's 1.45 s is frame 34 of the take; B's is 1.95 s, frame 46.
  Clip a = clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)));
  Clip b = clipOf("b", grey, secs(1), MediaRange(secs(1.5), secs(1)));
  b.transition = ClipTransition("shader", 24, 0.5, 0.5);
  b.transition->source = lateStall;
  film.sequences[0].clips = {a, b};
  auto compiled = compile(film);
  const MediaTime late = secs(1.45);  // progress 0.95
  const std::string key = ShaderSource::key(lateStall, ShaderKind::transition);

  // Another reader of the cut (a player's) has drawn the transition early on,
  // so its worker holds the shader compiled.
  RenderWorker player;
  EXPECT_NO_THROW(player.planes(*compiled, secs(1), 60));

  // The stall costs the limit; the frames after it are held to the usual one,
  // and would stall for minutes if the shader were drawn again.
  SequenceRenderer::setFrameLimit(3);
  std::string stuck;
  try {
    frameAt(*compiled, late);
  } catch (const KorvessanError& e) {
    stuck = e.code();
  }
  SequenceRenderer::setFrameLimit(60);
  EXPECT_EQ(stuck, "frame_stuck");
  EXPECT_TRUE(StalledShaders::contains(key));

  // The same frame again: a new worker, told of the shader as it loads the
  // cut, draws B over A as if there were no transition.
  std::string again;
  try {
    fs::path png = frameAt(*compiled, late)["path"].get<std::string>();
    EXPECT_EQ(greyFrame(pixel(png, 32, 18)[0]), 46);
  } catch (const KorvessanError& e) {
    again = e.code() + ": " + e.message();
  }
  // The player's worker, told after its load, no longer draws what it compiled.
  try {
    RenderWorker::Planes planes = player.planes(*compiled, late, SequenceRenderer::frameLimit());
    int luma = static_cast<unsigned char>((*planes.bytes)[18 * planes.lineSize + 32]);
    EXPECT_NEAR(luma, 16 + 3 * 46, 1);
  } catch (const KorvessanError& e) {
    again += " / player " + e.code() + ": " + e.message();
  }
  EXPECT_EQ(again, "");

  // A check of the same source is refused at once, for what the frame did.
  try {
    TransitionShader::check(lateStall, {});
    ADD_FAILURE() << "accepted";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "shader_too_slow");
    EXPECT_EQ(e.message(),
              "A frame of the cut with this shader on it didn’t finish in 3 seconds and was stopped: look for a loop "
              "that never ends or runs long at some of its values.");
  }
}

// What a stalled frame holds against: the editor's shaders drawn on it, never
// a built-in transition nor a shader elsewhere in the cut.
TEST_F(FrameTest, AStalledFrameBlamesOnlyTheEditorsShadersOnIt) {
  const std::string warm = "stitchable vec4 effect(Pixel s) { return s * 1.1; }\n";
  const std::string fade =
      "stitchable vec4 transition(Sampler from, Sampler to, float progress, Destination dest) {\n"
      "  vec2 uv = kv_uv(from, dest);\n"
      "  return mix(kv_at(from, uv), kv_at(to, uv), progress);\n"
      "}\n";
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  Clip a = clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)));
  a.effects = std::vector<ClipEffect>{ClipEffect("fx", "shader", {}, std::nullopt, warm)};
  Clip b = clipOf("b", grey, secs(1), MediaRange(secs(1), secs(1)));
  b.transition = ClipTransition("push", 24, 0.5, 0.5);
  b.transition->source = BuiltInTransitions::source("push");
  Clip c = clipOf("c", grey, secs(2), MediaRange(secs(1.5), secs(1)));
  c.transition = ClipTransition("shader", 12, 0.25, 0.25);
  c.transition->source = fade;
  film.sequences[0].clips = {a, b, c};
  auto compiled = compile(film);
  const std::string effect = ShaderSource::key(warm, ShaderKind::effect);
  const std::string transition = ShaderSource::key(fade, ShaderKind::transition);
  const std::pair<double, std::vector<std::string>> cases[] = {
      {0.2, {effect}}, {1.2, {effect}}, {1.6, {}}, {1.8, {transition}}, {2.2, {transition}}, {2.5, {}},
  };
  for (const auto& [at, blamed] : cases) {
    SCOPED_TRACE(at);
    EXPECT_EQ(StalledShaders::drawnAt(compiled->videoComposition(), secs(at)), blamed);
  }
}

TEST_F(FrameTest, APlainClipIsItsSourceWithinOneCodeValue) {
  fs::path bars = folder.path() / "bars.mov";
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x36:r=24:d=1", "-c:v", "libx264", "-qp", "0", "-preset", "ultrafast",
          "-pix_fmt", "yuv444p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
          bars.string()});
  MediaAsset asset = assetOf(bars);
  Project film = filmWith({asset});
  film.sequences[0].clips = {clipOf("a", asset, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
  auto compiled = compile(film);
  fs::path png = frameAt(*compiled, MediaTime(5, 24))["path"].get<std::string>();
  ProgramResult ours =
      runProgram({"ffmpeg", "-v", "error", "-i", png.string(), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  ProgramResult theirs = runProgram({"ffmpeg", "-v", "error", "-i", bars.string(), "-vf",
                                     "select=eq(n\\,5),scale=in_color_matrix=bt709:flags=accurate_rnd+full_chroma_int",
                                     "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  ASSERT_EQ(ours.out.size(), 64u * 36 * 3);
  ASSERT_EQ(theirs.out.size(), ours.out.size());
  int worst = 0;
  for (size_t i = 0; i < ours.out.size(); ++i)
    worst = std::max(
        worst, std::abs(int(static_cast<unsigned char>(ours.out[i])) - int(static_cast<unsigned char>(theirs.out[i]))));
  EXPECT_LE(worst, 1);
}

TEST_F(FrameTest, HandsTheEncodersThePictureAsYCbCrPlanes) {
  // Colours everywhere, and 70 pixels a row: rows end inside a four-sample texel.
  fs::path bars = folder.path() / "colour.mov";
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=70x36:r=24:d=1", "-c:v", "libx264", "-qp", "0", "-preset", "ultrafast",
          "-pix_fmt", "yuv444p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
          bars.string()});
  MediaAsset asset = assetOf(bars);
  Project film = filmWith({asset}, 70, 36);
  film.sequences[0].clips = {clipOf("a", asset, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
  auto compiled = compile(film);

  RenderWorker::Planes planes = worker.planes(*compiled, MediaTime(5, 24), 30);
  ASSERT_EQ(planes.width, 70);
  ASSERT_EQ(planes.height, 36);
  ASSERT_GE(planes.lineSize, 70);
  ASSERT_EQ(planes.bytes->size(), static_cast<size_t>(planes.lineSize) * (36 + 18));

  // The RGB picture of the same frame, taken to 4:2:0 by ffmpeg's scaler with 2×2 chroma means.
  fs::path png = frameAt(*compiled, MediaTime(5, 24), 70)["path"].get<std::string>();
  ProgramResult theirs =
      runProgram({"ffmpeg", "-v", "error", "-i", png.string(), "-vf",
                  "scale=out_color_matrix=bt709:out_range=tv:flags=area+accurate_rnd+full_chroma_inp", "-pix_fmt",
                  "yuv420p", "-f", "rawvideo", "-"});
  ASSERT_EQ(theirs.out.size(), 70u * 36 + 2 * 35 * 18);
  struct Plane {
    const char* name;
    size_t ours;    // offset of the first row in the worker's bytes
    size_t theirs;  // in ffmpeg's
    int width, height, worst;
  };
  const size_t line = static_cast<size_t>(planes.lineSize);
  const Plane layout[] = {{"Y'", 0, 0, 70, 36, 1},
                          {"Cb", line * 36, 70 * 36, 35, 18, 2},
                          {"Cr", line * 36 + line / 2, 70 * 36 + 35 * 18, 35, 18, 2}};
  for (const Plane& plane : layout) {
    SCOPED_TRACE(plane.name);
    int worst = 0;
    for (int y = 0; y < plane.height; ++y)
      for (int x = 0; x < plane.width; ++x) {
        int a = static_cast<unsigned char>((*planes.bytes)[plane.ours + y * line + x]);
        int b = static_cast<unsigned char>(theirs.out[plane.theirs + static_cast<size_t>(y) * plane.width + x]);
        worst = std::max(worst, std::abs(a - b));
      }
    EXPECT_LE(worst, plane.worst);
  }
}

TEST_F(FrameTest, ACancelEndsTheFramesAskedForBeforeIt) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
  auto compiled = compile(film);

  // A worker that answers its first request only when the test says so.
  fs::path gate = folder.path() / "gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  fs::path fake = folder.path() / "gated-worker";
  std::ofstream(fake) << "#!/bin/sh\nprintf '{\"renderer\":\"gated\",\"bytes\":0}\\n'\nread line\nread go < '"
                      << gate.string()
                      << "'\nprintf '{\"width\":1,\"height\":1,\"bands\":3,\"drawn\":{\"value\":0,\"timescale\":1},"
                         "\"bytes\":3}\\nabc'\nexec cat > /dev/null\n";
  fs::permissions(fake, fs::perms::owner_all);
  RenderWorker::Options options;
  options.program = fake;
  options.arguments = {};
  RenderWorker gated(options);

  std::string code;
  std::thread asking([&] {
    try {
      gated.frame(*compiled, secs(0.5), 64, 30);
      code = "drawn";
    } catch (const KorvessanError& e) {
      code = e.code() + ": " + e.message();
    }
  });
  {
    // Opens once the worker has the request, so the frame is under way.
    std::ofstream open(gate);
    gated.cancelPending();
    open << "go\n";
  }
  asking.join();
  EXPECT_EQ(code, "cancelled: The frame was cancelled.");
}

// A stop holds whenever it was asked: one asked just before a frame began
// (the moment a cancelled export's next draw may start) ends that frame too.
TEST_F(FrameTest, AStopEndsAFrameWhetherAskedBeforeOrDuringIt) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
  auto compiled = compile(film);

  struct Case {
    const char* name;
    bool before;
    bool planes;
  };
  for (const Case& c : {Case{"before, planes", true, true}, Case{"before, picture", true, false},
                        Case{"during, planes", false, true}, Case{"during, picture", false, false}}) {
    SCOPED_TRACE(c.name);
    // A worker that takes the request, says where it is and never answers,
    // its output held open: a bare `exec cat > /dev/null` closes it, and the
    // renderer found stopped raced the stop.
    fs::path pids = folder.path() / (std::string("pid-") + (c.before ? "b" : "d") + (c.planes ? "p" : "f"));
    fs::path fake = folder.path() / "never-answers";
    std::ofstream(fake) << "#!/bin/sh\nprintf '{\"renderer\":\"fake\",\"bytes\":0}\\n'\nread line\necho $$ > '"
                        << pids.string() << ".tmp' && mv '" << pids.string() << ".tmp' '" << pids.string()
                        << "'\nexec 3>&1\nexec cat > /dev/null\n";
    fs::permissions(fake, fs::perms::owner_all);
    RenderWorker::Options options;
    options.program = fake;
    options.arguments = {};
    RenderWorker stopped(options);

    std::stop_source stop;
    if (c.before) stop.request_stop();
    std::string code;
    std::thread asking([&] {
      try {
        // Far longer than any wait here: only the stop ends the frame.
        if (c.planes)
          stopped.planes(*compiled, secs(0.5), 120, stop.get_token());
        else
          stopped.frame(*compiled, secs(0.5), 64, 120, stop.get_token());
        code = "drawn";
      } catch (const KorvessanError& e) {
        code = e.code();
      }
    });
    if (!c.before) {
      for (int i = 0; i < 6000 && !fs::exists(pids); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_TRUE(fs::exists(pids)) << "the worker got the request";
      stop.request_stop();
    }
    asking.join();
    EXPECT_EQ(code, "cancelled");
    if (c.before) {
      EXPECT_FALSE(fs::exists(pids)) << "no worker was asked to draw";
    } else {
      pid_t pid = 0;
      std::ifstream(pids) >> pid;
      ASSERT_GT(pid, 0);
      EXPECT_EQ(::kill(pid, 0), -1) << "the worker is gone";
    }
  }
}

// llvmpipe would count every processor of the machine: a worker is told the
// ones this process may run on, unless told otherwise.
TEST_F(FrameTest, AWorkerDrawsOnTheProcessorsThisProcessMayUse) {
  fs::path said = folder.path() / "threads";
  fs::path fake = folder.path() / "tells-threads";
  std::ofstream(fake) << "#!/bin/sh\necho \"$LP_NUM_THREADS\" > '" << said.string()
                      << "'\nprintf '{\"renderer\":\"fake\",\"bytes\":0}\\n'\nexec cat > /dev/null\n";
  fs::permissions(fake, fs::perms::owner_all);
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  struct Case {
    const char* name;
    std::optional<std::string> outside;  // this process's own LP_NUM_THREADS
    std::optional<std::string> given;
    bool pinned;
    std::string want;
  };
  const Case cases[] = {
      {"all it may use", std::nullopt, std::nullopt, false, std::to_string(CPU_COUNT(&all))},
      {"pinned to one", std::nullopt, std::nullopt, true, "1"},
      {"told", std::nullopt, "3", false, "3"},
      {"as this process was told", "5", std::nullopt, true, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv outside{"LP_NUM_THREADS", c.outside};
    fs::remove(said);
    RenderWorker::Options options;
    options.program = fake;
    options.arguments = {};
    if (c.given) options.environment["LP_NUM_THREADS"] = *c.given;
    RenderWorker told(options);
    if (c.pinned) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(first, &one);
      ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    }
    told.start(30);
    if (c.pinned) {
      ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    }
    told.stop();
    std::string threads;
    std::ifstream(said) >> threads;
    EXPECT_EQ(threads, c.want);
  }
}

// A worker in a control group whose limit on its tasks leaves its renderer
// fewer drawing threads than it was told to start would wait at its first
// picture for good: it says so at its start, as the shortage it is, and one
// started once the limit is lifted draws.
TEST_F(FrameTest, AWorkerWhoseRendererCantStartItsThreadsSaysSoAtItsStart) {
  PidsGroup group;
  ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
  fs::path joins = folder.path() / "joins-the-group";
  std::ofstream(joins) << "#!/bin/sh\necho $$ > '" << (group.path() / "cgroup.procs").string() << "'\nexec '"
                       << RenderWorker::defaultProgram().string() << "' render-worker\n";
  fs::permissions(joins, fs::perms::owner_all);
  RenderWorker::Options options;
  options.program = joins;
  options.arguments = {};
  options.environment["LP_NUM_THREADS"] = "4";
  // Its libraries' own pools start none (as under a limit on this process).
  options.environment["OPENBLAS_NUM_THREADS"] = "1";
  options.environment["OMP_NUM_THREADS"] = "1";
  // The worker itself, and a thread besides.
  group.limit(2);
  RenderWorker shortOfThreads(options);
  try {
    shortOfThreads.start(60);
    ADD_FAILURE() << "a worker short of its drawing threads started";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "threads_unavailable");
    EXPECT_EQ(e.message(),
              "Korvessan couldn’t start a thread for the render worker: Resource temporarily unavailable. Try again "
              "in a moment.");
  }
  shortOfThreads.stop();
  group.lift();
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
  RenderWorker drawing(options);
  const RenderWorker::Frame frame = drawing.frame(*compile(film), MediaTime::zero, 64, 60);
  EXPECT_EQ(frame.picture.width, 64);
}

// A worker that names its renderer and then, on the frame, ends: one whose
// task the limit of its control group refused while the frame was under
// way (lowered for that moment and lifted again, as the stand-in does), or
// one that ends on its own. Drawn from a child of the test in that group,
// as a server's worker is in the server's.
TEST_F(FrameTest, AWorkerThatEndsMidFrameWhileItsGroupRefusedATaskIsTheShortage) {
  if (const char* group = std::getenv("KORVESSAN_TEST_FRAME_GROUP")) {
    std::ofstream(fs::path(group) / "cgroup.procs") << ::getpid() << "\n";
    const struct {
      const char* name;
      bool refused;
      const char* code;
      const char* frameMessage;
      const char* requestMessage;
    } cases[] = {
        {"its task refused under the frame", true, "threads_unavailable",
         "Korvessan couldn’t start a thread for the render worker: Resource temporarily unavailable. Try again in a "
         "moment.",
         "Korvessan couldn’t start a thread for the render worker: Resource temporarily unavailable. Try again in a "
         "moment."},
        {"ending on its own", false, "render_failed", "The renderer stopped while drawing the frame.",
         "The renderer stopped while it worked."},
    };
    MediaAsset grey = assetOf(renderFixture("grey.mov"));
    Project film = filmWith({grey});
    film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
    const auto compiled = compile(film);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const fs::path standIn = folder.path() / (std::string(c.refused ? "refused" : "ends") + "-mid-frame");
      std::ofstream script(standIn);
      script << "#!/bin/sh\nprintf '{\"bytes\":0,\"renderer\":\"stand-in\"}\\n'\nread -r request\n";
      if (c.refused)
        script << "trap 'echo max > \"" << group << "/pids.max\"' EXIT\nread -r tasks < '" << group
               << "/pids.current'\necho \"$tasks\" > '" << group << "/pids.max'\n( : )\n";
      script << "exit 2\n";
      script.close();
      fs::permissions(standIn, fs::perms::owner_all);
      RenderWorker::Options options;
      options.program = standIn;
      options.arguments = {};
      RenderWorker ending(options);
      try {
        ending.frame(*compiled, MediaTime::zero, 64, 60);
        ADD_FAILURE() << "a frame came back";
      } catch (const KorvessanError& e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.message(), c.frameMessage);
      }
      try {
        ending.request(JSONValue{{"op", "declared"}}, "", 60);
        ADD_FAILURE() << "an answer came back";
      } catch (const KorvessanError& e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.message(), c.requestMessage);
      }
      EXPECT_EQ(readProcFile(fs::path(group) / "pids.max"), "max\n") << "the stand-in left the limit lowered";
    }
    return;
  }
  PidsGroup group;
  ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
  const ChildRun run = runTestInChild({{"KORVESSAN_TEST_FRAME_GROUP", group.path().string()}});
  EXPECT_TRUE(passedInChild(run)) << run.output << run.errors;
}

// A worker a frame or a request has begun is its own until it answers:
// giving back the threads of idle workers begun under other limits, as a
// call refused a thread does (again and again while a limit on tasks flips),
// never takes it from under the call between the worker's start and the
// call's drawing. Drawn from a child of the test in a pids group whose
// limit flips between two that bind nothing, so each worker is begun under
// other limits than hold a moment later.
TEST_F(FrameTest, AWorkerACallHasBegunIsNeverGivenBackUnderIt) {
  if (const char* group = std::getenv("KORVESSAN_TEST_STALE_GROUP")) {
    std::ofstream(fs::path(group) / "cgroup.procs") << ::getpid() << "\n";
    MediaAsset grey = assetOf(renderFixture("grey.mov"));
    Project film = filmWith({grey});
    film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
    const auto compiled = compile(film);
    std::atomic<bool> done{false};
    std::thread flipping([&] {
      for (int i = 0; !done; ++i) {
        std::ofstream(fs::path(group) / "pids.max") << 100000 + i % 2 << "\n";
        // As a call refused its thread does: the limits are read again.
        ThreadRoom::refused();
        ThreadRoom::giveBack();
      }
    });
    std::mutex lock;
    std::map<std::string, int> outcomes;
    std::vector<std::thread> calls;
    for (int t = 0; t < 6; ++t)
      calls.emplace_back([&, t] {
        for (int i = 0; i < 10; ++i) {
          std::string outcome = "answered";
          try {
            if (t % 2)
              worker.frame(*compiled, MediaTime::zero, 64, 60);
            else
              worker.request(JSONValue{{"op", "declared"}, {"kind", "effect"}},
                             "stitchable vec4 effect(Pixel s) { return s; }\n", 60);
          } catch (const KorvessanError& e) {
            outcome = e.code() + ": " + e.message();
          }
          std::lock_guard hold(lock);
          ++outcomes[outcome];
        }
      });
    for (auto& call : calls) call.join();
    done = true;
    flipping.join();
    std::ofstream(fs::path(group) / "pids.max") << "max\n";
    EXPECT_EQ(outcomes, (std::map<std::string, int>{{"answered", 60}}));
    return;
  }
  PidsGroup group;
  ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
  const ChildRun run = runTestInChild({{"KORVESSAN_TEST_STALE_GROUP", group.path().string()}});
  EXPECT_TRUE(passedInChild(run)) << run.output << run.errors;
}

// The worker started only to say which renderer there is draws the
// process's first frames; a worker started another way starts its own.
TEST_F(FrameTest, TheRendererProbesWorkerIsTakenUpByTheFirstStartedTheSameWay) {
  fs::path starts = folder.path() / "starts";
  fs::path fake = folder.path() / "counts-starts";
  std::ofstream(fake) << "#!/bin/sh\necho \"$LP_NUM_THREADS\" >> '" << starts.string()
                      << "'\nprintf '{\"renderer\":\"fake\",\"bytes\":0}\\n'\nexec cat > /dev/null\n";
  fs::permissions(fake, fs::perms::owner_all);
  auto started = [&] {
    std::ifstream in(starts);
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
  };
  RenderWorker::Options options;
  options.program = fake;
  options.arguments = {};
  EXPECT_EQ(GPUProbe::deviceName(options), "fake");
  EXPECT_EQ(started(), 1);
  RenderWorker first(options);
  first.start(30);
  EXPECT_EQ(started(), 1) << "the probe's worker is taken up";
  EXPECT_EQ(first.renderer(), "fake");
  RenderWorker second(options);
  second.start(30);
  EXPECT_EQ(started(), 2) << "and lent only once";

  first.lendToNext();
  EXPECT_FALSE(first.pid());
  RenderWorker::Options otherwise = options;
  otherwise.environment["LP_NUM_THREADS"] = "2";
  RenderWorker other(otherwise);
  other.start(30);
  EXPECT_EQ(started(), 3) << "another environment starts its own";
  RenderWorker same(options);
  same.start(30);
  EXPECT_EQ(started(), 3) << "the lent one waited for a start like its own";
  EXPECT_EQ(same.renderer(), "fake");
}

TEST_F(FrameTest, LooksAndLookFiltersCompile) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Clip plain = clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)));
  Clip grained = plain;
  grained.effects = std::vector<ClipEffect>{ClipEffect("g", "filter.grain", {{"amount", 0.4}})};
  Clip faded = plain;
  faded.effects = std::vector<ClipEffect>{ClipEffect("g", "filter.grain", {{"amount", 0}})};
  LookContext looks;
  looks.look.film = LookSettings{"Noir", std::nullopt, 1, {{"grain", 1}}};

  struct Case {
    const char* what;
    Clip clip;
    std::optional<LookContext> looks;
    std::string refusal;  // empty: compiles
  };
  const Case cases[] = {
      {"a look filter effect", grained, std::nullopt, ""},
      {"a look with filters", plain, looks, ""},
      {"a look filter that never shows", faded, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project film = filmWith({grey});
    film.sequences[0].clips = {c.clip};
    CompileOptions options;
    options.cacheDirectory = folder.path();
    options.looks = c.looks;
    try {
      SequenceRenderer::compile(film, options);
      EXPECT_EQ(c.refusal, "");
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "render_unavailable");
      EXPECT_EQ(e.message(), c.refusal);
    }
  }
}

TEST_F(FrameTest, StopsAWorkerThatGrowsPastItsMemoryLimit) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  film.sequences[0].clips = {clipOf("grey", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
  auto compiled = compile(film);

  // A worker that says hello and then only grows: any process is over one byte.
  fs::path pidFile = folder.path() / "worker.pid";
  fs::path fake = folder.path() / "grows";
  std::ofstream(fake) << "#!/bin/sh\necho $$ > '" << pidFile.string()
                      << "'\necho '{\"renderer\":\"fake\",\"bytes\":0}'\nexec sleep 600\n";
  fs::permissions(fake, fs::perms::owner_all);
  RenderWorker::Options options;
  options.program = fake;
  options.arguments = {};
  options.residentLimit = 1;
  RenderWorker growing(options);
  try {
    growing.frame(*compiled, secs(0.5), 64, 30);
    ADD_FAILURE() << "a frame came back";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "render_failed");
    EXPECT_EQ(e.message(), "The renderer used more memory than it may and was stopped.");
  }
  EXPECT_FALSE(growing.pid()) << "the worker is not kept";
  pid_t pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::kill(pid, 0), -1) << "the worker is gone";
}

// Pictures through the worker's shared memory file are the very bytes the
// pipe carries, for a player's RGBA, a still's RGB and the encoders' planes,
// and for pictures that grow from one frame to the next.
TEST_F(FrameTest, PicturesThroughSharedMemoryAreThoseThroughThePipe) {
  fs::path bars = folder.path() / "bars.mov";
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=96x54:r=24:d=1", "-c:v", "libx264", "-qp", "0", "-preset", "ultrafast",
          "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
          bars.string()});
  MediaAsset asset = assetOf(bars);
  Project film = filmWith({asset}, 96, 54);
  film.sequences[0].clips = {clipOf("a", asset, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
  auto compiled = compile(film);
  RenderWorker::Options piped;
  piped.sharedPictures = false;
  RenderWorker shared, pipe(piped);
  struct Case {
    const char* name;
    int64_t maxDimension;
    int bands;
  };
  const Case cases[] = {{"small RGB", 32, 3}, {"RGBA at its size", 96, 4}, {"RGB larger again", 64, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderWorker::Frame a = shared.frame(*compiled, MediaTime(7, 24), c.maxDimension, 30, {}, c.bands);
    RenderWorker::Frame b = pipe.frame(*compiled, MediaTime(7, 24), c.maxDimension, 30, {}, c.bands);
    EXPECT_EQ(a.picture.width, b.picture.width);
    EXPECT_EQ(a.picture.height, b.picture.height);
    EXPECT_EQ(a.picture.bands, c.bands);
    ASSERT_EQ(a.picture.pixels.size(), static_cast<size_t>(a.picture.width) * a.picture.height * c.bands);
    EXPECT_TRUE(a.picture.pixels == b.picture.pixels);
    EXPECT_GT(*std::max_element(a.picture.pixels.begin(), a.picture.pixels.end()), 200) << "a picture is there";
  }
  EXPECT_TRUE(shared.sharesPictures());
  EXPECT_FALSE(pipe.sharesPictures());
  RenderWorker::Planes a = shared.planes(*compiled, MediaTime(3, 24), 30);
  RenderWorker::Planes b = pipe.planes(*compiled, MediaTime(3, 24), 30);
  ASSERT_EQ(a.bytes->size(), static_cast<size_t>(a.lineSize) * (54 + 27));
  EXPECT_TRUE(*a.bytes == *b.bytes);
}

// The parent maps only the file the worker named, one that can never
// shrink under it, and never reads past its end.
TEST(SharedFrames, AReaderTakesOnlyTheNamedSealedFileAsLongAsThePicture) {
  SharedFrameWriter writer;
  ASSERT_TRUE(writer.open());
  uint8_t* room = writer.room(1000);
  ASSERT_NE(room, nullptr);
  for (int i = 0; i < 1000; ++i) room[i] = static_cast<uint8_t>(i * 7);
  SharedFrameReader reader;
  EXPECT_FALSE(reader.open(::getpid(), writer.fd(), writer.inode() + 1)) << "another file than the one named";
  ASSERT_TRUE(reader.open(::getpid(), writer.fd(), writer.inode()));
  const uint8_t* seen = reader.view(1000);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen[999], static_cast<uint8_t>(999 * 7));
  EXPECT_EQ(reader.view(5000), nullptr) << "past the file's end";

  // Grown for a larger picture: the reader maps it again.
  room = writer.room(1 << 20);
  ASSERT_NE(room, nullptr);
  room[(1 << 20) - 1] = 42;
  seen = reader.view(1 << 20);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen[(1 << 20) - 1], 42);

  TestFolder folder;
  fs::path plain = folder.path() / "plain";
  std::ofstream(plain) << std::string(4096, 'x');
  int fd = ::open(plain.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  SharedFrameReader other;
  EXPECT_FALSE(other.open(::getpid(), fd, static_cast<uint64_t>(st.st_ino))) << "a file that could shrink";
  EXPECT_EQ(other.view(100), nullptr);
  ::close(fd);
}

}  // namespace
}  // namespace korvessan
