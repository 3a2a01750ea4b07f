/*
 * Switches the take whose sound a sync group uses and checks everything that moves with it: the
 * group, a note to the editor, the toast and one undo step. The fixture writes two takes, their
 * clips and the group to the store, then opens the model and hands it an undo manager. The cut
 * itself is left to the editor, so the tests look at the note's range and not at changed clips.
 * The last test covers how a take's label is chosen.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

MediaAsset take(const std::string& id, const std::string& name) {
  MediaAsset a;
  a.id = id;
  a.name = name;
  a.path = "/v/" + name;
  a.duration = sec(60);
  a.video = {VideoStream(1, 1920, 1080, 30)};
  a.audio = {AudioStream(2, 0, "Main", 2, 48000, std::nullopt, {})};
  return a;
}

// The clip plays its source from 0; `at` is where it sits in the sequence, in seconds.
Clip picture(const std::string& id, const std::string& asset, double at, double length) {
  return Clip(id, asset, asset, ClipKind::video, 0, sec(at), MediaRange(sec(0), sec(length)), 1);
}

Clip syncedSound(const std::string& id, const std::string& asset, double at, double length) {
  Clip c(id, asset, asset, ClipKind::audio, 1, sec(at), MediaRange(sec(0), sec(length)), 1);
  c.synced = true;
  return c;
}

// Takes A (the group's sound) and B in one sync group; B's picture is cut in
// at 10–14 s and 30–35 s with A's sound synced under it.
class FilmSyncSoundTest : public DirectingFixture {
protected:
  AppPlaces places;
  // Declared before film, so the film is destroyed first and its pointer to the manager stays
  // valid until then.
  UndoManager undo;
  std::unique_ptr<FilmModel> film;

  void SetUp() override {
    // Has to run first: the store used below and the asset-1 that c1 and c3 point to come from the
    // base fixture.
    DirectingFixture::SetUp();
    store->update(store->revision(), "sync", "r", "Sync", [](Project& p) {
      p.assets.push_back(take("take-a", "A001.mov"));
      p.assets.push_back(take("take-b", "B002.mov"));
      // The pictures run without gaps: 0–10, 10–14, 14–30 and 30–35. Each synced sound shares the
      // start and length of a take-b picture, s2 with c2 and s4 with c4.
      p.sequences[0].clips = {picture("c1", "asset-1", 0, 10),    picture("c2", "take-b", 10, 4),
                              syncedSound("s2", "take-a", 10, 4), picture("c3", "asset-1", 14, 16),
                              picture("c4", "take-b", 30, 5),     syncedSound("s4", "take-a", 30, 5)};
    });
    SyncGroup group;
    group.id = "sync-1";
    group.soundAssetID = "take-a";
    group.takes = {{"take-a", 0, 1}, {"take-b", 0, 1}};
    group.method = "sound";
    store->dailies().saveSync({group}, {"take-a", "take-b"}, true);
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
  }
};

}  // namespace

TEST_F(FilmSyncSoundTest, UsingATakesSoundNotesTheWholeStretchItPlaysWithAnother) {
  ASSERT_TRUE(film->dailies().syncGroup("take-b"));
  // take-a already is the group's sound, so there is no stretch to note.
  EXPECT_EQ(film->sync().soundNoteRange(*film->dailies().syncGroup("take-b"), "take-a"), std::nullopt);
  film->sync().useSyncSound("take-b");
  EXPECT_FALSE(film->error());
  EXPECT_EQ(film->dailies().syncGroup("take-b")->soundAssetID, "take-b");
  // A copy, because its id and range are still needed after later calls have changed the film's
  // notes.
  const ReviewComment written = film->notes().back();
  EXPECT_EQ(written.text, "Use B002.mov’s sound here; it’s in sync.");
  EXPECT_EQ(written.author, "Director");
  EXPECT_EQ(written.kind, NoteKind::sound);
  EXPECT_EQ(written.lifecycle(), NoteState::written);
  ASSERT_TRUE(written.number);
  ASSERT_TRUE(written.range);
  // One range spans both uses of take-b, from the start of c2 at 10 to the end of c4 at 30 + 5 =
  // 35. It takes in c3 between them, though that clip shows another take.
  EXPECT_EQ(written.range->start.seconds(), 10);
  EXPECT_EQ(written.range->end().seconds(), 35);
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Note " + std::to_string(*written.number) + " added: use B002.mov’s sound");
  EXPECT_EQ(film->layers().toast()->detail, "The editor changes the cut at the next turnover.");
  EXPECT_EQ(film->layers().toast()->actionTitle, "Open the Cut");
  EXPECT_EQ(undo.undoName(), "Use This Take’s Sound");

  // Choosing the sound the group already uses writes nothing more.
  const size_t notes = film->notes().size();
  film->sync().useSyncSound("take-b");
  EXPECT_EQ(film->notes().size(), notes);

  // Undo drops the note and gives the group its old sound back.
  undo.undo();
  EXPECT_EQ(film->dailies().syncGroup("take-b")->soundAssetID, "take-a");
  // The note is not removed: it can still be found by its id, now in the dropped state.
  EXPECT_EQ(film->queries().note(written.id)->lifecycle(), NoteState::dropped);
}

TEST_F(FilmSyncSoundTest, ATakeInNoGroupIsRefusedWithoutANote) {
  const size_t notes = film->notes().size();
  // asset-1 is in the film but in no group. The refusal leaves an error and no undo step.
  film->sync().useSyncSound("asset-1");
  EXPECT_EQ(film->error(), "That take isn't in sync with another.");
  EXPECT_EQ(film->notes().size(), notes);
  EXPECT_FALSE(undo.canUndo());
}

TEST_F(FilmSyncSoundTest, TheLabelOfATake) {
  struct Case {
    std::optional<std::string> setup, code;
    std::string asset;
    const char* label;
  };
  // A code that already carries the setup stands alone, while "T2" is joined to "3A". Empty
  // strings count as missing, so the label falls back to the asset's name, and to "Take" when the
  // film has no such asset.
  for (const auto& c : {Case{"3A", "3A-2", "take-a", "3A-2"}, Case{"3A", "T2", "take-a", "3A T2"},
                        Case{std::nullopt, "T2", "take-a", "T2"}, Case{"", "", "take-a", "A001.mov"},
                        Case{std::nullopt, std::nullopt, "gone", "Take"}}) {
    SCOPED_TRACE(c.label);
    TakeInfo t(std::nullopt, c.setup, c.code);
    t.assetID = c.asset;
    EXPECT_EQ(FilmDailies(*film).dailiesLabel(t), c.label);
  }
}
