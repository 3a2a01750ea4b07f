/*
 * Inspects media files and compares the resulting assets with ffprobe's reading of the same files,
 * then checks which files are refused and with what code and message. The helpers at the top turn
 * ffprobe's JSON into the terms an asset uses, and expectAgreesWithFFprobe() walks both side by
 * side in stream order. Later tests cover links, thumbnails, PNG writing and checkedURL(), which
 * compares an asset recorded earlier with the file as it is now.
 */
#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <charconv>
#include <cmath>
#include <fstream>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::TestFolder;

// ffprobe gives some values as JSON numbers and others as text, such as a sample rate of "48000";
// both come out as a double.
double number(const JSONValue& v) {
  if (v.is_number()) return v.get<double>();
  std::string s = v.get<std::string>();
  double d = 0;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return d;
}

// Expects a fraction with a slash: "24/1" gives 24. "0/0", ffprobe's way of saying that there is
// no rate, gives 0 instead of a division by zero.
double rate(const std::string& fraction) {
  auto slash = fraction.find('/');
  double num = 0, den = 0;
  std::from_chars(fraction.data(), fraction.data() + slash, num);
  std::from_chars(fraction.data() + slash + 1, fraction.data() + fraction.size(), den);
  return den > 0 ? num / den : 0;
}

// A missing tag and the word "unknown" both mean that the file doesn't say, so both match an empty
// field in the asset.
std::optional<std::string> colourTag(const JSONValue& stream, const char* key) {
  if (!stream.contains(key)) return std::nullopt;
  std::string v = stream[key].get<std::string>();
  if (v == "unknown") return std::nullopt;
  return v;
}

// The first side data entry with a rotation decides. The sign is kept, so a quarter turn may be 90
// or -90.
int rotation(const JSONValue& stream) {
  if (!stream.contains("side_data_list")) return 0;
  for (const auto& side : stream["side_data_list"])
    if (side.contains("rotation")) return static_cast<int>(number(side["rotation"]));
  return 0;
}

// Turns ffprobe's three-letter code into the short tag an asset holds: "eng" becomes "en". No tag
// and "und" both give nothing. at() throws for other codes, so a fixture in a new language needs
// its entry here.
std::optional<std::string> bcp47(const JSONValue& stream) {
  if (!stream.contains("tags") || !stream["tags"].contains("language")) return std::nullopt;
  static const std::map<std::string, std::string> tags{{"eng", "en"}, {"fra", "fr"}};
  std::string code = stream["tags"]["language"].get<std::string>();
  if (code == "und") return std::nullopt;
  return tags.at(code);
}

// What ffprobe says of the file, stream by stream, against the asset.
void expectAgreesWithFFprobe(const MediaAsset& asset, const fs::path& file) {
  JSONValue probe = testing::ffprobe(file);
  // ffprobe prints the duration with six decimals, so nothing closer than a microsecond can be
  // asked for.
  EXPECT_NEAR(asset.duration.seconds(), number(probe["format"]["duration"]), 1e-6);
  // Positions in the asset's two lists. A stream of another kind, such as a timecode track, moves
  // neither, so the counts at the end also catch an asset that took one in.
  size_t v = 0, a = 0;
  for (const auto& stream : probe["streams"]) {
    // Track ids arrive as hexadecimal text: "0x2" read in base 16 gives 2. Without one, the stream
    // with index 0 is expected to have id 1.
    std::string type = stream["codec_type"].get<std::string>();
    // Containers without track ids count streams from 1.
    int32_t id = stream.contains("id") && stream["id"].is_string()
                     ? static_cast<int32_t>(std::stol(stream["id"].get<std::string>(), nullptr, 16))
                     : stream["index"].get<int32_t>() + 1;
    if (type == "video") {
      // Stops before an index past the end. ASSERT leaves only this helper; the calling test goes
      // on.
      ASSERT_LT(v, asset.video.size());
      const VideoStream& s = asset.video[v++];
      EXPECT_EQ(s.id, id);
      // The asset holds the upright size, so a quarter turn in either direction swaps the sides:
      // 128x72 as stored becomes 72x128. A half turn leaves them as they are.
      bool quarter = std::abs(rotation(stream)) == 90;
      EXPECT_EQ(s.width, quarter ? stream["height"].get<int64_t>() : stream["width"].get<int64_t>());
      EXPECT_EQ(s.height, quarter ? stream["width"].get<int64_t>() : stream["height"].get<int64_t>());
      // Rounded to float and widened again, so that exact equality holds for a rate kept at float
      // precision. 24/1 is unchanged by this; 30000/1001 would lose digits.
      EXPECT_EQ(s.frameRate, static_cast<double>(static_cast<float>(rate(stream["avg_frame_rate"]))));
      EXPECT_EQ(s.colorPrimaries, colourTag(stream, "color_primaries"));
      EXPECT_EQ(s.transferFunction, colourTag(stream, "color_transfer"));
    } else if (type == "audio") {
      ASSERT_LT(a, asset.audio.size());
      const AudioStream& s = asset.audio[a];
      EXPECT_EQ(s.id, id);
      // Index and label count the sound tracks alone: the first is 0 and "Audio 1", even when a
      // video stream comes before it.
      EXPECT_EQ(s.index, static_cast<int64_t>(a));
      EXPECT_EQ(s.label, "Audio " + std::to_string(a + 1));
      EXPECT_EQ(s.channels, stream["channels"].get<int64_t>());
      EXPECT_EQ(s.sampleRate, number(stream["sample_rate"]));
      EXPECT_EQ(s.language, bcp47(stream));
      EXPECT_EQ(s.settings, AudioSettings(false, 0));
      ++a;
    }
  }
  EXPECT_EQ(v, asset.video.size());
  EXPECT_EQ(a, asset.audio.size());
}

// Demands this exact code and message, so a change of wording shows up here. An exception of
// another type isn't caught and fails the test by itself.
void expectError(const std::function<void()>& f, const std::string& code, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "expected " << code;
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), code);
    EXPECT_EQ(e.message(), message);
  }
}

TEST(MediaInspector, MoviesAgreeWithFFprobe) {
  TestFolder thumbs;
  // hlg.mov isn't in the list because inspect() refuses HDR.
  for (std::string name : {"patterns.mov", "rotated.mov", "twosound.mov", "timecode.mov", "opengop.mov"}) {
    SCOPED_TRACE(name);
    fs::path file = fixture(name);
    MediaAsset asset = MediaInspector::inspect(file, thumbs.path());
    EXPECT_TRUE(asset.id.starts_with("asset-"));
    EXPECT_EQ(asset.name, name);
    EXPECT_EQ(asset.path, fs::canonical(file).string());
    EXPECT_EQ(asset.fileSize, static_cast<int64_t>(fs::file_size(file)));
    EXPECT_FALSE(asset.isImage);
    EXPECT_FALSE(asset.bookmark);
    expectAgreesWithFFprobe(asset, file);
    ASSERT_TRUE(asset.thumbnailPath);
    EXPECT_EQ(*asset.thumbnailPath, (thumbs.path() / (asset.id + ".png")).string());
    // The size is read from the written picture itself, so for rotated.mov the PNG must really be
    // 72 wide and 128 high.
    JSONValue png = testing::ffprobe(*asset.thumbnailPath)["streams"][0];
    // Fitted into 480x270 without enlarging, turned upright.
    EXPECT_EQ(png["width"].get<int>(), asset.video[0].width);
    EXPECT_EQ(png["height"].get<int>(), asset.video[0].height);
  }
}

TEST(MediaInspector, ReadsUprightSizeLanguagesAndSkipsOtherTracks) {
  // Passing no thumbnail folder asks for no thumbnail, and thumbnailPath stays empty.
  MediaAsset rotated = MediaInspector::inspect(fixture("rotated.mov"), std::nullopt);
  ASSERT_EQ(rotated.video.size(), 1u);
  EXPECT_EQ(rotated.video[0].width, 72);
  EXPECT_EQ(rotated.video[0].height, 128);
  EXPECT_EQ(rotated.video[0].colorPrimaries, "bt709");
  EXPECT_FALSE(rotated.thumbnailPath);

  MediaAsset two = MediaInspector::inspect(fixture("twosound.mov"), std::nullopt);
  ASSERT_EQ(two.audio.size(), 2u);
  EXPECT_EQ(two.audio[1].label, "Audio 2");
  EXPECT_EQ(two.audio[0].language, "en");
  EXPECT_EQ(two.audio[1].language, "fr");
  EXPECT_EQ(two.audio[1].channels, 2);
  EXPECT_EQ(two.audio[1].sampleRate, 44100);

  // The timecode track is a third stream in the file, yet must appear in neither list.
  MediaAsset timecode = MediaInspector::inspect(fixture("timecode.mov"), std::nullopt);
  EXPECT_EQ(timecode.video.size(), 1u);
  EXPECT_EQ(timecode.audio.size(), 1u);
}

TEST(MediaInspector, StillsAndSoundOnlyFiles) {
  TestFolder folder;
  fs::path thumbs = folder / "Thumbnails";
  fs::path still = fixture("still.png");
  MediaAsset image = MediaInspector::inspect(still, thumbs);
  EXPECT_TRUE(image.isImage);
  // A still has no length of its own and is given five seconds: 3000000 units at 600000 a second.
  EXPECT_EQ(image.duration, MediaTime(3000000, 600000));
  EXPECT_EQ(image.duration.value, 3000000);
  ASSERT_EQ(image.video.size(), 1u);
  EXPECT_EQ(image.video[0], VideoStream(0, 160, 90, 0));
  JSONValue probe = testing::ffprobe(still)["streams"][0];
  EXPECT_EQ(image.video[0].width, probe["width"].get<int64_t>());
  EXPECT_TRUE(image.audio.empty());
  ASSERT_TRUE(image.thumbnailPath);
  EXPECT_EQ(testing::ffprobe(*image.thumbnailPath)["streams"][0]["width"].get<int>(), 160);

  // A big still is brought within 480 pixels.
  fs::path big = folder / "big.png";
  // The width is the tighter limit: 480/1000 is 0.48, while 270/500 would allow 0.54. At 0.48 the
  // picture becomes 480x240.
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1000x500", "-frames:v", "1", big.string()});
  MediaAsset bigAsset = MediaInspector::inspect(big, thumbs);
  ASSERT_TRUE(bigAsset.thumbnailPath);
  JSONValue thumb = testing::ffprobe(*bigAsset.thumbnailPath)["streams"][0];
  EXPECT_EQ(thumb["width"].get<int>(), 480);
  EXPECT_EQ(thumb["height"].get<int>(), 240);

  // A folder of its own, because `thumbs` already exists by now. A file without a picture must not
  // even create the folder.
  fs::path soundThumbs = folder / "SoundThumbnails";
  MediaAsset sound = MediaInspector::inspect(fixture("sound.wav"), soundThumbs);
  EXPECT_TRUE(sound.video.empty());
  ASSERT_EQ(sound.audio.size(), 1u);
  EXPECT_FALSE(sound.thumbnailPath);
  EXPECT_FALSE(fs::exists(soundThumbs));
  expectAgreesWithFFprobe(sound, fixture("sound.wav"));
}

TEST(MediaInspector, RefusesWhatTheFilmCannotUse) {
  TestFolder folder;
  std::ofstream(folder / "notes.txt") << "not media at all\n";
  // Both lists name a real, playable movie. If the inspector followed them they would have a
  // duration, so the refusal shows that it doesn't open files named inside another.
  std::ofstream(folder / "list.m3u8") << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n"
                                      << fixture("patterns.mov").string() << "\n#EXT-X-ENDLIST\n";
  std::ofstream(folder / "list.ffconcat")
      << "ffconcat version 1.0\nfile '" << fixture("patterns.mov").string() << "'\n";
  // Only ImageMagick reads PCX: with untrusted image loaders blocked it is no image.
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=32x32", "-frames:v", "1", (folder / "picture.pcx").string()});
  // Made in two steps: a movie with a timecode track first, then a copy of its data stream alone.
  fs::path dataOnly = folder / "data.mov";
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=24:duration=1", "-c:v", "libx264", "-timecode",
                   "01:00:00:00", "-map", "0:v", "-t", "1", (folder / "tmp.mov").string()});
  testing::ffmpeg({"-i", (folder / "tmp.mov").string(), "-map", "0:d", "-c", "copy", dataOnly.string()});

  // Shared by the files that can't be read as media at all; the folder and the HDR movie have
  // messages of their own.
  const std::string noDuration = "The file has no finite playable duration.";
  struct Case {
    fs::path path;
    std::string code, message;
  } cases[] = {
      {folder.path(), "invalid_media", "Choose a regular video, audio, or image file."},
      {folder / "notes.txt", "invalid_media", noDuration},
      {folder / "list.m3u8", "invalid_media", noDuration},
      {folder / "list.ffconcat", "invalid_media", noDuration},
      {folder / "picture.pcx", "invalid_media", noDuration},
      {fixture("hlg.mov"), "hdr_not_supported",
       "hlg.mov is HDR. Korvessan works in SDR: bring it into a film as footage and Korvessan makes an SDR copy."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    expectError([&] { MediaInspector::inspect(c.path, std::nullopt); }, c.code, c.message);
  }
  // A timecode track alone has no playable stream.
  try {
    MediaInspector::inspect(dataOnly, std::nullopt);
    ADD_FAILURE() << "a data-only file was taken";
  } catch (const KorvessanError& e) {
    // Either code will do: the test asks that the file is refused, not at which step.
    EXPECT_TRUE(e.code() == "unsupported_media" || e.code() == "invalid_media") << e.code();
  }
  EXPECT_THROW(MediaInspector::inspect(folder / "missing.mov", std::nullopt), KorvessanError);
}

TEST(MediaInspector, SecondVideoTrackInHLGIsRefused) {
  TestFolder folder;
  fs::path mixed = folder / "mixed.mov";
  // The SDR picture is mapped first and the HLG one second, so an inspection that looked only at
  // the first video track would let this file through.
  testing::ffmpeg({"-i", fixture("patterns.mov").string(), "-i", fixture("hlg.mov").string(), "-map", "0:v", "-map",
                   "1:v", "-c", "copy", mixed.string()});
  expectError([&] { MediaInspector::inspect(mixed, std::nullopt); }, "hdr_not_supported",
              "mixed.mov is HDR. Korvessan works in SDR: bring it into a film as footage and Korvessan makes an SDR "
              "copy.");
}

TEST(MediaInspector, SymbolicLinksRecordTheFileTheyPointTo) {
  TestFolder folder;
  fs::create_symlink(fixture("patterns.mov"), folder / "link.mov");
  MediaAsset asset = MediaInspector::inspect(folder / "link.mov", std::nullopt);
  // Name and path both come from the link's target; "link.mov" is recorded nowhere.
  EXPECT_EQ(asset.name, "patterns.mov");
  EXPECT_EQ(asset.path, fs::canonical(fixture("patterns.mov")).string());
}

// Sets the modification time alone; UTIME_OMIT leaves the access time as it is. 1700000000.25 is
// split into 1700000000 seconds and 250000000 nanoseconds. floor() keeps the nanoseconds from
// going negative, also for times before 1970.
void setModified(const fs::path& file, double seconds) {
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(std::floor(seconds));
  times[1].tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(MediaInspector, CheckedURLRefusesChangedFiles) {
  TestFolder folder;
  fs::path file = folder / "take.mov";
  // A copy, because the test changes the file's time and finally removes it, while the fixture is
  // shared with other tests.
  fs::copy_file(fixture("patterns.mov"), file);
  // Must come before inspect(), which records the time that the later checks are measured from.
  setModified(file, 1700000000.25);
  MediaAsset asset = MediaInspector::inspect(file, std::nullopt);
  EXPECT_EQ(MediaInspector::checkedURL(asset), fs::path(asset.path));

  const std::string changed = "take.mov has changed since import. Relink or import the changed file explicitly.";
  setModified(file, 1700000000.255);  // 5 ms later: the same file
  EXPECT_EQ(MediaInspector::checkedURL(asset), fs::path(asset.path));
  setModified(file, 1700000000.27);  // 20 ms later: changed
  expectError([&] { MediaInspector::checkedURL(asset); }, "source_changed", changed);
  // Back to the recorded time, so that the checks below pass or fail for their own reason only.
  setModified(file, 1700000000.25);

  MediaAsset bookmarked = asset;
  bookmarked.bookmark = std::vector<uint8_t>{1, 2, 3};  // never resolves here: the path decides
  EXPECT_EQ(MediaInspector::checkedURL(bookmarked), fs::path(asset.path));

  // The time matches and only the recorded size is one byte off; that alone must be enough to
  // refuse the file.
  MediaAsset grown = asset;
  grown.fileSize += 1;
  expectError([&] { MediaInspector::checkedURL(grown); }, "source_changed", changed);

  // Access over several assets fails as soon as one changed.
  EXPECT_NO_THROW(MediaAccess({asset, asset}));
  // The unchanged asset comes first, so passing requires looking beyond the first in the list.
  expectError([&] { MediaAccess({asset, grown}); }, "source_changed", changed);
  EXPECT_TRUE(MediaAccess({asset}).urls().empty());

  fs::remove(file);
  // A file that is gone is an error as well, though its code isn't fixed here.
  EXPECT_THROW(MediaInspector::checkedURL(asset), KorvessanError);
}

TEST(MediaInspector, WritePNG) {
  TestFolder folder;
  PixelImage image;
  image.width = 4;
  image.height = 2;
  image.bands = 4;
  // One byte for each band of each pixel: 4 x 2 x 4 makes 32. The buffer has to match the three
  // sizes set above.
  image.pixels.assign(4 * 2 * 4, 200);
  fs::path file = folder / "frame.png";
  MediaInspector::writePNG(image, file);
  JSONValue probe = testing::ffprobe(file)["streams"][0];
  EXPECT_EQ(probe["codec_name"], "png");
  EXPECT_EQ(probe["width"], 4);
  EXPECT_EQ(probe["height"], 2);
  // The parent folders don't exist. writePNG() must report that rather than create them or return
  // as if it had written the picture.
  expectError([&] { MediaInspector::writePNG(image, folder / "no" / "such" / "folder.png"); }, "image_write_failed",
              "Cannot write frame image.");
}

}  // namespace
}  // namespace korvessan
