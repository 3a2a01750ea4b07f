/*
 * Checks which files count as a film's own footage, which library shelf holds a file, where the
 * style and technique folders are found, and how assets, streams and Base64 bytes are read and
 * written. The folder tests depend on environment variables and process-wide settings, so a
 * fixture sets up temporary shelves and puts the environment back. Settings replaced inside a test
 * must be put back by that test. The asset tests compare exact JSON first, then fill in the
 * optional members and finally break required ones.
 */
#include "core/model/LibraryFolders.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/text/Base64.hpp"

#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// Points the library shelves at fresh folders and restores the environment.
class LibraryFixture : public ::testing::Test {
protected:
  // Saves every variable before changing it. The list also holds names that this method leaves
  // alone but tests change.
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/korvessan-library-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    root = tmpl;
    fs::create_directories(root / "Sounds");
    fs::create_directories(root / "Images");
    for (const char* name : {"KORVESSAN_SOUNDS_PATH", "KORVESSAN_IMAGES_PATH", "KORVESSAN_STYLES_PATH",
                             "XDG_VIDEOS_DIR", "KORVESSAN_TESTING"}) {
      const char* v = std::getenv(name);
      // Keeps unset apart from set but empty, so TearDown can restore either state exactly.
      saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("KORVESSAN_SOUNDS_PATH", (root / "Sounds").c_str(), 1);
    setenv("KORVESSAN_IMAGES_PATH", (root / "Images").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, v] : saved) {
      if (v)
        setenv(name.c_str(), v->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    // The override lives in the process, not the environment, so it would outlast the test that
    // set it.
    LibraryFolders::setStylesFolderOverride(std::nullopt);
    fs::remove_all(root);
  }

  fs::path root;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// Only the path matters to the folder rules; streams, size and modification time stay empty or
// zero.
MediaAsset assetAt(const std::string& path) {
  return MediaAsset("asset-1", "clip.mov", path, MediaTime::fromSeconds(4), {}, {}, 0, 0);
}

TEST_F(LibraryFixture, FootageByPath) {
  const fs::path film = "/Films/A.korvessan";
  const fs::path styles = "/Styles";
  struct Case {
    std::string path;
    bool footage;
  };
  // Inside the film only files under Footage or Made count, and not the folder itself. Elsewhere a
  // file counts unless it lies under the styles folder or a library shelf. Paths are cleaned of
  // dot parts first and compared by whole components, so A.korvessanX and Stylesheet are not taken
  // for the folders whose names they begin with.
  const Case cases[] = {
      {"/Films/A.korvessan/Footage/clip.mov", true},
      {"/Films/A.korvessan/Renders/x.mov", false},
      {"/Films/A.korvessan/Made/x.wav", true},
      {"/Films/A.korvessan/Footage", false},
      {"/Films/A.korvessanX/x.mov", true},
      {"/Films/A.korvessan/Renders/../Footage/x.mov", true},
      {"/Films/A.korvessan/Footage/../x.mov", false},
      {"/Films/A.korvessan/./Made/y.wav", true},
      {"/Styles/look.mov", false},
      {"/Stylesheet/x.mov", true},
      {"/elsewhere/take.mov", true},
      {(root / "Sounds/rain.wav").string(), false},
      {(root / "Images/sky.png").string(), false},
      {(root / "Soundsy/rain.wav").string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(assetAt(c.path).isFootage(film, styles), c.footage);
    // The film folder written with a trailing slash reads the same.
    EXPECT_EQ(assetAt(c.path).isFootage("/Films/A.korvessan/", "/Styles/"), c.footage);
  }

  MediaAsset graphic = assetAt("/elsewhere/x.mov");
  // Being a graphic outweighs having been made, and rules the asset out even where its path would
  // pass.
  graphic.graphic = "lowerThird";
  graphic.madeID = "made-1";
  EXPECT_FALSE(graphic.isFootage(film, styles));
  MediaAsset made = assetAt("/Styles/made.mov");
  // A made asset counts as footage even inside the styles folder, where look.mov above does not.
  made.madeID = "made-1";
  EXPECT_TRUE(made.isFootage(film, styles));
  // An empty folder holds nothing rather than every absolute path.
  EXPECT_TRUE(assetAt("/elsewhere/take.mov").isFootage("", ""));

  EXPECT_EQ(MediaAsset::copies(film), fs::path("/Films/A.korvessan/Footage/"));
  // Compares the text as well, because the trailing slash is part of the result.
  EXPECT_EQ(MediaAsset::copies(film).string(), "/Films/A.korvessan/Footage/");
}

TEST_F(LibraryFixture, LibraryShelvesFollowLinks) {
  fs::path outside = root / "outside";
  fs::create_directories(outside);
  // One link stands for a whole shelf folder and another for a single file outside it, so
  // resolution has to work at both levels.
  fs::create_symlink(root / "Sounds", root / "sounds-link");
  { std::ofstream(root / "Images" / "sky.png") << "png"; }
  fs::create_symlink(root / "Images" / "sky.png", outside / "sky-link.png");

  struct Case {
    fs::path file;
    std::optional<MediaLibrary::Shelf> shelf;
  };
  // The shelf folder is not a file held by itself, hence no shelf for Sounds alone.
  const Case cases[] = {
      {root / "Sounds" / "rain.wav", MediaLibrary::Shelf::sounds},
      {root / "sounds-link" / "rain.wav", MediaLibrary::Shelf::sounds},
      {outside / "sky-link.png", MediaLibrary::Shelf::images},
      {root / "Images" / ".." / "Sounds" / "a.wav", MediaLibrary::Shelf::sounds},
      {root / "Sounds", std::nullopt},
      {outside / "take.mov", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    auto shelf = MediaLibrary::holding(c.file);
    // An assertion rather than an expectation, as the dereference below needs both to hold a
    // shelf.
    ASSERT_EQ(shelf.has_value(), c.shelf.has_value());
    if (shelf) {
      EXPECT_EQ(shelf->shelf, *c.shelf);
    }
  }
  // A shelf folder that is itself a link is resolved too.
  setenv("KORVESSAN_IMAGES_PATH", (root / "sounds-link").c_str(), 1);
  // Sounds must give up its folder first. The images shelf now resolves to that same place, and
  // with both pointing there the answer would not show which setting was followed.
  unsetenv("KORVESSAN_SOUNDS_PATH");
  setenv("XDG_VIDEOS_DIR", (root / "videos").c_str(), 1);
  // Under test the sounds shelf is a folder of its own; the default shows without.
  korvessan::testing::ScopedEnv notTesting("KORVESSAN_TESTING", std::nullopt);
  EXPECT_EQ(MediaLibrary::shelfFolder(MediaLibrary::Shelf::sounds), root / "videos" / "Korvessan" / "Sounds");
  auto shelf = MediaLibrary::holding(root / "Sounds" / "rain.wav");
  ASSERT_TRUE(shelf);
  EXPECT_EQ(shelf->shelf, MediaLibrary::Shelf::images);
}

TEST_F(LibraryFixture, StylesFolderOrder) {
  // Clears the two variables that outrank the shared setting, so the test can start at the lowest
  // source and add stronger ones step by step: videos folder, shared setting, test mode, path
  // variable, override.
  unsetenv("KORVESSAN_STYLES_PATH");
  unsetenv("KORVESSAN_TESTING");
  setenv("XDG_VIDEOS_DIR", "/v", 1);
  // The defaults are shared by the whole process, so the earlier store is kept and put back once
  // the settings steps are over.
  auto previous = SharedSettings::defaults();
  auto settings = std::make_shared<SettingsStore>(root / "shared.json");
  SharedSettings::setDefaults(settings);
  EXPECT_EQ(LibraryFolders::stylesFolder(), fs::path("/v/Korvessan/Styles"));
  // Empty text counts as no setting and falls back to the videos folder.
  settings->set("stylesFolder", std::string(""));
  EXPECT_EQ(LibraryFolders::stylesFolder(), fs::path("/v/Korvessan/Styles"));
  // A leading tilde expands to the home folder; spaces in the name are kept.
  settings->set("stylesFolder", std::string("~/My Styles"));
  EXPECT_EQ(LibraryFolders::stylesFolder(), KorvessanPaths::home() / "My Styles");
  settings->set("stylesFolder", std::string("/shared/styles"));
  EXPECT_EQ(LibraryFolders::stylesFolder(), fs::path("/shared/styles"));
  SharedSettings::setDefaults(previous);
  setenv("KORVESSAN_TESTING", "1", 1);
  EXPECT_EQ(LibraryFolders::stylesFolder().filename(), "KorvessanTestStyles");
  // An empty path variable is ignored like an unset one, so the test folder still wins.
  setenv("KORVESSAN_STYLES_PATH", "", 1);
  EXPECT_EQ(LibraryFolders::stylesFolder().filename(), "KorvessanTestStyles");
  setenv("KORVESSAN_STYLES_PATH", "/s", 1);
  EXPECT_EQ(LibraryFolders::stylesFolder(), fs::path("/s"));
  LibraryFolders::setStylesFolderOverride(fs::path("/o"));
  EXPECT_EQ(LibraryFolders::stylesFolder(), fs::path("/o"));
}

TEST_F(LibraryFixture, TechniquesFolderOrder) {
  // This variable is not in the fixture's saved list, so the scoped guard is what restores it.
  korvessan::testing::ScopedEnv noPath("KORVESSAN_TECHNIQUES_PATH", std::nullopt);
  korvessan::testing::ScopedEnv videos("XDG_VIDEOS_DIR", std::string("/v"));
  auto previous = SharedSettings::defaults();
  auto settings = std::make_shared<SettingsStore>(root / "shared.json");
  SharedSettings::setDefaults(settings);
  settings->set("techniquesFolder", std::string("/shared/techniques"));
  {
    // Test mode hides the shared setting although one is stored, which keeps test runs out of a
    // user's real folder. The path variable still outranks it. Both guards end with the block, so
    // the next block sees neither.
    korvessan::testing::ScopedEnv testing("KORVESSAN_TESTING", std::string("1"));
    EXPECT_EQ(LibraryFolders::techniquesFolder(), KorvessanPaths::temporaryFolder() / "KorvessanTestTechniques");
    korvessan::testing::ScopedEnv path("KORVESSAN_TECHNIQUES_PATH", std::string("/t"));
    EXPECT_EQ(LibraryFolders::techniquesFolder(), fs::path("/t"));
  }
  {
    // With test mode off the stored setting shows, and emptying it reveals the default under the
    // videos folder.
    korvessan::testing::ScopedEnv notTesting("KORVESSAN_TESTING", std::nullopt);
    EXPECT_EQ(LibraryFolders::techniquesFolder(), fs::path("/shared/techniques"));
    settings->set("techniquesFolder", std::string(""));
    EXPECT_EQ(LibraryFolders::techniquesFolder(), fs::path("/v/Korvessan/Techniques"));
  }
  SharedSettings::setDefaults(previous);
}

TEST(MediaAsset, JSONForm) {
  // The stream has no language and the video stream below leaves its last argument empty; neither
  // shows up in the expected text.
  AudioStream stream(2, 0, "Audio 1", 2, 48000, std::nullopt, AudioSettings(false, 0));
  MediaAsset a("asset-1", "take.mov", "/x/take.mov", MediaTime(1001, 30000),
               {VideoStream(1, 1920, 1080, 29.97, "ITU_R_709_2", std::nullopt)}, {stream}, 1234, 1.5e9);
  EXPECT_FALSE(a.isImage);
  JSONValue j = encode(a);
  // Keys are sorted at every level, and 1.5e9 is written as a plain integer.
  EXPECT_EQ(json::dump(j),
            R"({"audio":[{"channels":2,"id":2,"index":0,"label":"Audio 1","sampleRate":48000,"settings":)"
            R"({"effects":{"bassDB":0,"compressor":false,"highPassHz":0,"limiter":false,"thresholdDB":-20,)"
            R"("trebleDB":0},"fadeIn":0,"fadeOut":0,"gainDB":0,"muted":false}}],"duration":{"timescale":30000,)"
            R"("value":1001},"fileSize":1234,"id":"asset-1","isImage":false,"modifiedAt":1500000000,)"
            R"("name":"take.mov","path":"/x/take.mov","video":[{"colorPrimaries":"ITU_R_709_2","frameRate":29.97,)"
            R"("height":1080,"id":1,"width":1920}]})");
  EXPECT_EQ(decode<MediaAsset>(j), a);
  EXPECT_EQ(std::hash<MediaAsset>{}(decode<MediaAsset>(j)), std::hash<MediaAsset>{}(a));

  // Every optional member round-trips; the bookmark travels as Base64.
  a.bookmark = std::vector<uint8_t>{0, 1, 2, 0xfe, 0xff};
  a.thumbnailPath = "/x/thumb.png";
  a.isImage = true;
  a.cameraLUT = "SLog3";
  a.madeID = "made-1";
  a.graphic = "g";
  a.sdrCopyOf = "/x/hdr.mov";
  a.seekableCopyOf = "/x/long-gop.mov";
  a.fromLibrary = "rain.wav";
  a.song = "Song";
  a.part = "drums";
  j = encode(a);
  EXPECT_EQ(j["bookmark"], "AAEC/v8=");
  EXPECT_EQ(json::dump(j).find("\\/"), std::string::npos);
  EXPECT_EQ(decode<MediaAsset>(j), a);
  EXPECT_NE(std::hash<MediaAsset>{}(a), std::hash<MediaAsset>{}(decode<MediaAsset>(encode(assetAt("/x")))));

  JSONValue bare = encode(MediaAsset("asset-2", "n", "/p", MediaTime::zero, {}, {}, 0, 0));
  for (const char* key : {"bookmark", "thumbnailPath", "cameraLUT", "madeID", "graphic", "sdrCopyOf", "seekableCopyOf",
                          "fromLibrary", "song", "part"})
    EXPECT_FALSE(bare.contains(key)) << key;
  // Nine members are written even for an empty asset, among them isImage when false and both
  // stream lists when empty.
  EXPECT_EQ(bare.size(), 9u);

  struct Bad {
    std::string field;
    JSONValue value;  // null removes the member
    const char* message;
  };
  const Bad bad[] = {
      {"isImage", nullptr, "isImage is required."},
      {"bookmark", "not base64!", "bookmark: Expected Base64 text."},
      {"duration", JSONValue::object(), "duration.timescale is required."},
      {"fileSize", 1.5, "fileSize: Expected an integer but found 1.5."},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.field);
    JSONValue broken = bare;
    // Null marks a row that removes the member, since assigning null would test something else.
    if (b.value.is_null())
      broken.erase(b.field);
    else
      broken[b.field] = b.value;
    try {
      decode<MediaAsset>(broken);
      ADD_FAILURE() << "decoded";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_arguments");
      // An error in a nested value names the full path, as with duration.timescale; a wrong type
      // also quotes what was found.
      EXPECT_EQ(e.message(), b.message);
    }
  }
  JSONValue nullBookmark = bare;
  // For an optional member an explicit null reads the same as leaving it out.
  nullBookmark["bookmark"] = nullptr;
  EXPECT_FALSE(decode<MediaAsset>(nullBookmark).bookmark);
}

TEST(MediaAsset, StreamIDsAre32Bit) {
  JSONValue v = encode(VideoStream(7, 640, 480, 25));
  EXPECT_EQ(json::dump(v), R"({"frameRate":25,"height":480,"id":7,"width":640})");
  // One above the int32_t maximum; it must be refused and not wrapped to a negative id. 2147483647
  // itself is accepted below.
  v["id"] = 2147483648LL;
  EXPECT_THROW(decode<VideoStream>(v), KorvessanError);
  JSONValue a = encode(AudioStream(2147483647, 0, "Audio 1", 1, 44100, "en", AudioSettings()));
  EXPECT_EQ(decode<AudioStream>(a).id, 2147483647);
  EXPECT_EQ(decode<AudioStream>(a).language, "en");
  a["id"] = 2147483648LL;
  EXPECT_THROW(decode<AudioStream>(a), KorvessanError);
  a["id"] = 1;
  // Every other member is valid by now, with the id set back to 1, so the missing settings are the
  // only cause of the error.
  a.erase("settings");
  EXPECT_THROW(decode<AudioStream>(a), KorvessanError);
}

TEST(Base64, RoundTripsAndRefusesMalformedText) {
  // Lengths 0 to 6 cover empty input and each remainder of division by three twice, and so every
  // amount of padding.
  for (size_t n = 0; n < 7; ++n) {
    std::vector<uint8_t> bytes;
    // The cast wraps modulo 256: 200, then 297 becomes 41, then 394 becomes 138. This mixes bytes
    // above and below 128.
    for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(i * 97 + 200));
    auto back = text::base64Decoded(text::base64Encoded(bytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bytes);
  }
  EXPECT_EQ(text::base64Encoded({'f', 'o', 'o', 'b'}), "Zm9vYg==");
  // In turn: too little padding, a line break, padding in the middle, a character after padding, a
  // character from the URL alphabet, and padding with no data. The decoder skips nothing and
  // returns no value for any of them.
  for (const char* bad : {"Zm9vYg=", "Zm9v\nYg==", "Zm=vYg==", "Zm9vYg=a", "Zm9-Yg==", "===="})
    EXPECT_FALSE(text::base64Decoded(bad)) << bad;
}

}  // namespace
