/*
 * Checks how CameraLUTFile turns cube text into a table of RGBA floats, how load reads and
 * remembers files, which paths it refuses and what the table does to a picture. Parsing is tested
 * on strings, loading on files in a TestFolder. Because load answers from its cache while path and
 * modification time stay the same, those tests set file times by hand. The last test runs one
 * picture through apply and through ffmpeg's lut3d filter and compares the results as 8-bit
 * values.
 */
#include "media/MediaFixtures.hpp"
#include "media/render/CameraLUTFile.hpp"
#include "media/render/gl/Filters.hpp"
#include "media/render/gl/GLDevice.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// A size-2 table with `lines` number lines (the identity's corners, repeated).
std::string table(int lines, const std::string& head = "LUT_3D_SIZE 2", const std::string& separator = " ") {
  // Title, comment and domain lines come first, so each case built on this text also needs the
  // parser to pass over them.
  std::string text = "TITLE \"t\"\n# a comment\nDOMAIN_MIN 0 0 0\n" + head + "\n";
  for (int i = 0; i < lines; ++i) {
    int r = i & 1, g = (i >> 1) & 1, b = (i >> 2) & 1;
    text += std::to_string(r) + separator + std::to_string(g) + separator + std::to_string(b) + "\n";
  }
  return text;
}

// One grey throughout with CRLF line ends, for cases where only size and line count matter; size
// 65 writes 274625 lines.
std::string cube(int size) {
  std::string text = "LUT_3D_SIZE " + std::to_string(size) + "\r\n";
  for (int i = 0; i < size * size * size; ++i) text += "0.5 0.5 0.5\r\n";
  return text;
}

TEST(CameraLUTFile, ParsesOnlyUsableTables) {
  struct Case {
    const char* name;
    std::string text;
    // A 3D table keeps the size it states, while one built from 1D lines always comes out at 33.
    int dimension;  // 0: none
  };
  // The number of lines must be exactly the size cubed, so 7 and 9 lines both fail for size 2.
  // Since numbers may come before the size line, the count can be judged only at the end of the
  // text. The newline case is split into several literals because a hex escape takes in every hex
  // digit that follows: "\x85" joined to "0 0 1" would read as one longer escape.
  const std::vector<Case> cases = {
      {"size 2, eight lines", table(8), 2},
      {"seven lines", table(7), 0},
      {"nine lines", table(9), 0},
      {"size 1", cube(1), 0},
      {"size 65", cube(65), 65},
      {"size 66", cube(66), 0},
      {"tab-separated numbers", table(8, "LUT_3D_SIZE 2", "\t"), 0},
      {"a two-number line", table(8) + "0.5 0.5\n", 0},
      {"numbers before the size", "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\nLUT_3D_SIZE 2\n", 2},
      {"every newline kind",
       "LUT_3D_SIZE 2\v0 0 0\f1 0 0\r0 1 0\r\n1 1 0\xC2\x85"
       "0 0 1\xE2\x80\xA8"
       "1 0 1\xE2\x80\xA9"
       "0 1 1\n\n1 1 1",
       2},
      {"a 3D size of 0 falls back to 1D", "LUT_3D_SIZE 0\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n", 33},
      {"3D decides over 1D", "LUT_1D_SIZE 2\n" + table(8), 2},
      {"a bad size word reads as 0", "LUT_3D_SIZE two\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n", 33},
      {"no lines", "\n\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CameraLUTFile> lut = CameraLUTFile::parse(c.text);
    if (c.dimension == 0) {
      EXPECT_FALSE(lut);
    } else {
      ASSERT_TRUE(lut);
      EXPECT_EQ(lut->dimension, c.dimension);
      EXPECT_EQ(lut->data.size(), size_t(c.dimension) * c.dimension * c.dimension * 4);
    }
  }
}

TEST(CameraLUTFile, ClampsValuesAndResamplesOneDimensionalTables) {
  // Only the first entry is out of range: 1.5 becomes 1, while -2 and nan both become 0. The
  // fourth float is alpha, which the file doesn't hold.
  std::optional<CameraLUTFile> clamped =
      CameraLUTFile::parse("LUT_3D_SIZE 2\n" + std::string("1.5 -2 nan\n0 0 0\n0 0 0\n0 0 0\n"
                                                           "0 0 0\n0 0 0\n0 0 0\n0 0 0\n"));
  ASSERT_TRUE(clamped);
  EXPECT_EQ((std::vector<float>(clamped->data.begin(), clamped->data.begin() + 4)), (std::vector<float>{1, 0, 0, 1}));

  // Two lines make a straight ramp from 0 to 1. Resampled to 33 entries it has 32 intervals, so
  // entry 16 must be 0.5.
  std::optional<CameraLUTFile> identity = CameraLUTFile::parse("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
  ASSERT_TRUE(identity);
  ASSERT_EQ(identity->dimension, 33);
  for (int b = 0; b < 33; b += 8)
    for (int g = 0; g < 33; g += 4)
      for (int r = 0; r < 33; ++r) {
        // Blue is the slowest axis and each entry takes four floats: r = 1, g = 4, b = 8 is entry
        // (8 * 33 + 4) * 33 + 1 = 8845.
        const float* e = &identity->data[((b * 33 + g) * 33 + r) * 4];
        ASSERT_FLOAT_EQ(e[0], r / 32.f);
        ASSERT_FLOAT_EQ(e[1], g / 32.f);
        ASSERT_FLOAT_EQ(e[2], b / 32.f);
        ASSERT_FLOAT_EQ(e[3], 1);
      }
}

TEST(CameraLUTFile, LoadsOncePerModificationTime) {
  TestFolder folder;
  fs::path path = folder / "camera.cube";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next load.
  auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
  write(table(8));
  std::string key = CameraLUTFile::cacheKey(path);
  // rfind with position 0 tests for a prefix. The rest of the key is the modification time, which
  // reads 0.0 for a missing file.
  EXPECT_EQ(key.rfind(path.string() + "|", 0), 0u);
  EXPECT_EQ(CameraLUTFile::cacheKey(folder / "missing.cube"), (folder / "missing.cube").string() + "|0.0");

  ASSERT_TRUE(CameraLUTFile::load(path));
  // Changed on disk with the same modification time: the cached table answers.
  struct stat before {};
  ::stat(path.c_str(), &before);
  write(cube(3));
  // Writing moved the modification time, so the times noted beforehand are put back. A size of 2
  // then proves that the cache answered, as the file now holds size 3.
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  EXPECT_EQ(CameraLUTFile::load(path)->dimension, 2);
  // Touched: read again.
  times[1].tv_sec += 5;
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  EXPECT_EQ(CameraLUTFile::load(path)->dimension, 3);

  // A failure is not remembered.
  fs::path broken = folder / "broken.cube";
  std::ofstream(broken) << table(7);
  EXPECT_FALSE(CameraLUTFile::load(broken));
  std::ofstream(broken) << table(8);
  struct timespec same[2] = {before.st_atim, before.st_mtim};
  ::utimensat(AT_FDCWD, broken.c_str(), same, 0);
  EXPECT_TRUE(CameraLUTFile::load(broken));
  // Not UTF-8.
  std::ofstream(folder / "latin1.cube") << table(8) << "TITLE \xE9\n";
  // The eight number lines are fine, so only the encoding can fail here: in UTF-8, byte E9 needs
  // two continuation bytes, and a newline isn't one.
  EXPECT_FALSE(CameraLUTFile::load(folder / "latin1.cube"));
}

// Only a regular file of at most the cap is read: a FIFO would hold the frame
// for good, a link to a device would read without end.
TEST(CameraLUTFile, ReadsOnlyRegularFilesUpToTheCap) {
  TestFolder folder;
  const fs::path fifo = folder / "fifo.cube", device = folder / "zero.cube", big = folder / "big.cube",
                 linked = folder / "linked.cube", fits = folder / "fits.cube";
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", device);
  std::string padded = table(8);
  // The 2 stands for the "#" and the newline, which brings the text to exactly the cap. As a
  // comment line, the padding leaves the table usable.
  padded += "#" + std::string(CameraLUTFile::mostBytes - padded.size() - 2, 'x') + "\n";
  ASSERT_EQ(padded.size(), CameraLUTFile::mostBytes);
  std::ofstream(fits, std::ios::binary) << padded;
  // Two bytes over the cap, again as a comment, so size is the only ground for refusing it.
  std::ofstream(big, std::ios::binary) << padded << "#\n";
  fs::create_symlink(fits, linked);
  // Links are judged by their target: the one to a device is refused, the one to a regular file is
  // read.
  const std::pair<fs::path, bool> cases[] = {{fifo, false}, {device, false}, {big, false},
                                             {fits, true},  {linked, true},  {folder.path(), false}};
  for (const auto& [path, read] : cases) {
    SCOPED_TRACE(path.filename().string());
    EXPECT_EQ(CameraLUTFile::load(path).has_value(), read);
  }
}

TEST(CameraLUTFile, AgreesWithFFmpegsLut3d) {
  TestFolder folder;
  // A size-5 cube that bends each channel differently and mixes them.
  const int n = 5;
  std::ostringstream text;
  text << "LUT_3D_SIZE " << n << "\n";
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r) {
        // Five entries per side put the grid at quarters. The results stay within 0 and 1, so
        // clamping plays no part, and the uneven mix would show swapped axes.
        double R = r / 4.0, G = g / 4.0, B = b / 4.0;
        text << std::sqrt(R) * 0.8 + B * 0.2 << " " << G * G << " " << (1 - B) * 0.5 + R * 0.3 << "\n";
      }
  fs::path cubeFile = folder / "bend.cube";
  std::ofstream(cubeFile) << text.str();
  std::optional<CameraLUTFile> lut = CameraLUTFile::load(cubeFile);
  ASSERT_TRUE(lut);

  const int W = 64, H = 36;
  fs::path in = folder / "in.rgb", out = folder / "out.rgb";
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x36:d=1", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
          in.string()});
  // Trilinear is named because the filter's default, tetrahedral, gives other values between grid
  // points.
  ffmpeg({"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "64x36", "-i", in.string(), "-vf",
          "lut3d=file=" + cubeFile.string() + ":interp=trilinear", "-f", "rawvideo", "-pix_fmt", "rgb24",
          out.string()});
  auto bytes = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };
  std::string source = bytes(in), theirs = bytes(out);
  ASSERT_EQ(source.size(), size_t(W * H * 3));
  ASSERT_EQ(theirs.size(), source.size());

  // Our pictures are linear: the file's values are taken as Rec. 709 code values.
  auto from709 = [](double v) { return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45); };
  // The inverse of from709; the breaks match, as 0.081 / 4.5 = 0.018.
  auto to709 = [](double l) { return l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099; };
  // Bytes pass through unsigned char because plain char may be signed, and 200 would then read as
  // -56.
  std::vector<float> linear(size_t(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 4; ++c)
        linear[(y * W + x) * 4 + c] =
            c == 3 ? 1.f : float(from709(static_cast<unsigned char>(source[(y * W + x) * 3 + c]) / 255.0));
  GLDevice device;
  Filters filters(W, H);
  std::vector<float> ours = lut->apply(filters, GLImage::fromFloats(W, H, linear.data())).floats();
  int worst = 0;
  for (size_t i = 0; i < size_t(W * H); ++i)
    for (int c = 0; c < 3; ++c) {
      // Back to code values before rounding, so both results are compared in the form ffmpeg
      // wrote.
      int mine = static_cast<int>(std::lround(to709(ours[i * 4 + c]) * 255));
      worst = std::max(worst, std::abs(mine - static_cast<unsigned char>(theirs[i * 3 + c])));
    }
  // One step of 255 is left for rounding, as the two sides calculate with different precision.
  EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace korvessan
