// Which takes are missing and how they are named, as tables; the relink
// search over takes made by ffmpeg and moved by the test, and the sheet's
// Relink read back with sqlite3 and the store.

#include "app/AppTestSupport.hpp"
#include "app/kit/Announcer.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/MenuState.hpp"
#include "app/rooms/system/MissingFootage.hpp"
#include "app/rooms/system/RelinkSearch.hpp"
#include "app/rooms/system/RelinkSheet.hpp"
#include "app/rooms/system/SystemBanners.hpp"
#include "app/rooms/system/SystemPreview.hpp"
#include "core/store/MovedFootageStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

// The first argument is the program, so the list must not be empty. A non-zero exit is recorded as
// a failure with the program's errors, but the output is still returned and the test goes on.
std::string run(std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = arguments.front();
  how.arguments.assign(arguments.begin() + 1, arguments.end());
  ChildRun done = ChildProcesses::run(how);
  EXPECT_EQ(done.termination.status, 0) << done.errors;
  return done.output;
}

// Encodes ffmpeg's test picture at 160 by 90. The length in seconds is what the tests vary, since
// the search compares it as well as the name. Folders are made on the way and an existing file is
// overwritten.
void makeTake(const fs::path& file, double seconds, int rate = 24) {
  fs::create_directories(file.parent_path());
  run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
       "testsrc=s=160x90:r=" + std::to_string(rate) + ":d=" + std::to_string(seconds), "-c:v", "libx264", "-preset",
       "ultrafast", "-pix_fmt", "yuv420p", file.string()});
}

void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

MediaAsset asset(std::string id, std::string path) {
  MediaAsset a;
  a.id = std::move(id);
  // Read from the path before the next line moves it away; the other way round the name would be
  // taken from a moved-from string.
  a.name = fs::path(path).filename().string();
  a.path = std::move(path);
  return a;
}

std::string statusOf(const RelinkSearch::Row& row) {
  return RelinkSheet::statusName(row.status).toStdString();
}

// The drive is the folder below /mnt, /Volumes, /media or a login's folder in /media or
// /run/media. "ann" is passed as the login, which is how /media/ann is told from the drive
// /media/Archive; under /run/media another login's drive counts too. Case matters, so /volumes is
// no match, and doubled or trailing slashes are dropped.
TEST(MissingFootage, VolumesAreRecognisedWhereLinuxMountsThem) {
  struct Case {
    const char* path;
    std::optional<std::string> label;
    std::string mountFolder;
  } cases[] = {
      {"/media/ann/Shoot SSD/Day 2/A001.mov", "Shoot SSD", "/media/ann/Shoot SSD"},
      {"/run/media/ann/Card 1/A001.mov", "Card 1", "/run/media/ann/Card 1"},
      {"/run/media/bob/Card 1/A001.mov", "Card 1", "/run/media/bob/Card 1"},
      {"/media/Archive/A001.mov", "Archive", "/media/Archive"},
      {"/mnt/raid/films/A001.mov", "raid", "/mnt/raid"},
      {"/Volumes/Shoot SSD/Day 2/A001.mov", "Shoot SSD", "/Volumes/Shoot SSD"},
      {"//Volumes//Shoot SSD/", "Shoot SSD", "/Volumes/Shoot SSD"},
      // The login's own folder under /media is not a drive.
      {"/media/ann", std::nullopt, ""},
      {"/media/ann/", std::nullopt, ""},
      {"/run/media/ann", std::nullopt, ""},
      {"/Volumes", std::nullopt, ""},
      {"/volumes/Shoot SSD/A001.mov", std::nullopt, ""},
      {"/home/ann/Videos/A001.mov", std::nullopt, ""},
      {"relative/A001.mov", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto v = MissingFootage::volume(c.path, "ann");
    ASSERT_EQ(v.has_value(), c.label.has_value());
    if (!v) continue;
    EXPECT_EQ(v->label, *c.label);
    EXPECT_EQ(v->mountFolder, c.mountFolder);
  }
}

// The home folder is matched as a whole folder name: /home/annie begins with /home/ann yet is
// shown in full. On a drive, the mount path gives way to the drive's name.
TEST(MissingFootage, TheListedPathStartsAtTheVolumeElseAtHome) {
  struct Case {
    const char* path;
    const char* shown;
  } cases[] = {
      {"/Volumes/Shoot SSD/Day 2/A001.mov", "Shoot SSD/Day 2/A001.mov"},
      {"/media/ann/Shoot SSD/Day 2/A001.mov", "Shoot SSD/Day 2/A001.mov"},
      {"/run/media/ann/Card/A001.mov", "Card/A001.mov"},
      {"/mnt/raid/A001.mov", "raid/A001.mov"},
      {"/home/ann/Videos/A001.mov", "~/Videos/A001.mov"},
      {"/home/annie/A001.mov", "/home/annie/A001.mov"},
      {"/srv/A001.mov", "/srv/A001.mov"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(MissingFootage::displayPath(c.path, "/home/ann", "ann"), c.shown);
  }
}

// The drive is named when the missing takes share one drive and it isn't there; two drives, or a
// drive and another folder, fall back to the moved-files wording. One take gets "Its file", and an
// empty list gets the plural. The first row counts on /Volumes/Shoot SSD not being mounted where
// the tests run.
TEST(MissingFootage, TheReasonNamesOneUnpluggedDriveElseMovedFiles) {
  TestFolder temp;
  touch(temp / "here.mov");
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::string reason;
  } cases[] = {
      {"three on one unplugged drive",
       {"/Volumes/Shoot SSD/a.mov", "/Volumes/Shoot SSD/Day 2/b.mov", "/Volumes/Shoot SSD/c.mov"},
       "The drive “Shoot SSD” isn’t connected."},
      {"one on the internal disk", {(temp / "gone.mov").string()}, "Its file was moved or renamed."},
      {"two on two drives", {"/Volumes/A/a.mov", "/Volumes/B/b.mov"}, "Their files were moved or renamed."},
      {"one on a drive, one at home",
       {"/Volumes/A/a.mov", (temp / "b.mov").string()},
       "Their files were moved or renamed."},
      {"none", {}, "Their files were moved or renamed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MediaAsset> missing;
    for (const auto& p : c.paths) missing.push_back(asset("a" + std::to_string(missing.size()), p));
    EXPECT_EQ(MissingFootage::reason(missing), c.reason);
  }
  // A drive counts as connected while its mount folder is there.
  EXPECT_TRUE(MissingFootage::connected({"temp", temp.path().string()}));
  EXPECT_FALSE(MissingFootage::connected({"gone", (temp / "gone").string()}));
  EXPECT_FALSE(MissingFootage::connected({"file", (temp / "here.mov").string()}));
}

TEST(MissingFootage, ATakeIsNamedBySetupAndCodeElseCodeElseName) {
  Dailies dailies;
  // The second argument is the setup and the third the code: both give "2A T3", the code alone
  // "T1". A setup without a code isn't enough to name a take, so that one falls back to the file
  // name, as does a take with no entry at all.
  dailies.takes["both"] = TakeInfo(std::nullopt, std::string("2A"), std::string("T3"));
  dailies.takes["code"] = TakeInfo(std::nullopt, std::nullopt, std::string("T1"));
  dailies.takes["setup"] = TakeInfo(std::nullopt, std::string("4C"), std::nullopt);
  struct Case {
    const char* id;
    const char* label;
  } cases[] = {{"both", "2A T3"}, {"code", "T1"}, {"setup", "A001.mov"}, {"unlogged", "A001.mov"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(MissingFootage::label(asset(c.id, "/x/A001.mov"), dailies), c.label);
  }
}

TEST(MissingFootage, APreviewShowsTheListedTakesAndALaterModelInheritsNothing) {
  // Each model gets the same five takes, so a preview wrongly carried over to a later model would
  // find its ids and show.
  auto project = [] {
    Project p;
    for (const char* id : {"a", "b", "c", "d", "e"}) p.assets.push_back(asset(id, std::string("/x/") + id + ".mov"));
    return p;
  };
  std::set<uint64_t> serials;
  {
    auto first = std::make_unique<FilmModel>();
    first->state().setProject(project());
    // Out of order, with one id twice and one the project lacks. What comes back is b then d: the
    // project's order, each once, the unknown id dropped.
    MissingFootage::setPreview(*first, {"d", "zz", "b", "d"});
    SystemPreview::setCommandQuery(*first, "lock");
    std::vector<std::string> ids;
    for (const auto& a : MissingFootage::previewAssets(*first)) ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "d"}));
    serials.insert(SystemPreview::serial(*first));
    EXPECT_EQ(SystemPreview::serial(*first), *serials.begin());
  }
  // Models made one after another often reuse the freed address.
  for (int i = 0; i < 20; ++i) {
    auto later = std::make_unique<FilmModel>();
    later->state().setProject(project());
    EXPECT_TRUE(MissingFootage::previewAssets(*later).empty());
    EXPECT_FALSE(SystemPreview::commandQuery(*later).has_value());
    EXPECT_FALSE(SystemPreview::relink(*later).has_value());
    // The insert reports false for a number already in the set, so this fails if a later model
    // shares one with the first or with any before it.
    EXPECT_TRUE(serials.insert(SystemPreview::serial(*later)).second);
  }
}

// Three files should come back: two spellings of A001.mov in other cases, and the accented one.
// The hidden folder, the film folder, the folder to skip and the linked folder each lead to an
// A001.mov that must stay out.
TEST(RelinkSearch, TheWalkFindsNamesAndPassesOverHiddenFilmAndSkippedFolders) {
  TestFolder temp;
  const fs::path root = temp / "Drive";
  touch(root / "Day 1" / "A001.MOV");
  touch(root / "Day 2" / "a001.mov");
  touch(root / "Day 2" / "other.mov");
  touch(root / ".Trash" / "A001.mov");
  touch(root / ".A001.mov");
  touch(root / "Old.korvessan" / "A001.mov");
  touch(root / "Done" / "A001.mov");
  touch(root / "Café" / "E\xCC\x81t\xC3\xA9.mov");  // decomposed É, composed é
  touch(temp / "Outside" / "A001.mov");
  fs::create_directory_symlink(temp / "Outside", root / "link");

  // Names go in as keys. The accented name is fully composed here while the file on disk has É as
  // a letter plus a combining accent, so a match shows that both spellings give the same key.
  const std::set<std::string> names{RelinkSearch::key("A001.mov"), RelinkSearch::key("\xC3\x89t\xC3\xA9.mov")};
  auto found = RelinkSearch::files(names, root.string(), {(root / "Done").string()});
  // Sorted so that the comparison doesn't hang on the order of the walk.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found,
            (std::vector<std::string>{(root / "Café" / "E\xCC\x81t\xC3\xA9.mov").string(),
                                      (root / "Day 1" / "A001.MOV").string(), (root / "Day 2" / "a001.mov").string()}));
  EXPECT_TRUE(RelinkSearch::files(names, (temp / "nowhere").string(), {}).empty());
}

// The chosen folder comes first and the whole drive after it. Choosing the drive itself lists it
// once, a trailing slash is dropped, and a folder on no drive stands alone.
TEST(RelinkSearch, AFolderInsideAVolumeIsFollowedByTheVolume) {
  struct Case {
    const char* folder;
    std::vector<std::string> roots;
  } cases[] = {
      {"/Volumes/Shoot SSD/Day 2", {"/Volumes/Shoot SSD/Day 2", "/Volumes/Shoot SSD"}},
      {"/Volumes/Shoot SSD/Day 2/", {"/Volumes/Shoot SSD/Day 2", "/Volumes/Shoot SSD"}},
      {"/Volumes/Shoot SSD", {"/Volumes/Shoot SSD"}},
      {"/mnt/raid/a/b", {"/mnt/raid/a/b", "/mnt/raid"}},
      {"/srv/films", {"/srv/films"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(RelinkSearch::roots(c.folder), c.roots);
  }
}

// Three takes made by ffmpeg in a real film; the test moves them away.
class RelinkFilmTest : public ::testing::Test {
protected:
  AppPlaces places;
  TestFolder temp;
  fs::path film = temp / "Harbour.korvessan";
  std::unique_ptr<FilmModel> model;
  FakePlatform platform;

  // The takes must be on disk at this point, because they are inspected for real; a test moves or
  // removes them afterwards. Assets keep the order given here, which the tests index by.
  void makeFilm(const std::vector<fs::path>& takes) {
    auto store = ProjectStore::create(film, "Harbour");
    store->update(store->revision(), "relink-test", "{}", "Import", [&](Project& p) {
      for (const auto& take : takes) p.assets.push_back(MediaInspector::inspect(take, std::nullopt));
    });
    model = std::make_unique<FilmModel>(film);
    model->platform = &platform;
  }
  void TearDown() override {
    // Lets work in Qt's thread pool finish while the film still exists. The model is then let go
    // by hand: it was given a pointer to the platform, which is declared after it and would
    // otherwise be destroyed first.
    QThreadPool::globalInstance()->waitForDone();
    model.reset();
  }
  // Reads the database through the sqlite3 shell and not through the store under test. The shell
  // ends each row with a newline, which is why an expected text ends in one.
  std::string sql(const std::string& statement) {
    return run({"sqlite3", (film / "project.sqlite").string(), statement});
  }
  // Sets the panel's answer, then waits for the search to end, for up to a minute. A failed ASSERT
  // leaves this helper and not the test that called it.
  void searchTo(RelinkSheet& sheet, const fs::path& folder) {
    platform.chosen = folder;
    sheet.choose();
    ASSERT_TRUE(sheet.running());
    ASSERT_TRUE(spinUntil([&] { return !sheet.running(); }, 60'000));
  }
};

TEST_F(RelinkFilmTest, MovedTakesAreFoundByNameAndLengthAndRelinkedInOneChange) {
  const fs::path shoot = temp / "Shoot";
  for (const char* name : {"A001.mov", "A002.mov", "A003.mov"}) makeTake(shoot / name, 2);
  makeFilm({shoot / "A001.mov", shoot / "A002.mov", shoot / "A003.mov"});
  const fs::path moved = temp / "Backup" / "Day 2";
  fs::create_directories(moved);
  // The new name differs in case, and the take is still to be found.
  fs::rename(shoot / "A001.mov", moved / "a001.MOV");
  fs::rename(shoot / "A002.mov", moved / "A002.mov");
  // The third comes back re-encoded half a second short.
  makeTake(moved / "A003.mov", 1.5);
  // While the old file exists the take isn't missing, whatever lies in the backup.
  fs::remove(shoot / "A003.mov");

  ASSERT_EQ(MissingFootage::assets(*model).size(), 3u);
  RelinkSheet sheet;
  sheet.setFilm(model.get());
  model->state().setSheet(ActiveSheet::relink);
  sheet.appear();
  ASSERT_EQ(sheet.search().rows().size(), 3u);
  for (const auto& row : sheet.search().rows()) EXPECT_EQ(statusOf(row), "waiting");
  EXPECT_EQ(sheet.relinkTitle(), "Relink 0 takes");
  EXPECT_FALSE(sheet.canRelink());
  EXPECT_FALSE(sheet.hasFolder());

  searchTo(sheet, moved);
  ASSERT_EQ(platform.panels.size(), 1u);
  EXPECT_EQ(platform.panels[0].title, "Find missing footage");
  EXPECT_EQ(platform.panels[0].acceptLabel, "Search Here");
  const auto& rows = sheet.search().rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(statusOf(rows[0]), "found");
  EXPECT_EQ(statusOf(rows[1]), "found");
  EXPECT_EQ(statusOf(rows[2]), "wrongLength");
  // The name matched but 1.5 seconds against 2 did not. The row keeps the file's path, though it
  // counts neither as found nor towards the relink.
  EXPECT_EQ(rows[2].path(), (moved / "A003.mov").string());
  EXPECT_EQ(sheet.progressText().toStdString(), "2 of 3 found");
  EXPECT_EQ(sheet.relinkTitle(), "Relink 2 takes");
  QVariantList shown = sheet.rows();
  EXPECT_EQ(shown[0].toMap()["chip"].toString(), "Found");
  EXPECT_EQ(shown[2].toMap()["chip"].toString(), "Different length");

  sheet.relink();
  EXPECT_FALSE(model->error().has_value()) << *model->error();
  EXPECT_FALSE(model->sheet().has_value());
  ASSERT_TRUE(model->layers().toast().has_value());
  EXPECT_EQ(model->layers().toast()->title, "2 takes relinked.");
  EXPECT_EQ(model->layers().toast()->detail, std::optional<std::string>("1 still missing."));
  // One row of text means one event for both takes, not one each.
  EXPECT_EQ(sql("SELECT summary FROM events WHERE summary LIKE 'Relinked%';"), "Relinked 2 takes\n");
  Project read = model->runtime()->store().read();
  EXPECT_EQ(read.assets[0].path, (moved / "a001.MOV").string());
  EXPECT_EQ(read.assets[1].path, (moved / "A002.mov").string());
  EXPECT_EQ(read.assets[2].path, (shoot / "A003.mov").string());
  EXPECT_EQ(MissingFootage::assets(*model).size(), 1u);
}

TEST_F(RelinkFilmTest, TakesOfOneNameAndLengthBothMatchTheFirstFileAndTheStoreRefusesTheRelink) {
  // Two cards that both began at A001: same name, same length.
  makeTake(temp / "Card 1" / "A001.mov", 1);
  fs::create_directories(temp / "Card 2");
  fs::copy_file(temp / "Card 1" / "A001.mov", temp / "Card 2" / "A001.mov");
  makeFilm({temp / "Card 1" / "A001.mov", temp / "Card 2" / "A001.mov"});
  const fs::path found = temp / "Found";
  fs::create_directories(found / "one");
  fs::rename(temp / "Card 1" / "A001.mov", found / "one" / "A001.mov");
  fs::remove(temp / "Card 2" / "A001.mov");
  // Kept to show that the refused relink adds no revision, not even for one of the two takes.
  const std::string revision = sql("SELECT MAX(revision) FROM revisions;");

  RelinkSheet sheet;
  sheet.setFilm(model.get());
  model->state().setSheet(ActiveSheet::relink);
  sheet.appear();
  // With one copy, and with the second card's copy there too, both takes
  // take the first file in path order: nothing tells which take is which.
  for (bool secondCopy : {false, true}) {
    SCOPED_TRACE(secondCopy ? "a copy in each folder" : "one copy");
    if (secondCopy) {
      // The second round adds a copy in a folder that sorts after "one", so the first file in path
      // order stays the same.
      fs::create_directories(found / "two");
      fs::copy_file(found / "one" / "A001.mov", found / "two" / "A001.mov");
    }
    searchTo(sheet, found);
    const auto relinks = sheet.search().found();
    ASSERT_EQ(relinks.size(), 2u);
    EXPECT_EQ(relinks[0].path, (found / "one" / "A001.mov").string());
    EXPECT_EQ(relinks[1].path, (found / "one" / "A001.mov").string());
    EXPECT_EQ(sheet.relinkTitle(), "Relink 2 takes");

    sheet.relink();
    ASSERT_TRUE(model->error().has_value());
    EXPECT_EQ(*model->error(), "Each take relinks to one file, and each file to one take.");
    EXPECT_EQ(model->sheet(), std::optional<ActiveSheet>(ActiveSheet::relink));
    EXPECT_FALSE(model->layers().toast().has_value());
    EXPECT_EQ(sheet.search().rows().size(), 2u);
    EXPECT_EQ(sheet.search().found().size(), 2u);
    EXPECT_EQ(sql("SELECT MAX(revision) FROM revisions;"), revision);
    EXPECT_EQ(MissingFootage::assets(*model).size(), 2u);
    // Cleared so that the next round's error is known to be its own.
    model->state().setError(std::nullopt);
  }
}

TEST_F(RelinkFilmTest, ACancelledOrReplacedSearchChangesNothingMore) {
  makeTake(temp / "Shoot" / "A001.mov", 1);
  makeFilm({temp / "Shoot" / "A001.mov"});
  fs::create_directories(temp / "Elsewhere");
  fs::rename(temp / "Shoot" / "A001.mov", temp / "Elsewhere" / "A001.mov");
  RelinkSheet sheet;
  sheet.setFilm(model.get());
  sheet.appear();
  // The moved take lies here, so a result that got past the cancel would show as found.
  platform.chosen = temp / "Elsewhere";
  sheet.choose();
  sheet.search().cancel();
  EXPECT_FALSE(sheet.running());
  // Drains the worker, then the events it posted. Without both steps a late result could still be
  // on its way when the row is read.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  ASSERT_EQ(sheet.search().rows().size(), 1u);
  EXPECT_EQ(statusOf(sheet.search().rows()[0]), "searching");

  // A second folder replaces the first search: only its results land.
  sheet.choose();
  // Shoot has been emptied, so the right outcome is not found. The replaced search was in the
  // folder with the take; had its result landed last, the row would say found.
  platform.chosen = temp / "Shoot";
  sheet.choose();
  ASSERT_TRUE(spinUntil([&] { return !sheet.running(); }, 60'000));
  // The sheet stops running when the second search ends; the first one may still be at work.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_EQ(statusOf(sheet.search().rows()[0]), "notFound");
  EXPECT_EQ(*sheet.search().folder(), (temp / "Shoot").string());
}

class RecordingAnnouncer : public Announcer {
public:
  std::vector<std::string> said;
  void announce(const std::string& words) override { said.push_back(words); }
};

TEST_F(RelinkFilmTest, TheBannerCountsTheMissingTakesAndLeavesOnceTheyAreRelinked) {
  makeTake(temp / "Shoot" / "A001.mov", 1);
  makeTake(temp / "Shoot" / "A002.mov", 1);
  makeFilm({temp / "Shoot" / "A001.mov", temp / "Shoot" / "A002.mov"});
  fs::create_directories(temp / "Moved");
  fs::rename(temp / "Shoot" / "A001.mov", temp / "Moved" / "A001.mov");
  auto announcer = std::make_shared<RecordingAnnouncer>();
  // The current announcer outlives the test, so it is put back to null at the end.
  Announcer::setCurrent(announcer);
  SystemBanners banners;
  // A monitor with nothing behind it: the first function hands back null and the clock is a manual
  // one, so the test doesn't depend on the network.
  NetworkMonitor monitor([] { return nullptr; }, std::make_shared<ManualClock>(), [] { return 0.0; });
  banners.setMonitor(&monitor);
  banners.setFilm(model.get());
  banners.appear(nullptr);
  EXPECT_EQ(banners.missingCount(), 1);
  EXPECT_EQ(banners.missingTitle(), "1 take is missing.");
  EXPECT_EQ(banners.missingAccessible(), "1 take is missing");
  EXPECT_EQ(banners.missingDetail(), "Its file was moved or renamed. The editor can’t cut scenes that use them.");
  EXPECT_EQ(model->layers().missingTakes(), 1);
  EXPECT_EQ(MenuState::shared().missingCount(), 1) << "the menus offer to find it";
  EXPECT_EQ(announcer->said, std::vector<std::string>{"1 take is missing."});
  EXPECT_FALSE(banners.offline());

  // A relink changes the take's path, which checks the files again.
  auto relink = RelinkSearch::measure((temp / "Moved" / "A001.mov").string(), MissingFootage::assets(*model).at(0));
  ASSERT_TRUE(relink);
  // Goes to the store directly, past the sheet, so the banner has to learn of it through the
  // refresh of the film.
  model->runtime()->store().movedFootage().relink({*relink}, "banner-test");
  model->refresh(true);
  ASSERT_TRUE(spinUntil([&] { return banners.missingCount() == 0; }, 10'000));
  EXPECT_EQ(model->layers().missingTakes(), 0);
  EXPECT_EQ(MenuState::shared().missingCount(), 0);
  banners.findFootage();
  EXPECT_EQ(model->sheet(), std::optional<ActiveSheet>(ActiveSheet::relink));
  banners.disappear();
  Announcer::setCurrent(nullptr);
}

// Two banners are alive at once, the film's with 1 missing take and a preview's with 2. The menus'
// count is shared, so the unequal numbers would show an overwrite on appearing, and a drop to 0
// would show one on leaving.
TEST_F(RelinkFilmTest, APreviewsBannersComingAndGoingLeaveTheMenusMissingCountAlone) {
  makeTake(temp / "Shoot" / "A001.mov", 1);
  makeFilm({temp / "Shoot" / "A001.mov"});
  fs::remove(temp / "Shoot" / "A001.mov");
  auto announcer = std::make_shared<RecordingAnnouncer>();
  Announcer::setCurrent(announcer);
  NetworkMonitor monitor([] { return nullptr; }, std::make_shared<ManualClock>(), [] { return 0.0; });
  SystemBanners shown;
  shown.setMonitor(&monitor);
  shown.setFilm(model.get());
  shown.appear(nullptr);
  ASSERT_EQ(MenuState::shared().missingCount(), 1);

  // A preview of two missing takes, drawn and gone while the film's window shows.
  FilmModel preview;
  Project project;
  for (const char* id : {"a", "b"}) project.assets.push_back(asset(id, std::string("/x/") + id + ".mov"));
  preview.state().setProject(project);
  MissingFootage::setPreview(preview, {"a", "b"});
  {
    SystemBanners drawn;
    drawn.setMonitor(&monitor);
    drawn.setFilm(&preview);
    drawn.appear(nullptr);
    EXPECT_EQ(drawn.missingCount(), 2);
    drawn.disappear();
  }
  EXPECT_EQ(MenuState::shared().missingCount(), 1) << "the menus still offer to find the film's take";
  EXPECT_EQ(announcer->said, std::vector<std::string>{"1 take is missing."});

  // The film's own banner does reset the shared count when it goes.
  shown.disappear();
  EXPECT_EQ(MenuState::shared().missingCount(), 0);
  Announcer::setCurrent(nullptr);
}

// An empty text means no folder to start in. It comes back for a drive that isn't mounted, for no
// takes at all, and for a take in the test's own folder.
TEST_F(RelinkFilmTest, ThePanelStartsInTheFirstTakesVolumeWhenItIsMounted) {
  EXPECT_EQ(RelinkSheet::startFolder({asset("a", "/Volumes/Gone Drive/A001.mov")}), "");
  EXPECT_EQ(RelinkSheet::startFolder({}), "");
  EXPECT_EQ(RelinkSheet::startFolder({asset("a", (temp / "A001.mov").string())}), "");
}

}  // namespace
