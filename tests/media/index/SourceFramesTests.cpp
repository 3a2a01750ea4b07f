/*
 * Reads pictures out of video files and checks that they are the exact frames shown at the asked
 * times, then covers scaling, brightness and writing PNG and JPEG files. The clips come from
 * ffmpeg with the frame number written as a grey level, so the mean grey of a picture tells which
 * frame was decoded. Steps and Ramp each make such a clip in a folder of their own. Refusals are
 * provoked by altering a copy of the take or the file itself, and are told apart by their error
 * codes.
 */
#include "media/MediaFixtures.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <numeric>

namespace korvessan::SourceFrames {
namespace {

namespace fs = std::filesystem;

// Reads the green byte of each RGBA pixel, which is enough because the clips are grey. An empty
// picture would give NaN.
double meanGrey(const vision::Picture& p) {
  double sum = 0;
  for (size_t i = 0; i < p.rgba.size(); i += 4) sum += p.rgba[i + 1];
  return sum / (p.rgba.size() / 4);
}

// Two seconds at 10 frames a second, frame n at grey level 10 n.
struct Steps {
  korvessan::testing::TestFolder folder;
  MediaAsset take;
  Steps() {
    const fs::path file = folder / "steps.mov";
    // Both chroma planes at 128 mean no colour. The encoding is lossy, which the tolerance on the
    // grey level allows for.
    korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=black:size=320x180:rate=10:duration=2", "-vf",
                                "geq=lum='10*N':cb=128:cr=128", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "10",
                                file.string()});
    take = MediaInspector::inspect(file, std::nullopt);
    take.name = "steps";
  }
};

TEST(SourceFrames, ExactFramesInTheAskedOrderClampedIntoTheTakeAndScaledToFit) {
  Steps steps;
  const struct {
    double time;
    // At ten frames a second 0.55 s falls in frame 5, shown from 0.5 to 0.6. Times before the
    // start and NaN give frame 0, and times past the end give the last, 19. The order is mixed and
    // 0.55 comes twice, so answers must follow the asked order, not the decoding order.
    int frame;
  } cases[] = {{0.05, 0}, {0.55, 5}, {-1, 0}, {99, 19}, {1.0, 10}, {0.55, 5}, {NAN, 0}, {1.999, 19}};
  std::vector<double> times;
  for (const auto& c : cases) times.push_back(c.time);
  const std::vector<vision::Picture> pictures = images(steps.take, times, 160, 0.125);
  ASSERT_EQ(pictures.size(), times.size());
  // Luma 16 to 235 is stretched to 0 to 255: frame 5 has luma 50 and comes out at (50 - 16) · 255
  // / 219, about 39.6. Frame 0 lies below black and is held at 0. Neighbouring frames differ by
  // about 11.6, so a tolerance of 4 tells them apart.
  for (size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(times[i]);
    EXPECT_EQ(pictures[i].width, 160);
    EXPECT_EQ(pictures[i].height, 90);
    // Video levels: grey 16 is black.
    EXPECT_NEAR(meanGrey(pictures[i]), std::max(0.0, (10 * cases[i].frame - 16) * 255.0 / 219), 4);
  }
  EXPECT_TRUE(images(steps.take, {}, 160, 0).empty());
  // The limit of 1000 is above the clip's width, and the picture must not be enlarged.
  const vision::Picture whole = image(steps.take, 1.25, 1000);
  EXPECT_EQ(whole.width, 320);
  EXPECT_EQ(whole.height, 180);
}

// One reader asked in turn reads on, seeks back and seeks far, each answer
// the exact frame a fresh read gives.
TEST(SourceFrames, OneReaderAskedInTurnGivesTheFramesOfFreshReads) {
  korvessan::testing::TestFolder folder;
  const fs::path file = folder / "long.mov";
  // Six seconds at 8 frames a second, frame n at luma 16 + 4 n; a key frame every 2.5 s.
  korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=black:size=320x180:rate=8:duration=6", "-vf",
                              "geq=lum='16+4*N':cb=128:cr=128", "-c:v", "libx264", "-g", "20", "-pix_fmt", "yuv420p",
                              "-crf", "10", file.string()});
  MediaAsset take = MediaInspector::inspect(file, std::nullopt);
  take.name = "long";
  // The same reader serves all the turns, so each one starts from wherever the last left the
  // decoder.
  Reader reader(take);
  const struct {
    std::vector<double> times;
    // The frame is the time multiplied by 8 and rounded down: 1.9 s is 15.2, so frame 15. Key
    // frames fall on 0, 20 and 40, which makes the step from the end back to 2.6 s land just after
    // one.
    std::vector<int> frames;
  } turns[] = {
      {{0.0, 0.3, 0.6}, {0, 2, 4}},     // from the start
      {{1.0, 1.9}, {8, 15}},            // on from there
      {{0.2}, {1}},                     // back
      {{5.1, 5.9, 99}, {40, 47, 47}},   // far ahead, then clamped to the last
      {{2.6, 3.0}, {20, 24}},           // back across a key frame
      {{3.1, 3.1, 3.2}, {24, 24, 25}},  // on, one time twice
  };
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.times.front());
    const std::vector<Frame> got = reader.frames(turn.times, 160);
    const std::vector<vision::Picture> fresh = images(take, turn.times, 160, 0);
    ASSERT_EQ(got.size(), turn.frames.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(turn.times[i]);
      // One frame is about 4.7 grey levels from the next, so a tolerance of 2 still catches a slip
      // of one frame.
      EXPECT_NEAR(meanGrey(*got[i]), 4 * turn.frames[i] * 255.0 / 219, 2);
      // The bytes must match too, so the route taken to a frame can't change its pixels.
      EXPECT_EQ(got[i]->rgba, fresh[i].rgba);
    }
  }
  EXPECT_EQ(reader.frames({}, 160).size(), 0u);
}

TEST(SourceFrames, PicturesComeUpright) {
  MediaAsset take = MediaInspector::inspect(korvessan::testing::fixture("rotated.mov"), std::nullopt);
  // Upright the picture is 72 × 128. The limit of 64 applies to the longer side, which halves it
  // to 36 × 64.
  const vision::Picture picture = image(take, 0.5, 64);
  // Stored 128 × 72 with a quarter turn: shown standing.
  EXPECT_EQ(picture.width, 36);
  EXPECT_EQ(picture.height, 64);
}

TEST(SourceFrames, AChangedFileACancelAndAnUnreadableFrameAreRefused) {
  Steps steps;
  std::stop_source stop;
  // The stop is asked for before the read begins, so the call must throw although it has done no
  // work yet.
  stop.request_stop();
  try {
    images(steps.take, {0.5}, 160, 0, stop.get_token());
    FAIL() << "a cancelled read answered";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "cancelled");
  }
  MediaAsset changed = steps.take;
  // One byte more than the file has on disk is enough to be refused. The change is made to a copy
  // because the original take is used again below.
  changed.fileSize += 1;
  try {
    image(changed, 0.5, 160);
    FAIL() << "a changed file was read";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "source_changed");
  }
  // A file spoilt in place, its size and time as recorded: the read fails and names the take.
  {
    std::error_code ignored;
    const fs::path file = steps.take.path;
    // Size and time are put back after the overwrite so that the check for a changed file passes
    // and the failure comes from decoding.
    const auto time = fs::last_write_time(file);
    const auto size = fs::file_size(file);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << std::string(size, 'x');
    }
    fs::last_write_time(file, time);
    try {
      image(steps.take, 0.5, 160);
      FAIL() << "a spoilt file gave a frame";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "frame_unreadable");
      // Finding the text at position 0 is a test of how the message begins; the reason after it is
      // left open.
      EXPECT_EQ(e.message().rfind("Couldn't read a frame of steps: ", 0), 0u) << e.message();
    }
  }
}

TEST(SourceFrames, ScalingKeepsTheShapeAndLeavesSmallPicturesAlone) {
  const struct {
    // 1920 × 1080 shrinks by 6 to 320 × 180, and 300 × 200 already fits. For 4000 × 1 the height
    // works out at 0.08 and is raised to 1, since a picture needs at least one row and one column.
    int w, h, max, outW, outH;
  } cases[] = {{1920, 1080, 320, 320, 180}, {300, 200, 320, 300, 200}, {4000, 1, 320, 320, 1}, {1, 4000, 320, 1, 320}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    vision::Picture p{c.w, c.h, std::vector<unsigned char>(size_t(c.w) * c.h * 4, 200)};
    const vision::Picture s = scaled(p, c.max);
    EXPECT_EQ(s.width, c.outW);
    EXPECT_EQ(s.height, c.outH);
    EXPECT_EQ(s.rgba.size(), size_t(c.outW) * c.outH * 4);
    EXPECT_EQ(s.rgba[0], 200);
  }
}

// Two lossless seconds at 24 frames a second, frame n at luma 16 + 4 n.
struct Ramp {
  korvessan::testing::TestFolder folder;
  MediaAsset take;
  Ramp() {
    const fs::path file = folder / "ramp.mkv";
    korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=black:size=320x180:rate=24:duration=2", "-vf",
                                "geq=lum='16+4*N':cb=128:cr=128", "-c:v", "ffv1", "-pix_fmt", "yuv420p",
                                file.string()});
    take = MediaInspector::inspect(file, std::nullopt);
    take.id = "ramp-id";
    take.name = "ramp";
  }
  // The 16 added to the luma is video black and drops out, so frame 12 is expected at 4 · 12 · 255
  // / 219, about 55.9.
  static double grey(int frame) { return 4.0 * frame * 255 / 219; }
};

TEST(SourceFrames, EachTimeGetsTheFrameShownThereAndOneDecodeServesRepeats) {
  Ramp ramp;
  // At 24 frames a second 0.5 s is frame 12. The other two times are clamped to frames 0 and 47.
  const std::vector<Frame> got = frames(ramp.take, {0.5, -1, 100, 0.5}, 320, 0);
  ASSERT_EQ(got.size(), 4u);
  const int expected[] = {12, 0, 47, 12};
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(meanGrey(*got[i]), Ramp::grey(expected[i]), 2);
  }
  // Decoded once: both asks hold the one picture.
  EXPECT_EQ(got[0].get(), got[3].get());
  // Nothing asked opens nothing, not even a file that is gone.
  MediaAsset gone = ramp.take;
  gone.path = (ramp.folder / "missing.mkv").string();
  EXPECT_TRUE(frames(gone, {}, 320, 0).empty());
}

TEST(SourceFrames, TheFrameToolWritesAPngAndRefusesTimesOutsideTheTake) {
  Ramp ramp;
  const fs::path png = ramp.folder / "out" / "frame.png";
  // A time equal to the length is accepted, and the "out" folder doesn't exist until this call
  // makes it.
  const JSONValue answer = frame(ramp.take, 2.0, png, 160);
  // Eight is the number of fields checked one by one below, so an added field shows up here.
  EXPECT_EQ(answer.size(), 8u);
  EXPECT_EQ(answer["timecode"], "00:02:00");
  EXPECT_EQ(answer["assetID"], "ramp-id");
  EXPECT_EQ(answer["take"], "ramp");
  EXPECT_EQ(answer["time"], 2.0);
  EXPECT_EQ(answer["source"], true);
  EXPECT_EQ(answer["path"], png.string());
  const JSONValue probe = korvessan::testing::ffprobe(png);
  EXPECT_EQ(probe["streams"][0]["width"], answer["width"]);
  EXPECT_EQ(probe["streams"][0]["height"], answer["height"]);
  EXPECT_EQ(answer["width"], 160);

  // Unlike the reads above, this call refuses times outside the take instead of clamping them. NaN
  // compares false with both ends, so a plain range test would miss it.
  for (double t : {2.01, -0.01, double(NAN), double(INFINITY)}) {
    SCOPED_TRACE(t);
    try {
      frame(ramp.take, t, png, 160);
      FAIL();
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_time");
      EXPECT_EQ(e.message(), "time must be inside the take, 0–2.00 s.");
    }
  }
  MediaAsset sound = MediaInspector::inspect(korvessan::testing::fixture("sound.wav"), std::nullopt);
  sound.name = "tone";
  try {
    frame(sound, 0.5, png, 160);
    FAIL();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "no_picture");
    EXPECT_EQ(e.message(), "tone has no picture.");
  }
  // Touched after import: the file check refuses it.
  fs::last_write_time(ramp.take.path, fs::last_write_time(ramp.take.path) + std::chrono::seconds(5));
  // The size is as before, so the modification time alone has to cause the refusal.
  try {
    frame(ramp.take, 1, png, 160);
    FAIL();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "source_changed");
  }
}

TEST(SourceFrames, LuminanceIsTheMeanGreyOfAThumbnail) {
  const struct {
    unsigned char level;
    double expected;
  } cases[] = {{0, 0}, {255, 1}, {51, 0.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.level));
    vision::Picture p{200, 100, std::vector<unsigned char>(200 * 100 * 4, c.level)};
    EXPECT_NEAR(luminance(p), c.expected, 0.005);
  }
  // An empty picture has no pixels to average and gets the middle value.
  EXPECT_EQ(luminance(vision::Picture{}), 0.5);
}

TEST(SourceFrames, AJpegIsWrittenAtItsQualityAndAFailedWriteLeavesTheOldOneWhole) {
  korvessan::testing::TestFolder folder;
  vision::Picture noise{640, 360, std::vector<unsigned char>(640 * 360 * 4)};
  uint32_t seed = 7;
  // A fixed seed gives the same noise in each run; unsigned overflow wraps and is meant to. Noise
  // compresses badly, so the file is far larger than the limit of 4096 bytes set below, and
  // quality shows in its size.
  for (auto& b : noise.rgba) b = static_cast<unsigned char>((seed = seed * 1664525u + 1013904223u) >> 24);
  const fs::path target = folder / "deep" / "sheet.jpg";
  writeJPEG(noise, target, 0.95);
  const JSONValue probe = korvessan::testing::ffprobe(target);
  EXPECT_EQ(probe["streams"][0]["codec_name"], "mjpeg");
  EXPECT_EQ(probe["streams"][0]["width"], 640);
  const auto good = fs::file_size(target);
  writeJPEG(noise, folder / "low.jpg", 0.3);
  EXPECT_LT(fs::file_size(folder / "low.jpg"), good);

  // A write cut short (the file-size limit stands in for a full disk).
  struct rlimit before {};
  getrlimit(RLIMIT_FSIZE, &before);
  // Going over the file-size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write fail with an error instead.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  // Only the soft limit is lowered, since an ordinary process may raise that again up to the hard
  // one.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  bool failed = false;
  try {
    writeJPEG(noise, target, 0.95);
  } catch (const KorvessanError& e) {
    failed = true;
    EXPECT_EQ(e.code(), "image_write_failed");
    EXPECT_EQ(e.message(), "Cannot finish sheet.jpg.");
  }
  // Limit and handler are put back before the checks that follow, because they hold for the whole
  // process and ffprobe is started next.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(failed);
  EXPECT_EQ(fs::file_size(target), good);
  EXPECT_EQ(korvessan::testing::ffprobe(target)["streams"][0]["width"], 640);
  // No temporary sibling is left behind.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(target.parent_path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace korvessan::SourceFrames
