/*
 * Checks the names, data URLs, durations and pictures that MadeMedia answers, using media made on
 * the spot with ffmpeg or taken from the shared fixtures. A name is taken apart by split before it
 * is compared, because its tag is random. A picture comes back as JPEG bytes; probe and pixel
 * write them into the test's temporary folder and read size, codec and colour from that file. Both
 * helpers overwrite their file on each call, so nothing may rely on an earlier one staying there.
 */
#include "core/db/TempFolder.hpp"
#include "core/text/Base64.hpp"
#include "media/MediaFixtures.hpp"
#include "media/made/MadeMedia.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace korvessan::MadeMedia {
namespace {

using korvessan::testing::ffmpeg;
using korvessan::testing::ffprobe;
using korvessan::testing::fixture;
using korvessan::testing::runProgram;
using korvessan::testing::TempFolder;

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The name's parts around its words: kind, words, four hex digits and extension.
struct Name {
  std::string kind, words, tag, ext;
};

Name split(const std::string& name) {
  Name n;
  // The tag starts after the last hyphen before the dot, since the words hold hyphens too; the
  // kind must hold none. In "music-piano-1a2b.wav" the hyphens are at 5 and 11 and the dot at 16,
  // which gives music, piano, 1a2b and wav.
  size_t dash = name.find('-'), dot = name.rfind('.'), last = name.rfind('-', dot);
  n.kind = name.substr(0, dash);
  n.words = name.substr(dash + 1, last - dash - 1);
  n.tag = name.substr(last + 1, dot - last - 1);
  n.ext = name.substr(dot + 1);
  return n;
}

bool validUTF8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    // The top bits of the first byte give the length of the letter, and 0 marks a byte that can't
    // start one. 0xC3, which starts é, shifted right by five is 6, so two bytes are expected.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A letter cut off at the end fails here: a lone 0xC3 as the last byte needs two bytes and has
    // one. This also keeps the loop below inside the string.
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Words come out in lower case, at most four, joined by hyphens; punctuation separates them, so
// L'AUBE counts as two. A request with no letter or digit, empty or just punctuation, gets the
// word made.
TEST(MadeFiles, NamesKeepFourWordsAndFourHexDigits) {
  struct Case {
    MadeKind kind;
    std::string asked;
    const char* ext;
    std::string words;
  } cases[] = {
      {MadeKind::soundEffect, "  Door SLAM!! (heavy) wooden door  ", "wav", "door-slam-heavy-wooden"},
      {MadeKind::music, "Sparse felt piano, unresolved, around 70 bpm.", "wav", "sparse-felt-piano-unresolved"},
      {MadeKind::changedShot, "?! ... --", "mp4", "made"},
      {MadeKind::still, "", "jpg", "made"},
      {MadeKind::voice, "Hello", "mp3", "hello"},
      {MadeKind::shot, "Caf\u00e9 \u00c0 L'AUBE, \u6771\u4eac 4K", "mp4", "caf\u00e9-\u00e0-l-aube"},
      {MadeKind::slowMotion, "e\u0301te\u0301 x2", "mov", "e\u0301te\u0301-x2"},  // marks stay with their letters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    Name n = split(fileName(c.kind, c.asked, c.ext));
    EXPECT_EQ(n.kind, std::string(enumName(c.kind)));
    EXPECT_EQ(n.words, c.words);
    EXPECT_EQ(n.ext, c.ext);
    ASSERT_EQ(n.tag.size(), 4u);
    EXPECT_EQ(n.tag.find_first_not_of("0123456789abcdef"), std::string::npos) << n.tag;
  }
  // Four hex digits allow 65536 tags, so two of the twenty may agree now and then. Asking for more
  // than one distinct tag allows that and still catches a fixed one.
  std::set<std::string> tags;
  for (int i = 0; i < 20; ++i) tags.insert(split(fileName(MadeKind::music, "piano", "wav")).tag);
  EXPECT_GT(tags.size(), 1u);  // drawn afresh each time
}

// The limits are in bytes, and several cases make a plain cut at byte 100 break a letter. After x,
// byte 100 is the first half of an é, so whole letters end at 99; three-byte letters end at 33 × 3
// = 99.
TEST(MadeFiles, LongWordsAreCutSoTheFileSystemTakesTheName) {
  TempFolder temp;
  struct Case {
    const char* name;
    std::string asked;
  } cases[] = {
      {"one long word", std::string(400, 'a')},
      {"four long words", std::string(90, 'b') + " " + std::string(90, 'c') + " d e"},
      {"two-byte letters", std::string("x") +
                               [] {
                                 std::string s;
                                 for (int i = 0; i < 200; ++i) s += "\u00e9";
                                 return s;
                               }()},
      {"three-byte letters",
       [] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "\u6771";
         return s;
       }()},
      {"a letter with many marks", "a" +
                                       [] {
                                         std::string s;
                                         for (int i = 0; i < 80; ++i) s += "\u0301";
                                         return s;
                                       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = fileName(MadeKind::changedShot, c.asked, "mp4");
    Name n = split(name);
    EXPECT_LE(n.words.size(), 100u);
    EXPECT_FALSE(n.words.empty());
    // A cut right after a joining hyphen would leave two hyphens before the tag, and split would
    // put the first of them at the end of the words.
    EXPECT_NE(n.words.back(), '-');
    EXPECT_TRUE(validUTF8(name));
    // 255 bytes is the usual longest name in a file system. Kind, tag, hyphens and extension count
    // towards it along with the words.
    EXPECT_LE(name.size(), 255u);
    // The file system takes it.
    writeFile(temp / name, "x");
    EXPECT_EQ(readFile(temp / name), "x");
  }
  // Short words are never cut.
  EXPECT_EQ(split(fileName(MadeKind::music, std::string(100, 'q'), "wav")).words, std::string(100, 'q'));
}

TEST(MadeFiles, DataURLs) {
  EXPECT_EQ(dataURL("", "image/jpeg"), "data:image/jpeg;base64,");
  EXPECT_EQ(dataURL("ab", "audio/wav"), "data:audio/wav;base64,YWI=");
  // 3000 bytes make 4000 characters of Base64, long enough for an encoder that wraps its lines to
  // show a line break.
  std::string bytes(3000, '\xff');
  std::string url = dataURL(bytes, "image/png");
  EXPECT_EQ(url.find('\n'), std::string::npos);
  auto back = text::base64Decoded(url.substr(std::string("data:image/png;base64,").size()));
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(back->begin(), back->end()), bytes);
}

TEST(MadeFiles, DurationsOfMediaAndNothingElse) {
  TempFolder temp;
  auto sound = duration(fixture("sound.wav"));
  ASSERT_TRUE(sound);
  EXPECT_NEAR(*sound, 1.0, 0.01);
  auto movie = duration(fixture("patterns.mov"));
  ASSERT_TRUE(movie);
  EXPECT_NEAR(*movie, 1.0, 0.05);
  // A file that isn't media and a file that isn't there both answer an empty duration, not an
  // exception.
  writeFile(temp / "notes.txt", "not media");
  EXPECT_FALSE(duration(temp / "notes.txt"));
  EXPECT_FALSE(duration(temp / "missing.mov"));
}

struct Probe {
  int width = 0, height = 0;
  std::string codec;
};

Probe probe(const std::string& jpeg, const TempFolder& temp) {
  writeFile(temp / "frame.jpg", jpeg);
  JSONValue s = ffprobe(temp / "frame.jpg")["streams"][0];
  return {s["width"].get<int>(), s["height"].get<int>(), s["codec_name"].get<std::string>()};
}

// One pixel of a JPEG as ffmpeg decodes it.
std::array<int, 3> pixel(const std::string& jpeg, const TempFolder& temp, int x, int y) {
  writeFile(temp / "pixel.jpg", jpeg);
  auto r = runProgram({"ffmpeg", "-v", "error", "-i", temp / "pixel.jpg", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  Probe p = probe(jpeg, temp);
  // Raw rgb24 has no header and no padding between rows, so the position is exact: in a picture
  // 160 wide, x 80 and y 45 start at (45 × 160 + 80) × 3 = 21840.
  size_t at = (static_cast<size_t>(y) * p.width + x) * 3;
  // No byte gives -1, so a failed decode can't pass for a bright colour. The casts below keep
  // values above 127 from turning negative where char is signed.
  if (r.status != 0 || r.out.size() < at + 3) return {-1, -1, -1};
  return {static_cast<unsigned char>(r.out[at]), static_cast<unsigned char>(r.out[at + 1]),
          static_cast<unsigned char>(r.out[at + 2])};
}

// Puts an orientation tag (EXIF, little-endian) right after the JPEG's start.
std::string withOrientation(const std::string& jpeg, int orientation) {
  // The lengths are spelled out because the bytes contain zeros, at which a plain C string would
  // end. The orientation goes in as a single byte with zeros after it.
  std::string exif = std::string("\xFF\xE1\x00\x22", 4) + std::string("Exif\0\0", 6) +
                     std::string("II\x2A\x00\x08\x00\x00\x00", 8) + std::string("\x01\x00", 2) +
                     std::string("\x12\x01\x03\x00\x01\x00\x00\x00", 8) + std::string(1, char(orientation)) +
                     std::string(3, '\0') + std::string(4, '\0');
  return jpeg.substr(0, 2) + exif + jpeg.substr(2);
}

// The two halves make 4000 × 3000 as stored and 3000 × 4000 upright; fitting the long side to 1024
// scales by 0.256 to 768 × 1024. A result of 1024 × 768 would mean the tag was ignored.
TEST(MadeFiles, StillsComeBackUprightAndFitted) {
  TempFolder temp;
  // Stored landscape, left red and right blue; the tag turns it a quarter clockwise.
  ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=2000x3000", "-f", "lavfi", "-i", "color=c=blue:s=2000x3000",
          "-filter_complex", "hstack", "-frames:v", "1", "-q:v", "2", temp / "stored.jpg"});
  writeFile(temp / "portrait.jpg", withOrientation(readFile(temp / "stored.jpg"), 6));
  std::string jpeg = frame(temp / "portrait.jpg", 0, true, 1024);
  Probe p = probe(jpeg, temp);
  EXPECT_EQ(p.codec, "mjpeg");
  EXPECT_EQ(p.width, 768);
  EXPECT_EQ(p.height, 1024);
  // The colours meet at row 512, so rows 100 and 900 lie far from the blurred edge, and the bounds
  // leave room for JPEG loss.
  auto top = pixel(jpeg, temp, 384, 100), bottom = pixel(jpeg, temp, 384, 900);
  EXPECT_GT(top[0], 200);  // the stored left side is now on top
  EXPECT_LT(top[2], 60);
  EXPECT_GT(bottom[2], 200);
  EXPECT_LT(bottom[0], 60);

  // A small still is never enlarged.
  Probe small = probe(frame(fixture("still.png"), 0, true, 1024), temp);
  EXPECT_EQ(small.width, 160);
  EXPECT_EQ(small.height, 90);

  writeFile(temp / "notes.txt", "not a picture");
  for (const std::string& path : {temp / "notes.txt", temp / "missing.png"}) {
    SCOPED_TRACE(path);
    // Catching by hand lets both code and message be checked; FAIL ends the test if nothing is
    // thrown. An unreadable still and a missing one must answer alike.
    try {
      frame(path, 0, true, 1024);
      FAIL() << "a frame came from " << path;
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "frame_failed");
      EXPECT_EQ(e.message(), "Couldn\u2019t read that still.");
    }
  }
}

// At 25 fps, 0.96, 1.0 and 1.04 s are frames 24, 25 and 26, drawn with lumas of 96, 100 and 104.
// -qp 0 makes x264 lossless so that such small steps survive.
TEST(MadeFiles, MovieFramesAreTheExactFrameUpright) {
  TempFolder temp;
  // Each frame a grey one step brighter; one key frame, so a near key frame would show.
  ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=160x90:r=25:d=2", "-vf", "format=gray,geq=lum='N*4'", "-c:v", "libx264",
          "-pix_fmt", "yuv420p", "-g", "100", "-qp", "0", temp / "steps.mp4"});
  const std::string movie = temp / "steps.mp4";
  auto grey = [&](double at) { return pixel(frame(movie, at, false, 1024), temp, 80, 45)[1]; };
  const int before = grey(0.96), at = grey(1.0), after = grey(1.04);
  EXPECT_GT(at, before + 2);
  EXPECT_GT(after, at + 2);
  // Frame 24 is drawn 96 steps above frame 0, so 50 is easily passed, while a seek that stopped at
  // the key frame would show no difference.
  EXPECT_GT(before, grey(0) + 50);
  // A time before the start and one that isn't a number both answer the first frame, here compared
  // byte for byte.
  EXPECT_EQ(frame(movie, -2, false, 1024), frame(movie, 0, false, 1024));
  EXPECT_EQ(frame(movie, std::nan(""), false, 1024), frame(movie, 0, false, 1024));
  Probe full = probe(frame(movie, 1, false, 1024), temp);
  EXPECT_EQ(full.width, 160);  // never enlarged
  EXPECT_EQ(full.height, 90);
  Probe fitted = probe(frame(movie, 1, false, 64), temp);
  EXPECT_EQ(fitted.width, 64);
  EXPECT_EQ(fitted.height, 36);

  // Turned by its display matrix: 128 × 72 stored plays 72 × 128.
  Probe turned = probe(frame(fixture("rotated.mov"), 0.5, false, 64), temp);
  // The limit applies to the picture as shown: of 72 × 128 the long side becomes 64, and 72 halves
  // to 36.
  EXPECT_EQ(turned.width, 36);
  EXPECT_EQ(turned.height, 64);

  writeFile(temp / "notes.txt", "not a movie");
  EXPECT_THROW(frame(temp / "notes.txt", 0, false, 1024), KorvessanError);
  EXPECT_THROW(frame(fixture("sound.wav"), 0, false, 1024), KorvessanError);
}

}  // namespace
}  // namespace korvessan::MadeMedia
