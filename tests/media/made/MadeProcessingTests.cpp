/*
 * Runs the processing of made clips end to end and reads the results back with ffprobe: opening a
 * source and listing its frames, the steps of a pass, the writer, the in-between pictures, the
 * export of a range and the removal of sound. The clip helper makes each input on first use and
 * keeps it in the shared fixture folder for the tests that follow. Outputs go to a folder of each
 * test's own, where hiddenFiles looks for leftovers of a pass. Failures are compared through
 * errorCode, by code and often by message. The direct writer test shows the order of calls:
 * construct, addSound, start, append, finish.
 */
#include "media/MediaFixtures.hpp"
#include "media/made/Interpolation.hpp"
#include "media/made/MadeProcessing.hpp"
#include "media/made/MadeSource.hpp"
#include "media/made/MadeWriter.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

namespace korvessan::MadeProcessing {
namespace {

namespace fs = std::filesystem;
using korvessan::testing::ffmpeg;
using korvessan::testing::ffprobe;
using korvessan::testing::fixture;
using korvessan::testing::TestFolder;

// Clips made once for these tests, in the shared fixture folder.
fs::path clip(const std::string& name) {
  // One lock for all names, so two threads can't both find a clip missing and write it at once. It
  // covers this process alone.
  static std::mutex lock;
  std::lock_guard guard(lock);
  fs::path out = korvessan::testing::fixtureFolder() / ("made-" + name);
  // A clip already there is returned as it is, so a changed recipe has no effect until the old
  // file is gone. A new name needs its own branch below, or the path comes back with no file made.
  if (fs::exists(out)) return out;
  const std::string x264 = "libx264";
  if (name == "bframes.mp4") {
    // 24 fps with B-frames: stored in decode order, shown in presentation order.
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=24:duration=1", "-c:v", x264, "-bf", "3", "-g", "12",
            "-pix_fmt", "yuv420p", out.string()});
  } else if (name == "hd.mov") {
    // The tags name SMPTE 170M, where HD pictures usually carry BT.709, so a test can tell tags
    // copied from the source from a default chosen by size.
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=24", "-frames:v", "3", "-c:v", x264, "-pix_fmt",
            "yuv420p", "-color_primaries", "smpte170m", "-color_trc", "smpte170m", "-colorspace", "smpte170m",
            out.string()});
  } else if (name == "square.mov") {
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1000x1000:rate=24", "-frames:v", "2", "-c:v", x264, "-pix_fmt",
            "yuv420p", out.string()});
  } else if (name == "small-sound.mov") {
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=24:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000:duration=1", "-c:v", x264, "-pix_fmt", "yuv420p", "-c:a", "aac",
            "-shortest", out.string()});
  } else if (name == "six.mov") {
    // Six channels stored with no layout at all: raw samples into a movie.
    fs::path raw = korvessan::testing::fixtureFolder() / "made-six.raw";
    // Raw s16le has no header, so channel count, rate and layout are all lost on the way; the next
    // command has to state the first two again.
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=1", "-ac", "6", "-f", "s16le",
            raw.string()});
    // ffmpeg would otherwise guess a layout from the six channels; -guess_layout_max 0 forbids it.
    // Being an input option, it must stand before the -i it applies to.
    ffmpeg({"-f",
            "lavfi",
            "-i",
            "testsrc2=size=64x64:rate=24:duration=1",
            "-guess_layout_max",
            "0",
            "-f",
            "s16le",
            "-ar",
            "48000",
            "-ac",
            "6",
            "-i",
            raw.string(),
            "-c:v",
            x264,
            "-pix_fmt",
            "yuv420p",
            "-c:a",
            "pcm_s16le",
            "-shortest",
            out.string()});
  } else if (name == "portrait.mov") {
    ffmpeg({"-f",        "lavfi",     "-i",        "testsrc2=size=1080x1920:rate=24",
            "-f",        "lavfi",     "-i",        "sine=sample_rate=48000:duration=1",
            "-frames:v", "2",         "-c:v",      x264,
            "-preset",   "ultrafast", "-pix_fmt",  "yuv420p",
            "-c:a",      "aac",       "-shortest", out.string()});
  } else if (name == "small.mov") {
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=24", "-frames:v", "3", "-c:v", x264, "-pix_fmt", "yuv420p",
            out.string()});
  }
  return out;
}

// The answer points into the probe passed in, so the probe must be kept in a variable for as long
// as the stream is read. Null means that there is no stream of that type, which the tests for
// missing sound rely on.
const JSONValue* streamOf(const JSONValue& probe, const std::string& type) {
  for (const JSONValue& s : probe["streams"])
    if (s.value("codec_type", "") == type) return &s;
  return nullptr;
}

// An empty string means that nothing was thrown, so a comparison with an expected code fails by
// itself; the message is then left as it was from the call before. Exceptions other than
// KorvessanError pass through and fail the test.
std::string errorCode(const std::function<void()>& body, std::string* message = nullptr) {
  try {
    body();
  } catch (const KorvessanError& e) {
    if (message) *message = e.message();
    return e.code();
  }
  return "";
}

// A name that starts with a dot counts as hidden. The tests expect none of these once a pass has
// ended, whether it finished, failed or was cancelled.
std::vector<fs::path> hiddenFiles(const fs::path& folder) {
  std::vector<fs::path> hidden;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().front() == '.') hidden.push_back(entry.path());
  return hidden;
}

TEST(MadeSource, ListsFramesInPresentationOrderWithoutDecoding) {
  const Source source = Source::open(clip("bframes.mp4"));
  EXPECT_EQ(source.natural, (Size{96, 64}));
  EXPECT_EQ(source.orientation, 1);
  EXPECT_DOUBLE_EQ(source.frameDuration.seconds(), 1.0 / 24);
  // A range reaching past both ends is cut to the clip: one second at 24 fps gives 24 frames. With
  // B-frames in the file, listing them in stored order would make the times below go backwards.
  const std::vector<Frame> all = source.frames(-5, 50);
  ASSERT_EQ(all.size(), 24u);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_GT(all[i].time, all[i - 1].time);
  // A hundredth of a second inside a frame answers that frame alone.
  const double middle = source.seconds(all[10].time) + 0.5 / 24;
  const std::vector<Frame> one = source.frames(middle, middle + 0.01);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].time, all[10].time);
  // The end is exclusive: 0.125 s is exactly where the fourth frame starts, and that one stays
  // out.
  const std::vector<Frame> three = source.frames(0, 0.125);
  EXPECT_EQ(three.size(), 3u);
  std::string message;
  EXPECT_EQ(errorCode([&] { source.frames(3, 4); }, &message), "invalid_range");
  EXPECT_EQ(message, "That range is outside the take, which is 1.00 s long.");
  EXPECT_EQ(errorCode([&] { Source::open(fixture("sound.wav")); }, &message), "no_picture");
  EXPECT_EQ(message, "sound.wav has no picture.");
  EXPECT_EQ(errorCode([&] { Source::open(korvessan::testing::fixtureFolder() / "gone.mov"); }, &message),
            "missing_media");
  EXPECT_EQ(message, "gone.mov isn't there anymore.");
  // Decoding gives the same frames, in the same order.
  auto reader = source.pictureReader(three, PixelFormat::rgba64);
  std::vector<int64_t> times;
  while (auto sample = reader->next()) times.push_back(sample->time);
  reader->check();
  // The reader must give the three chosen frames alone, though the decoder may need others of the
  // group to build them.
  EXPECT_EQ(times, (std::vector<int64_t>{three[0].time, three[1].time, three[2].time}));
}

// The result carries the written size, 1920 × 1080, three frames lasting 3/24 s, and the source's
// own 1280 × 720 beside it.
TEST(MadeProcess, SharpensIntoTenBitHevcWithTheSourceTags) {
  TestFolder folder;
  const fs::path out = folder / "shot.mov";
  std::vector<double> reports;
  Steps steps;
  steps.sharpenTo = Size{1920, 1080};
  const Result result = process(clip("hd.mov"), steps, out, [&](double f) { reports.push_back(f); });
  EXPECT_EQ(result, (Result{1920, 1080, 3, 3.0 / 24, true, Size{1280, 720}}));
  const JSONValue probe = ffprobe(out);
  const JSONValue* video = streamOf(probe, "video");
  ASSERT_TRUE(video);
  EXPECT_EQ((*video)["codec_name"], "hevc");
  // Main 10 and yuv420p10le together show that ten bits were really written, although the source
  // has eight.
  EXPECT_EQ((*video)["profile"], "Main 10");
  EXPECT_EQ((*video)["pix_fmt"], "yuv420p10le");
  // QuickTime expects HEVC in a movie under the tag hvc1, so the codec name alone wouldn't show
  // that the file plays there.
  EXPECT_EQ((*video)["codec_tag_string"], "hvc1");
  EXPECT_EQ((*video)["width"], 1920);
  EXPECT_EQ((*video)["height"], 1080);
  EXPECT_EQ((*video)["color_primaries"], "smpte170m");
  EXPECT_EQ((*video)["color_transfer"], "smpte170m");
  EXPECT_EQ((*video)["color_space"], "smpte170m");
  ASSERT_FALSE(reports.empty());
  // Progress may repeat a value but must not go back, and the last report has to be exactly 1, not
  // just close to it.
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i], reports[i - 1]);
  EXPECT_EQ(reports.back(), 1.0);
  EXPECT_TRUE(hiddenFiles(folder.path()).empty());

  steps.sharpenTo = Size{1920, 1080};
  // sharpenTo is a box to fit, not a shape to fill: 1000 × 1000 in 1920 × 1080 grows by 1.08, the
  // smaller of the two ratios, to 1080 × 1080.
  const Result square = process(clip("square.mov"), steps, folder / "square.mov");
  EXPECT_EQ(square.width, 1080);
  EXPECT_EQ(square.height, 1080);
  const JSONValue squareProbe = ffprobe(folder / "square.mov");
  EXPECT_EQ((*streamOf(squareProbe, "video"))["width"], 1080);
}

// Slow motion puts factor - 1 pictures between neighbours and none after the last, so n frames
// become (n - 1) × factor + 1: three at 2 give 5, two at 4 give 5. A join frame is dropped from
// that finished row, hence 4; dropping it from the three source frames first would leave 3.
TEST(MadeProcess, SlowMotionAndJoinFramesCountAsPlanned) {
  TestFolder folder;
  struct Case {
    double end;  // of a range from 0 of a 24 fps clip
    int factor;
    bool dropFirst, dropLast;
    int64_t want;
  };
  const fs::path input = clip("small-sound.mov");
  for (const Case& c :
       {Case{0.125, 2, false, false, 5}, Case{2.0 / 24, 4, false, false, 5}, Case{0.125, 2, false, true, 4},
        Case{0.125, 2, true, false, 4}, Case{0.125, 1, false, false, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.end << " x" << c.factor << " first " << c.dropFirst << " last "
                                      << c.dropLast);
    Steps steps;
    steps.range = std::make_pair(0.0, c.end);
    // A factor of 1 is refused as invalid, as tested below, so normal speed is asked for by
    // leaving the step unset.
    if (c.factor > 1) steps.slowMotion = c.factor;
    steps.dropFirstFrame = c.dropFirst;
    steps.dropLastFrame = c.dropLast;
    const fs::path out = folder / "slow.mov";
    const Result result = process(input, steps, out);
    EXPECT_EQ(result.frames, c.want);
    const JSONValue probe = ffprobe(out);
    EXPECT_EQ((*streamOf(probe, "video"))["nb_frames"], std::to_string(c.want));
    // Slow motion keeps no sound; at its own speed the sound is kept.
    EXPECT_EQ(streamOf(probe, "audio") != nullptr, c.factor == 1);
  }
  Steps one;
  // A hundredth of a second touches one frame. Dropping it leaves nothing, which must be an error
  // and not an empty movie; without the drop the same range gives that one frame.
  one.range = std::make_pair(0.0, 0.01);
  one.dropFirstFrame = true;
  std::string message;
  EXPECT_EQ(errorCode([&] { process(input, one, folder / "none.mov"); }, &message), "empty_range");
  EXPECT_EQ(message, "Dropping the join frame leaves nothing of this shot.");
  one.dropFirstFrame = false;
  EXPECT_EQ(process(input, one, folder / "one.mov").frames, 1);
  // The input doesn't exist, yet the error names the bad step: the steps must be checked before
  // the source is opened, or missing_media would come first.
  Steps bad;
  bad.slowMotion = 5;
  EXPECT_EQ(errorCode([&] { process(folder / "missing.mov", bad, folder / "x.mov"); }), "invalid_slow_motion");
  bad.slowMotion = 1;
  EXPECT_EQ(errorCode([&] { process(folder / "missing.mov", bad, folder / "x.mov"); }), "invalid_slow_motion");
  // The factor has to be cleared, or its error would hide the one about the size.
  bad.slowMotion.reset();
  bad.sharpenTo = Size{1, 1080};
  EXPECT_EQ(errorCode([&] { process(folder / "missing.mov", bad, folder / "x.mov"); }), "invalid_size");
}

TEST(MadeProcess, KeptSoundIsPcmCoveringTheWrittenFrames) {
  TestFolder folder;
  Steps steps;
  // At 24 fps these ends fall at 4.8 and 9.6 frames, inside a frame each time. The picture
  // therefore covers more than the 0.2 s asked for, and the sound is measured against the length
  // of the written frames, in samples at 48000 a second, not against the range.
  steps.range = std::make_pair(0.2, 0.4);
  const Result result = process(clip("small-sound.mov"), steps, folder / "kept.mov");
  const JSONValue probe = ffprobe(folder / "kept.mov");
  const JSONValue* audio = streamOf(probe, "audio");
  ASSERT_TRUE(audio);
  EXPECT_EQ((*audio)["codec_name"], "pcm_s24le");
  EXPECT_EQ((*audio)["sample_rate"], "48000");
  // Every sample under the frames, none past them.
  EXPECT_EQ((*audio)["duration_ts"].get<int64_t>(), std::llround(result.duration * 48000));

  const Result six = process(clip("six.mov"), Steps{}, folder / "six.mov");
  EXPECT_GT(six.frames, 0);
  const JSONValue sixProbe = ffprobe(folder / "six.mov");
  const JSONValue* sixAudio = streamOf(sixProbe, "audio");
  ASSERT_TRUE(sixAudio);
  EXPECT_EQ((*sixAudio)["channels"], 6);
  EXPECT_EQ((*sixAudio)["codec_name"], "pcm_s24le");
  // The source names no layout, so the output must not claim 5.1 just because there are six
  // channels. A stream without the field reads as an empty string here and passes.
  EXPECT_NE(sixAudio->value("channel_layout", ""), "5.1");
}

// The stored picture stays 128 wide and the matrix turns it when played, while the result answers
// 72 × 128 as a viewer sees it. Turning the pixels and keeping the matrix as well would turn it
// twice.
TEST(MadeProcess, AQuarterTurnKeepsItsMatrixAndAnswersTheShownSize) {
  TestFolder folder;
  const Result result = process(fixture("rotated.mov"), Steps{}, folder / "turned.mov");
  EXPECT_EQ(result.width, 72);
  EXPECT_EQ(result.height, 128);
  const JSONValue probe = ffprobe(folder / "turned.mov");
  const JSONValue* video = streamOf(probe, "video");
  ASSERT_TRUE(video);
  EXPECT_EQ((*video)["width"], 128);
  // Checked before it is indexed, since a movie without a matrix has no such list.
  ASSERT_TRUE(video->contains("side_data_list"));
  const JSONValue sourceProbe = ffprobe(fixture("rotated.mov"));
  EXPECT_EQ((*video)["side_data_list"][0]["displaymatrix"],
            (*streamOf(sourceProbe, "video"))["side_data_list"][0]["displaymatrix"]);
}

TEST(MadeProcess, ACancelledPassLeavesTheOldOutputAndNoTemporaryFile) {
  TestFolder folder;
  const fs::path out = folder / "shot.mov";
  { std::ofstream(out) << "the old shot"; }
  // The stop is asked for from the progress report, so the pass is already at work when it is
  // cancelled, without any timing in the test.
  std::stop_source stop;
  Steps steps;
  steps.slowMotion = 2;
  std::string message;
  EXPECT_EQ(errorCode(
                [&] {
                  process(
                      clip("small-sound.mov"), steps, out, [&](double) { stop.request_stop(); }, stop.get_token());
                },
                &message),
            "cancelled");
  // The old text must still be there in full, which shows that the pass doesn't write over the
  // output while it works.
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "the old shot");
  EXPECT_TRUE(hiddenFiles(folder.path()).empty());
  // A finished pass replaces it.
  process(clip("small-sound.mov"), Steps{}, out);
  EXPECT_TRUE(streamOf(ffprobe(out), "video"));
  EXPECT_TRUE(hiddenFiles(folder.path()).empty());
}

TEST(MadeWriter, ReplacesAFileAtTheOutputAndNamesWhatItCannotEncode) {
  TestFolder folder;
  Writer::Settings settings;
  settings.size = Size{64, 64};
  settings.path = folder / "tiny.mov";
  settings.size = Size{1, 1};
  std::string message;
  // The constructor itself refuses a size that can't be encoded, so no caller gets as far as
  // start. The codec is left at its default here, and the message names it as 10-bit HEVC.
  EXPECT_EQ(errorCode([&] { Writer writer(settings); }, &message), "encoder_unavailable");
  EXPECT_EQ(message, "This computer can't write 10-bit HEVC at 1 × 1.");
  settings.codec = Writer::Codec::h264High;
  EXPECT_EQ(errorCode([&] { Writer writer(settings); }, &message), "encoder_unavailable");
  EXPECT_EQ(message, "This computer can't write H.264 at 1 × 1.");
  EXPECT_FALSE(fs::exists(folder / "tiny.mov"));
  // A writer cancelled before it started leaves nothing behind.
  settings.size = Size{64, 64};
  {
    // The block ends the writer's life before the check, so its destructor has run too and mustn't
    // have left a file.
    Writer writer(settings);
    writer.cancel();
  }
  EXPECT_FALSE(fs::exists(folder / "tiny.mov"));
}

// A file already at the output goes; a link there goes itself, and what it
// points at stays. The movie ends where finish says: a longer sound is cut
// there, not run on past the picture.
TEST(MadeWriter, ReplacesWhatIsThereAndEndsTheSoundWithThePicture) {
  TestFolder folder;
  const fs::path kept = folder / "kept.txt";
  { std::ofstream(kept) << "kept"; }
  const fs::path out = folder / "shot.mov";
  // Opening the output for writing as it stands would follow the link and overwrite kept.txt; the
  // test tells that apart from removing the link.
  fs::create_symlink(kept, out);

  const Source source = Source::open(clip("small-sound.mov"));
  ASSERT_FALSE(source.audio.empty());
  const std::vector<Frame> frames = source.frames(0, 0.2);
  ASSERT_GE(frames.size(), 3u);
  Writer::Settings settings;
  settings.path = out;
  settings.container = Writer::Container::quickTime;
  settings.codec = Writer::Codec::h264High;
  settings.size = Size{64, 64};
  settings.bitrate = 200000;
  settings.fps = 24;
  // 2400 ticks a second at 24 fps make 100 ticks a frame, the step by which time grows below.
  settings.timescale = 2400;
  settings.preset = "ultrafast";
  Writer writer(settings);
  // The whole second of sound, for a few frames of picture.
  writer.addSound(source, source.audio.front(), 0, 1);
  writer.start();
  std::unique_ptr<PictureReader> reader = source.pictureReader(frames, PixelFormat::yuv420p);
  int64_t time = 0;
  while (std::optional<Sample> sample = reader->next()) {
    writer.append(writer.converted(sample->picture), time);
    time += 100;
  }
  ASSERT_GE(time, 300);
  // The end is one frame past the start of the last picture, so that picture keeps its full
  // length. Time holds exactly that after the loop.
  writer.finish(time);

  std::ifstream in(kept);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "kept");
  EXPECT_FALSE(fs::is_symlink(out));
  const JSONValue probe = ffprobe(out);
  const JSONValue* audio = streamOf(probe, "audio");
  ASSERT_TRUE(audio);
  // Ticks turned into samples: five frames end at 500, and 500 × 48000 / 2400 is 10000 samples, of
  // the 48000 that were added.
  EXPECT_EQ((*audio)["duration_ts"].get<int64_t>(), time * 48000 / 2400);
}

// The box is 32 wide and moves from 40 to 80, so halfway it starts at 60 and its centre lies at 60
// + 15.5; its rows, 48 to 79, centre on 63.5. A mere copy of either picture would be 20 pixels
// off, well outside the tolerance of 4.
TEST(MadeInterpolation, TheInBetweenBoxLiesHalfway) {
  const Size size{256, 128};
  auto frames = pool(rgba(size));
  auto boxAt = [&](int left) {
    Picture p = buffer(*frames);
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        const bool inside = x >= left && x < left + 32 && y >= 48 && y < 80;
        // Four 16-bit samples a pixel: the three colours are full or zero, and the fourth is full
        // everywhere.
        for (int c = 0; c < 3; ++c) p.row(y)[4 * x + c] = inside ? 65535 : 0;
        p.row(y)[4 * x + 3] = 65535;
      }
    return p;
  };
  Picture a = boxAt(40), b = boxAt(80);
  Interpolation interpolation(size, 2);
  std::vector<Picture> between = interpolation.frames(a, b);
  ASSERT_EQ(between.size(), 1u);
  double sum = 0, sx = 0, sy = 0;
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      double v = between[0].row(y)[4 * x];
      // Pixels under half brightness are left out, so that faint traces around the box don't pull
      // its centre away. Red alone is read, as the colours were drawn equal.
      if (v < 32768) continue;
      sum += v;
      sx += v * x;
      sy += v * y;
    }
  ASSERT_GT(sum, 0);
  EXPECT_NEAR(sx / sum, 60 + 15.5, 4);
  EXPECT_NEAR(sy / sum, 63.5, 4);
  // Factor 4 needs three pictures, at 1/4, 2/4 and 3/4 of the way. These fractions are exact in a
  // float, so plain equality works.
  EXPECT_EQ(Interpolation(size, 4).phases(), (std::vector<float>{0.25f, 0.5f, 0.75f}));
  std::string message;
  EXPECT_EQ(errorCode([&] { Interpolation(Size{31, 100}, 2); }, &message), "slow_motion_unsupported");
  EXPECT_EQ(message, "This computer can't make slow motion at 31 × 100.");
}

TEST(MadeRangeExport, FitsTheLimitsOrLeavesTheDestinationAlone) {
  TestFolder folder;
  const fs::path portrait = folder / "portrait.mp4";
  // The limit of 1280 is for the longer side, here the height: 1080 × 1920 shrinks by two thirds
  // to 720 × 1280. The clip has sound, and the export is expected to drop it.
  exportRange(clip("portrait.mov"), 0, 1, 1280, 16000000, portrait);
  const JSONValue probe = ffprobe(portrait);
  const JSONValue* video = streamOf(probe, "video");
  ASSERT_TRUE(video);
  EXPECT_EQ((*video)["codec_name"], "h264");
  EXPECT_EQ((*video)["profile"], "High");
  EXPECT_EQ((*video)["width"], 720);
  EXPECT_EQ((*video)["height"], 1280);
  EXPECT_EQ(streamOf(probe, "audio"), nullptr);
  EXPECT_EQ(std::stod((*video)["start_time"].get<std::string>()), 0.0);
  EXPECT_LE(static_cast<int64_t>(fs::file_size(portrait)), 16000000);
  EXPECT_FALSE(hasSound(portrait));

  // The limit of 1920 is above 640, and a picture smaller than the limit keeps its size.
  exportRange(clip("small.mov"), 0, 1, 1920, 16000000, folder / "small.mp4");
  const JSONValue smallProbe = ffprobe(folder / "small.mp4");
  const JSONValue* small = streamOf(smallProbe, "video");
  EXPECT_EQ((*small)["width"], 640);
  EXPECT_EQ((*small)["height"], 360);

  // H.264 carries HLG as Rec. 709; the range starts at zero whatever the take's own start.
  exportRange(fixture("hlg.mov"), 0.5, 1, 1280, 16000000, folder / "hlg.mp4");
  const JSONValue hlgProbe = ffprobe(folder / "hlg.mp4");
  EXPECT_EQ((*streamOf(hlgProbe, "video"))["color_transfer"], "bt709");
  EXPECT_EQ((*streamOf(hlgProbe, "video"))["color_primaries"], "bt709");

  const fs::path kept = folder / "kept.mp4";
  { std::ofstream(kept) << "what was there"; }
  std::string message;
  // 1000 bytes can't hold the range at any size tried, and the failure must come without touching
  // the file at the destination or leaving a temporary one.
  EXPECT_EQ(errorCode([&] { exportRange(clip("small.mov"), 0, 1, 1920, 1000, kept); }, &message), "range_too_large");
  EXPECT_EQ(message, "That range won't fit in 1.0 kB, even small. Try a shorter range.");
  std::ifstream in(kept);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "what was there");
  EXPECT_TRUE(hiddenFiles(folder.path()).empty());

  struct Bad {
    double start, end;
    int64_t side, bytes;
    const char* code;
  };
  // The input is missing, so these codes show that the numbers are checked before the file. NaN
  // needs its own case: it compares false with everything, so a test such as end <= start would
  // let it through.
  for (const Bad& b : {Bad{1, 1, 1280, 100, "invalid_range"}, Bad{2, 1, 1280, 100, "invalid_range"},
                       Bad{std::nan(""), 1, 1280, 100, "invalid_range"}, Bad{0, 1, 15, 100, "invalid_size"},
                       Bad{0, 1, 1280, 0, "invalid_size"}}) {
    SCOPED_TRACE(b.code);
    EXPECT_EQ(
        errorCode([&] { exportRange(folder / "missing.mov", b.start, b.end, b.side, b.bytes, folder / "o.mp4"); }),
        b.code);
  }
}

TEST(MadeSound, WithoutSoundKeepsThePicturePacketsAsTheyWere) {
  TestFolder folder;
  const fs::path out = folder / "quiet.mp4";
  withoutSound(fixture("patterns.mov"), out);
  // Equal hashes in the same order mean that the packets were copied; encoding the picture again
  // would change them even if it looked the same.
  auto hashes = [](const fs::path& file) {
    std::vector<std::string> list;
    for (const JSONValue& p : korvessan::testing::ffprobePackets(file))
      if (p.value("codec_type", "") == "video") list.push_back(p.value("data_hash", ""));
    return list;
  };
  const std::vector<std::string> before = hashes(fixture("patterns.mov"));
  // Two empty lists would be equal as well, so the source must be shown to have picture packets
  // first.
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(hashes(out), before);
  EXPECT_EQ(streamOf(ffprobe(out), "audio"), nullptr);
  EXPECT_TRUE(hasSound(fixture("patterns.mov")));
  EXPECT_FALSE(hasSound(out));
  // A missing file, or one that isn't a movie, answers false and doesn't throw.
  EXPECT_FALSE(hasSound(folder / "missing.mov"));
  { std::ofstream(folder / "text.mov") << "not a movie"; }
  EXPECT_FALSE(hasSound(folder / "text.mov"));
  std::string message;
  EXPECT_EQ(errorCode([&] { withoutSound(fixture("sound.wav"), folder / "none.mp4"); }, &message), "no_picture");
  EXPECT_EQ(message, "sound.wav has no picture to keep.");
  // The file from the first call is still there, and withoutSound refuses to replace it, unlike
  // process, which swaps in its finished output.
  EXPECT_EQ(errorCode([&] { withoutSound(fixture("patterns.mov"), out); }), "destination_exists");
}

}  // namespace
}  // namespace korvessan::MadeProcessing
