// The sample looks' colour chains and where their LUT files may be written.
#include "app/rooms/looks/LooksFixtures.hpp"
#include "media/render/RenderWorker.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;
using LooksFixtures::Op;
using LooksFixtures::OpKind;

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LooksFixturesColour, TheChainsGiveTheirColours) {
  const struct {
    const char* why;
    LooksFixtures::RGB in;
    std::vector<Op> ops;
    bool screen;
    bool split;
    LooksFixtures::RGB out;
  } cases[] = {
      {"nothing: the input held to 0…1", {1.4, -0.2, 0.5}, {}, false, false, {1, 0, 0.5}},
      {"print film on red",
       {1, 0, 0},
       {{OpKind::contrast, 1.25}, {OpKind::saturate, 0.9}, {OpKind::brightness, 0.9}},
       false,
       false,
       {0.82917, 0.01917, 0.01917}},
      {"full sepia on white", {1, 1, 1}, {{OpKind::sepia, 1}}, false, false, {1, 1, 0.937}},
      {"a hue turn of 0 changes nothing", {0.2, 0.4, 0.6}, {{OpKind::hueRotate, 0}}, false, false, {0.2, 0.4, 0.6}},
      {"screened black takes a share of the amber",
       {0, 0, 0},
       {},
       true,
       false,
       {0.1 * LooksFixtures::amber()[0], 0.1 * LooksFixtures::amber()[1], 0.1 * LooksFixtures::amber()[2]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::optional<LooksFixtures::Screen> screen;
    if (c.screen) screen = LooksFixtures::Screen{LooksFixtures::amber(), 0.1};
    auto out = LooksFixtures::css(c.in, c.ops, screen, c.split);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-6);
  }
  EXPECT_NEAR(LooksFixtures::amber()[0], 1.0, 5e-4);
  EXPECT_NEAR(LooksFixtures::amber()[1], 0.632, 5e-4);
  EXPECT_NEAR(LooksFixtures::amber()[2], 0.339, 5e-4);
  EXPECT_NEAR(LooksFixtures::teal()[0], 0.0, 5e-4);
  EXPECT_NEAR(LooksFixtures::teal()[1], 0.782, 5e-4);
  EXPECT_NEAR(LooksFixtures::teal()[2], 0.818, 5e-4);
  // A mid grey halfway between teal and amber, moved to its own luminance
  // and mixed in by a little over half.
  auto toned = LooksFixtures::css({0.45, 0.45, 0.45}, {}, std::nullopt, true);
  EXPECT_NEAR(toned[0], 0.3800, 2e-3);
  EXPECT_NEAR(toned[1], 0.4908, 2e-3);
  EXPECT_NEAR(toned[2], 0.4220, 2e-3);
}

// The shared temporary folder is everyone's: the LUTs go only into a folder
// of this user's own, made private, and never through a link.
TEST(LooksFixturesFolder, OnlyAPrivateFolderOfOurOwnTakesTheLUTs) {
  TestFolder temp;
  ScopedEnv tmpdir("TMPDIR", temp.path().string());
  const fs::path folder = temp / "korvessan-look-fixtures";

  {
    // A link planted where the folder goes: nothing is written, the looks show.
    TestFolder elsewhere;
    fs::create_directory_symlink(elsewhere.path(), folder);
    EXPECT_EQ(LooksFixtures::lutFolder(), std::nullopt);
    auto groups = LooksFixtures::groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].looks.size() + groups[1].looks.size(), 7u);
    EXPECT_EQ(groups[1].looks[0].path, (folder / "Print film.cube").string());
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    fs::remove(folder);
  }
  // A folder of ours left open to others is closed first.
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0777);
  ASSERT_EQ(LooksFixtures::lutFolder(), folder);
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

  // A file already there is kept whatever it holds; a link is never followed.
  std::ofstream(folder / "Muted.cube") << "kept";
  TestFolder target;
  fs::create_symlink(target / "planted.cube", folder / "Muted 2.cube");
  EXPECT_FALSE(LooksFixtures::writeNew(folder / "Muted.cube", "new"));
  EXPECT_FALSE(LooksFixtures::writeNew(folder / "Muted 2.cube", "new"));
  EXPECT_FALSE(fs::exists(target / "planted.cube"));
  LooksFixtures::groups();
  EXPECT_EQ(readAll(folder / "Muted.cube"), "kept");
  EXPECT_TRUE(fs::exists(folder / "Print film.cube"));
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
  // Deleting the folder writes all seven again.
  fs::remove_all(folder);
  LooksFixtures::groups();
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 7);
}

// Each sample look grades the picture its own way: no tile is the plain one.
TEST(LooksFixturesDrawing, EverySampleLookChangesThePicture) {
  TestFolder temp;
  ScopedEnv tmpdir("TMPDIR", temp.path().string());
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  QImage picture(208, 117, QImage::Format_RGBA8888);
  for (int y = 0; y < 117; ++y)
    for (int x = 0; x < 208; ++x) picture.setPixelColor(x, y, QColor(x, 60 + y, 255 - x));
  std::vector<std::pair<std::string, LookSettings>> looks;
  for (const auto& group : LooksFixtures::groups())
    for (const auto& look : group.looks) {
      LookSettings lutOnly = look.settings;
      lutOnly.filters.clear();
      looks.emplace_back(look.name, lutOnly);
    }
  auto tiles = LookPreview::tiles(LookFrame{picture, 0}, looks);
  ASSERT_EQ(tiles.size(), 8u);
  const QImage& plain = tiles.at("none");
  for (const auto& [name, settings] : looks) {
    const QColor a = plain.pixelColor(150, 30), b = tiles.at(name).pixelColor(150, 30);
    EXPECT_GT(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 6) << name;
  }
  // Bleach bypass takes most of the colour out.
  const QColor bleached = tiles.at("Bleach bypass").pixelColor(20, 100);
  EXPECT_LT(std::max({bleached.red(), bleached.green(), bleached.blue()}) -
                std::min({bleached.red(), bleached.green(), bleached.blue()}),
            90);
}

}  // namespace
}  // namespace korvessan
