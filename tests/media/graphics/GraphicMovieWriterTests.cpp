/*
 * Writes short movies of a moving square and checks them through ffprobe, ffmpeg and their raw
 * bytes. Frames go from square into a writer by append, and finish must come before the file is
 * read back; cancel is the other way to end. The last test needs no writer: it builds small box
 * trees by hand and runs MovieTimestamps over them, so that damaged files can be covered too.
 */
#include "media/graphics/GraphicMovieWriter.hpp"

#include "media/MediaFixtures.hpp"
#include "support/TestFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace korvessan;
using korvessan::testing::TestFolder;
using namespace korvessan::testing;

namespace {

// A 100 px opaque red square at x = 100 + 400·t on a see-through picture.
GraphicImage square(int width, int height, double t) {
  GraphicImage image;
  image.width = width;
  image.height = height;
  // All zeros is a see-through picture, so only the square's own pixels need writing.
  image.bytes.assign(size_t(width) * height * 4, 0);
  int left = int(100 + 400 * t);
  // Only x is clipped to the picture. A 64 by 64 picture at t = 0 still works because left is 100,
  // past its width, so the inner loop never runs and the picture stays empty.
  for (int y = 50; y < 150; ++y)
    for (int x = left; x < left + 100 && x < width; ++x) {
      uint8_t* p = &image.bytes[(size_t(y) * width + x) * 4];
      // Bytes are in BGRA order, so 2 is red and 3 is alpha. At full alpha the premultiplied red
      // is still 255.
      p[2] = 255;
      p[3] = 255;
    }
  return image;
}

fs::path writeSquare(const fs::path& file) {
  GraphicMovieWriter writer(file, 640, 360, FrameRate{30, 1});
  // 60 frames at 30 a second make 2 s; the last ones have the square partly cut off by the right
  // edge.
  for (int n = 0; n < 60; ++n) writer.append(square(640, 360, n / 30.0));
  writer.finish();
  return file;
}

std::string movieBytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// RGBA of one pixel of a movie's frame, read back by ffmpeg.
std::vector<uint8_t> pixel(const fs::path& movie, int frame, int x, int y, const fs::path& folder) {
  fs::path out = folder / "pixel.rgba";
  // The escaped backslash reaches ffmpeg as one, which keeps the comma inside eq() from ending the
  // select filter. Frames count from 0, and -y lets each call overwrite the pixel file of the one
  // before.
  ffmpeg({"-y", "-v", "error", "-i", movie.string(), "-vf",
          "select=eq(n\\," + std::to_string(frame) + "),crop=1:1:" + std::to_string(x) + ":" + std::to_string(y),
          "-frames:v", "1", "-pix_fmt", "rgba", "-f", "rawvideo", out.string()});
  std::string b = movieBytesOf(out);
  return std::vector<uint8_t>(b.begin(), b.end());
}

uint32_t be32(const std::string& b, size_t at) {
  // Each byte goes through uint8_t first, since a signed char such as 0xFF would otherwise widen
  // to a negative number and set all the higher bits.
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
         uint8_t(b[at + 3]);
}

std::string box(const std::string& type, const std::string& body) {
  // The size counts its own four bytes and the four of the type, so a body of 8 bytes gives 16.
  // The type must be exactly four characters.
  uint32_t size = uint32_t(8 + body.size());
  std::string out{char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
  return out + type + body;
}

}  // namespace

TEST(GraphicMovieWriter, AMovingSquareBecomesProRes4444WithAlphaAndZeroHeaderTimes) {
  TestFolder folder;
  fs::path movie = writeSquare(folder / "sub" / "square.mov");
  JSONValue probe = ffprobe(movie);
  const auto& v = probe["streams"][0];
  EXPECT_EQ(v["codec_name"], "prores");
  EXPECT_EQ(v["profile"], "4444");
  // Written as yuva444p10le; this FFmpeg's decoder hands 4444 back at 12 bits.
  EXPECT_THAT(v["pix_fmt"].get<std::string>(), ::testing::AnyOf("yuva444p10le", "yuva444p12le"));
  EXPECT_EQ(v["color_primaries"], "bt709");
  EXPECT_EQ(v["color_transfer"], "bt709");
  EXPECT_EQ(v["color_space"], "bt709");
  EXPECT_EQ(v["time_base"], "1/30");
  EXPECT_EQ(v["nb_frames"], "60");
  // Frame 30 is at t = 1: the square's left edge at 500.
  auto inside = pixel(movie, 30, 502, 100, folder.path());
  auto before = pixel(movie, 30, 497, 100, folder.path());
  ASSERT_EQ(inside.size(), 4u);
  // ProRes is lossy, so the values get some slack and both samples keep a few pixels away from the
  // edge at 500.
  EXPECT_GT(inside[3], 250);
  EXPECT_GT(inside[0], 240);
  EXPECT_LT(before[3], 5);
  EXPECT_EQ(pixel(movie, 30, 10, 10, folder.path())[3], 0);

  // mvhd, tkhd and mdhd carry no time; the same frames give the same bytes.
  std::string bytes = movieBytesOf(movie);
  for (std::string type : {"mvhd", "tkhd", "mdhd"}) {
    SCOPED_TRACE(type);
    size_t at = bytes.find(type);
    ASSERT_NE(at, std::string::npos);
    // Counted from the type's first letter: 4 bytes of type, 4 of version and flags, then the
    // creation time at 8 and the modification time at 12, each 32 bits wide in version 0.
    EXPECT_EQ(be32(bytes, at + 8), 0u);
    EXPECT_EQ(be32(bytes, at + 12), 0u);
  }
  EXPECT_EQ(be32(bytes, bytes.find("mvhd") + 16), 30u);  // the movie's timescale
  fs::path again = writeSquare(folder / "again.mov");
  EXPECT_EQ(runProgram({"cmp", movie.string(), again.string()}).status, 0);
}

TEST(GraphicMovieWriter, NeverWritesOverAFileAndCancelRemovesOnlyItsOwn) {
  TestFolder folder;
  fs::path there = folder / "there.mov";
  std::ofstream(there) << "keep";
  // The refusal comes from the constructor, before any frame is given.
  EXPECT_THROW(GraphicMovieWriter(there, 64, 64, FrameRate{24, 1}), KorvessanError);
  EXPECT_EQ(movieBytesOf(there), "keep");
  // Opening through the link would overwrite the file it points to, so a link counts as a taken
  // name as well.
  fs::create_symlink(there, folder / "link.mov");
  EXPECT_THROW(GraphicMovieWriter(folder / "link.mov", 64, 64, FrameRate{24, 1}), KorvessanError);
  EXPECT_EQ(movieBytesOf(there), "keep");
  {
    GraphicMovieWriter writer(folder / "new.mov", 64, 64, FrameRate{24, 1});
    writer.append(square(64, 64, 0));
    // The size must match the one given to the constructor. The message counts frames from 1, so
    // this second append is frame 2.
    GraphicImage wrong = square(32, 32, 0);
    try {
      writer.append(wrong);
      ADD_FAILURE() << "a frame of another size was taken";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.message(), "Couldn't write frame 2 of the graphic.");
    }
    writer.cancel();
    EXPECT_FALSE(fs::exists(folder / "new.mov"));
    // A second cancel must do no harm, even with the file already gone.
    writer.cancel();
  }
}

TEST(MovieTimestamps, ZeroesHeaderTimesAndStopsAtBrokenBoxes) {
  const std::string times0(8, '\x11'), times1(16, '\x22');
  // The explicit length matters: built from the bare literal, the string would end at its first
  // zero byte and be empty.
  std::string mvhd0 = box("mvhd", std::string("\x00\x00\x00\x00", 4) + times0 + "rest");
  // Version 1 stores both times in 64 bits, so 16 bytes must be cleared instead of 8.
  std::string tkhd1 = box("tkhd", std::string("\x01\x00\x00\x00", 4) + times1 + "rest");
  std::string mdhd = box("mdhd", std::string("\x00\x00\x00\x00", 4) + times0);
  // A 64-bit size below 16 ends its level; its sibling after it stays as it is.
  std::string broken = std::string("\x00\x00\x00\x01", 4) + "free" + std::string("\x00\x00\x00\x00\x00\x00\x00\x08", 8);
  // A filler of its own keeps this box different from the earlier mdhd; were they equal, find
  // would return the first one and the check would look at the wrong box.
  const std::string times3(8, '\x33');
  std::string untouched = box("mdhd", std::string("\x00\x00\x00\x00", 4) + times3);
  // The mdhd sits two levels below moov's own children, so it is reached only by going down
  // through trak and mdia.
  std::string trak = box("trak", tkhd1 + box("mdia", mdhd));
  std::string file = box("ftyp", "qt  ") + box("moov", mvhd0 + trak + broken + untouched) + box("mdat", times0);
  std::string patched = file;
  MovieTimestamps::zero(patched);
  ASSERT_EQ(patched.size(), file.size());
  // Offsets are looked up in the unpatched file, because the patched boxes no longer match; they
  // hold for both as the size is unchanged.
  auto at = [&](const std::string& part) { return file.find(part); };
  // 12 skips the 8 bytes of size and type and the 4 of version and flags.
  EXPECT_EQ(patched.substr(at(mvhd0) + 12, 8), std::string(8, '\0'));
  EXPECT_EQ(patched.substr(at(tkhd1) + 12, 16), std::string(16, '\0'));
  EXPECT_EQ(patched.substr(at(mdhd) + 12, 8), std::string(8, '\0'));
  EXPECT_EQ(patched.substr(at(untouched) + 12, 8), times3);
  EXPECT_EQ(patched.substr(file.size() - 8), times0);  // mdat is no header
  // A box that runs past its parent ends that level too.
  std::string overrun = box("moov", std::string("\x00\x00\x00\x40", 4) + "mvhd" + std::string(4, '\0') + times0);
  // The inner box claims 0x40, or 64 bytes, but only 20 are there: 8 of header, 4 of version and
  // flags, 8 of times. Its times must therefore stay as they are.
  std::string kept = overrun;
  MovieTimestamps::zero(kept);
  EXPECT_EQ(kept, overrun);
}
