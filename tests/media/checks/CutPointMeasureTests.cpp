// Cut points read from real files that ffmpeg makes: the frame walk over a
// chunk, and the chunks kept in the cache folder.

#include "media/checks/CutPoints.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "media/MediaFixtures.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>

namespace korvessan {
namespace {

using namespace CutPoints;

// One face in the middle of any picture that isn't black, its eyes as open
// as the picture is bright; records the sizes it was shown.
struct BrightFace : vision::FaceDetector {
  bool faces = true;
  std::atomic<int> calls{0};
  std::mutex lock;
  std::vector<std::pair<int, int>> sizes;
  std::vector<vision::Face> rectangles(const vision::Picture& picture) override {
    ++calls;
    {
      std::lock_guard guard(lock);
      sizes.push_back({picture.width, picture.height});
    }
    double red = picture.rgba[(static_cast<size_t>(picture.height / 2) * picture.width + picture.width / 2) * 4];
    if (!faces || red < 20) return {};
    vision::Face face;
    face.box = {0.3, 0.3, 0.4, 0.4};
    face.yaw = 0;
    face.pitch = 0;
    // An eye 0.1 of the width across and as high as the red level says.
    double high = 0.1 * picture.width * (red / 255) * 0.5 / picture.height;
    auto eye = [&](double x) {
      return std::vector<vision::Point>{{x, 0.6}, {x + 0.1, 0.6}, {x + 0.05, 0.6 + high}, {x + 0.05, 0.6}};
    };
    face.landmarks = vision::FaceLandmarks{1, eye(0.35), eye(0.55)};
    return {face};
  }
  std::vector<vision::Face> landmarks(const vision::Picture& picture, const std::vector<vision::Face>&) override {
    --calls;
    return rectangles(picture);
  }
};

MediaAsset take(const std::filesystem::path& file) {
  return MediaInspector::inspect(file, std::nullopt);
}

// 3 s of grey at 30 fps, dark for the two frames at 1.0 s and 1.033 s.
std::filesystem::path blinkTake(const std::filesystem::path& folder) {
  auto file = folder / "blink.mp4";
  testing::ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=320x240:r=30:d=3", "-vf",
                   "geq=lum='if(between(N,30,31),60,200)':cb=128:cr=128", "-c:v", "libx264", "-qp", "0", "-pix_fmt",
                   "yuv420p", file.string()});
  return file;
}

TEST(CutPointChunk, ABlinkIsSeenFrameByFrame) {
  testing::TestFolder folder;
  MediaAsset blink = take(blinkTake(folder.path()));
  BrightFace detector;
  Chunk chunk = measureChunk(blink, 0, 3, {}, &detector);
  ASSERT_EQ(chunk.blinks.size(), 1u);
  EXPECT_NEAR(chunk.blinks[0].t, 1.0, 0.001);
  // Onset between the last open frame before it (held, measured late) and the first closed one.
  EXPECT_NEAR(chunk.blinks[0].start, (29.0 / 30 + 1.0) / 2, 0.001);
  EXPECT_NEAR(chunk.blinks[0].end, 32.0 / 30, 0.001);
  EXPECT_GT(chunk.blinks[0].depth, 0.6);
  EXPECT_LE(chunk.blinks[0].depth, 1);
  EXPECT_NEAR(chunk.blinks[0].x, 0.5, 1e-9);
  // A whole-picture change is a hard change, never an action.
  EXPECT_TRUE(chunk.actions.empty());
  EXPECT_EQ(chunk.faces, 1);
  EXPECT_DOUBLE_EQ(chunk.faceSeconds, 3);
  // Every third frame, the two held before the closing one, and the dense run
  // after it up to its third miss (frames 31, 32, 33 sampled, 34).
  EXPECT_EQ(detector.calls.load(), 30 + 2 + 3);

  // The same blink seen from a chunk that holds it only in its margin.
  BrightFace later;
  Chunk margin = measureChunk(blink, 1.5, 3, {}, &later);
  EXPECT_TRUE(margin.blinks.empty());
  EXPECT_NEAR(margin.faceSeconds, 1.5, 1e-9);
  // Face seconds never exceed the chunk: the frame at 0.967 s counts in the 1.0 s slot.
  BrightFace early;
  EXPECT_DOUBLE_EQ(measureChunk(blink, 0, 1, {}, &early).faceSeconds, 1);
  // Faces seen only in the margins count for nothing.
  EXPECT_DOUBLE_EQ(measureChunk(blink, 3.0, 3.5, {}, &early).faceSeconds, 0);
}

TEST(CutPointChunk, StridesAndDecodedSizes) {
  testing::TestFolder folder;
  struct Case {
    std::string name;
    std::string size;
    int fps;
    std::vector<std::string> extra;
    int calls;
    std::pair<int, int> shown;
  };
  const std::vector<Case> cases = {
      {"30 fps", "320x240", 30, {}, 10, {320, 240}},
      {"24 fps", "320x240", 24, {}, 12, {320, 240}},
      {"25 fps", "320x240", 25, {}, 9, {320, 240}},
      {"10 fps", "320x240", 10, {}, 10, {320, 240}},
      {"1080p", "1920x1080", 30, {}, 10, {960, 540}},
      {"portrait", "1080x1920", 30, {}, 10, {540, 960}},
      {"turned", "320x180", 30, {"-metadata:s:v:0", "rotate=90"}, 10, {180, 320}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plain = folder / (c.name + "-plain.mov");
    auto file = folder / (c.name + ".mov");
    testing::ffmpeg({"-f", "lavfi", "-i", "testsrc=s=" + c.size + ":r=" + std::to_string(c.fps) + ":d=1", "-c:v",
                     "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", plain.string()});
    std::vector<std::string> copy = {"-i", plain.string(), "-c", "copy"};
    copy.insert(copy.end(), c.extra.begin(), c.extra.end());
    copy.push_back(file.string());
    testing::ffmpeg(copy);
    BrightFace detector;
    detector.faces = false;
    measureChunk(take(file), 0, 1, {}, &detector);
    EXPECT_EQ(detector.calls.load(), c.calls);
    ASSERT_FALSE(detector.sizes.empty());
    EXPECT_EQ(detector.sizes.front(), c.shown);
  }
}

TEST(CutPointChunk, AMovingBoxIsOnePeakOfAction) {
  testing::TestFolder folder;
  auto file = folder / "box.mp4";
  // A white box still, then across the frame from 1.3 s to 1.7 s, then still.
  testing::ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=320x240:r=30:d=3", "-f", "lavfi", "-i",
                   "color=c=white:s=40x40:r=30:d=3", "-filter_complex",
                   "[0][1]overlay=x='if(lt(t,1.3),40,if(gt(t,1.7),240,40+(t-1.3)*500))':y=100", "-c:v", "libx264",
                   "-pix_fmt", "yuv420p", file.string()});
  BrightFace detector;
  detector.faces = false;
  Chunk chunk = measureChunk(take(file), 0, 3, {}, &detector);
  ASSERT_EQ(chunk.actions.size(), 1u);
  EXPECT_GE(chunk.actions[0].t, 1.3);
  EXPECT_LE(chunk.actions[0].t, 1.7);
  EXPECT_GT(chunk.actions[0].strength, 0.3);
  EXPECT_TRUE(chunk.blinks.empty());
  EXPECT_EQ(chunk.faceSeconds, 0);
}

TEST(CutPointChunk, AChangedFileIsRefused) {
  testing::TestFolder folder;
  MediaAsset blink = take(blinkTake(folder.path()));
  blink.fileSize += 1;
  BrightFace detector;
  try {
    measureChunk(blink, 0, 3, {}, &detector);
    FAIL() << "measured a changed file";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "source_changed");
  }
  EXPECT_EQ(detector.calls.load(), 0);
}

TEST(CutPointChunk, AFileThatIsntAMovieIsUnreadable) {
  testing::TestFolder folder;
  auto file = folder / "notes.mov";
  std::ofstream(file) << "these are not pictures";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  MediaAsset notes("asset-notes", "Notes", file.string(), MediaTime::fromSeconds(10), {VideoStream(0, 640, 360, 30)},
                   {}, static_cast<int64_t>(st.st_size),
                   static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
  BrightFace detector;
  try {
    measureChunk(notes, 0, 10, {}, &detector);
    FAIL() << "read a file that isn't a movie";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "frame_unreadable");
    EXPECT_EQ(e.message().rfind("Couldn’t read Notes: ", 0), 0u) << e.message();
    EXPECT_EQ(e.message().back(), '.');
    EXPECT_EQ(e.message().find(".."), std::string::npos) << e.message();
  }
  EXPECT_EQ(detector.calls.load(), 0);
}

std::string measuredText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string sha256sum(const std::string& text, const std::filesystem::path& folder) {
  auto keyFile = folder / "key.txt";
  std::ofstream(keyFile, std::ios::binary) << text;
  auto run = testing::runProgram({"sha256sum", keyFile.string()});
  EXPECT_EQ(run.status, 0);
  return run.out.substr(0, 64);
}

Chunk stored(double t) {
  Chunk c;
  c.blinks = {{t + 4, t + 3.9, t + 4.2, 0.8, 0.3},
              {t + 6, t + 5.9, t + 6.2, 0.7, 0.6},
              {t + 7, t + 6.9, t + 7.1, 0.5, 0.5},
              {t + 8, t + 7.9, t + 8.2, 0.9, 0.5}};
  c.actions = {{t + 5, 0.4}, {t + 15, 0.9}};
  c.faceSeconds = 10;
  c.faces = static_cast<int64_t>(t / 20) + 1;
  return c;
}

TEST(CutPointMeasure, StretchesUseTheStoredChunksTheyTouch) {
  testing::TestFolder folder;
  // A take of 50 s whose file isn't there: only stored chunks can answer.
  MediaAsset gone("asset-gone", "Gone.mov", (folder / "gone.mov").string(), MediaTime::fromSeconds(50),
                  {VideoStream(0, 1920, 1080, 30)}, {}, 1234, 1700000000.25);
  const std::string key = (folder / "gone.mov").string() + ":1234:1700000000.25:cutpoints-v2";
  EXPECT_EQ(cacheKey(gone), key);
  auto file = cacheFile(gone, folder.path());
  EXPECT_EQ(file, folder / "CutPoints" / (sha256sum(key, folder.path()) + ".json"));
  write({{"0", stored(0)}, {"1", stored(20)}, {"2", stored(40)}}, file);
  JSONValue kept = json::parse(measuredText(file));
  EXPECT_EQ(kept["version"], 2);
  EXPECT_EQ(kept["chunks"]["1"]["faces"], 2);

  // 25–27 s: chunk 1 only, its blinks outside left out; the ends are included.
  Measured m = measure(gone, 25, 27, folder.path());
  ASSERT_EQ(m.blinks.size(), 2u);
  EXPECT_DOUBLE_EQ(m.blinks[0].t, 26);
  EXPECT_DOUBLE_EQ(m.blinks[1].t, 27);
  EXPECT_DOUBLE_EQ(m.actions.at(0).t, 25);
  EXPECT_DOUBLE_EQ(m.faceSeconds, 10 * 2.0 / 20);
  EXPECT_EQ(m.faces, 2);
  // 0–40 s: chunks 0 and 1, never 2.
  m = measure(gone, 0, 40, folder.path());
  EXPECT_EQ(m.blinks.size(), 8u);
  EXPECT_EQ(m.actions.size(), 4u);
  EXPECT_EQ(m.faces, 2);
  EXPECT_DOUBLE_EQ(m.faceSeconds, 20);
  // Chunk 2 is 10 s long: half of it gets half its face seconds; "to" past the end is the end.
  m = measure(gone, 40, 45, folder.path());
  EXPECT_DOUBLE_EQ(m.faceSeconds, 5);
  m = measure(gone, -5, 99, folder.path());
  EXPECT_DOUBLE_EQ(m.faceSeconds, 10 + 10 + 10);
  EXPECT_EQ(m.faces, 3);
  EXPECT_EQ(m.blinks.front().t, 4);
  EXPECT_EQ(m.actions.back().t, 45);

  // Empty stretches, pictures and sound-only takes answer nothing and read nothing.
  std::filesystem::remove(file);
  EXPECT_EQ(measure(gone, 30, 30, folder.path()), Measured());
  EXPECT_EQ(measure(gone, 60, 70, folder.path()), Measured());
  MediaAsset still = gone;
  still.isImage = true;
  EXPECT_EQ(measure(still, 0, 10, folder.path()), Measured());
  MediaAsset sound = gone;
  sound.video.clear();
  EXPECT_EQ(measure(sound, 0, 10, folder.path()), Measured());
  EXPECT_FALSE(std::filesystem::exists(folder / "CutPoints" / file.filename()));
  // With the cache gone the missing file is measured, and fails as it is.
  EXPECT_THROW(measure(gone, 0, 10, folder.path()), KorvessanError);
}

TEST(CutPointMeasure, ChunksAreMeasuredOnceAndKept) {
  testing::TestFolder folder;
  auto path = folder / "long.mp4";
  // 24 s: chunk 0 and a chunk 1 of 4 s.
  testing::ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=320x240:r=10:d=24", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                   path.string()});
  MediaAsset grey = take(path);
  auto file = cacheFile(grey, folder.path());
  EXPECT_EQ(file.filename().string(), sha256sum(cacheKey(grey), folder.path()) + ".json");
  // A file of another version is ignored and replaced.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << R"({"version":1,"chunks":{"1":{"blinks":[],"actions":[],"faceSeconds":99,"faces":9}}})";

  BrightFace detector;
  Measured m = measure(grey, 21, 23, folder.path(), {}, &detector);
  EXPECT_NEAR(m.faceSeconds, 2, 1e-9);
  EXPECT_EQ(m.faces, 1);
  const int first = detector.calls.load();
  EXPECT_GT(first, 0);
  Kept kept = decodeText<Kept>(measuredText(file));
  EXPECT_EQ(kept.version, 2);
  ASSERT_EQ(kept.chunks.size(), 1u);
  EXPECT_DOUBLE_EQ(kept.chunks.at("1").faceSeconds, 4);

  // Asked again, and for another stretch of the same chunk: nothing is measured.
  EXPECT_EQ(measure(grey, 21, 23, folder.path(), {}, &detector), m);
  EXPECT_NEAR(measure(grey, 20, 24, folder.path(), {}, &detector).faceSeconds, 4, 1e-9);
  EXPECT_EQ(detector.calls.load(), first);

  // A cancelled call stops before its next chunk; what was stored stays.
  std::stop_source stop;
  stop.request_stop();
  try {
    measure(grey, 0, 24, folder.path(), stop.get_token(), &detector);
    FAIL() << "not cancelled";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "cancelled");
  }
  EXPECT_EQ(detector.calls.load(), first);
  EXPECT_EQ(decodeText<Kept>(measuredText(file)).chunks.size(), 1u);
  // Chunk 0 is measured and merged with chunk 1.
  m = measure(grey, 0, 24, folder.path(), {}, &detector);
  EXPECT_NEAR(m.faceSeconds, 24, 1e-9);
  EXPECT_EQ(decodeText<Kept>(measuredText(file)).chunks.size(), 2u);
}

}  // namespace
}  // namespace korvessan

namespace korvessan {
namespace {

TEST(CutPointEngines, ALoopedPortraitIsOneFaceWithMeasuredEyes) {
  testing::TestFolder folder;
  auto file = folder / "face.mp4";
  testing::ffmpeg({"-loop", "1", "-framerate", "30", "-t", "2", "-i",
                   std::string(KORVESSAN_SOURCE_DIR) + "/tests/media/fixtures/astronaut.jpg", "-vf",
                   "scale=360:360,pad=640:360:140:0:color=0x202020", "-c:v", "libx264", "-preset", "ultrafast",
                   "-pix_fmt", "yuv420p", file.string()});
  Measured m = measure(MediaInspector::inspect(file, std::nullopt), 0, 2, folder.path());
  EXPECT_EQ(m.faces, 1);
  EXPECT_GT(m.faceSeconds, 1.5);
  EXPECT_LE(m.faceSeconds, 2);
  // A still face never blinks.
  EXPECT_TRUE(m.blinks.empty());
  EXPECT_TRUE(m.actions.empty());
}

}  // namespace
}  // namespace korvessan
