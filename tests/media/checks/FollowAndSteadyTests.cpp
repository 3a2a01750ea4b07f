/*
 * Runs the TimelineAnalysis calls on small clips written into one shared folder and compares the
 * returned pictures, keyframes and grades with numbers worked out by hand. Scripted faces and
 * motions, handed in through standIns, replace the vision engines where a test needs to know what
 * each picture holds. Follow and stabilize answer with lists of keyframes, one per sampled
 * picture, so the tests check both how many there are and how they move. Refusals go through one
 * helper that compares the error's code and its full message.
 */
#include "core/json/Coding.hpp"
#include "media/checks/PictureMeasuresFixtures.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan {
namespace {

using testing::clipOf;
using testing::patternTake;
namespace TA = TimelineAnalysis;

// The folder is a function static, made at the first call and kept until the program ends, so
// tests share its files. A take's name must therefore mean the same footage wherever it is used:
// "Ten" is 10 seconds at 10 pictures a second in each test.
const std::filesystem::path& takes() {
  static testing::TestFolder folder;
  return folder.path();
}

// Both code and message must match exactly, so rewording a message breaks the caller. An exception
// of another type isn't caught here and fails the test through the framework.
template <class F>
void expectRefusal(F f, const std::string& code, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no error";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), code);
    EXPECT_EQ(e.message(), message);
  }
}

TEST(TimelineFrames, SmoothingShrinksItsWindowAtTheEnds) {
  // With radius 1 the ends average two values and the middle three: (1+2)/2 = 1.5, (1+2+3)/3 = 2,
  // (2+3+10)/3 = 5 and (3+10)/2 = 6.5.
  EXPECT_EQ(TA::smooth({1, 2, 3, 10}, 1), (std::vector<double>{1.5, 2, 5, 6.5}));
  EXPECT_TRUE(TA::smooth({}, 2).empty());
  // A radius wider than the list is cut down to what exists, so a lone value is its own mean.
  EXPECT_EQ(TA::smooth({4}, 3), (std::vector<double>{4}));
}

// Ten seconds at 5 a second ask for 50 pictures, under the cap of 240, so the step is 0.2. The
// 96-second take would need 480, so the 240 are spread over its length: 96 / 240 = 0.4. The last
// picture sits one step before the range's end, because the end itself isn't sampled.
TEST(TimelineFrames, SamplesAtMostTheRateAndSpreadsLongClipsOverTheCap) {
  MediaAsset ten = patternTake(takes(), "Ten", 10, 10), long96 = patternTake(takes(), "Long", 96, 5, "32x18");
  struct Case {
    const MediaAsset* asset;
    double to;
    size_t count;
    double step;
  } cases[] = {{&ten, 10, 50, 0.2}, {&long96, 96, 240, 0.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asset->name);
    auto got = TA::frames(*c.asset, MediaRange::fromSeconds(0, c.to), 5, 640, 240);
    ASSERT_EQ(got.size(), c.count);
    EXPECT_NEAR(got[1].t - got[0].t, c.step, 1e-9);
    EXPECT_NEAR(got.back().t, c.to - c.step, 1e-6);
  }
  // From 2 to 3 seconds at 4 a second gives four pictures. Their times stay on the asset's own
  // clock, so the first is at 2 rather than 0, and the limit of 32 applies to the longer side,
  // leaving 18 for the other.
  auto small = TA::frames(ten, MediaRange::fromSeconds(2, 3), 4, 32, 10);
  ASSERT_EQ(small.size(), 4u);
  EXPECT_EQ(small[0].image.width, 32);
  EXPECT_EQ(small[0].image.height, 18);
  EXPECT_EQ(small[0].t, 2);

  // A range starting at MediaTime(0, 0) and an empty one, from 3 to 3, get the same refusal, which
  // names the asset.
  expectRefusal([&] { TA::frames(ten, MediaRange(MediaTime(0, 0), MediaTime::fromSeconds(1)), 5, 640, 10); },
                "bad_argument", "Can't read frames from Ten.");
  expectRefusal([&] { TA::frames(ten, MediaRange::fromSeconds(3, 3), 5, 640, 10); }, "bad_argument",
                "Can't read frames from Ten.");
  // The stop is requested before the call, so the outcome doesn't hang on timing.
  std::stop_source stop;
  stop.request_stop();
  expectRefusal([&] { TA::frames(ten, MediaRange::fromSeconds(0, 1), 5, 640, 10, stop.get_token()); }, "cancelled",
                "The picture analysis was cancelled.");

  // Pictures come upright: the quarter-turned take is taller than wide.
  MediaAsset turned = MediaInspector::inspect(testing::fixture("rotated.mov"), std::nullopt);
  auto upright = TA::frames(turned, MediaRange::fromSeconds(0, 0.5), 2, 640, 10);
  ASSERT_FALSE(upright.empty());
  EXPECT_EQ(upright[0].image.width, 72);
  EXPECT_EQ(upright[0].image.height, 128);
}

// Builds a square box from its centre. The height is counted upwards from the bottom of the
// picture, and the box's origin is its lower left corner: box(0.3, 0.5, 0.2) starts at 0.2 across
// and 0.4 up.
vision::Box box(double cx, double cyUp, double size) {
  return vision::Box{cx - size / 2, cyUp - size / 2, size, size};
}

// The warning appears once more than a quarter of the pictures lack the face. 10 of 40 is exactly
// 25 % and stays quiet, 11 of 40 is 27.5 % and is quoted as 27 %, and 29 of 50 is 58 %.
TEST(FollowingASubject, GapsAreHeldAndAQuarterOutOfSightIsTheMostWithoutAWarning) {
  MediaAsset ten = patternTake(takes(), "Ten", 10, 10), eight = patternTake(takes(), "Eight", 8, 10);
  struct Case {
    const char* name;
    const MediaAsset* asset;
    std::function<bool(int)> seen;
    size_t pictures;
    std::optional<std::string> warning;
  } cases[] = {
      {"from the 30th of 50", &ten, [](int i) { return i >= 29; }, 50,
       "The face was out of sight in 58% of Ten; I held its last place there."},
      {"10 of 40 missing", &eight, [](int i) { return i % 4 != 3; }, 40, std::nullopt},
      {"11 of 40 missing", &eight, [](int i) { return i % 4 != 3 && i != 0; }, 40,
       "The face was out of sight in 27% of Eight; I held its last place there."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new schedule for each case, so its picture count starts from 0.
    testing::ScheduledFaces faces;
    // The face walks right a little each picture, so held places show.
    faces.at = [&](int i) {
      return c.seen(i) ? std::vector<vision::Box>{box(0.3 + 0.004 * i, 0.5, 0.2)} : std::vector<vision::Box>{};
    };
    Clip clip = clipOf(*c.asset, 0, c.asset == &ten ? 10 : 8);
    ResolvedValues got = TA::follow(*c.asset, clip, "face", 2, std::nullopt, {64, 36}, {}, testing::standIns(&faces));
    ASSERT_TRUE(got.keys);
    // Both lists hold a key for each picture sampled at 5 a second, held ones included: 50 for ten
    // seconds, 40 for eight.
    ASSERT_EQ(got.keys->at("x").size(), c.pictures);
    ASSERT_EQ(got.keys->at("y").size(), c.pictures);
    // With nothing to warn about, warnings is empty as an optional, not a list without entries.
    EXPECT_EQ(got.warnings, c.warning ? std::optional(std::vector<std::string>{*c.warning}) : std::nullopt);
    EXPECT_DOUBLE_EQ(got.keys->at("x")[1].t - got.keys->at("x")[0].t, 0.2);
  }

  // Before the first sighting every picture holds the first place: the same offset.
  testing::ScheduledFaces late;
  late.at = [](int i) {
    return i >= 29 ? std::vector<vision::Box>{box(0.3 + 0.01 * i, 0.5, 0.2)} : std::vector<vision::Box>{};
  };
  ResolvedValues held =
      TA::follow(ten, clipOf(ten, 0, 10), "face", 2, std::nullopt, {64, 36}, {}, testing::standIns(&late));
  const auto& x = held.keys->at("x");
  // The loop ends at picture 26, short of the first sighting at 29, so keys right beside the
  // sighting aren't held to equality.
  for (int i = 1; i < 27; ++i) EXPECT_EQ(x[size_t(i)].v, x[0].v) << i;
  EXPECT_NE(x.back().v, x[0].v);

  testing::ScheduledFaces none;
  none.at = [](int) { return std::vector<vision::Box>{}; };
  // Some sightings give keys and perhaps a warning. None at all is an error, since there is no
  // place to hold.
  expectRefusal(
      [&] {
        TA::follow(ten, clipOf(ten, 0, 10), "face", 2, std::nullopt, {64, 36}, {}, testing::standIns(&none));
      },
      "bad_argument", "I couldn't find a face in Ten. Reframe it without follow.");
}

TEST(FollowingASubject, TheFaceFirstChosenStaysChosenAndTheOffsetsKeepThePictureOverTheFrame) {
  MediaAsset ten = patternTake(takes(), "Ten", 10, 10);
  Clip clip = clipOf(ten, 0, 2);
  // Two faces: the larger on the left at first; the right one grows larger later.
  testing::ScheduledFaces two;
  // The right face passes the left one's 0.3 from picture 5 on (0.1 + 0.05 × 5 = 0.35), halfway
  // through the ten pictures. A follower that picked the largest face afresh each time would jump
  // to it there.
  two.at = [](int i) { return std::vector<vision::Box>{box(0.8, 0.5, 0.1 + 0.05 * i), box(0.25, 0.5, 0.3)}; };
  ResolvedValues kept = TA::follow(ten, clip, "face", 2, std::nullopt, {64, 36}, {}, testing::standIns(&two));
  // The left face stays centred where it was: with no keepIn the offset holds it still.
  for (const Keyframe& k : kept.keys->at("x")) EXPECT_EQ(k.v, 0) << k.t;

  // Scale 1 on footage of the frame's shape has no room: every offset is 0.
  two.shown = 0;
  // An offset can reach (scale - 1) / 2 either way before the picture's edge enters the frame,
  // which is 0 at scale 1, even though keepIn asks for the centre.
  ResolvedValues flat =
      TA::follow(ten, clip, "face", 1, std::string("center"), {1920, 1080}, {}, testing::standIns(&two));
  for (const Keyframe& k : flat.keys->at("x")) EXPECT_EQ(k.v, 0);

  // Upright footage in a wide frame at scale 2 is narrower than the frame: x stays 0 while y follows.
  MediaAsset tall = patternTake(takes(), "Tall", 2, 10, "36x64");
  testing::ScheduledFaces climbing;
  climbing.at = [](int i) { return std::vector<vision::Box>{box(0.3, 0.3 + 0.04 * i, 0.2)}; };
  // Fitted to 1080 high, the 36x64 take is 607.5 px wide, and 1215 at scale 2, still less than
  // 1920. The face climbs from 0.3 to 0.66 of the height, and positive y moves the picture down to
  // hold it.
  ResolvedValues upright =
      TA::follow(tall, clipOf(tall, 0, 2), "face", 2, std::nullopt, {1920, 1080}, {}, testing::standIns(&climbing));
  for (const Keyframe& k : upright.keys->at("x")) EXPECT_EQ(k.v, 0);
  EXPECT_GT(upright.keys->at("y").back().v, upright.keys->at("y").front().v + 0.2);

  // keepIn center with the face at 0.25 across: the picture moves right by 2 × 0.25 = 0.5, the room at scale 2.
  two.shown = 0;
  // Setting shown back to 0 replays the schedule from its first picture. Carried on from picture
  // 10, the right face would measure 0.6 against 0.3 and be the one chosen.
  ResolvedValues centred =
      TA::follow(ten, clip, "face", 2, std::string("center"), {1920, 1080}, {}, testing::standIns(&two));
  EXPECT_EQ(centred.keys->at("x")[0].v, 0.5);
  EXPECT_EQ(centred.keys->at("y")[0].v, 0);
  // Thirds puts a face left of centre at one third across and 0.38 down.
  two.shown = 0;
  ResolvedValues thirds =
      TA::follow(ten, clip, "face", 3, std::string("thirds"), {1920, 1080}, {}, testing::standIns(&two));
  // The offset is the wanted place less the scaled place of the face: 1/3 - 0.5 + 3 × 0.25 =
  // 0.5833 after rounding to four decimals. Room at scale 3 is 1, so nothing is clamped.
  // Vertically the face is at the middle, which leaves 0.38 - 0.5 = -0.12.
  EXPECT_EQ(thirds.keys->at("x")[0].v, std::round((1.0 / 3 - 0.5 - 3 * (0.25 - 0.5)) * 10000) / 10000);
  EXPECT_EQ(thirds.keys->at("y")[0].v, std::round((0.38 - 0.5) * 10000) / 10000);
}

TEST(FollowingASubject, TheSaliencyEngineFollowsABrightSubjectAcross) {
  std::filesystem::path file = takes() / "Disc.mp4";
  // The commas inside the geq expression are escaped because ffmpeg would otherwise read them as
  // the start of another filter.
  testing::ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=320x180:r=10:d=4", "-vf",
                   "format=gray,geq=lum='if(lt(hypot(X-(60+50*T)\\,Y-90)\\,22)\\,235\\,20)'", "-c:v", "libx264",
                   "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()});
  MediaAsset disc = MediaInspector::inspect(file, std::nullopt);
  disc.name = "Disc";
  ResolvedValues got = TA::follow(disc, clipOf(disc, 0, 4), "subject", 2, std::nullopt, {1920, 1080});
  ASSERT_TRUE(got.keys);
  const auto& x = got.keys->at("x");
  // Four seconds at 5 pictures a second.
  ASSERT_EQ(x.size(), 20u);
  // The disc goes from 60 to 260 px of 320: the zoomed picture moves left to hold it.
  EXPECT_GT(x.front().v, x.back().v + 0.3);
  EXPECT_FALSE(got.warnings);
}

// Pictures are taken at the footage's rate held between 4 and 15 a second: 30 becomes 15, and 2
// and 0 become 4. Over ten seconds that makes 150 or 40 pictures. The smoothing radius is one
// second's worth of pictures, 15 or 4.
TEST(Stabilizing, SamplesAtTheRateWithinFourToFifteenAndCorrectsAJumpBack) {
  MediaAsset thirty = patternTake(takes(), "Thirty", 10, 30), two = patternTake(takes(), "Two", 10, 2);
  MediaAsset zero = thirty;
  zero.video.front().frameRate = 0;
  struct Case {
    const MediaAsset* asset;
    size_t pictures;
    int radius;
  } cases[] = {{&thirty, 150, 15}, {&two, 40, 4}, {&zero, 40, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asset->video.front().frameRate);
    // Each case needs its own cache. The key has no frame rate in it, so "zero", a copy of
    // "thirty" on the same file, would otherwise be answered with the 150 stored keys of the first
    // case.
    testing::TestFolder cache;
    testing::ScheduledMotion motion;
    // The content jumps 12 px right and 6 up between pictures 19 and 20.
    motion.at = [](int pair) { return pair == 19 ? vision::Motion{12, 6, 0.02} : vision::Motion{}; };
    Clip clip = clipOf(*c.asset, 0, 10);
    TA::Keys keys = TA::stabilize(*c.asset, clip, cache.path(), {}, testing::standIns(nullptr, &motion));
    ASSERT_EQ(keys.size(), 3u);
    ASSERT_EQ(keys.at("dx").size(), c.pictures);
    int moved = 0;
    for (const Keyframe& k : keys.at("dx")) moved += k.v != 0;
    // A correction is nonzero where the window takes in pictures from both sides of the jump, from
    // 20 - radius to 19 + radius. With radius 4 those are pictures 16 to 23, eight in number.
    EXPECT_EQ(moved, 2 * c.radius);
    // Just after the jump the correction moves the picture back: left, down and anticlockwise.
    EXPECT_LT(keys.at("dx")[20].v, 0);
    EXPECT_GT(keys.at("dy")[20].v, 0);
    EXPECT_LT(keys.at("rotation")[20].v, 0);
    // The window of picture 19 already averages in pictures after the jump, so it is moved ahead
    // towards them, opposite to picture 20.
    EXPECT_GT(keys.at("dx")[19].v, 0);

    // The cache file is named by the key text's digest, and a second call reads it.
    std::string key = TA::stabilizeKey(*c.asset, clip);
    // Path, size, modification time and the clip's range are in the key, so changed footage or a
    // new trim is measured afresh. The closing version tag separates results of different formats.
    EXPECT_EQ(key, c.asset->path + ":" + std::to_string(c.asset->fileSize) + ":" +
                       AudioProcessor::decimalKey(c.asset->modifiedAt) + ":0.0:10.0:stabilize-v1");
    std::filesystem::path file = cache.path() / "Stabilize" / (testing::sha256sum(cache.path(), key) + ".json");
    ASSERT_TRUE(std::filesystem::exists(file));
    // The counter is zeroed after the first call, so a single measured pair in the second would
    // show.
    int before = motion.pairs = 0;
    EXPECT_EQ(encodeText(TA::stabilize(*c.asset, clip, cache.path(), {}, testing::standIns(nullptr, &motion))),
              encodeText(keys));
    EXPECT_EQ(motion.pairs, before);

    // A cached object without the three corrections is measured again and overwritten.
    for (const char* stored : {"{}", "{\"dx\":[],\"dy\":[],\"rotation\":[]}", "[1,2]"}) {
      // Each text is valid JSON that must not be taken as an answer. The second has the three
      // names but empty lists, so checking for the names isn't enough.
      SCOPED_TRACE(stored);
      // The stream is a temporary and closes at the end of this statement, so the text is on disk
      // before the next call reads it.
      std::ofstream(file) << stored;
      motion.pairs = 0;
      EXPECT_EQ(encodeText(TA::stabilize(*c.asset, clip, cache.path(), {}, testing::standIns(nullptr, &motion))),
                encodeText(keys));
      EXPECT_GT(motion.pairs, 0);
    }
  }
}

TEST(Stabilizing, OnePictureIsThreeZerosAndIsNotCached) {
  MediaAsset thirty = patternTake(takes(), "Thirty", 10, 30);
  testing::TestFolder cache;
  testing::ScheduledMotion motion;
  motion.at = [](int) { return vision::Motion{5, 5, 0}; };
  // At most 15 pictures a second, 0.05 seconds hold a single one, so there is no pair to measure.
  // The motion above isn't zero, and would show in the keys if it were used.
  Clip clip = clipOf(thirty, 2, 2.05);
  TA::Keys keys = TA::stabilize(thirty, clip, cache.path(), {}, testing::standIns(nullptr, &motion));
  // Key times are on the footage's clock: the clip starts at 2 and so does its key.
  EXPECT_EQ(keys, (TA::Keys{{"dx", {Keyframe(2, 0)}}, {"dy", {Keyframe(2, 0)}}, {"rotation", {Keyframe(2, 0)}}}));
  EXPECT_FALSE(std::filesystem::exists(cache.path() / "Stabilize"));
  // A still shot, every pair the identity: all zeros.
  testing::ScheduledMotion still;
  still.at = [](int) { return vision::Motion{}; };
  for (const auto& [name, list] :
       TA::stabilize(thirty, clipOf(thirty, 0, 2), cache.path(), {}, testing::standIns(nullptr, &still)))
    for (const Keyframe& k : list) EXPECT_EQ(k.v, 0) << name;
}

TEST(BalanceMatch, MatchesItselfNearNeutralAndTakesOnTheReferencesOwnGrade) {
  MediaAsset bars = patternTake(takes(), "Bars", 2, 10, "160x90");
  Clip clip = clipOf(bars, 0, 2);
  // Both sides are the same clip, so the answer must be the neutral grade: 0 for exposure,
  // temperature and tint, 1 for saturation and contrast.
  ColorGrade same = TA::matchBalance(bars, clip, bars, clip);
  EXPECT_NEAR(same.exposure, 0, 0.02);
  EXPECT_NEAR(same.temperature, 0, 15);
  EXPECT_NEAR(same.tint, 0, 1);
  EXPECT_NEAR(same.saturation, 1, 0.02);
  EXPECT_NEAR(same.contrast, 1, 0.02);

  Clip warm = clip;
  // Half a stop of exposure and 800 of temperature sit on the reference clip alone, with the same
  // footage on both sides, so the match has to recover these numbers.
  warm.grade = ColorGrade{0.5, 1, 1, 800, 0};
  ColorGrade matched = TA::matchBalance(bars, clip, bars, warm);
  EXPECT_NEAR(matched.exposure, 0.5, 0.05);
  EXPECT_NEAR(matched.temperature, 800, 40);
  // The measured grade gives the same statistics as the reference's own.
  EXPECT_EQ(matched.temperature, std::round(matched.temperature));
  // Temperature comes back as a whole number and tint to one decimal.
  EXPECT_EQ(matched.tint * 10, std::round(matched.tint * 10));

  // A still as the reference is measured from its file.
  MediaAsset still = MediaInspector::inspect(testing::fixture("still.png"), std::nullopt);
  // Without this the checks below could pass on the path for moving footage.
  ASSERT_TRUE(still.isImage);
  // The still shares nothing with the bars, so the test asks just that the grade stays in its
  // intervals.
  ColorGrade toStill = TA::matchBalance(bars, clip, still, clipOf(still, 0, 2));
  EXPECT_GE(toStill.exposure, -5);
  EXPECT_LE(toStill.exposure, 5);
  EXPECT_GE(toStill.saturation, 0);
  EXPECT_LE(toStill.saturation, 3);
  // With the file gone, the match must raise an error and not fall back to some grade.
  still.path = (takes() / "gone.png").string();
  EXPECT_THROW(TA::matchBalance(bars, clip, still, clipOf(still, 0, 2)), KorvessanError);

  // A target out of reach ends at its interval's end, never beyond.
  Clip bright = clip;
  bright.grade = ColorGrade{0, 1, 1, 0, 0};
  Clip dark = clip;
  dark.grade = ColorGrade{-5, 1, 1, 0, 0};
  // The reference sits at -5, the end of the exposure interval, so the search has to arrive within
  // 0.1 of that end without passing it.
  ColorGrade darkest = TA::matchBalance(bars, bright, bars, dark);
  EXPECT_GE(darkest.exposure, -5);
  EXPECT_LE(darkest.exposure, -4.9);
  EXPECT_GE(darkest.contrast, 0.5);
  EXPECT_LE(darkest.contrast, 2);
}

}  // namespace
}  // namespace korvessan
