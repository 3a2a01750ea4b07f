/*
 * Checks that the locks hold when edits go through store->update, and which revision a kept cut
 * plays. The fixture commits a two-clip cut as revision 1 and files its take under a scene; tests
 * then set or lift locks through store->directing() and commit small edits. A refused commit must
 * leave revisions, events and the state row as they were.
 */
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/StoreTestSupport.hpp"

namespace korvessan::testing::lockedcommittest {

namespace {

MediaTime sec(double s) {
  return MediaTime::fromSeconds(s);
}

// A cut of two clips of one take, filed under scene 3.
class LockedCommitTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    MediaAsset take;
    take.id = "asset-1";
    take.name = "A001.mov";
    take.path = "/v/A001.mov";
    take.duration = sec(60);
    take.video = {VideoStream(1, 1920, 1080, 30)};
    store->update(0, "k0", "r0", "Cut", [&](Project& p) {
      // Clip-1 plays source seconds 10 to 20 and clip-2 plays 40 to 50, back to back on the
      // timeline.
      p.assets = {take};
      p.sequences[0].clips = {
          Clip("clip-1", take.id, "A001", ClipKind::video, 0, sec(0), MediaRange(sec(10), sec(10)), 1),
          Clip("clip-2", take.id, "A001", ClipKind::video, 0, sec(10), MediaRange(sec(40), sec(10)), 1)};
    });
    scene = store->dailies().addScene("Kitchen");
    // Needs the id from addScene; this link is what puts both clips under the scene's lock.
    store->dailies().setTakeScene("asset-1", scene.id);
  }
  struct Counts {
    int64_t revisions, events;
    std::string state;
    bool operator==(const Counts&) const = default;
  };
  Counts counts() {
    return {count("revisions"), count("events"),
            sqliteShell(databasePath(), "SELECT revision, length(payload) FROM state")};
  }
  // A commit of `change` on the current revision.
  void commit(const std::string& key, const std::function<void(Project&)>& change) {
    // Reads the revision right before the update, so a refusal comes from the locks and not from a
    // stale revision.
    store->update(store->revision(), key, key, "Change", change);
  }
  KorvessanError refused(const std::string& key, const std::function<void(Project&)>& change) {
    Counts before = counts();
    KorvessanError e = failure([&] { commit(key, change); });
    EXPECT_EQ(counts(), before);
    return e;
  }
  DailiesScene scene;
};

TEST_F(LockedCommitTest, ASceneLockGuardsItsClipsInEveryCommit) {
  store->directing().lockScene(scene.id, true);
  commit("rename", [](Project& p) { p.name = "Other"; });
  commit("slide", [](Project& p) {
    for (Clip& c : p.sequences[0].clips) c.start = c.start + sec(5);
  });
  // The setup made revision 1, and the rename and the slide made 2 and 3; locking the scene adds
  // none.
  EXPECT_EQ(store->revision(), 3);
  KorvessanError e = refused("trim", [](Project& p) { p.sequences[0].clips[0].sourceRange.duration = sec(4); });
  EXPECT_EQ(e.code(), "scene_locked");
  EXPECT_EQ(e.message(), "1 Kitchen is locked. The director has to unlock it first.");

  store->directing().lockScene(scene.id, false);
  // The refused commit used the same key, and this one still goes through: a refusal doesn't use
  // the key up.
  commit("trim", [](Project& p) { p.sequences[0].clips[0].sourceRange.duration = sec(4); });
  EXPECT_EQ(store->revision(), 4);
}

TEST_F(LockedCommitTest, APictureLockGuardsTheTiming) {
  store->directing().lockPicture(std::nullopt, true);
  commit("grade", [](Project& p) { p.sequences[0].clips[0].gainDB = -3; });
  KorvessanError e = refused("move", [](Project& p) { p.sequences[0].clips[1].start = sec(11); });
  EXPECT_EQ(e.code(), "picture_locked");
  EXPECT_EQ(e.message(),
            "Picture is locked. Finishing can change color, sound and the graphics over the picture, not timing.");
  // Losing the sequence gets its own message, since this is more than a change of timing.
  e = refused("drop", [](Project& p) { p.sequences.clear(); });
  EXPECT_EQ(e.message(), "Picture is locked. Unlock it from the Film menu to change the edit.");
  store->directing().lockPicture(std::nullopt, false);
  commit("move", [](Project& p) { p.sequences[0].clips[1].start = sec(11); });
}

TEST_F(LockedCommitTest, ADamagedLockValueFailsTheCommit) {
  // An empty object lacks the fields the lock check needs. The commit then fails instead of going
  // on as if nothing were locked, even for a rename that touches no clip.
  store->database().write(
      [](Database& db) { db.execute("UPDATE directing SET payload = '{}' WHERE key = 'dailies'"); });
  EXPECT_EQ(refused("rename", [](Project& p) { p.name = "Other"; }).code(), "invalid_arguments");
}

TEST_F(LockedCommitTest, AKeptCutPlaysTheCurrentRevisionWhileItsPictureHolds) {
  ReviewCut cut = store->cuts().createCut("Picture", std::nullopt, std::nullopt);
  ReviewCut other = store->cuts().createCut("Other", std::nullopt, std::nullopt);
  const int64_t kept = cut.editRevision;
  EXPECT_EQ(store->directing().playedRevision(cut), kept);  // not locked
  store->directing().lockPicture(cut.id, true);
  EXPECT_EQ(store->directing().playedRevision(cut), kept);  // nothing newer
  commit("grade", [](Project& p) { p.sequences[0].clips[0].gainDB = -3; });
  // Gain isn't timing, so the graded revision still has the kept picture and is played in its
  // place.
  EXPECT_EQ(store->directing().playedRevision(cut), kept + 1);
  // The other cut isn't the one the lock keeps, so it stays on its own revision.
  EXPECT_EQ(store->directing().playedRevision(other), other.editRevision);

  // The picture of the kept cut changed since (behind the lock's back).
  store->directing().lockPicture(std::nullopt, false);
  commit("trim", [](Project& p) { p.sequences[0].clips[0].sourceRange.duration = sec(4); });
  store->directing().lockPicture(cut.id, true);
  // The trim cut clip-1 from 10 to 4 seconds, so the current revision no longer matches. The
  // answer is the cut's own revision, not kept + 1, although that one still had the same picture.
  EXPECT_EQ(store->directing().playedRevision(cut), kept);
}

}  // namespace

}  // namespace korvessan::testing::lockedcommittest
