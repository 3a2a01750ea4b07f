// The learned style's sample stills on real folders: four 320 × 180 JPEGs
// (read back with ffprobe), and none where a folder on the way is a link.
#include "app/rooms/styles/StyleFixtures.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <memory>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

std::string probe(const fs::path& file) {
  const std::string command =
      "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height "
      "-of csv=p=0 '" +
      file.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  std::array<char, 256> buffer{};
  while (pipe && std::fgets(buffer.data(), int(buffer.size()), pipe.get())) out += buffer.data();
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(StyleStills, FourJPEGsInAPrivateFolder) {
  TestFolder folder;
  const fs::path style = folder / "samples" / "fast-talk";
  EXPECT_EQ(StyleFixtures::writeStills(style), 4);
  for (const char* name : {"captions.jpg", "punch.jpg", "screen.jpg", "hook.jpg"})
    EXPECT_EQ(probe(style / "stills" / name), "mjpeg,320,180") << name;
  struct stat info {};
  ASSERT_EQ(::stat((style / "stills").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Drawn again over the same folder, the stills are replaced, no leftovers.
  EXPECT_EQ(StyleFixtures::writeStills(style), 4);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(style / "stills")) ++files;
  EXPECT_EQ(files, 4u);
}

TEST(StyleStills, NoneThroughALink) {
  struct Case {
    const char* what;
    const char* link;  // the folder made a link to `elsewhere`
  };
  for (const Case c : {Case{"the stills folder", "fast-talk/stills"}, Case{"the style folder", "fast-talk"}}) {
    TestFolder folder;
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path style = folder / "fast-talk";
    fs::create_directories((folder / c.link).parent_path());
    fs::create_directory_symlink(elsewhere, folder / c.link);
    EXPECT_EQ(StyleFixtures::writeStills(style), 0) << c.what;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
  }
}

}  // namespace
