// The shared media library on real folders: where the shelves are, which
// files they list and in what order, the index read whole or not at all and
// written byte for byte, and every change with its refusals, including an
// unreadable index kept aside and two changes of one item at once.

#include "core/model/LibraryFolders.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;
using Kind = ShelfItem::Kind;

// Makes the parent folders first, so a test can name a file on a shelf whose folder doesn't exist
// yet. The stream is a temporary that closes at the end of its statement, so the bytes are on disk
// before the path is handed back.
fs::path write(const fs::path& at, const std::string& bytes) {
  fs::create_directories(at.parent_path());
  std::ofstream(at, std::ios::binary) << bytes;
  return at;
}

// A file that can't be opened reads as an empty string rather than failing, so a test that depends
// on a file being there has to check for that itself.
std::string contents(const fs::path& at) {
  std::ifstream in(at, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> files(const std::vector<ShelfItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.file);
  return out;
}

// Runs f and hands back the KorvessanError it throws, so a test can compare its code or message in
// one line. If nothing is thrown, the test is marked failed but goes on with a default error.
// Exceptions of other types pass through.
template <class F>
KorvessanError failure(F&& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e;
  }
  ADD_FAILURE() << "expected a failure";
  return {};
}

class MediaLibraryTest : public ::testing::Test {
protected:
  // The default settings are shared state, so a fresh store inside this test's own folder replaces
  // them before each test. A soundsFolder set in one test then can't move the shelves of the next.
  void SetUp() override {
    SharedSettings::setDefaults(std::make_shared<SettingsStore>(temp / "settings" / "shared.json"));
  }
  // Builds a new library over the same folder on each call, without making the folder. Tests of
  // the static lookups, such as find and holding, point KORVESSAN_SOUNDS_PATH at this folder
  // instead.
  MediaLibrary sounds() const { return {MediaLibrary::Shelf::sounds, temp / "Sounds"}; }
  MediaLibrary images() const { return {MediaLibrary::Shelf::images, temp / "Images"}; }
  // The default content is just four bytes and not playable audio, which is enough wherever only
  // the file's name and presence count.
  fs::path sound(const std::string& name, const std::string& bytes = "RIFF") {
    return write(temp / "Sounds" / name, bytes);
  }
  TestFolder temp;
};

TEST_F(MediaLibraryTest, ShelvesResolveFromTheVariableTheTestFolderTheSettingThenTheDefault) {
  ScopedEnv videos("XDG_VIDEOS_DIR", (temp / "Videos").string());
  ScopedEnv home("HOME", (temp / "home").string());
  ScopedEnv images("KORVESSAN_IMAGES_PATH", std::nullopt);
  {
    // A tilde in the variable is taken literally, while the one in the soundsFolder setting
    // further down is expanded with HOME.
    ScopedEnv literal("KORVESSAN_SOUNDS_PATH", "~/Sounds");
    EXPECT_EQ(MediaLibrary::shelfFolder(MediaLibrary::Shelf::sounds), fs::path("~/Sounds"));
  }
  // An empty variable counts as unset. It stays empty to the end of the test, so the later steps
  // get past it to the test folder, the setting and the default.
  ScopedEnv empty("KORVESSAN_SOUNDS_PATH", "");
  {
    ScopedEnv testing("KORVESSAN_TESTING", "1");
    EXPECT_EQ(MediaLibrary::sounds().folder, KorvessanPaths::temporaryFolder() / "KorvessanTestSounds");
    EXPECT_EQ(MediaLibrary::images().folder, KorvessanPaths::temporaryFolder() / "KorvessanTestImages");
  }
  ScopedEnv notTesting("KORVESSAN_TESTING", std::nullopt);
  EXPECT_EQ(MediaLibrary::sounds().folder, temp / "Videos" / "Korvessan" / "Sounds");
  SharedSettings::defaults()->set("soundsFolder", std::string("~/Music/Beds"));
  // An empty setting is passed over as well, so images fall back to the Korvessan folder below
  // XDG_VIDEOS_DIR while sounds follow their setting.
  SharedSettings::defaults()->set("imagesFolder", std::string(""));
  auto shelves = MediaLibrary::shelves();
  ASSERT_EQ(shelves.size(), 2u);
  EXPECT_EQ(shelves[0], MediaLibrary(MediaLibrary::Shelf::sounds, temp / "home" / "Music/Beds"));
  EXPECT_EQ(shelves[1].folder, temp / "Videos" / "Korvessan" / "Images");
}

TEST_F(MediaLibraryTest, FilesBelongOnAShelfByExtensionAndBelowItsFolder) {
  struct Case {
    const char* file;
    std::optional<MediaLibrary::Shelf> shelf;
  } cases[] = {{"a.WAV", MediaLibrary::Shelf::sounds},
               {"a.wav", MediaLibrary::Shelf::sounds},
               {"b.png", MediaLibrary::Shelf::images},
               {"c.pdf", std::nullopt},
               {"d", std::nullopt},
               {"e.xyz", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(MediaLibrary::shelfFor(c.file), c.shelf);
  }

  ScopedEnv soundsPath("KORVESSAN_SOUNDS_PATH", (temp / "Sounds").string());
  ScopedEnv imagesPath("KORVESSAN_IMAGES_PATH", (temp / "Images").string());
  write(temp / "Images" / "Logo.png", "png");
  fs::create_directories(temp / "elsewhere");
  fs::create_symlink(temp / "Images", temp / "elsewhere" / "link");
  // The path needn't exist: neither Sounds nor deep has been made here. Any depth below the shelf
  // counts, but the shelf folder itself, on the next line, does not.
  EXPECT_EQ(MediaLibrary::holding(temp / "Sounds" / "deep" / "a.wav")->shelf, MediaLibrary::Shelf::sounds);
  EXPECT_FALSE(MediaLibrary::holding(temp / "Sounds"));
  // Links are followed before comparing: elsewhere/link leads to Images, so the logo belongs to
  // the image shelf although its written path lies outside it.
  EXPECT_EQ(MediaLibrary::holding(temp / "elsewhere" / "link" / "Logo.png")->shelf, MediaLibrary::Shelf::images);
  EXPECT_FALSE(MediaLibrary::holding(temp / "elsewhere" / "a.wav"));
  // With both shelves on one folder the sound shelf answers first, even for a .png. The folder
  // decides here, not the extension.
  ScopedEnv same("KORVESSAN_IMAGES_PATH", (temp / "Sounds").string());
  EXPECT_EQ(MediaLibrary::holding(temp / "Sounds" / "a.png")->shelf, MediaLibrary::Shelf::sounds);
}

TEST_F(MediaLibraryTest, AListingTakesFittingFilesInTheFileManagersOrder) {
  EXPECT_TRUE(sounds().items().empty());  // no folder at all
  for (const char* name : {"Track 10.wav", "Theme.MP3", "a.wav", "Track 2.wav", "a.mp3", ".DS_Store", ".7C0E.adding",
                           "notes.pdf", "noext", "Logo.png"})
    sound(name);
  write(temp / "Sounds" / ".library.json", "{}");
  write(temp / "Images" / "brochure.pdf", "%PDF");
  write(temp / "Images" / "Logo.png", "png");

  // Five of the ten names written by the loop remain: the dot files, the PDF, the file without an
  // extension and the image drop out. Case is ignored, so a precedes Theme, and digits compare as
  // numbers, so Track 2 precedes Track 10.
  auto listed = sounds().items();
  // a.wav and a.mp3 share a name: their order is the folder's own.
  std::vector<std::string> names;
  for (const auto& item : listed) names.push_back(item.name());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a", "Theme", "Track 2", "Track 10"}));
  for (const auto& item : listed) {
    SCOPED_TRACE(item.file);
    // The index is an empty object, so these items come from the files alone: music as the kind on
    // this shelf, no note or source, and 0 for the time added.
    EXPECT_EQ(item, ShelfItem(item.file, Kind::music, std::nullopt, std::nullopt, 0));
  }
  EXPECT_EQ(files(images().items()), std::vector<std::string>{"Logo.png"});
  EXPECT_EQ(images().items()[0].kind, Kind::image);

  // A lookup ignores case, trims spaces and tabs, and accepts the name with or without its
  // extension. A trailing newline is not trimmed and finds nothing, unlike in rename, which drops
  // it.
  EXPECT_EQ(sounds().findOnShelf("  theme \t")->file, "Theme.MP3");
  EXPECT_EQ(sounds().findOnShelf("THEME.MP3")->file, "Theme.MP3");
  EXPECT_FALSE(sounds().findOnShelf("theme\n"));
  ScopedEnv soundsPath("KORVESSAN_SOUNDS_PATH", (temp / "Sounds").string());
  ScopedEnv imagesPath("KORVESSAN_IMAGES_PATH", (temp / "Images").string());
  // The Sounds folder holds a Logo.png too, but a shelf's lookup sees only what it lists, so the
  // match comes from the image shelf.
  EXPECT_EQ(MediaLibrary::find("logo")->first.shelf, MediaLibrary::Shelf::images);
}

TEST_F(MediaLibraryTest, TheIndexIsReadWholeOrNotAtAll) {
  sound("Theme.wav");
  sound("Gone.wav");
  // Both the kind and the note differ from what a bare file gets, so reading the entry (effect,
  // Loud) can be told from falling back (music, no note).
  const std::string good =
      R"("Theme.wav": {"file": "Theme.wav", "kind": "effect", "note": "Loud", "fileSize": 0, "modifiedAt": 0, "addedAt": 5})";
  struct Case {
    const char* what;
    std::string index;
    bool read;
  } cases[] = {
      {"a good entry", "{" + good + "}", true},
      {"an empty file", "", false},
      {"not JSON", "{nope", false},
      {"an array", "[]", false},
      {"an entry without addedAt",
       "{" + good + R"(, "Gone.wav": {"file": "Gone.wav", "kind": "music", "fileSize": 0, "modifiedAt": 0}})", false},
      {"an entry of a kind of its own",
       "{" + good +
           R"(, "Gone.wav": {"file": "Gone.wav", "kind": "video", "fileSize": 0, "modifiedAt": 0, "addedAt": 0}})",
       false},
  };
  // In the last two cases the fault lies in the entry of Gone.wav, yet Theme loses its note and
  // kind as well: one bad entry makes the whole index unread. The listing still works from the
  // files.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(temp / "Sounds" / ".library.json", c.index);
    auto theme = sounds().findOnShelf("Theme");
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->note, c.read ? std::optional<std::string>("Loud") : std::nullopt);
    EXPECT_EQ(theme->kind, c.read ? Kind::effect : Kind::music);
  }
  // A member whose file is gone stays in the file, unlisted.
  write(temp / "Sounds" / ".library.json",
        "{" + good +
            R"(, "Lost.wav": {"file": "Lost.wav", "kind": "music", "fileSize": 0, "modifiedAt": 0, "addedAt": 0}})");
  EXPECT_EQ(files(sounds().items()), (std::vector<std::string>{"Gone.wav", "Theme.wav"}));
  // An entry in the index is not enough for a change; the file has to be on the shelf.
  EXPECT_EQ(failure([&] { sounds().update("Lost.wav", [](ShelfItem&) {}); }).message(),
            "Lost.wav isn’t in the library.");
  // Changing one item rewrites the index, and the entry without a file has to come through that
  // rewrite.
  sounds().update("Theme.wav", [](ShelfItem& item) { item.source = "me"; });
  // These tests call readIndex and writeIndex directly only while holding this lock, so keep to
  // that when adding a check of the index itself.
  std::lock_guard guard(MediaLibrary::lock());
  EXPECT_EQ(sounds().readIndex().count("Lost.wav"), 1u);
}

// The contents behind golden/library.json: a value changed here needs the same change there. The
// values cover fractions, lists, a nested grid, accents, slashes and quotes, and many fields are
// left unset in one item or the other.
MediaLibrary::Index goldenIndex() {
  ShelfItem::Measured music;
  music.seconds = 120;
  music.tempo = 120;
  music.key = "A minor";
  music.loudness = -14.2;
  music.instruments = std::vector<std::string>{"drums", "bass"};
  music.vocals = false;
  // 0.25 and 1 are exact as floats but 0.1 is not, so the comparison after reading back also
  // checks that the written digits return the very same float.
  music.levels = std::vector<float>{0.1f, 0.25f, 1.0f};
  music.grid = BeatGrid{{0.5, 1, 1.5}, {0}, 4, {}, "Drums"};
  music.steady = true;
  music.version = 2;
  ShelfItem drive("Night Drive.wav", Kind::music, "For the drive at night", "https://example.com/night", 1700000001.5);
  drive.song = "Night Drive";
  drive.part = "Full mix";
  drive.measured = music;
  drive.fileSize = 1234;
  drive.modifiedAt = 1700000000.25;
  ShelfItem::Measured picture;
  picture.width = 640;
  picture.height = 480;
  picture.transparent = true;
  picture.words = "Hé/llo \"there\"";
  ShelfItem logo("Café.png", Kind::image, std::nullopt, std::nullopt, 0);
  logo.measured = picture;
  logo.fileSize = 99;
  return {{drive.file, drive}, {logo.file, logo}};
}

TEST_F(MediaLibraryTest, TheIndexIsWrittenByteForByteAndReadBack) {
  const std::string golden = contents(fs::path(KORVESSAN_SOURCE_DIR) / "tests/core/model/golden/library.json");
  ASSERT_FALSE(golden.empty());
  MediaLibrary::Index index = goldenIndex();
  std::lock_guard guard(MediaLibrary::lock());
  // Neither item has a file in this folder. Writing and reading the index don't look for the
  // files; leaving out entries without one is up to items().
  sounds().writeIndex(index);  // the folder is made on the way
  EXPECT_EQ(contents(temp / "Sounds" / ".library.json"), golden);
  EXPECT_EQ(sounds().readIndex(), index);
  // A web address keeps its slashes after a round trip through another reader.
  EXPECT_EQ(JSONValue::parse(golden)["Night Drive.wav"]["source"], "https://example.com/night");

  // A number that can't be written leaves the file as it was.
  index["Night Drive.wav"].measured->loudness = -INFINITY;
  // JSON has no way to write infinity, so the write is refused as a whole, including the entries
  // that are fine.
  EXPECT_EQ(failure([&] { sounds().writeIndex(index); }).code(), "invalid_number");
  EXPECT_EQ(contents(temp / "Sounds" / ".library.json"), golden);
  std::vector<std::string> left;
  // Counts what lies in the folder after the refusal: only the index, so no half-written file
  // stays behind.
  for (const auto& entry : fs::directory_iterator(temp / "Sounds")) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{".library.json"});
}

TEST_F(MediaLibraryTest, AnIndexThatDoesNotDecodeIsKeptAsideBeforeItIsReplaced) {
  std::mutex logged;
  std::condition_variable told;
  std::string message;
  // The message may arrive on another thread, hence the mutex and the condition variable. Other
  // categories are dropped so that only a library message can end the wait below.
  KorvessanLog::setObserver([&](KorvessanLog::Level, const std::string& category, const std::string& m) {
    if (category != "library") return;
    std::lock_guard guard(logged);
    message = m;
    told.notify_all();
  });
  sound("Theme.wav");
  // The text stops after the note with both objects still open, so it can't be parsed although the
  // note is plain to see.
  const std::string damaged = R"({"Theme.wav": {"file": "Theme.wav", "kind": "music", "note": "Keep me")";
  write(temp / "Sounds" / ".library.json", damaged);
  EXPECT_FALSE(sounds().findOnShelf("Theme")->note);  // the listing reads it as empty

  sounds().update("Theme.wav", [](ShelfItem& item) { item.source = "new"; });
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(temp / "Sounds"))
    if (entry.path().filename().string().starts_with(".library.unreadable-")) aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(contents(aside[0]), damaged);
  EXPECT_TRUE(aside[0].filename().string().ends_with("Z.json"));
  EXPECT_EQ(sounds().findOnShelf("Theme")->source, "new");
  {
    std::unique_lock guard(logged);
    // The condition is checked before waiting, so a message that came during the update counts at
    // once; the 30 seconds are only an upper limit.
    ASSERT_TRUE(told.wait_for(guard, std::chrono::seconds(30), [&] { return !message.empty(); }));
    EXPECT_NE(message.find(aside[0].filename().string()), std::string::npos);
  }
  KorvessanLog::setObserver({});

  // A good index is replaced without a copy.
  sounds().update("Theme.wav", [](ShelfItem& item) { item.note = "again"; });
  int asideNow = 0;
  for (const auto& entry : fs::directory_iterator(temp / "Sounds"))
    asideNow += entry.path().filename().string().starts_with(".library.unreadable-");
  EXPECT_EQ(asideNow, 1);
}

TEST_F(MediaLibraryTest, AddingCopiesUnderAFreeNameAndTakesIdenticalFilesAsTheyAre) {
  fs::path outside = write(temp / "in" / "Theme.wav", "one");
  EXPECT_EQ(failure([&] { images().add(outside); }).message(), "Theme.wav isn’t an image.");
  EXPECT_EQ(failure([&] { sounds().add(write(temp / "in" / "Logo.jpg", "jpg")); }).message(),
            "Logo.jpg isn’t a sound.");
  EXPECT_EQ(failure([&] { images().add(write(temp / "in" / "Deck.pdf", "pdf")); }).code(), "not_for_library");
  // The refusals come before anything is made on disk: not even the shelf's folder exists after
  // them.
  EXPECT_FALSE(fs::exists(temp / "Images"));

  ShelfItem first = sounds().add(outside, std::nullopt, std::string("Mine"), std::string("For the end"));
  EXPECT_EQ(first.file, "Theme.wav");
  EXPECT_EQ(first.kind, Kind::music);
  EXPECT_GT(first.addedAt, 0);
  // Adding doesn't record the size: it stays 0 for a file of three bytes, and that leaves the new
  // item due for measuring.
  EXPECT_EQ(first.fileSize, 0);
  EXPECT_TRUE(sounds().needsMeasuring(first));
  // The name is taken by a file with other bytes, so a number goes before the extension, starting
  // at 2; the next one gets 3.
  ShelfItem other = sounds().add(write(temp / "in2" / "Theme.wav", "two"), Kind::effect);
  EXPECT_EQ(other.file, "Theme 2.wav");
  ShelfItem third = sounds().add(write(temp / "in3" / "Theme.wav", "three"));
  EXPECT_EQ(third.file, "Theme 3.wav");
  EXPECT_EQ(failure([&] { sounds().add(write(temp / "in4" / "Take", "x")); }).code(), "not_for_library");

  // The same bytes again: the item as it was, nothing copied.
  ShelfItem again = sounds().add(outside, Kind::effect, std::string("Other"), std::string("Other"));
  EXPECT_EQ(again, first);
  // A file that already lies on the shelf is matched in the same way and gives its own item, not a
  // second copy.
  EXPECT_EQ(sounds().add(temp / "Sounds" / "Theme 2.wav"), other);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp / "Sounds")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".library.json", "Theme 2.wav", "Theme 3.wav", "Theme.wav"}));
  EXPECT_EQ(contents(temp / "Sounds" / "Theme 3.wav"), "three");
  EXPECT_EQ(contents(outside), "one");
}

TEST_F(MediaLibraryTest, AddingSeveralRecordsThemAllInOneIndexAndAnswersEachInOrder) {
  ShelfItem kept =
      sounds().add(write(temp / "in" / "Theme.wav", "one"), std::nullopt, std::nullopt, std::string("Keep me"));
  // In order: the bytes of the kept item, new bytes under a taken name, those new bytes once more,
  // an image that doesn't fit, and a new name. The last one shows that a refusal doesn't stop the
  // files after it.
  const std::vector<fs::path> given{temp / "in" / "Theme.wav", write(temp / "in2" / "Theme.wav", "two"),
                                    write(temp / "in3" / "Theme.wav", "two"), write(temp / "in" / "Logo.jpg", "jpg"),
                                    write(temp / "in" / "Hit.wav", "hit")};
  // Given a list, add doesn't throw for a single bad file. Each answer holds either an item or the
  // stored exception, in the order the files were given.
  const std::vector<MediaLibrary::Added> added = sounds().add(given);
  ASSERT_EQ(added.size(), given.size());
  struct Expected {
    std::optional<std::string> file;
    std::string code;
  };
  // The same bytes twice in one go are one item, the first copy's.
  const std::vector<Expected> expected{
      {"Theme.wav", ""}, {"Theme 2.wav", ""}, {"Theme 2.wav", ""}, {std::nullopt, "not_for_library"}, {"Hit.wav", ""}};
  for (size_t i = 0; i < given.size(); ++i) {
    SCOPED_TRACE(i);
    if (expected[i].file) {
      ASSERT_TRUE(added[i].item);
      EXPECT_FALSE(added[i].failure);
      EXPECT_EQ(added[i].item->file, *expected[i].file);
    } else {
      EXPECT_FALSE(added[i].item);
      EXPECT_EQ(failure([&] { std::rethrow_exception(added[i].failure); }).code(), expected[i].code);
    }
  }
  EXPECT_EQ(*added[0].item, kept);
  std::lock_guard guard(MediaLibrary::lock());
  const MediaLibrary::Index index = sounds().readIndex();
  std::vector<std::string> recorded;
  for (const auto& [file, item] : index) recorded.push_back(file);
  // The index runs in byte order of the file names: a space sorts before a dot, so Theme 2.wav
  // precedes Theme.wav.
  EXPECT_EQ(recorded, (std::vector<std::string>{"Hit.wav", "Theme 2.wav", "Theme.wav"}));
  EXPECT_EQ(index.at("Theme.wav").note, "Keep me");
  EXPECT_FALSE(fs::exists(temp / "Sounds" / "Theme 3.wav"));
  EXPECT_TRUE(sounds().add(std::vector<fs::path>{}).empty());
}

TEST_F(MediaLibraryTest, MeasuringIsDueForOldVersionsAndChangedFiles) {
  fs::path file = sound("Theme.wav", "12345");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
  auto measured = [&](Kind kind, std::optional<int64_t> version, int64_t size, double at) {
    ShelfItem item("Theme.wav", kind, std::nullopt, std::nullopt, 0);
    item.measured = ShelfItem::Measured{};
    item.measured->version = version;
    item.fileSize = size;
    item.modifiedAt = at;
    return item;
  };
  // Each case changes one thing against a five-byte file measured at version 2. Sounds need that
  // version and images need none. A time 5 ms off still counts as unchanged, while 20 ms does not.
  struct Case {
    const char* what;
    ShelfItem item;
    bool due;
  } cases[] = {
      {"up to date", measured(Kind::music, 2, 5, modified), false},
      {"version 1", measured(Kind::music, 1, 5, modified), true},
      {"no version", measured(Kind::effect, std::nullopt, 5, modified), true},
      {"an image without a version", measured(Kind::image, std::nullopt, 5, modified), false},
      {"5 ms off", measured(Kind::music, 2, 5, modified + 0.005), false},
      {"20 ms off", measured(Kind::music, 2, 5, modified - 0.02), true},
      {"a byte more", measured(Kind::music, 2, 6, modified), true},
      {"never measured", ShelfItem("Theme.wav", Kind::image, std::nullopt, std::nullopt, 0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sounds().needsMeasuring(c.item), c.due);
  }
  fs::remove(file);
  // The recorded values match the file as it was, so only its absence makes this one due.
  EXPECT_TRUE(sounds().needsMeasuring(measured(Kind::music, 2, 5, modified)));
}

TEST_F(MediaLibraryTest, RenamingMovesTheFileAndKeepsWhatIsKnown) {
  sound("Theme.wav");
  sound("Intro.mp3");
  ShelfItem theme = sounds().update("Theme.wav", [](ShelfItem& item) {
    item.note = "n";
    item.song = "S";
    item.part = "Drums";
    item.measured = ShelfItem::Measured{};
  });
  for (const char* bad : {"", "  \n", "a/b", "a:b", ".hidden"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(failure([&] { sounds().rename(theme, bad); }).message(), "Give it a name without a slash or a colon.");
  }
  // Names clash without regard to case or extension: intro.wav would be a free file name, but
  // Intro.mp3 already goes by that name.
  EXPECT_EQ(failure([&] { sounds().rename(theme, "intro"); }).message(),
            "Something in the library is already called intro.");
  EXPECT_EQ(sounds().rename(theme, "Theme"), theme);

  ShelfItem renamed = sounds().rename(theme, "  Opening \n");
  EXPECT_EQ(renamed.file, "Opening.wav");
  EXPECT_EQ(renamed.note, "n");
  EXPECT_TRUE(fs::exists(temp / "Sounds" / "Opening.wav"));
  EXPECT_FALSE(fs::exists(temp / "Sounds" / "Theme.wav"));
  {
    std::lock_guard guard(MediaLibrary::lock());
    auto index = sounds().readIndex();
    EXPECT_EQ(index.count("Theme.wav"), 0u);
    EXPECT_EQ(index.at("Opening.wav").part, "Drums");
  }
  // The item itself must be left out of the clash check, or a change of case would be refused as a
  // duplicate of its own name.
  EXPECT_EQ(sounds().rename(renamed, "opening").file, "opening.wav");  // the case alone
  // The item is looked up again because renamed still carries the old file name. The extension is
  // added to whatever is typed, so Intro.wav becomes Intro.wav.wav, whose name no longer clashes
  // with Intro.mp3.
  EXPECT_EQ(sounds().rename(*sounds().findOnShelf("opening"), "Intro.wav").file, "Intro.wav.wav");
}

TEST_F(MediaLibraryTest, RemovingTrashesTheFileFirst) {
  sound("Theme.wav");
  ShelfItem theme = sounds().update("Theme.wav", [](ShelfItem& item) { item.note = "n"; });
  // Stands in for the system trash. Its error reaches the caller, and both the file and its index
  // entry stay, because the entry is dropped only after the file has gone.
  auto refusing = [](const fs::path&) { throw KorvessanError("file_error", "No trash here."); };
  EXPECT_EQ(failure([&] { sounds().remove(theme, refusing); }).message(), "No trash here.");
  EXPECT_TRUE(fs::exists(temp / "Sounds" / "Theme.wav"));
  EXPECT_EQ(sounds().findOnShelf("Theme")->note, "n");

  // On Linux the trash lies below XDG_DATA_HOME, so this keeps the test out of the user's own
  // trash.
  ScopedEnv data("XDG_DATA_HOME", (temp / "data").string());
  sounds().remove(theme);
  EXPECT_FALSE(fs::exists(temp / "Sounds" / "Theme.wav"));
  EXPECT_TRUE(fs::exists(temp / "data" / "Trash" / "files" / "Theme.wav"));
  std::lock_guard guard(MediaLibrary::lock());
  EXPECT_TRUE(sounds().readIndex().empty());
}

TEST_F(MediaLibraryTest, TwoChangesOfOneItemAtOnceBothStay) {
  sound("Theme.wav");
  // The threads write into measured without checking it, so it has to be there before they start.
  sounds().update("Theme.wav", [](ShelfItem& item) { item.measured = ShelfItem::Measured{}; });
  constexpr int rounds = 150;
  auto changer = [&](char who) {
    for (int i = 0; i < rounds; ++i)
      sounds().update("Theme.wav", [&](ShelfItem& item) {
        auto& sounds = item.measured->sounds;
        if (!sounds) sounds.emplace();
        sounds->push_back(who + std::to_string(i));
      });
  };
  std::thread a(changer, 'a'), b(changer, 'b');
  a.join();
  b.join();
  // An update reads the index, changes it and writes it back. If two could overlap, both might
  // start from the same index and one append would be lost; 300 entries show that none was.
  EXPECT_EQ(sounds().findOnShelf("Theme")->measured->sounds->size(), 2u * rounds);
}

TEST_F(MediaLibraryTest, SongsAreSetRenamedTakenApartAndGrouped) {
  for (const char* name : {"Night Drive.wav", "Night Drive Drums.wav", "Night Drive Bass.wav", "Other.wav"})
    sound(name);
  MediaLibrary library = sounds();
  EXPECT_EQ(failure([&] { library.setSong("Night Drive.wav", std::string("Night Drive"), std::nullopt); }).message(),
            "Say which part of Night Drive it is: Drums, Bass, Full mix…");
  library.setSong("Night Drive Drums.wav", std::string(" Night Drive "), std::string("Drums"));
  EXPECT_EQ(failure([&] { library.setSong("Other.wav", std::string("night drive"), std::string("drums")); }).message(),
            "Night Drive already has Drums: Night Drive Drums.");
  // An item doesn't clash with the part it already holds. The song also keeps its first spelling,
  // as the next call shows: it passes night drive and gets Night Drive back.
  EXPECT_NO_THROW(library.setSong("Night Drive Drums.wav", std::string("night drive"), std::string("Drums")));
  EXPECT_EQ(library.setSong("Night Drive.wav", std::string("night drive"), std::string("Full mix")).song,
            "Night Drive");
  // A blank song is stored as an empty string, not left unset, and the part given with it is
  // dropped. partSong leaves its items in the same state.
  ShelfItem blank = library.setSong("Other.wav", std::string(" "), std::string("Drums"));
  EXPECT_EQ(blank.song, "");
  EXPECT_FALSE(blank.part);

  // A song's name followed by a part finds both, with the part's item as the second value. The
  // song's name alone leaves that value empty.
  auto found = library.findSongOnShelf("night drive drums");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first.name, "Night Drive");
  EXPECT_EQ(found->second->file, "Night Drive Drums.wav");
  EXPECT_FALSE(library.findSongOnShelf("night drive")->second);

  Song song = library.songs().at(0);
  EXPECT_EQ(failure([&] { library.renameSong(song, " "); }).message(), "Give the song a name.");
  library.setSong("Other.wav", std::string("Dawn"), std::string("Full mix"));
  EXPECT_EQ(failure([&] { library.renameSong(song, "DAWN"); }).message(), "Another song is already called DAWN.");
  library.renameSong(song, "night drive");
  EXPECT_EQ(library.songs().size(), 2u);
  EXPECT_EQ(library.findSongOnShelf("Night Drive")->first.name, "night drive");
  // The song is looked up afresh because the earlier copy still has the name from before the
  // renaming.
  library.partSong(library.findSongOnShelf("night drive")->first);
  for (const char* file : {"Night Drive.wav", "Night Drive Drums.wav"}) {
    SCOPED_TRACE(file);
    auto item = library.findOnShelf(file);
    EXPECT_EQ(item->song, std::optional<std::string>(""));
    EXPECT_FALSE(item->part);
  }
  EXPECT_EQ(library.findOnShelf("Other")->song, "Dawn");

  // Grouping: loose measured files, a source kept where there is one.
  for (const char* name : {"Glow.wav", "Glow Drums.wav", "Glow Bass.wav"}) {
    sound(name);
    library.update(name, [&](ShelfItem& item) {
      item.measured = ShelfItem::Measured{};
      item.measured->seconds = 61;
      item.kind = Kind::effect;
      if (std::string(name) == "Glow Bass.wav") item.source = "Studio";
    });
  }
  // Only the three Glow files change. Night Drive Bass.wav has no song either, but it was never
  // measured. Grouping also turns the effects into music, as the lead's kind shows.
  auto changed = library.groupStems();
  EXPECT_EQ(changed.size(), 3u);
  auto glow = library.findSongOnShelf("Glow");
  ASSERT_TRUE(glow);
  EXPECT_EQ(glow->first.parts.size(), 3u);
  EXPECT_EQ(glow->first.lead().kind, Kind::music);
  EXPECT_EQ(glow->first.part("Bass")->source, "Studio");
  EXPECT_TRUE(library.groupStems().empty());  // nothing loose is left
  EXPECT_TRUE(images().groupStems().empty());
}

}  // namespace
}  // namespace korvessan
