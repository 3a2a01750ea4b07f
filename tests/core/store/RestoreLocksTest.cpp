#include "core/edit/EditContext.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/StoreTestSupport.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

MediaTime sec(double s) {
  return MediaTime::fromSeconds(s);
}

const char* const cutChanged =
    "Picture is locked. Finishing changes color, sound and the graphics over the picture, not the cut.";
const char* const sequencesChanged = "Picture is locked. Finishing changes color and sound, not timing.";
const char* const kitchenLocked = "1 Kitchen is locked. The director has to unlock it first.";

// Revisions of a cut: an opening shot of take-2, then two clips of take-1
// (filed under scene 1 Kitchen).
//   1  opening 0–5, kitchen 5–15 and 15–25
//   2  the first kitchen clip trimmed to 4 s
//   3  the opening trimmed to 3 s: the kitchen clips ripple 2 s earlier
//   4  the first kitchen clip 3 dB down
//   5  a second, empty sequence
//   6  the first kitchen clip 6 dB down
class RestoreLocksTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    MediaAsset take1 = take("take-1"), take2 = take("take-2");
    step([&](Project& p) {
      p.assets = {take1, take2};
      p.sequences[0].clips = {Clip("open", "take-2", "B", ClipKind::video, 0, sec(0), MediaRange(sec(0), sec(5)), 1),
                              Clip("k1", "take-1", "A", ClipKind::video, 0, sec(5), MediaRange(sec(10), sec(10)), 1),
                              Clip("k2", "take-1", "A", ClipKind::video, 0, sec(15), MediaRange(sec(40), sec(10)), 1)};
    });
    step([](Project& p) {
      p.sequences[0].clips[1].sourceRange.duration = sec(4);
      p.sequences[0].clips[2].start = sec(9);
    });
    step([](Project& p) {
      p.sequences[0].clips[0].sourceRange.duration = sec(3);
      p.sequences[0].clips[1].start = sec(3);
      p.sequences[0].clips[2].start = sec(7);
    });
    step([](Project& p) { p.sequences[0].clips[1].gainDB = -3; });
    step([](Project& p) {
      Sequence alt = p.sequences[0];
      alt.id = "sequence-alt";
      alt.name = "Alt";
      alt.clips.clear();
      p.sequences.push_back(alt);
    });
    step([](Project& p) { p.sequences[0].clips[1].gainDB = -6; });
    ASSERT_EQ(store->revision(), 6);
    store->dailies().setTakeScene("take-1", store->dailies().addScene("Kitchen").id);
  }
  static MediaAsset take(const std::string& id) {
    MediaAsset a;
    a.id = id;
    a.name = id + ".mov";
    a.path = "/v/" + id + ".mov";
    a.duration = sec(60);
    a.video = {VideoStream(1, 1920, 1080, 30)};
    return a;
  }
  void step(const std::function<void(Project&)>& change) {
    const int64_t at = store->revision();
    store->update(at, "step-" + std::to_string(at), "step", "Step", change);
  }
  // The refusal of restoring `revision`, having checked it wrote nothing.
  KorvessanError refused(int64_t revision, bool keepingLocks) {
    const int64_t current = store->revision();
    const int64_t events = count("events");
    KorvessanError e = failure([&] {
      store->restore(revision, current, "restore-" + std::to_string(revision) + (keepingLocks ? "-kept" : ""),
                     keepingLocks);
    });
    EXPECT_EQ(store->revision(), current);
    EXPECT_EQ(count("events"), events);
    EXPECT_EQ(count("revisions"), current + 1);  // the film's first revision is 0
    return e;
  }
};

TEST_F(RestoreLocksTest, UnderPictureLockOnlyRestoresThatKeepTheCutGoThrough) {
  store->directing().lockPicture(std::nullopt, true);
  struct Case {
    int64_t revision;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{2, cutChanged},        // another opening length
                                         {4, sequencesChanged},  // the same picture without the Alt sequence
                                         {1, cutChanged}}) {     // also refused by the scene lock after it
    SCOPED_TRACE(c.revision);
    KorvessanError e = refused(c.revision, true);
    EXPECT_EQ(e.code(), "picture_locked");
    EXPECT_EQ(e.message(), c.message);
  }
  // Revision 5 differs from 6 only in a clip's gain.
  Project restored = store->restore(5, 6, "restore-5", true);
  EXPECT_EQ(restored.editRevision, 7);
  EXPECT_EQ(restored.sequences[0].clips[1].gainDB, -3);
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT summary FROM revisions WHERE revision = 7"), "Restored revision 5\n");

  // Without keeping the locks the commit's own lock rules still refuse a change of timing.
  EXPECT_EQ(refused(2, false).code(), "picture_locked");
}

TEST_F(RestoreLocksTest, ALockedSceneMayComeBackMovedButNotRecut) {
  store->directing().lockScene(store->dailies().dailies().scenes.at(0).id, true);
  // Revision 2 holds the scene as it is now, 2 s later behind a longer opening.
  Project restored = store->restore(2, 6, "restore-2", true);
  EXPECT_EQ(restored.sequences[0].clips[1].start, sec(5));
  EXPECT_EQ(restored.sequences.size(), 1u);  // no picture lock: the Alt sequence may go

  // Revision 1 plays more of the scene's first take.
  for (bool keepingLocks : {true, false}) {
    SCOPED_TRACE(keepingLocks);
    KorvessanError e = refused(1, keepingLocks);
    EXPECT_EQ(e.code(), "scene_locked");
    EXPECT_EQ(e.message(), kitchenLocked);
  }

  store->directing().lockScene(store->dailies().dailies().scenes.at(0).id, false);
  EXPECT_EQ(store->restore(1, 7, "restore-1-unlocked", true).editRevision, 8);
}

TEST_F(RestoreLocksTest, TheLockCheckLinesSequencesUpById) {
  EditContext context;
  context.state.pictureLocked = true;
  Project now = store->read();
  Project reordered = now;
  std::swap(reordered.sequences[0], reordered.sequences[1]);
  ProjectStore::checkLocks(now, reordered, context);  // the same sequences in another order

  Project emptied = now;
  emptied.sequences[0].clips.clear();
  EXPECT_EQ(failure([&] { ProjectStore::checkLocks(now, emptied, context); }).message(), cutChanged);
  Project dropped = now;
  dropped.sequences.erase(dropped.sequences.begin());
  EXPECT_EQ(failure([&] { ProjectStore::checkLocks(now, dropped, context); }).message(), cutChanged);
}

}  // namespace
