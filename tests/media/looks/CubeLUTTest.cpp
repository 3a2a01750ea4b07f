// ".cube" text read and written exactly: every refusal with its sentence,
// line ends and comments, numbers, the two encodings, sampling, the colour
// cube and the written rows.

#include "core/KorvessanError.hpp"
#include "media/looks/CubeLUT.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstring>
#include <fstream>

namespace korvessan {
namespace {

using korvessan::testing::TestFolder;

// Every row ends in a newline, the last one too, so a header line followed by rows(n) makes
// exactly n + 1 lines.
std::string rows(size_t count, const std::string& row = "0.5 0.5 0.5") {
  std::string out;
  out.reserve(count * (row.size() + 1));
  for (size_t i = 0; i < count; ++i) out += row + "\n";
  return out;
}

// Text that parses returns "parsed", which equals none of the expected sentences, so a wrongly
// accepted LUT fails the comparison in the caller.
std::string refusal(const std::string& text) {
  try {
    CubeLUT::parse(text);
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "lut_invalid");
    return e.message();
  }
  return "parsed";
}

// A 17-point 3D table needs 17 × 17 × 17 = 4913 rows.
const std::string lut17 = "LUT_3D_SIZE 17\n" + rows(4913);

TEST(CubeLUT, RefusesWithItsOwnSentences) {
  const std::string is = "Can't read this LUT: ";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"LUT_3D_SIZE 16\n" + rows(4096), is + "size 16 is outside 17\u201365."},
      {"LUT_1D_SIZE 1024\n" + rows(1024), is + "size 1024 is outside 17\u201365."},
      {"LUT_3D_SIZE 33\n" + rows(35936), is + "a 33-point 3D LUT has 35937 values; this one has 35936."},
      {"LUT_1D_SIZE 17\n" + rows(16), is + "a 17-point 1D LUT has 17 values; this one has 16."},
      {"LUT_3D_SIZE 17\n" + rows(38) + "TITLE \"late\"\n", is + "line 40: TITLE comes after the table."},
      {"LUT_3D_SIZE 17\n1 1\n", is + "line 2 isn't three numbers."},
      {"LUT_3D_SIZE 17\n1 1 1 1\n", is + "line 2 isn't three numbers."},
      {"LUT_3D_SIZE 17\n0.5f 0 0\n", is + "line 2 isn't three numbers."},
      {"LUT_3D_SIZE 17\n1,0 0 0\n", is + "line 2 isn't three numbers."},
      {"LUT_3D_SIZE 17\n1.0002 0 0\n", is + "line 2 has a value outside 0\u20131."},
      {"LUT_3D_SIZE 17\n0 0 0\nnan 0 0\n", is + "line 3: nan comes after the table."},
      {"LUT_3D_SIZE 17\nLUT_3D_SIZE 17\n", is + "it declares both a 1D and a 3D size."},
      {"LUT_3D_SIZE 33.0\n", is + "line 1: LUT_3D_SIZE needs one whole number."},
      {"LUT_3D_SIZE\n", is + "line 1: LUT_3D_SIZE needs one whole number."},
      {"LUT_3D_INPUT_RANGE 0\n", is + "line 1: LUT_3D_INPUT_RANGE needs two numbers."},
      {"DOMAIN_MIN 0 0\n", is + "line 1 isn't three numbers."},
      {"lut_3d_size 17\n" + rows(4913), is + "it has no LUT_3D_SIZE or LUT_1D_SIZE."},
      {"", is + "it has no LUT_3D_SIZE or LUT_1D_SIZE."},
      {"DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 0\n" + lut17, is + "DOMAIN_MIN must be below DOMAIN_MAX."},
      // The size is checked before the rows are counted, and both after the last line.
      {"LUT_3D_SIZE 70\n0 0 0\n", is + "size 70 is outside 17\u201365."},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(refusal(text), message);
  }
}

TEST(CubeLUT, ReadsEveryLineEndCommentsAndNumbers) {
  // Under UTF-8 the last three line ends take two or three bytes each, so the parser can't find
  // them by looking at single characters. Doubling the end also puts blank lines between the rows,
  // which must not count as values.
  for (const std::string end : {"\n", "\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
    SCOPED_TRACE(end.size());
    std::string text = "# made by hand" + end + "TITLE \"A # B\"" + end + end + "LUT_1D_SIZE +17" + end;
    // The hexadecimal 0x1p-1 is 0.5. Sixteenths need at most four decimals, so the six that
    // to_string writes lose nothing.
    for (int i = 0; i < 17; ++i) text += "0 0x1p-1 " + std::to_string(i / 16.0) + " # row" + end + end;
    CubeLUT lut = CubeLUT::parse(text);
    // The comment mark counts even inside quotes: the line is cut to TITLE "A and the open quote
    // and trailing space are dropped.
    EXPECT_EQ(lut.title, "A");
    EXPECT_EQ(lut.kind, CubeLUT::Kind::oneD);
    EXPECT_EQ(lut.size, 17);
    EXPECT_EQ(lut.values[16], (CubeLUT::RGB{0, 0.5f, 1}));
  }
  // Values just outside 0…1 are held in it.
  CubeLUT held = CubeLUT::parse("LUT_1D_SIZE 17\n1.00009 -0.00005 0.5\n" + rows(16));
  // An overshoot of 0.00009 is pulled back to 1, whereas 1.0002 is refused in the table of
  // refusals above.
  EXPECT_EQ(held.values[0], (CubeLUT::RGB{1, 0, 0.5f}));
  // An input range of 0 to 1 leaves the default domain: no DOMAIN lines written.
  CubeLUT ranged = CubeLUT::parse("LUT_3D_INPUT_RANGE 0 1\nTITLE\n" + lut17);
  EXPECT_EQ(ranged.title, "");
  // The 33 characters are 9 for the empty title line, 15 for the size line and 9 of the first row,
  // so a DOMAIN line in between would show up.
  EXPECT_EQ(ranged.text().substr(0, 33), "TITLE \"\"\nLUT_3D_SIZE 17\n0.500000 ");
}

TEST(CubeLUT, LoadsTextInEitherEncodingAndRefusesOtherFiles) {
  TestFolder folder;
  // The byte 0xE9 before a quote is not valid UTF-8, so the file has to be read as Latin-1. The
  // title comes back as UTF-8, with two bytes for the accented letter.
  std::ofstream(folder / "latin.cube", std::ios::binary) << "TITLE \"Caf\xE9\"\n" + lut17;
  EXPECT_EQ(CubeLUT::load(folder / "latin.cube").title, "Caf\u00E9");

  struct Case {
    std::string name, code, message;
  };
  const std::string big = (folder / "big.cube").string();
  {
    std::ofstream out(big, std::ios::binary);
    out << lut17;
    // Writing one byte at offset 67108864 makes the file 67108865 bytes long, one more than 64 ×
    // 1024 × 1024. The gap after the table reads as zero bytes, and the enclosing block closes the
    // stream before the file is loaded.
    out.seekp(67108865 - 1);
    out.put('\n');
  }
  // A plain open of a FIFO for reading waits for a writer, and there is none here, so load has to
  // turn it away without such an open or the test would hang.
  ASSERT_EQ(::mkfifo((folder / "fifo.cube").c_str(), 0600), 0);
  // The empty name leaves the folder's own path with a slash at its end, so a directory is refused
  // in the same way as a missing file.
  const std::vector<Case> cases{
      {"missing.cube", "lut_not_found", "There's no LUT at " + (folder / "missing.cube").string() + "."},
      {"", "lut_not_found", "There's no LUT at " + folder.path().string() + "/."},
      {"fifo.cube", "lut_not_found", "There's no LUT at " + (folder / "fifo.cube").string() + "."},
      {"big.cube", "lut_invalid", "Can't read this LUT: the file is larger than 64 MB."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      CubeLUT::load(folder.path().string() + "/" + c.name);
      ADD_FAILURE() << "loaded";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.message(), c.message);
    }
  }
  // A file of exactly 64 MB is read and parsed: its padding is the fault.
  std::filesystem::resize_file(big, 67108864);
  try {
    CubeLUT::load(big);
    ADD_FAILURE() << "loaded";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.message(), "Can't read this LUT: line 4915 isn't three numbers.");
  }
}

TEST(CubeLUT, SamplesCubesAndWritesRows) {
  CubeLUT identity = CubeLUT::identity(33, CubeLUT::Kind::threeD);
  for (CubeLUT::RGB in : {CubeLUT::RGB{0.1f, 0.5f, 0.9f}, CubeLUT::RGB{0.0f, 1.0f, 0.33f}}) {
    CubeLUT::RGB out = identity.sample(in);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], in[c], 1e-6);
  }
  // Inputs outside the domain are held at its edges: -1 samples as 0 and 2 as 1.
  EXPECT_EQ(identity.sample({-1, 2, 1}), (CubeLUT::RGB{0, 1, 1}));

  CubeLUT titled = CubeLUT::make(17, CubeLUT::Kind::threeD, "My look", [](const CubeLUT::RGB& c) { return c; });
  std::string text = titled.text();
  size_t fourth = 0;
  // After four rounds the index is just past the fourth newline. That fourth line, 0.0625 0 0, is
  // one step of 1/16 in red, which shows that red varies fastest.
  for (int i = 0; i < 4; ++i) fourth = text.find('\n', fourth) + 1;
  EXPECT_EQ(text.substr(0, fourth - 1),
            "TITLE \"My look\"\nLUT_3D_SIZE 17\n0.000000 0.000000 0.000000\n0.062500 0.000000 0.000000");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4915);
  CubeLUT again = CubeLUT::parse(text);
  EXPECT_EQ(again.title, "My look");
  // Exact equality is possible because six decimals hold every sixteenth without rounding.
  EXPECT_EQ(again.values, titled.values);

  CubeLUT::CubeData cube = titled.cubeData();
  EXPECT_EQ(cube.dimension, 17);
  // 4913 colours × 4 channels × 4 bytes a float = 78608.
  ASSERT_EQ(cube.data.size(), 78608u);
  float last[4];
  // The last 16 bytes are the white corner with its alpha. They are copied out because the buffer
  // is not accessed as floats directly.
  std::memcpy(last, cube.data.data() + cube.data.size() - 16, 16);
  EXPECT_EQ(std::vector<float>(last, last + 4), (std::vector<float>{1, 1, 1, 1}));

  // A 1D table and another domain are sampled onto the 0…1 cube.
  CubeLUT ramp = CubeLUT::parse("LUT_1D_SIZE 33\nDOMAIN_MIN -1 -1 -1\nDOMAIN_MAX 1.5 1 1\n" + rows(33));
  EXPECT_EQ(ramp.cubeData().data.size(), size_t(33 * 33 * 33 * 16));
  // The 64 characters are 15 + 26 + 23 for the three header lines. No TITLE line comes first,
  // since the source had none, unlike the bare TITLE case, which writes an empty one.
  EXPECT_EQ(ramp.text().substr(0, 64), "LUT_1D_SIZE 33\nDOMAIN_MIN -1.0 -1.0 -1.0\nDOMAIN_MAX 1.5 1.0 1.0\n");
  CubeLUT back = CubeLUT::parse(ramp.text());
  EXPECT_EQ(back.domainMin, ramp.domainMin);
  EXPECT_EQ(back.domainMax, ramp.domainMax);
}

}  // namespace
}  // namespace korvessan
