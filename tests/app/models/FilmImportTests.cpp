/*
 * Brings real media files into a film and checks where each ends up: in the film's Footage folder,
 * in the sound library, or nowhere with an error told. The clips are made with ffmpeg, so the
 * tests need that program on the path. Imports finish in the background: importFootage returns at
 * once with its counters raised, and the results count once importingFootage() is back at 0 and
 * the queued reloads have run. The fixture gathers toast titles as they appear, since a later
 * toast replaces an earlier one. The last test builds the music toast by itself, without a film.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageFiles.hpp"
#include "app/models/ImportNotices.hpp"
#include "app/models/LibraryModel.hpp"
#include "app/pieces/Mentions.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// ASSERT_EQ needs a function returning void and leaves only this one when it fails: the calling
// test carries on with the failure recorded, so a missing clip afterwards usually has its cause
// here. The -y flag lets a file of the same name be overwritten without a question.
void ffmpeg(std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v", "error", "-y"};
  how.arguments.insert(how.arguments.end(), arguments.begin(), arguments.end());
  ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

// `source` names the generator of the picture. Two generators give two files with different
// contents, which is how a test gets a different clip under the same name.
void plainClip(const fs::path& file, const std::string& source = "testsrc") {
  fs::create_directories(file.parent_path());
  ffmpeg({"-f", "lavfi", "-i", source + "=s=64x48:r=25:d=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
          "yuv420p", file.string()});
}

class FilmImportTest : public ::testing::Test {
protected:
  AppPlaces places;
  TestFolder temp;
  std::unique_ptr<FilmModel> film;
  std::vector<std::string> toasts;

  void SetUp() override {
    fs::path folder = temp / "Film.korvessan";
    auto store = ProjectStore::create(folder, "Film");
    Brief brief;
    brief.logline = "A keeper lights the lamp.";
    brief.feeling = "Quiet";
    store->brief().saveBrief(brief, LibraryFolders::stylesFolder());
    // The store that created the film is let go before the model opens the same folder.
    store.reset();
    film = std::make_unique<FilmModel>(folder);
    QObject::connect(&film->layers(), &FilmLayers::toastChanged, [this] {
      if (film->layers().toast()) toasts.push_back(film->layers().toast()->title);
    });
  }
  // `toasts` is declared after `film` and would be destroyed first, while the model's toast
  // callback still writes to it. Resetting the model here ends it while the list is alive.
  void TearDown() override { film.reset(); }

  fs::path footageFolder() const { return temp / "Film.korvessan" / "Footage"; }

  // `at` is keyed by the original path of a file, not by the path of its copy in the film. A test
  // that wants to see the counters while the import is under way calls importFootage itself.
  void importAll(const std::vector<fs::path>& urls, const std::map<std::string, FootagePlace>& at = {}) {
    film->imports().importFootage(urls, at, false);
    ASSERT_TRUE(spinUntil([&] { return film->imports().importingFootage() == 0; }));
    // Every queued reload ran.
    QCoreApplication::processEvents();
  }

  std::vector<MediaAsset> assets() const {
    return film->project() ? film->project()->assets : std::vector<MediaAsset>{};
  }
};

TEST_F(FilmImportTest, HDRAndStallingClipsComeInAsCopiesWithOneNoticeEach) {
  AppPreferences::set(AppPreferences::Key::footageImport, std::string("copy"));
  fs::path hdr = temp / "in" / "hdr.mov", hdr2 = temp / "in" / "hdr2.mov", open = temp / "in" / "open.mov",
           sound = temp / "in" / "hiss.wav";
  for (const fs::path& p : {hdr, hdr2}) {
    fs::create_directories(p.parent_path());
    // The picture is an ordinary test pattern. What makes it HDR for the import is the colour
    // description written to the stream: BT.2020 primaries with the SMPTE 2084 transfer.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
            "yuv420p", "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc", p.string()});
  }
  // Two seconds at 24 frames with a key frame every 12 make four groups of pictures. With open
  // groups, frames shown just before a later key frame may refer back to the previous group, so
  // playback can't start cleanly at every point.
  ffmpeg({"-f", "lavfi", "-i", "testsrc=s=128x72:r=24:d=2", "-c:v", "libx264", "-preset", "ultrafast", "-x264-params",
          "keyint=12:min-keyint=12:scenecut=0:open-gop=1:bframes=3:b-pyramid=0", "-pix_fmt", "yuv420p", open.string()});
  ffmpeg({"-f", "lavfi", "-i", "anoisesrc=sample_rate=48000:amplitude=0.3:duration=5", sound.string()});

  film->imports().importFootage({hdr, hdr2, open, sound}, {}, false);
  // Checked before the event loop turns: all four files must be counted by the time the call
  // returns.
  EXPECT_EQ(film->imports().importingFootage(), 4);
  EXPECT_EQ(film->imports().copyingFootage(), (FootageCopying{0, 4, 0}));
  ASSERT_TRUE(spinUntil([&] { return film->imports().importingFootage() == 0; }));
  QCoreApplication::processEvents();

  EXPECT_EQ(film->error(), std::nullopt);
  // Three clips were converted but two titles are told: the two HDR clips share one notice.
  EXPECT_EQ(toasts, (std::vector<std::string>{"Making SDR copies", "Making copies that play from any frame"}));
  EXPECT_EQ(film->imports().copyingFootage(), std::nullopt);
  EXPECT_TRUE(film->imports().incomingFootage().empty());
  std::vector<MediaAsset> in = assets();
  ASSERT_EQ(in.size(), 4u);
  EXPECT_EQ(in[0].sdrCopyOf, std::optional(hdr.string()));
  EXPECT_EQ(in[1].sdrCopyOf, std::optional(hdr2.string()));
  EXPECT_EQ(in[2].seekableCopyOf, std::optional(open.string()));
  // Noise is no music: it comes in as footage, copied.
  EXPECT_EQ(in[3].path, (footageFolder() / "hiss.wav").string());
}

TEST_F(FilmImportTest, MusicGoesToTheLibraryUnlessBroughtInAsFootage) {
  ScopedEnv shelf{"KORVESSAN_SOUNDS_PATH", (temp / "Sounds").string()};
  AppPreferences::set(AppPreferences::Key::footageImport, std::string("copy"));
  const fs::path tone = temp / "in" / "Harbour Theme.wav";
  fs::create_directories(tone.parent_path());
  ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=5", tone.string()});

  // The library already shows a sound, so nothing else would read it again.
  const fs::path earlier = temp / "Sounds" / "Rain.wav";
  fs::create_directories(earlier.parent_path());
  ffmpeg({"-f", "lavfi", "-i", "anoisesrc=duration=1", earlier.string()});
  LibraryModel::shared().load();
  auto named = [](const std::string& name) {
    const auto& entries = LibraryModel::shared().entries();
    return std::any_of(entries.begin(), entries.end(), [&](const LibraryEntry& e) { return e.name == name; });
  };
  ASSERT_TRUE(named("Rain"));

  importAll({tone});
  EXPECT_EQ(film->error(), std::nullopt);
  EXPECT_TRUE(assets().empty());
  EXPECT_TRUE(fs::exists(temp / "Sounds" / "Harbour Theme.wav"));
  // Rain, put there by the test, and the theme the import has just added.
  ASSERT_EQ(MediaLibrary::sounds().items().size(), 2u);
  EXPECT_EQ(film->imports().copyingFootage(), std::nullopt);
  ASSERT_TRUE(spinUntil([&] { return bool(film->layers().toast()); }));
  EXPECT_EQ(film->layers().toast()->title, "Harbour Theme is music, so it’s in your Library");
  // The song the toast speaks of is one the note field offers after @.
  EXPECT_TRUE(named("Harbour Theme"));
  const auto offered = Mentions::candidates({});
  EXPECT_TRUE(
      std::any_of(offered.begin(), offered.end(), [](const LibraryEntry& e) { return e.name == "Harbour Theme"; }));

  // The toast's action brings it in as footage after all.
  ASSERT_TRUE(film->layers().toast()->run);
  film->layers().toast()->run();
  // The counter alone isn't enough to wait for, since the film may not have read the new asset yet
  // when it reaches 0.
  ASSERT_TRUE(spinUntil([&] { return film->imports().importingFootage() == 0 && assets().size() == 1; }));
  EXPECT_EQ(assets()[0].path, (footageFolder() / "Harbour Theme.wav").string());
}

TEST_F(FilmImportTest, MusicTheLibraryCantTakeIsCountedAndTold) {
  // The Sounds shelf is a file, so nothing can be added to it.
  std::ofstream(temp / "Sounds") << "not a folder";
  ScopedEnv shelf{"KORVESSAN_SOUNDS_PATH", (temp / "Sounds").string()};
  AppPreferences::set(AppPreferences::Key::footageImport, std::string("copy"));
  const fs::path tone = temp / "in" / "Theme.wav";
  fs::create_directories(tone.parent_path());
  ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=5", tone.string()});

  importAll({tone});
  ASSERT_TRUE(film->error());
  // The message opens with the file's name, so the director can tell which of several files
  // failed.
  EXPECT_TRUE(film->error()->starts_with("Theme.wav: ")) << *film->error();
  EXPECT_EQ(film->imports().copyingFootage(), std::nullopt);
  EXPECT_TRUE(assets().empty());
  EXPECT_FALSE(fs::exists(footageFolder() / "Theme.wav"));
}

TEST_F(FilmImportTest, CopyModeReusesTheSameFileAndNumbersADifferentOne) {
  AppPreferences::set(AppPreferences::Key::footageImport, std::string("copy"));
  fs::path a = temp / "a" / "clip.mov", b = temp / "b" / "clip.mov";
  plainClip(a);
  plainClip(b, "rgbtestsrc");
  FootagePlace place;
  place.scene = 3;
  place.sceneTitle = "Harbour";
  place.folder = "Scene 3";
  importAll({a}, {{a.string(), place}});
  // Again: the copy already there is the file, and it is already in the film.
  importAll({a});
  EXPECT_EQ(film->error(), std::nullopt);
  importAll({b});
  EXPECT_EQ(film->error(), std::nullopt);

  std::vector<MediaAsset> in = assets();
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0].path, (footageFolder() / "clip.mov").string());
  EXPECT_EQ(in[1].path, (footageFolder() / "clip 2.mov").string());
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(footageFolder())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // Sorted because a directory is listed in no fixed order; a space sorts before a full stop, so
  // "clip 2.mov" comes first. Comparing the whole folder also shows that no staging file was left
  // behind.
  EXPECT_EQ(left, (std::vector<std::string>{"clip 2.mov", "clip.mov"}));
  // Filed by the place the caller gave for the original path.
  ASSERT_EQ(film->dailies().scenes.size(), 1u);
  EXPECT_EQ(film->dailies().scenes[0].number, 3);
  EXPECT_EQ(film->imports().copyingFootage(), std::nullopt);
}

TEST_F(FilmImportTest, AFailedImportDeletesOnlyTheCopyItWrote) {
  AppPreferences::set(AppPreferences::Key::footageImport, std::string("copy"));
  fs::path fresh = temp / "in" / "broken.mov", reused = temp / "in" / "kept.mov";
  fs::create_directories(fresh.parent_path());
  std::ofstream(fresh) << "not a movie";
  std::ofstream(reused) << "not a movie either";
  // The film's folder already holds this very file: the import finds it there.
  fs::path there = FootageFiles::copy(reused, footageFolder(), FootageFiles::stagingFile(footageFolder()));

  // This copy was written by the import that failed, so it goes. The second import finds its copy
  // already in place and must leave it there, though it fails in the same way.
  importAll({fresh});
  ASSERT_TRUE(film->error());
  EXPECT_TRUE(film->error()->starts_with("broken.mov: ")) << *film->error();
  EXPECT_FALSE(fs::exists(footageFolder() / "broken.mov"));

  importAll({reused});
  ASSERT_TRUE(film->error());
  EXPECT_TRUE(film->error()->starts_with("kept.mov: ")) << *film->error();
  EXPECT_TRUE(fs::exists(there));
  EXPECT_TRUE(assets().empty());
}

TEST_F(FilmImportTest, DropsWithoutFootage) {
  struct Case {
    std::vector<std::string> names;
    std::optional<std::string> toast;
    std::optional<std::string> error;
  };
  for (const Case& c : {Case{{"a.docx", "b"}, "Those aren’t video, sound or script files.", std::nullopt},
                        // Without a desktop to ask script or story, nothing comes in.
                        Case{{"script.fountain", "c.docx"}, std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.names.front());
    toasts.clear();
    film->state().setError(std::nullopt);
    std::vector<fs::path> urls;
    // None of these files is created on disk, so what happens to a drop rests on the names.
    for (const auto& n : c.names) urls.push_back(temp / n);
    film->imports().bring(FootageFiles::route(urls));
    EXPECT_EQ(toasts.empty() ? std::nullopt : std::optional(toasts.back()), c.toast);
    EXPECT_EQ(film->error(), c.error);
    EXPECT_EQ(film->imports().importingFootage(), 0);
  }
  // A preview or an empty list starts nothing.
  FilmModel preview;
  preview.imports().importFootage({temp / "x.mov"}, {}, false);
  EXPECT_EQ(preview.imports().importingFootage(), 0);
  film->imports().importFootage({}, {}, false);
  EXPECT_EQ(film->imports().importingFootage(), 0);
}

TEST_F(FilmImportTest, TheFrameRateForNewFilmsIsPassedOnlyAsACuttableRate) {
  struct Case {
    SettingsStore::Value stored;
    std::optional<double> rate;
  };
  // The whole text has to be a number, so "30fps" is refused rather than read as 30. Text such as
  // "nan", "inf" and "1e9" is numeric in form and is still no rate to cut at. A stored integer
  // counts as well as text.
  const std::vector<Case> cases = {
      {std::string("match"), std::nullopt},
      {std::string("30"), 30.0},
      {std::string("23.976"), 23.976},
      {std::string("nan"), std::nullopt},
      {std::string("inf"), std::nullopt},
      {std::string("0"), std::nullopt},
      {std::string("1e9"), std::nullopt},
      {std::string("30fps"), std::nullopt},
      {int64_t{50}, 50.0},
      {-24.0, std::nullopt},
      {std::string(""), std::nullopt},
  };
  for (const Case& c : cases) {
    AppPreferences::set(AppPreferences::Key::frameRateForNewFilms, c.stored);
    // The -1 stands for "no rate" in the failure message and plays no part in the comparison.
    EXPECT_EQ(FilmImports::frameRateForNewFilms(), c.rate) << c.rate.value_or(-1);
  }
  // The first picture brought into the film sets its cut's rate.
  AppPreferences::set(AppPreferences::Key::frameRateForNewFilms, std::string("30"));
  fs::path clip = temp / "in" / "first.mov";
  // plainClip writes 25 frames a second, so the 30 found below comes from the preference and not
  // from the clip.
  plainClip(clip);
  importAll({clip});
  ASSERT_TRUE(film->project());
  ASSERT_FALSE(film->project()->sequences.empty());
  EXPECT_EQ(film->project()->sequences[0].frameRate.numerator / film->project()->sequences[0].frameRate.denominator,
            30);
}

TEST(ImportNoticesTest, TheMusicToastNamesOneSongOrCountsThem) {
  struct Case {
    std::vector<std::string> songs;
    std::string title;
    std::string detailEnd;
  };
  for (const Case& c :
       {Case{{"Harbour Theme"},
             "Harbour Theme is music, so it’s in your Library",
             "Name it in a note with @Harbour Theme."},
        Case{{"a", "b", "c"}, "3 songs are in your Library", "Name one in a note with @ and its name."}}) {
    int ran = 0;
    // The builder only keeps the callback; it must run when the toast's action does, hence the
    // check for exactly one call after toast.run().
    Toast toast = ImportNotices::music(c.songs, [&] { ++ran; });
    EXPECT_EQ(toast.title, c.title);
    EXPECT_EQ(toast.detail, "Sounds you keep are there for every film, not taken as footage. " + c.detailEnd);
    EXPECT_EQ(toast.actionTitle, std::optional<std::string>("Bring In as Footage"));
    toast.run();
    EXPECT_EQ(ran, 1);
  }
}

}  // namespace
}  // namespace korvessan
