/*
 * Checks the two makers of footage copies by running them on media fixtures and on sources built
 * with ffmpeg, then reading the results back with ffprobe, MediaInspector and the makers' own
 * checks. Each test works in its own TestFolder, and names() lists what a copy left there, hidden
 * working files included. The SDRCopy tests cover detection, conversion, cancelling, refusal,
 * sound and the choice of names. The SeekableCopy tests compare packets before and after, with
 * leadingKeys() working out from the source which key frames should lose their mark.
 */
#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/copies/SDRCopy.hpp"
#include "media/copies/SeekableCopy.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <set>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::TestFolder;

// A folder that doesn't exist gives an empty set, as an empty one does, so "nothing is left" holds
// whether or not the copier made the folder. Dot files are listed too, so a leftover working file
// shows up.
std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> all;
  if (!fs::exists(folder)) return all;
  for (const auto& entry : fs::directory_iterator(folder)) all.insert(entry.path().filename().string());
  return all;
}

// Text, a missing path, sound and a still picture must all give a plain false. An exception from
// isHDR would fail the test.
TEST(SDRCopy, TellsHDRFromSDR) {
  TestFolder folder;
  std::ofstream(folder / "notes.txt") << "text";
  struct Case {
    fs::path path;
    bool hdr;
  } cases[] = {{fixture("hlg.mov"), true},     {fixture("patterns.mov"), false}, {fixture("sound.wav"), false},
               {fixture("still.png"), false},  {folder / "notes.txt", false},    {folder / "missing.mov", false},
               {fixture("opengop.mov"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(SDRCopy::isHDR(c.path), c.hdr);
  }
}

TEST(SDRCopy, ConvertsHLGToTaggedHEVCInAQuickTimeMovie) {
  TestFolder folder;
  fs::path copies = folder / "Film" / "Footage";
  fs::path copy = SDRCopy::make(fixture("hlg.mov"), copies);
  EXPECT_EQ(copy, copies / "hlg.mov");
  // Comparing the whole set, not just looking for the movie, also proves that no working file
  // stayed beside it.
  EXPECT_EQ(names(copies), std::set<std::string>{"hlg.mov"});

  JSONValue probe = testing::ffprobe(copy);
  EXPECT_NE(probe["format"]["format_name"].get<std::string>().find("mov"), std::string::npos);
  const JSONValue& video = probe["streams"][0];
  EXPECT_EQ(video["codec_type"], "video");
  EXPECT_EQ(video["codec_name"], "hevc");
  EXPECT_EQ(video["codec_tag_string"], "hvc1");
  EXPECT_EQ(video["color_primaries"], "bt709");
  EXPECT_EQ(video["color_transfer"], "bt709");
  EXPECT_EQ(video["color_space"], "bt709");
  EXPECT_EQ(video["width"], 128);
  // Asserted rather than expected, because the next line indexes the second stream.
  ASSERT_EQ(probe["streams"].size(), 2u);
  EXPECT_EQ(probe["streams"][1]["codec_type"], "audio");

  // The copy is SDR and inspects like any footage.
  MediaAsset asset = MediaInspector::inspect(copy, std::nullopt);
  EXPECT_EQ(asset.video[0].transferFunction, "bt709");
  EXPECT_NEAR(asset.duration.seconds(), 1.0, 0.1);
}

// Covers a stop requested before the call and one requested while the conversion runs. The second
// is a race that either side may win, so both outcomes are checked.
TEST(SDRCopy, CancelledCopyLeavesNothing) {
  TestFolder folder;
  std::stop_source stop;
  stop.request_stop();
  try {
    SDRCopy::make(fixture("hlg.mov"), folder.path(), stop.get_token());
    ADD_FAILURE() << "a cancelled copy finished";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "cancelled");
  }
  EXPECT_TRUE(names(folder.path()).empty());

  // Cancelled while it runs: nothing is left either.
  std::stop_source later;
  // Watches for the hidden working file and asks for the stop once it appears, so the cancel lands
  // after the work has begun. The loop gives up after 2000 looks a millisecond apart, so join()
  // returns even when the conversion ended unseen.
  std::thread canceller([&] {
    for (int i = 0; i < 2000; ++i) {
      for (const auto& n : names(folder.path()))
        if (n.starts_with(".") && n.ends_with(".converting.mov")) {
          later.request_stop();
          return;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  bool cancelled = false;
  try {
    SDRCopy::make(fixture("hlg.mov"), folder.path(), later.get_token());
  } catch (const KorvessanError& e) {
    // An error with another code leaves this false, and the test then expects a finished hlg.mov,
    // so a different failure isn't taken for a cancel.
    cancelled = e.code() == "cancelled";
  }
  // The thread uses the folder and the stop source by reference, and it may still be polling when
  // make() returns, so it is joined before the folder is judged.
  canceller.join();
  if (cancelled) {
    EXPECT_TRUE(names(folder.path()).empty());
  } else {
    EXPECT_EQ(names(folder.path()), std::set<std::string>{"hlg.mov"});  // finished before the cancel came
  }
}

TEST(SDRCopy, RefusesWhatItCannotConvertBeforeTouchingTheFolder) {
  TestFolder folder;
  fs::path target = folder / "Copies";
  try {
    SDRCopy::make(fixture("sound.wav"), target);
    ADD_FAILURE() << "sound was converted";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "sdr_copy_failed");
    EXPECT_EQ(e.message(), "Korvessan couldn\u2019t make an SDR copy of sound.wav.");
  }
  // Uses exists() because names() couldn't tell an untouched folder from one that was created and
  // left empty.
  EXPECT_FALSE(fs::exists(target));
}

// Sound a QuickTime movie cannot hold as it is (Opus, Vorbis, FLAC) is made into
// AAC, keeping its channels, rate, language and length.
TEST(SDRCopy, SoundTheMovieCannotHoldBecomesAAC) {
  TestFolder folder;
  struct Case {
    std::string name;
    std::string codec;
    std::string rate;
    std::string channels;
  } cases[] = {{"opus.mkv", "libopus", "48000", "2"},
               {"vorbis.mkv", "libvorbis", "44100", "1"},
               {"flac.mkv", "flac", "44100", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path source = folder / c.name;
    // The picture is copied from hlg.mov without encoding, so the source stays HDR, and the sound
    // is a one-second sine encoded with the case's codec. The language tag is set here so that its
    // survival can be checked below.
    testing::ffmpeg({"-i", fixture("hlg.mov").string(), "-f", "lavfi", "-i",
                     "sine=frequency=500:sample_rate=" + c.rate + ":duration=1", "-map", "0:v", "-map", "1:a", "-c:v",
                     "copy", "-c:a", c.codec, "-ac", c.channels, "-metadata:s:a:0", "language=fra", source.string()});
    // Makes sure the built source is HDR, so that a failure further down speaks of the sound and
    // not of a source that was never fit to convert.
    ASSERT_TRUE(SDRCopy::isHDR(source));
    fs::path copy = SDRCopy::make(source, folder / "Copies");
    JSONValue probe = testing::ffprobe(copy);
    ASSERT_EQ(probe["streams"].size(), 2u);
    EXPECT_EQ(probe["streams"][0]["codec_name"], "hevc");
    const JSONValue& sound = probe["streams"][1];
    EXPECT_EQ(sound["codec_name"], "aac");
    // ffprobe writes the sample rate as a string but the channel count as a number, hence the
    // conversion on the next line only.
    EXPECT_EQ(sound["sample_rate"], c.rate);
    EXPECT_EQ(sound["channels"], std::stoi(c.channels));
    EXPECT_EQ(sound["tags"]["language"], "fra");
    MediaAsset asset = MediaInspector::inspect(copy, std::nullopt);
    ASSERT_EQ(asset.audio.size(), 1u);
    EXPECT_NEAR(asset.duration.seconds(), 1.0, 0.1);
    // The sound itself came through: 500 Hz at a clear level, not silence.
    auto volume = testing::runProgram(
        {"ffmpeg", "-v", "info", "-i", copy.string(), "-map", "0:a", "-af", "volumedetect", "-f", "null", "-"});
    // volumedetect reports on standard error at the info level, which is why ffmpeg runs with "-v
    // info" above.
    size_t at = volume.err.find("mean_volume: ");
    ASSERT_NE(at, std::string::npos) << volume.err;
    // The starting value lies far below the limit, so a number that can't be parsed fails the
    // check. The 13 skipped characters are the length of "mean_volume: ", and from_chars stops at
    // the space before "dB".
    double mean = -200;
    std::from_chars(volume.err.data() + at + 13, volume.err.data() + volume.err.size(), mean);
    EXPECT_GT(mean, -30) << volume.err;  // the sine sits near -21 dB
  }
}

TEST(SDRCopy, PlaceTakesTheFirstFreeName) {
  TestFolder folder;
  // Each file holds its own name as its text, so the contents tell later which file sits under a
  // name.
  auto file = [&](const std::string& name) {
    std::ofstream(folder / name) << name;
    return folder / name;
  };
  file("Clip.mov");
  file("Clip 3.mov");
  EXPECT_EQ(SDRCopy::place(file(".a"), "/elsewhere/Clip.MP4", folder.path()), folder / "Clip 2.mov");
  EXPECT_EQ(SDRCopy::place(file(".b"), "/elsewhere/Clip.MP4", folder.path()), folder / "Clip 4.mov");
  EXPECT_EQ(SDRCopy::place(file(".c"), "/x/take.final.MP4", folder.path()), folder / "take.final.mov");
  // Nothing was replaced.
  std::ifstream in(folder / "Clip 3.mov");
  // Reading with >> stops at the space, so "Clip 3.mov" comes back as "Clip". Had a placed file
  // replaced it, this would read ".a", ".b" or ".c".
  std::string text;
  in >> text;
  EXPECT_EQ(text, "Clip");
  EXPECT_THROW(SDRCopy::place(folder / ".missing", "/x/a.mov", folder.path()), KorvessanError);
}

// Key frames (not a stream's first) followed in decode order by an earlier-shown frame.
std::set<size_t> leadingKeys(const std::vector<JSONValue>& packets) {
  // The indices count every packet, sound included, so they can be used directly on the list that
  // was passed in. All video packets are treated as one stream.
  std::set<size_t> keys;
  bool first = true;
  for (size_t i = 0; i < packets.size(); ++i) {
    if (packets[i]["codec_type"] != "video") continue;
    bool key = packets[i]["flags"].get<std::string>()[0] == 'K';
    if (key && !first) {
      // Only the next video packet decides. A key frame shown at 12 and followed by a frame shown
      // at 10 is added, while one followed by a frame shown at 13 is not, whatever comes after.
      for (size_t j = i + 1; j < packets.size(); ++j) {
        if (packets[j]["codec_type"] != "video") continue;
        if (packets[j]["pts"].get<int64_t>() < packets[i]["pts"].get<int64_t>()) keys.insert(i);
        break;
      }
    }
    first = false;
  }
  return keys;
}

TEST(SeekableCopy, FindsOpenGroupsThatCannotBeReachedBySeeking) {
  struct Case {
    std::string name;
    bool needed;
  } cases[] = {{"opengop.mov", true},
               {"closedgop.mov", false},
               {"patterns.mov", false},
               {"sound.wav", false},
               {"still.png", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SeekableCopy::isNeeded(fixture(c.name)), c.needed);
  }
}

TEST(SeekableCopy, CopyKeepsEveryPacketAndClearsOnlyTheLeadingKeyFrames) {
  TestFolder folder;
  fs::path source = fixture("opengop.mov");
  fs::path copy = SeekableCopy::make(source, folder / "Footage");
  EXPECT_EQ(copy, folder / "Footage" / "opengop.mov");

  std::vector<JSONValue> before = testing::ffprobePackets(source);
  std::vector<JSONValue> after = testing::ffprobePackets(copy);
  // Equal counts are asserted first because the loop below indexes both lists with the same
  // number.
  ASSERT_EQ(before.size(), after.size());
  std::set<size_t> leading = leadingKeys(before);
  // Guards against an empty proof: with no leading key frames in the source, a plain copy would
  // pass the loop too.
  EXPECT_FALSE(leading.empty());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i]["data_hash"], before[i]["data_hash"]);
    EXPECT_EQ(after[i]["pts"], before[i]["pts"]);
    bool keyBefore = before[i]["flags"].get<std::string>()[0] == 'K';
    bool keyAfter = after[i]["flags"].get<std::string>()[0] == 'K';
    // A key frame keeps its mark unless it is in the leading set, and a frame that wasn't a key
    // must not become one.
    EXPECT_EQ(keyAfter, keyBefore && !leading.count(i));
  }
  EXPECT_EQ(testing::ffprobe(copy)["streams"][0]["id"], testing::ffprobe(source)["streams"][0]["id"]);
  // The copy plays from any frame.
  EXPECT_FALSE(SeekableCopy::isNeeded(copy));

  // A second copy takes the next name; nothing hidden is left over.
  fs::path second = SeekableCopy::make(source, folder / "Footage");
  EXPECT_EQ(second, folder / "Footage" / "opengop 2.mov");
  EXPECT_EQ(names(folder / "Footage"), (std::set<std::string>{"opengop.mov", "opengop 2.mov"}));
}

TEST(SeekableCopy, KeepsTrackIdsAndSoundAsTheyAre) {
  TestFolder folder;
  fs::path source = folder / "ids.mov";
  // Sound as track 1 and picture as track 2 in the source.
  testing::ffmpeg(
      {"-i", fixture("patterns.mov").string(), "-map", "0:a", "-map", "0:v", "-c", "copy", source.string()});
  fs::path copy = SeekableCopy::make(source, folder / "Copies");
  JSONValue a = testing::ffprobe(source), b = testing::ffprobe(copy);
  ASSERT_EQ(b["streams"].size(), 2u);
  std::map<std::string, std::string> ids, copied;
  // Keyed by stream type, so the comparison holds even if the copy lists its streams in another
  // order. It relies on one sound and one picture stream.
  for (const auto& s : a["streams"]) ids[s["codec_type"]] = s["id"];
  for (const auto& s : b["streams"]) copied[s["codec_type"]] = s["id"];
  EXPECT_EQ(copied, ids);
  std::vector<JSONValue> before = testing::ffprobePackets(source), after = testing::ffprobePackets(copy);
  ASSERT_EQ(before.size(), after.size());
  // Sets of hashes leave the interleaving of sound and picture free, and multisets still count
  // repeats: two identical packets in the source need two in the copy.
  std::multiset<std::string> hashesBefore, hashesAfter;
  for (const auto& p : before) hashesBefore.insert(p["data_hash"]);
  for (const auto& p : after) hashesAfter.insert(p["data_hash"]);
  EXPECT_EQ(hashesBefore, hashesAfter);
}

TEST(SeekableCopy, AReadThatFailsPartWayStopsTheCopyAndLeavesNothing) {
  TestFolder folder;
  fs::path whole = folder / "whole.mxf";
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=25:duration=4", "-c:v", "mpeg2video", "-fflags",
                   "+bitexact", whole.string()});
  std::ifstream in(whole, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Halfway through, a picture's length written in nine bytes, which no
  // reader takes: the reading fails there, after half the pictures.
  const std::string picture("\x06\x0e\x2b\x34\x01\x02\x01\x01\x0d\x01\x03\x01", 12);
  std::vector<size_t> found;
  for (size_t at = bytes.find(picture); at != std::string::npos; at = bytes.find(picture, at + 1)) found.push_back(at);
  // Shows that the pattern really matches this file, and that the middle match lies well past the
  // first pictures.
  ASSERT_GT(found.size(), 10u);
  // Ten bytes are swapped for ten, so the file keeps its size and everything after the damage
  // stays at its offset. The change starts 16 bytes after the match begins, which leaves the 12
  // matched bytes intact.
  bytes.replace(found[found.size() / 2] + 16, 10, std::string("\x89\xff\xff\xff\xff\xff\xff\xff\xff\xff", 10));
  fs::path broken = folder / "broken.mxf";
  std::ofstream(broken, std::ios::binary) << bytes;
  try {
    SeekableCopy::make(broken, folder / "Copies");
    ADD_FAILURE() << "a copy of a broken file finished";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "seekable_copy_failed");
    EXPECT_EQ(e.message(), "The copy stopped.");
  }
  EXPECT_TRUE(names(folder / "Copies").empty());
}

TEST(SeekableCopy, CancelledCopyLeavesNothing) {
  TestFolder folder;
  std::stop_source stop;
  stop.request_stop();
  // The stop is already requested, so make() must throw instead of returning a path. Only the
  // error's type is checked here, not its code.
  EXPECT_THROW(SeekableCopy::make(fixture("opengop.mov"), folder.path(), stop.get_token()), KorvessanError);
  EXPECT_TRUE(names(folder.path()).empty());
}

}  // namespace
}  // namespace korvessan
