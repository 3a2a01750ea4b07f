// The look maker: colour in L*a*b* and back, statistics of stills, the colour
// transfer as a LUT with its bounded ratios, the moments picked from a cut,
// and stills read with their orientation and written as PNG (read back by
// ffprobe).

#include "../../cli/Subprocess.hpp"
#include "media/looks/LookMaker.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

LookMaker::Picture flat(int width, int height, float r, float g, float b) {
  LookMaker::Picture p{width, height, {}};
  for (int i = 0; i < width * height; ++i) p.rgb.insert(p.rgb.end(), {r, g, b});
  return p;
}

TEST(LookMaker, ColoursGoToLabAndBack) {
  auto white = LookMaker::lab({1, 1, 1});
  EXPECT_NEAR(white[0], 100, 0.01);
  EXPECT_NEAR(white[1], 0, 0.05);
  EXPECT_NEAR(white[2], 0, 0.05);
  EXPECT_NEAR(LookMaker::lab({0, 0, 0})[0], 0, 1e-9);
  for (LookMaker::Triple c : {LookMaker::Triple{0.2, 0.5, 0.8}, {0.9, 0.1, 0.3}, {0.5, 0.5, 0.5}}) {
    auto back = LookMaker::rgb(LookMaker::lab(c));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], c[i], 1e-3);
  }
}

TEST(LookMaker, StatisticsPoolEveryPixelOfEveryStill) {
  EXPECT_FALSE(LookMaker::stats({}));
  EXPECT_FALSE(LookMaker::stats({LookMaker::Picture{}}));
  auto one = LookMaker::stats({flat(400, 100, 0.5f, 0.25f, 0.75f)});  // scaled to 160 wide first
  ASSERT_TRUE(one);
  auto expected = LookMaker::lab({0.5, 0.25, 0.75});
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(one->mean[i], expected[i], 1e-3);
    EXPECT_EQ(one->deviation[i], 0.001);
  }
  // A 160-wide black still against a 16-wide white one: ten times the pixels.
  auto both = LookMaker::stats({flat(160, 10, 0, 0, 0), flat(16, 10, 1, 1, 1)});
  EXPECT_NEAR(both->mean[0], 100.0 / 11, 0.05);
  EXPECT_EQ(decode<ColorStats>(encode(*both)), *both);
}

TEST(LookMaker, TheTransferMovesColoursWithinBounds) {
  ColorStats same{{50, 5, -5}, {20, 10, 10}};
  CubeLUT identity = LookMaker::transfer(same, same, 17, std::string("Same"));
  EXPECT_EQ(identity.title, "Same");
  EXPECT_EQ(identity.size, 17);
  // The sRGB matrices are rounded, and near black the 1/2.4 power makes
  // their tiny residue a hundredth or so.
  for (size_t i = 0; i < identity.values.size(); ++i) {
    size_t r = i % 17, g = i / 17 % 17, b = i / 289;
    SCOPED_TRACE(i);
    EXPECT_NEAR(identity.values[i][0], r / 16.0, 0.02);
    EXPECT_NEAR(identity.values[i][1], g / 16.0, 0.02);
    EXPECT_NEAR(identity.values[i][2], b / 16.0, 0.02);
  }
  // Ratios held: ten times the L* spread counts as 1.6, no a* spread as 0.4.
  ColorStats wide{{50, 5, -5}, {200, 0, 10}};
  ColorStats held{{50, 5, -5}, {32, 4, 10}};
  EXPECT_EQ(LookMaker::transfer(same, wide, 17, std::nullopt), LookMaker::transfer(same, held, 17, std::nullopt));
}

Clip clip(const std::string& id, std::optional<std::string> asset, double start, double length,
          ClipKind kind = ClipKind::video, int64_t layer = 0) {
  return Clip(id, std::move(asset), id, kind, layer, MediaTime::fromSeconds(start), MediaRange::fromSeconds(0, length),
              1);
}

TEST(LookMaker, PicksOneMomentPerSceneSpreadOverTheCut) {
  Sequence cut;
  for (int i = 0; i < 6; ++i) cut.clips.push_back(clip("c" + std::to_string(i), "a" + std::to_string(i), i * 10, 10));
  cut.clips.push_back(clip("title", std::nullopt, 0, 60, ClipKind::title));
  cut.clips.push_back(clip("music", "m", 0, 60, ClipKind::audio));
  cut.clips.push_back(clip("above", "x", 5, 2, ClipKind::video, 1));
  std::map<std::string, std::string> scenes{{"a0", "s1"}, {"a1", "s1"}, {"a2", "s2"},
                                            {"a3", "s2"}, {"a4", "s3"}, {"a5", "s3"}};
  auto picks = LookMaker::picks(cut, scenes, 5);
  ASSERT_EQ(picks.size(), 3u);
  EXPECT_EQ(picks[0], (LookMaker::StillPick{5, std::string("a0"), std::string("s1")}));
  EXPECT_EQ(picks[1].time, 25);
  EXPECT_EQ(picks[2].sceneID, "s3");
  auto two = LookMaker::picks(cut, scenes, 2);
  EXPECT_EQ(two, (std::vector<LookMaker::StillPick>{picks[0], picks[2]}));

  Sequence ten;
  for (int i = 0; i < 10; ++i) ten.clips.push_back(clip("c" + std::to_string(i), "a" + std::to_string(i), i, 1));
  auto times = [](const std::vector<LookMaker::StillPick>& ps) {
    std::vector<double> out;
    for (const auto& p : ps) out.push_back(p.time);
    return out;
  };
  EXPECT_EQ(times(LookMaker::picks(ten, {}, 4)), (std::vector<double>{0.5, 3.5, 6.5, 9.5}));
  EXPECT_EQ(times(LookMaker::picks(ten, {}, 3)), (std::vector<double>{0.5, 5.5, 9.5}));
  EXPECT_EQ(LookMaker::picks(ten, {}, 1).size(), 1u);
  EXPECT_EQ(LookMaker::picks(ten, {}, 12).size(), 10u);
  EXPECT_TRUE(LookMaker::picks(ten, {}, -1).empty());

  // A clip at the very end is never seen later than 0.05 s before it, nor before 0.
  Sequence ending;
  ending.clips = {clip("a", "a", 0, 9.98), clip("b", "b", 9.98, 0.02)};
  EXPECT_NEAR(LookMaker::picks(ending, {}, 2)[1].time, 9.95, 1e-9);
  Sequence tiny;
  tiny.clips = {clip("a", "a", 0, 0.04)};
  EXPECT_EQ(LookMaker::picks(tiny, {}, 1)[0].time, 0);
}

TEST(LookMaker, StillsAreReadUprightAndWrittenAsPNG) {
  TestFolder temp;
  // 40 × 20, red on the left and blue on the right.
  for (const char* kind : {"png", "jpg"}) {
    auto made = subprocess::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=20x20",
                                        "-f", "lavfi", "-i", "color=blue:size=20x20", "-filter_complex", "[0][1]hstack",
                                        "-frames:v", "1", "-q:v", "1", (temp / (std::string("flat.") + kind)).string()},
                                       "");
    ASSERT_EQ(made.status, 0) << made.err;
  }
  auto picture = LookMaker::image(temp / "flat.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 40);
  EXPECT_EQ(picture->height, 20);
  EXPECT_NEAR(picture->rgb[0], 1.0, 0.02);           // red on the left
  EXPECT_NEAR(picture->rgb[39 * 3 + 2], 1.0, 0.02);  // blue on the right

  // The JPEG told by its EXIF orientation (6) to stand turned a quarter right.
  std::ifstream in(temp / "flat.jpg", std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), {});
  const std::string exif(
      "\xFF\xE1\x00\x22"
      "Exif\0\0"
      "II\x2A\x00\x08\x00\x00\x00"
      "\x01\x00"
      "\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00"
      "\x00\x00\x00\x00",
      36);
  std::ofstream(temp / "turned.jpg", std::ios::binary) << jpeg.substr(0, 2) + exif + jpeg.substr(2);
  auto turned = LookMaker::image(temp / "turned.jpg");
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->width, 20);
  EXPECT_EQ(turned->height, 40);
  EXPECT_GT(turned->rgb[0], 0.8);                      // red on top
  EXPECT_GT(turned->rgb[(20 * 40 - 1) * 3 + 2], 0.8);  // blue below

  EXPECT_FALSE(LookMaker::image(temp / "none.png"));
  std::ofstream(temp / "text.png") << "not a picture";
  EXPECT_FALSE(LookMaker::image(temp / "text.png"));

  fs::path out = temp / "new" / "folder" / "still.png";
  LookMaker::writePNG(*picture, out);
  auto probed = subprocess::runProgram(
      {"ffprobe", "-v", "error", "-show_entries", "stream=width,height,pix_fmt", "-of", "csv=p=0", out.string()}, "");
  EXPECT_EQ(probed.out, "40,20,rgba\n");
  auto read = LookMaker::image(out);
  ASSERT_TRUE(read);
  EXPECT_NEAR(read->rgb[0], 1.0, 0.01);
  EXPECT_NEAR(read->rgb[2], 0.0, 0.01);
}

// Big-endian numbers as PNG files and ICC profiles write them.
void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// A display profile of Rec. 709: its primaries (the sRGB ones, adapted to
// D50) and a pure 2.4 power for each channel.
std::string rec709Profile() {
  auto fixed = [](double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536))); };
  auto xyz = [&](double x, double y, double z) {
    std::string tag = "XYZ ";
    put32(tag, 0);
    for (double v : {x, y, z}) put32(tag, fixed(v));
    return tag;
  };
  std::string description = "desc";
  put32(description, 0);
  put32(description, 8);
  description += std::string("Rec 709", 8);
  put32(description, 0);
  put32(description, 0);
  description += std::string(3 + 67, '\0');
  std::string curve = "curv";
  put32(curve, 0);
  put32(curve, 1);
  curve += "\x02\x66";  // 2.4 as an 8.8 fixed-point number
  std::vector<std::pair<std::string, std::string>> tags = {{"desc", description},
                                                           {"wtpt", xyz(0.9642, 1.0, 0.82491)},
                                                           {"rXYZ", xyz(0.4360747, 0.2225045, 0.0139322)},
                                                           {"gXYZ", xyz(0.3850649, 0.7168786, 0.0971045)},
                                                           {"bXYZ", xyz(0.1430804, 0.0606169, 0.7141733)},
                                                           {"rTRC", curve},
                                                           {"gTRC", curve},
                                                           {"bTRC", curve}};
  std::string table, data;
  size_t offset = 128 + 4 + tags.size() * 12;
  for (auto& [signature, body] : tags) {
    while (body.size() % 4) body += '\0';
    table += signature;
    put32(table, static_cast<uint32_t>(offset + data.size()));
    put32(table, static_cast<uint32_t>(body.size()));
    data += body;
  }
  std::string header;
  put32(header, static_cast<uint32_t>(offset + data.size()));
  put32(header, 0);
  put32(header, 0x02100000);
  header += "mntrRGB XYZ ";
  header += std::string("\x07\xe8\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00", 12);
  header += "acsp";
  header += std::string(28, '\0');                                   // platform to rendering intent
  for (uint32_t v : {0xf6d6u, 0x10000u, 0xd32du}) put32(header, v);  // D50, as ICC writes it
  header += std::string(128 - header.size(), '\0');
  put32(header, static_cast<uint32_t>(tags.size()));
  return header + table + data;
}

// Bytes as a zlib stream of stored blocks, which every inflater reads.
std::string stored(const std::string& bytes) {
  std::string out = "\x78\x01";
  uint32_t a = 1, b = 0;
  for (unsigned char c : bytes) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  for (size_t at = 0; at == 0 || at < bytes.size(); at += 65535) {
    const size_t n = std::min<size_t>(65535, bytes.size() - at);
    out += static_cast<char>(at + n >= bytes.size() ? 1 : 0);
    out += static_cast<char>(n & 0xff);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(~n & 0xff);
    out += static_cast<char>((~n >> 8) & 0xff);
    out += bytes.substr(at, n);
  }
  put32(out, (b << 16) | a);
  return out;
}

// An 8-bit RGB PNG of one row, carrying the colour profile given.
void writeTaggedPNG(const fs::path& file, const std::vector<uint8_t>& rgb, const std::string& profile) {
  auto chunk = [](std::string& out, const std::string& type, const std::string& body) {
    put32(out, static_cast<uint32_t>(body.size()));
    std::string typed = type + body;
    uint32_t crc = 0xffffffff;
    for (unsigned char c : typed) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    out += typed;
    put32(out, ~crc);
  };
  std::string header;
  put32(header, static_cast<uint32_t>(rgb.size() / 3));
  put32(header, 1);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", header);
  chunk(png, "iCCP", std::string("Rec 709\0\0", 9) + stored(profile));
  chunk(png, "IDAT", stored(std::string(1, '\0') + std::string(rgb.begin(), rgb.end())));
  chunk(png, "IEND", "");
  std::ofstream(file, std::ios::binary) << png;
}

// Stills of Rec. 709 greys 0.25, 0.5 and 0.75 read as those numbers, whatever
// space the file holds them in, so that a still's statistics are those of the
// picture it shows.
TEST(LookMaker, StillsAreReadInRec709WhateverSpaceTheyCarry) {
  TestFolder temp;
  LookMaker::Picture greys{6, 1, {}};
  for (float grey : {0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f}) greys.rgb.insert(greys.rgb.end(), {grey, grey, grey});
  LookMaker::writePNG(greys, temp / "srgb-tagged.png", LookMaker::StillSpace::sRGB);
  std::vector<uint8_t> bytes;
  for (uint8_t byte : {64, 64, 128, 128, 191, 191}) bytes.insert(bytes.end(), {byte, byte, byte});
  writeTaggedPNG(temp / "rec709-tagged.png", bytes, rec709Profile());
  // The same greys as sRGB numbers (53, 120 and 188 of 255) with no profile at all.
  std::string srgb;
  for (char byte : {'\x35', '\x35', '\x78', '\x78', '\xbc', '\xbc'}) srgb += std::string(3, byte);
  auto made = subprocess::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "6x1",
                                      "-i", "-", "-frames:v", "1", (temp / "srgb-untagged.png").string()},
                                     srgb);
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    const char* name;
    LookMaker::StillSpace untagged;
  } cases[] = {{"srgb-tagged.png", LookMaker::StillSpace::rec709},
               {"rec709-tagged.png", LookMaker::StillSpace::sRGB},
               {"srgb-untagged.png", LookMaker::StillSpace::sRGB}};
  const auto expected = LookMaker::stats({greys});
  ASSERT_TRUE(expected);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = LookMaker::image(temp / c.name, c.untagged);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->rgb.size(), greys.rgb.size());
    for (size_t i = 0; i < greys.rgb.size(); ++i) EXPECT_NEAR(read->rgb[i], greys.rgb[i], 0.006) << i;
    auto measured = LookMaker::stats({*read});
    ASSERT_TRUE(measured);
    EXPECT_NEAR(measured->mean[0], expected->mean[0], 0.3);
    EXPECT_NEAR(measured->deviation[0], expected->deviation[0], 0.3);
  }
  // A file without a profile is, unless told otherwise, in Rec. 709 as the
  // program's own frames are.
  auto plain = LookMaker::image(temp / "srgb-untagged.png");
  ASSERT_TRUE(plain);
  EXPECT_NEAR(plain->rgb[6], 120 / 255.0, 1e-6);
}

// A still is written in the space asked for: Rec. 709 values as they are
// (also for grey, which is no RGB space), sRGB re-encoded and tagged so.
TEST(LookMaker, StillsAreWrittenInTheSpaceAsked) {
  TestFolder temp;
  LookMaker::Picture grey{2, 1, {0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f}};
  struct Case {
    const char* name;
    std::optional<LookMaker::StillSpace> space;
    int mid;  // the grey pixel's byte
    bool profile;
  };
  // 0.5 in Rec. 709 is linear 0.1895, which sRGB encodes as 0.4725.
  for (const Case& c :
       {Case{"absent", std::nullopt, 128, false}, Case{"rec709", LookMaker::StillSpace::rec709, 128, false},
        Case{"grey", LookMaker::StillSpace::grey, 128, false}, Case{"sRGB", LookMaker::StillSpace::sRGB, 120, true}}) {
    SCOPED_TRACE(c.name);
    fs::path out = temp / (std::string(c.name) + ".png");
    LookMaker::writePNG(grey, out, c.space);
    auto raw = subprocess::runProgram(
        {"ffmpeg", "-v", "error", "-i", out.string(), "-f", "rawvideo", "-pix_fmt", "rgba", "-"}, "");
    ASSERT_EQ(raw.out.size(), 8u);
    EXPECT_NEAR(static_cast<uint8_t>(raw.out[0]), c.mid, 1);
    EXPECT_EQ(static_cast<uint8_t>(raw.out[5]), 255);  // full green stays full
    std::ifstream file(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(bytes.find("iCCP") != std::string::npos, c.profile);
  }
}

}  // namespace
}  // namespace korvessan
