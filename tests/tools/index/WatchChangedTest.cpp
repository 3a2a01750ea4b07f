// korvessan_watch with changed: the open notes turnover's unwatched passages,
// eight filmstrips a call, each recorded before the next call lists what is
// left, on a real cut of a movie made by ffmpeg.

#include "../runtime/FilmFixture.hpp"

#include "../../cli/Subprocess.hpp"
#include "core/db/Database.hpp"
#include "core/store/EditStore.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"

namespace korvessan::testing {
namespace {

// Follows the passages a notes turnover left to be watched, from the edits that changed them to
// the calls that show them. SetUp puts one 20-second clip in the cut, turnOver opens the turnover,
// and edit stores a commit whose changes lie after it; that order is needed, since watching with
// changed is refused while no turnover is open. Each call to watchChanged marks what it showed as
// watched, so the next call depends on the ones before it.
class WatchChangedTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    auto movie = folder / "take.mov";
    auto made = subprocess::runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=24:duration=20",
         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", movie.string()},
        "");
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // movie.
    ASSERT_EQ(made.status, 0) << made.err;
    MediaAsset take = MediaInspector::inspect(movie, std::nullopt);
    take.id = "asset-take";
    store->update(store->revision(), "take", "take", "Imported take", [&](Project& project) {
      project.assets.push_back(take);
      project.sequences.front().clips.push_back(Clip("clip-take", take.id, "take", ClipKind::video, 0,
                                                     MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 20), 1));
    });
  }

  void turnOver() {
    NoteFields written;
    written.noteState = NoteState::written;
    std::string note = store->notes()
                           .addComment("Shorter.", "Director", std::nullopt, store->revision(), std::nullopt,
                                       std::nullopt, std::nullopt, std::nullopt, written)
                           .id;
    store->turnovers().turnOver({note}, "notes", Latitude::exact, false, std::nullopt, std::nullopt);
  }

  // One committed edit that changed these stretches of the cut, stored as the edit store stores every commit.
  void edit(const std::vector<SecondsRange>& changed) {
    // The revision is raised on a copy of the project, and the result names the one before it as
    // its base, as two commits in a row would have it.
    Project project = store->read();
    project.editRevision += 1;
    EditResult result;
    result.committed = true;
    result.editRevision = project.editRevision;
    result.baseEditRevision = project.editRevision - 1;
    OperationResult operation;
    // Both ranges of a change hold the same stretch, so the edit moves nothing in time.
    for (const SecondsRange& range : changed) operation.changes.push_back({range, range, {}, {}});
    result.operations = {operation};
    // The table may not be there yet in this film. An existing one is left as it is, and the table
    // and the row are made in the same write.
    store->database().write([&](Database& db) {
      db.execute("CREATE TABLE IF NOT EXISTS edit_changes (revision INTEGER PRIMARY KEY, payload BLOB NOT NULL)");
      EditStore::record(db, project, result, "Edit", store::now());
    });
  }

  ToolResponse watchChanged(JSONValue arguments = JSONValue::object()) {
    // Set after the caller's arguments, so it holds whatever they contain.
    arguments["changed"] = true;
    return runtime->invoke("korvessan_watch", arguments);
  }
};

TEST_F(WatchChangedTest, ElevenPassagesAreWatchedEightThenThreeThenNone) {
  EXPECT_EQ(failureOf([&] { watchChanged(); }), "no_turnover");
  turnOver();
  std::vector<SecondsRange> changed;
  // The stretches last 0.2 s and start 1.8 s apart. Once widened, the second is watched from 1.3
  // to 2.8 s and the third from 3.1 s, so neighbours don't meet and eleven stretches stay eleven
  // passages.
  for (int i = 0; i < 11; ++i) changed.push_back({i * 1.8, i * 1.8 + 0.2});
  edit(changed);

  // An id that names no turnover falls back to the open notes one.
  ToolResponse first = watchChanged({{"turnoverID", "turnover-none"}});
  ASSERT_EQ(first.value["passages"].size(), 8u);
  EXPECT_EQ(first.value["more"], "3 more not watched yet: call again.");
  EXPECT_EQ(first.imagePaths.size(), 8u);
  struct Passage {
    double start, end;
  };
  // Half a second either side, at least a second long, inside the cut.
  for (auto [i, want] : {std::pair{0, Passage{0, 1.0}}, std::pair{1, Passage{1.3, 2.8}}}) {
    // The first stretch starts at 0, so nothing can be added before it, and it is stretched to a
    // full second. The second, 1.8 to 2.0 s, begins half a second early and ends a second after
    // its start, at 2.8 s.
    SCOPED_TRACE(i);
    const JSONValue& watched = first.value["passages"][i];
    EXPECT_NEAR(watched["start"].get<double>(), want.start, 1e-9);
    EXPECT_NEAR(watched["end"].get<double>(), want.end, 1e-9);
    EXPECT_EQ(watched["cells"].size(), 8u) << "8 frames unless frames says";
  }

  // Three passages are left, which fit in one call, so "more" is missing altogether. The last
  // comes from the stretch at 18.0 s and ends at 19.0 s, inside the 20 seconds of the cut.
  ToolResponse second = watchChanged({{"frames", 10}});
  ASSERT_EQ(second.value["passages"].size(), 3u);
  EXPECT_FALSE(second.value.contains("more"));
  EXPECT_EQ(second.value["passages"][2]["cells"].size(), 10u);
  EXPECT_NEAR(second.value["passages"][2]["end"].get<double>(), 19.0, 1e-9);

  ToolResponse third = watchChanged();
  EXPECT_EQ(third.value,
            JSONValue({{"passages", JSONValue::array()}, {"watched", "Every passage you changed is watched."}}));
  EXPECT_TRUE(third.imagePaths.empty());
  // One range is stored for each passage, eight from the first call and three from the second. The
  // third call showed nothing and added nothing.
  EXPECT_EQ(store->index().watchedRanges(0).size(), 11u);
}

}  // namespace
}  // namespace korvessan::testing
