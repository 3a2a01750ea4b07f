// What the directing tools read beside the directing store: the studies of
// the brief's references (never outside References/, never through a link)
// and each take's look state from the footage index.

#include "../runtime/FilmFixture.hpp"
#include "core/index/IndexRecords.hpp"

#include "core/db/Database.hpp"
#include "core/model/JobRecord.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "tools/directing/DirectingTools.hpp"
#include "tools/directing/FootageLooks.hpp"
#include "tools/directing/ReferenceStudies.hpp"

#include <unistd.h>

#include <fstream>

namespace korvessan::testing::footagereadstest {
namespace {

namespace fs = std::filesystem;

// A complete study that reads without error. Only the title varies, so a test can tell which file
// was read. The figures agree with each other: 12 shots in 60 seconds average 5 seconds.
std::string studyText(const std::string& title) {
  return json::dump(JSONValue{{"title", title},
                              {"seconds", 60},
                              {"studiedAt", 1},
                              {"pace",
                               {{"shots", 12},
                                {"cutsPerMinute", 11},
                                {"averageShot", 5},
                                {"medianShot", 5},
                                {"longestShot", 9},
                                {"cutsByMinute", {11}}}},
                              {"picture",
                               {{"close", 0},
                                {"medium", 0},
                                {"wide", 0},
                                {"noFace", 1},
                                {"punchIns", 0},
                                {"brightness", 0},
                                {"contrast", 0},
                                {"saturation", 0},
                                {"warmth", 0}}},
                              {"shots", JSONValue::array()}});
}

// The temporary stream closes at the end of the statement, so the text is on disk when the
// function returns.
void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

using FootageReadsTest = FilmFixture;

TEST_F(FootageReadsTest, ReferenceStudiesStayInsideReferencesAndFollowNoLink) {
  fs::path references = film / "Editor" / "References";
  writeText(references / "ref-1" / "study.json", studyText("Night"));
  // Readable studies are placed where the stray ids lead: "../Outside" reaches this one and
  // "../.." the one in the film folder. A refusal there can't be explained by a missing file.
  writeText(film / "Editor" / "Outside" / "study.json", studyText("Outside"));
  writeText(film / "study.json", studyText("Film"));
  writeText(folder / "Elsewhere" / "study.json", studyText("Elsewhere"));
  // Here the study's folder is the link, while ref-file is a real folder whose study.json is one.
  // Both lead to a study that would read well.
  fs::create_symlink(folder / "Elsewhere", references / "ref-link");
  fs::create_directories(references / "ref-file");
  fs::create_symlink(folder / "Elsewhere" / "study.json", references / "ref-file" / "study.json");
  // Valid JSON without the pace section: it gives no study, the same result as an id that doesn't
  // exist.
  writeText(references / "ref-broken" / "study.json", "{\"title\": \"no pace\"}");

  auto night = ReferenceStudies::read(film, "ref-1");
  ASSERT_TRUE(night);
  EXPECT_EQ(night->title, "Night");
  EXPECT_EQ(night->summary(), "12 shots, 5.0 s each (11 cuts a minute)");
  for (std::string id : {"../Outside", "../..", "..", ".", "", "ref-link", "ref-file", "ref-broken", "ref-none",
                         "ref-1/../../Outside"}) {
    // "ref-1/../../Outside" begins with a real study's name but climbs out again to
    // Editor/Outside, so looking at the start of the id wouldn't be enough.
    SCOPED_TRACE(id);
    EXPECT_FALSE(ReferenceStudies::read(film, id));
  }
}

TEST_F(FootageReadsTest, TakesReadTheirStoredLookUnlessTheFileChangedOrAJobIsLooking) {
  std::string looked = addTake("looked", false);
  std::string changed = addTake("changed", false);
  std::string fresh = addTake("fresh", false);
  // A still image among the assets. It has no entry in any of the maps expected below, as only
  // takes are given a look state.
  store->update(store->revision(), "still", "still", "Imported still", [&](Project& project) {
    MediaAsset still("asset-still", "logo.png", (folder / "logo.png").string(), MediaTime::fromSeconds(5), {}, {}, 10,
                     0, std::nullopt);
    still.isImage = true;
    project.assets.push_back(still);
  });
  Project project = store->read(std::nullopt);
  // Stores a look together with the fingerprint of the file it was made from, which is what later
  // decides whether the look still counts.
  auto lookOf = [&](const std::string& id, IndexState state, const std::string& print) {
    store->index().saveTakeIndex(TakeIndex(id, state, print, 0));
  };
  lookOf(looked, IndexState::done, TakeIndex::fingerprintOf(project.asset(looked)));
  // This fingerprint names another path, so it can't match the take's file. The stored failed is
  // then ignored and the take is waiting, like one never looked at.
  lookOf(changed, IndexState::failed, "/somewhere/else.mov|1|0.0");
  EXPECT_EQ(TakeIndex::fingerprintOf(project.asset(looked)), (folder / "looked.mov").string() + "|1000|0.0");

  using States = std::map<std::string, IndexState>;
  EXPECT_EQ(DirectingTools(*runtime).indexStates(),
            (States{{looked, IndexState::done}, {changed, IndexState::waiting}, {fresh, IndexState::waiting}}));

  // While another process runs a look job, what isn’t looked at yet is being looked at.
  double now = store::now();
  // The parent's process id belongs to a process that is running and isn't this one. The job's
  // times are set to now, so it is a current one.
  store->jobs().saveJob(JobRecord("job-look", "index", 0, static_cast<int32_t>(::getppid()), "running", "Looking",
                                  std::nullopt, std::nullopt, std::nullopt, now, now, std::nullopt));
  // Only the two waiting takes change to looking. The finished look still matches its file and
  // stays done.
  EXPECT_EQ(DirectingTools(*runtime).indexStates(),
            (States{{looked, IndexState::done}, {changed, IndexState::looking}, {fresh, IndexState::looking}}));

  // A stored look that doesn't read fails the reading.
  store->database().write([&](Database& db) {
    // Written straight into the table, because saveTakeIndex takes an IndexState and couldn't
    // store a state name that doesn't exist.
    db.execute("UPDATE index_takes SET payload = '{\"state\": \"pondering\"}' WHERE asset_id = ?", {looked});
  });
  EXPECT_EQ(failureOf([&] { DirectingTools(*runtime).indexStates(); }), "invalid_arguments");
}

TEST_F(FootageReadsTest, WatchedRangesSinceAMomentInTheOrderRecorded) {
  // Inserted by hand so that the times can run against the order of the rows: revision 4 is at 200
  // and revision 5, after it, at 150.
  store->database().write([&](Database& db) {
    db.execute(
        "INSERT INTO index_watched (revision, start, end, created_at) VALUES (3, 10, 12, 100), "
        "(4, 0, 5, 200), (5, 1, 2, 150)");
  });
  // The limit is inclusive: the row at 150 stays and the one at 100 drops out. Sorting by time
  // would put revision 5 first, but revision 4 is expected before it.
  auto ranges = FootageLooks::watchedRanges(*store, 150);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].revision, 4);
  EXPECT_EQ(ranges[0].end, 5);
  EXPECT_EQ(ranges[1].revision, 5);
  EXPECT_EQ(ranges[1].at, 150);
}

}  // namespace
}  // namespace korvessan::testing::footagereadstest
