// Face tracks and scores of real takes that ffmpeg makes, their cache files,
// and the sorting of a sync group's takes into cameras and screens.

#include "media/checks/LayoutAnalysis.hpp"

#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <stop_token>

namespace korvessan {
namespace {

using namespace LayoutAnalysis;

// The faces it is given, for any picture; counts its calls.
struct FixedFaces : vision::FaceDetector {
  std::vector<vision::Box> boxes;
  std::atomic<int> calls{0};
  // When set, the 24th call requests a stop. That is the last picture of the first batch, so the
  // request is waiting when the next batch would begin.
  std::stop_source* stopAt24 = nullptr;
  // The size of each picture as the detector received it, after any scaling down.
  std::vector<std::pair<int, int>> sizes;
  std::vector<vision::Face> rectangles(const vision::Picture& picture) override {
    if (++calls == 24 && stopAt24) stopAt24->request_stop();
    sizes.push_back({picture.width, picture.height});
    std::vector<vision::Face> out;
    for (const auto& b : boxes) out.push_back(vision::Face{b, std::nullopt, std::nullopt, std::nullopt});
    return out;
  }
  // Hands the faces back unchanged, so the boxes given above decide the result.
  std::vector<vision::Face> landmarks(const vision::Picture&, const std::vector<vision::Face>& faces) override {
    return faces;
  }
};

// A moving test pattern at 10 pictures a second. It shows no person, so faces come from the
// detector that is passed in.
std::filesystem::path movie(const std::filesystem::path& folder, const std::string& name, double seconds,
                            const std::string& size = "160x90") {
  auto file = folder / name;
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc=s=" + size + ":r=10:d=" + std::to_string(seconds), "-c:v", "libx264",
                   "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()});
  return file;
}

// Gets the digest from the system's own tool, so the cache's file name is checked against a
// separate calculation. The file is written in binary to keep the bytes as they are, and closes
// before the tool reads it. The tool prints the digest first, 64 characters, then the file's name.
std::string sha256Of(const std::string& text, const std::filesystem::path& folder) {
  std::ofstream(folder / "key.txt", std::ios::binary) << text;
  return testing::runProgram({"sha256sum", (folder / "key.txt").string()}).out.substr(0, 64);
}

std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One sample at each whole second from 0 to 10 makes eleven for 10.5 seconds. The test then
// follows the answers into their cache files and counts detector calls to see when they are
// reused.
TEST(FaceTracks, ASampleASecondKeptPerTakeFile) {
  testing::TestFolder folder;
  MediaAsset take = MediaInspector::inspect(movie(folder.path(), "take.mp4", 10.5, "1280x720"), std::nullopt);
  FixedFaces detector;
  detector.boxes = {{0.4, 0.4, 0.2, 0.3}};
  FaceTrack track = faceTrack(take, folder.path(), {}, &detector);
  ASSERT_EQ(track.samples.size(), 11u);
  for (size_t i = 0; i < track.samples.size(); ++i) {
    SCOPED_TRACE(i);
    // The box's centre is 0.4 + 0.3 / 2 = 0.55 up from the bottom, and samples count down from the
    // top. The comparison is exact, so y is written as 1 - 0.55, which needn't be the same double
    // as 0.45.
    EXPECT_EQ(track.samples[i], (FaceSample{static_cast<double>(i), 0.5, 1 - 0.55, 0.3}));
  }
  // Pictures at most 640 on a side, as shown.
  EXPECT_EQ(detector.sizes.front(), std::make_pair(640, 360));

  auto entry = cache(take, "faces", folder.path());
  EXPECT_EQ(entry, folder / "Faces" / (sha256Of(cacheKey(take, "faces"), folder.path()) + ".json"));
  EXPECT_EQ(cacheKey(take, "score"),
            take.path + ":" + std::to_string(take.fileSize) + ":" + fmt::format("{}", take.modifiedAt) + ":score-v1");
  // Names are stored in alphabetical order. The 35 characters compared end just before y.
  EXPECT_EQ(fileText(entry).substr(0, 35), R"({"samples":[{"h":0.3,"t":0,"x":0.5,)");
  // Comes from the file: the count below is still the eleven of the first call.
  EXPECT_EQ(faceTrack(take, folder.path(), {}, &detector), track);
  EXPECT_EQ(detector.calls.load(), 11);

  // The score: the median of the largest face at five moments, kept in a file of its own.
  EXPECT_DOUBLE_EQ(faceScore(take, folder.path(), {}, &detector), 0.3);
  // The score doesn't borrow from the stored track. It looks at five pictures of its own, 11 + 5 =
  // 16.
  EXPECT_EQ(detector.calls.load(), 16);
  EXPECT_EQ(fileText(cache(take, "score", folder.path())), "0.3");
  EXPECT_NE(cache(take, "score", folder.path()), entry);
}

// An empty track and a score of 0 are real answers and are kept, so the second round makes no
// detector calls. An answer resting on fewer pictures than were asked for is returned but not
// kept.
TEST(FaceTracks, NobodyIsKeptButAMissingFrameIsNot) {
  testing::TestFolder folder;
  MediaAsset take = MediaInspector::inspect(movie(folder.path(), "take.mp4", 10.5), std::nullopt);
  FixedFaces nobody;
  EXPECT_TRUE(faceTrack(take, folder.path(), {}, &nobody).samples.empty());
  EXPECT_EQ(faceScore(take, folder.path(), {}, &nobody), 0);
  const int measured = nobody.calls.load();
  EXPECT_TRUE(faceTrack(take, folder.path(), {}, &nobody).samples.empty());
  EXPECT_EQ(faceScore(take, folder.path(), {}, &nobody), 0);
  EXPECT_EQ(nobody.calls.load(), measured);

  // Said to last 20 s, the take has no frames past 10.5 s: the answers stand
  // on the frames read, and are measured again next time.
  MediaAsset longer = take;
  // The cache key is made of path, size and modification time, not duration. This copy therefore
  // has the same key as the take, and needs the "other" folder to keep from finding the finished
  // answers.
  longer.duration = MediaTime::fromSeconds(20);
  FixedFaces one;
  one.boxes = {{0.4, 0.4, 0.2, 0.3}};
  auto asked = [&](const MediaAsset& a) { return cache(a, "faces", folder / "other"); };
  FaceTrack partial = faceTrack(longer, folder / "other", {}, &one);
  // Twenty samples are asked for, and those at 0 to 10 can be read.
  EXPECT_EQ(partial.samples.size(), 11u);
  EXPECT_FALSE(std::filesystem::exists(asked(longer)));
  EXPECT_DOUBLE_EQ(faceScore(longer, folder / "other", {}, &one), 0.3);
  EXPECT_FALSE(std::filesystem::exists(cache(longer, "score", folder / "other")));
  const int once = one.calls.load();
  faceTrack(longer, folder / "other", {}, &one);
  // Nothing was stored, so the eleven pictures go through the detector again.
  EXPECT_EQ(one.calls.load(), once + 11);
}

// Thirty samples are measured in batches of 24 and 6. The stop is noticed between the two, so the
// count ends at 24, and the finished batch isn't stored as if it were the whole track.
TEST(FaceTracks, CancelledBetweenBatchesKeepsNothing) {
  testing::TestFolder folder;
  MediaAsset take = MediaInspector::inspect(movie(folder.path(), "take.mp4", 30), std::nullopt);
  std::stop_source stop;
  FixedFaces detector;
  detector.stopAt24 = &stop;
  try {
    faceTrack(take, folder.path(), stop.get_token(), &detector);
    FAIL() << "not cancelled";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "cancelled");
  }
  EXPECT_EQ(detector.calls.load(), 24);
  EXPECT_FALSE(std::filesystem::exists(cache(take, "faces", folder.path())));
  // Not cancelled: two batches, 24 and 6.
  FixedFaces whole;
  whole.boxes = {{0.4, 0.4, 0.2, 0.3}};
  EXPECT_EQ(faceTrack(take, folder.path(), {}, &whole).samples.size(), 30u);
}

TEST(FaceTracks, TheLargestOrTheNearestFace) {
  // A blank picture with four bytes to a pixel. Its content doesn't matter to a detector with
  // fixed boxes.
  vision::Picture picture{64, 64, std::vector<unsigned char>(64 * 64 * 4)};
  struct Case {
    std::string name;
    std::vector<vision::Box> boxes;
    // Where the face was last. With it the closest face wins over a larger one; without it the
    // tallest does.
    std::optional<FaceSample> near;
    std::optional<Face> want;
  };
  // Boxes give a corner counted from the bottom, faces a centre counted from the top: {0.5, 0.5,
  // 0.2, 0.2} becomes 0.6 across, 1 - 0.6 = 0.4 down. In the last case the tiny face is right
  // beside the given place, but too small a face is ruled out before distances are compared.
  const std::vector<Case> cases = {
      {"none", {}, std::nullopt, std::nullopt},
      {"too small", {{0.1, 0.1, 0.02, 0.02}}, std::nullopt, std::nullopt},
      {"tallest", {{0.1, 0.1, 0.1, 0.1}, {0.5, 0.5, 0.2, 0.2}}, std::nullopt, Face{0.6, 0.4, 0.2}},
      {"first of equals", {{0.1, 0.1, 0.2, 0.2}, {0.5, 0.5, 0.2, 0.2}}, std::nullopt, Face{0.2, 0.8, 0.2}},
      {"nearest", {{0.1, 0.1, 0.1, 0.1}, {0.5, 0.5, 0.2, 0.2}}, FaceSample{0, 0.2, 0.8, 0}, Face{0.15, 0.85, 0.1}},
      {"nearest but too small",
       {{0.1, 0.1, 0.02, 0.02}, {0.5, 0.5, 0.2, 0.2}},
       FaceSample{0, 0.1, 0.9, 0},
       Face{0.6, 0.4, 0.2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedFaces detector;
    detector.boxes = c.boxes;
    auto got = largestFace(picture, c.near, detector);
    // Stops here on a mismatch, so the wanted face is there to be read below.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_NEAR(got->x, c.want->x, 1e-9);
      EXPECT_NEAR(got->y, c.want->y, 1e-9);
      EXPECT_NEAR(got->h, c.want->h, 1e-9);
    }
  }
}

TEST(FaceTracks, ThePortraitsFaceWithTheRealEngine) {
  testing::TestFolder folder;
  auto file = folder / "face.mp4";
  // The square portrait is padded to fill 140 to 500 px of a 640-px frame, which puts it in the
  // middle.
  testing::ffmpeg({"-loop", "1", "-framerate", "10", "-t", "3", "-i",
                   std::string(KORVESSAN_SOURCE_DIR) + "/tests/media/fixtures/astronaut.jpg", "-vf",
                   "scale=360:360,pad=640:360:140:0:color=0x202020", "-c:v", "libx264", "-preset", "ultrafast",
                   "-pix_fmt", "yuv420p", file.string()});
  MediaAsset take = MediaInspector::inspect(file, std::nullopt);
  // No detector is passed, so the built-in engine does the finding.
  FaceTrack track = faceTrack(take, folder.path());
  ASSERT_EQ(track.samples.size(), 3u);
  for (const FaceSample& s : track.samples) {
    // The face sits in the portrait's upper middle, a fifth of the frame high or more.
    EXPECT_GT(s.x, 0.4);
    EXPECT_LT(s.x, 0.65);
    EXPECT_LT(s.y, 0.6);
    EXPECT_GT(s.h, 0.15);
  }
  EXPECT_GT(faceScore(take, folder.path()), 0.15);
}

// A width of 0 makes a take without video. The id is part of the path, and through it of the cache
// key, so each made-up take has a cache file of its own.
MediaAsset asset(const std::string& id, const std::string& name, int64_t w = 1920, int64_t h = 1080) {
  std::vector<VideoStream> video;
  if (w > 0) video.push_back(VideoStream(0, w, h, 30));
  return MediaAsset(id, name, "/nowhere/" + id + ".mov", MediaTime::fromSeconds(60), video, {}, 100, 5);
}

TEST(Layouts, ScreensByNameOrShape) {
  struct Case {
    MediaAsset take;
    bool screen;
  };
  // Shape decides for the plain names: 1.6 and 1.33 count as screens, 16:9 either way up doesn't,
  // and the border lies between 1920 / 1170 = 1.64 and 1920 / 1060 = 1.81. The takes with telling
  // names are 16:9, so there the name alone decides, in capitals or not. Sound alone is no screen.
  const std::vector<Case> cases = {
      {asset("a", "a.mov", 1920, 1080), false}, {asset("b", "b.mov", 1080, 1920), false},
      {asset("c", "c.mov", 1440, 900), true},   {asset("d", "d.mov", 1024, 768), true},
      {asset("e", "e.mov", 2560, 1600), true},  {asset("f", "f.wav", 0, 0), false},
      {asset("g", "CleanShot 2024.mov"), true}, {asset("h", "Screen Recording 1.mov"), true},
      {asset("i", "My DISPLAY.mov"), true},     {asset("j", "b.mov", 1920, 1060), false},
      {asset("k", "b.mov", 1920, 1170), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.take.name + " " + std::to_string(c.take.video.empty() ? 0 : c.take.video[0].width));
    EXPECT_EQ(looksLikeScreen(c.take), c.screen);
  }
}

TEST(Layouts, SortingASyncGroup) {
  testing::TestFolder folder;
  // Puts the score into the cache beforehand. Sorting then finds it there and needn't open the
  // take, whose file doesn't exist.
  auto scored = [&](MediaAsset take, double score) {
    save(JSONValue(score), cache(take, "score", folder.path()));
    return take;
  };
  using Cameras = std::vector<std::pair<std::string, double>>;
  struct Case {
    std::string name;
    std::vector<MediaAsset> takes;
    Sorted want;
  };
  // A camera's name beats a better score, unless each take has one. After that the best score
  // leads, and others close to it join (0.18 beside 0.2, but not 0.1) as long as one take is left
  // for the screens and they don't look like a screen themselves. When even the best is small, as
  // 0.04 is, the first take that isn't a screen by name or shape becomes the camera, with 0 as its
  // score.
  const std::vector<Case> cases = {
      {"named camera",
       {scored(asset("s1", "Screen Recording 1.mov"), 0.3), scored(asset("c1", "A Cam.mov"), 0.01)},
       {Cameras{{"c1", 0.01}}, {"s1"}}},
      {"all named: scores decide",
       {scored(asset("c2", "cam-a.mov"), 0.1), scored(asset("c3", "cam-b.mov"), 0.2)},
       {Cameras{{"c3", 0.2}}, {"c2"}}},
      {"both near the top: one left for the screens",
       {scored(asset("p1", "one.mov"), 0.2), scored(asset("p2", "two.mov"), 0.18)},
       {Cameras{{"p1", 0.2}}, {"p2"}}},
      {"three near the top",
       {scored(asset("q1", "one.mov"), 0.2), scored(asset("q2", "two.mov"), 0.18),
        scored(asset("q3", "three.mov"), 0.17)},
       {Cameras{{"q1", 0.2}, {"q2", 0.18}}, {"q3"}}},
      {"far below the top",
       {scored(asset("r1", "one.mov"), 0.2), scored(asset("r2", "two.mov"), 0.1)},
       {Cameras{{"r1", 0.2}}, {"r2"}}},
      {"small faces: the first that isn't a screen",
       {scored(asset("t1", "t1.mov", 1024, 768), 0.04), scored(asset("t2", "t2.mov"), 0.03),
        scored(asset("t3", "t3.mov"), 0.02)},
       {Cameras{{"t2", 0}}, {"t1", "t3"}}},
      {"the best score is a camera whatever its shape",
       {scored(asset("u1", "screen.mov", 1024, 768), 0.3), scored(asset("u2", "u2.mov", 1440, 900), 0.29),
        scored(asset("u3", "u3.mov"), 0.1)},
       {Cameras{{"u1", 0.3}}, {"u2", "u3"}}},
      {"every take a screen", {scored(asset("v1", "screen 1.mov"), 0), scored(asset("v2", "screen 2.mov"), 0)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sort(c.takes, folder.path()), c.want);
  }
}

TEST(Layouts, TheSyncGroupsOfTheStoryOverARange) {
  testing::TestFolder folder;
  Project project;
  // Stores a track as well as a score, since measuring reads both for the cameras.
  auto scored = [&](MediaAsset take, double score) {
    save(JSONValue(score), cache(take, "score", folder.path()));
    save(FaceTrack{{{0, 0.5, 0.5, score}}}, cache(take, "faces", folder.path()));
    return take;
  };
  project.assets = {scored(asset("cam1", "A Cam.mov"), 0.1), scored(asset("scr1", "Screen 1.mov"), 0.0),
                    scored(asset("cam2", "one.mov"), 0.3), scored(asset("scr2", "two.mov", 1024, 768), 0.0),
                    scored(asset("alone", "alone.mov"), 0.2)};
  Sequence cut;
  auto clip = [](const std::string& id, const std::string& asset, double at, double length, int64_t layer = 0) {
    return Clip(id, asset, asset, ClipKind::video, layer, MediaTime::fromSeconds(at),
                MediaRange::fromSeconds(0, length), 1);
  };
  // The first three clips follow one another on layer 0. The fourth lies above them for the full
  // 25 seconds, and its take belongs to the first group.
  cut.clips = {clip("x1", "cam1", 0, 10), clip("x2", "alone", 10, 5), clip("x3", "cam2", 15, 10),
               clip("x4", "scr1", 0, 25, 1)};
  Dailies dailies;
  SyncGroup g1{"sync-1", "", {{"cam1"}, {"scr1"}}, "sound", 0};
  // The last member isn't among the project's assets and must be passed over without an error.
  SyncGroup g2{"sync-2", "", {{"scr2"}, {"cam2"}, {"missing"}}, "sound", 0};
  dailies.syncGroups = std::vector<SyncGroup>{g1, g2};

  LayoutMeasure all = measure(project, cut, dailies, std::nullopt, folder.path());
  // Cameras come with the best score first, 0.3 before 0.1, though their groups were met the other
  // way round. Screens keep the order of the groups.
  EXPECT_EQ(all.cameras, (std::vector<std::string>{"cam2", "cam1"}));
  EXPECT_EQ(all.screens, (std::vector<std::string>{"scr1", "scr2"}));
  // Tracks are given for the two cameras, not for the screens.
  ASSERT_EQ(all.faces.size(), 2u);
  EXPECT_EQ(all.faces["cam2"].samples.at(0).h, 0.3);
  // A range that ends where the third clip starts doesn't reach its group.
  LayoutMeasure first = measure(project, cut, dailies, MediaRange::fromSeconds(0, 15), folder.path());
  EXPECT_EQ(first.cameras, std::vector<std::string>{"cam1"});
  EXPECT_EQ(first.screens, std::vector<std::string>{"scr1"});
  // From 10 to 15 the story holds a take without a group. The screen on layer 1 runs through this
  // range too, yet the result is empty, so a group is reached through layer 0.
  EXPECT_EQ(measure(project, cut, dailies, MediaRange::fromSeconds(10, 15), folder.path()), LayoutMeasure());
}

}  // namespace
}  // namespace korvessan
