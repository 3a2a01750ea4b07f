/*
 * Imports media into a film and checks what each commit does to its assets, cuts and revision. The
 * tests build assets with footage() and mostly send them through import(), which wraps addAsset
 * with an expected revision and an idempotency key. The key is looked up before the revision is
 * judged, so a repeated call gets its earlier result even when its revision is stale. Restoring an
 * old revision and applying an edit batch follow the same replay rule.
 */
#include "core/edit/EditBatch.hpp"
#include "core/store/StoreTestSupport.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The take lasts 6000/600 = 10 seconds. A width of 0 leaves the video list empty, which makes a
// sound-only asset. Size and date are fixed, so equal arguments give equal assets, which the
// replay checks depend on.
MediaAsset footage(const std::string& id, int64_t w, int64_t h, double fps = 29.97) {
  MediaAsset a;
  a.id = id;
  a.name = id + ".mov";
  a.path = "/v/" + id + ".mov";
  a.duration = MediaTime(6000, 600);
  if (w > 0) a.video = {VideoStream(1, w, h, fps)};
  a.audio = {AudioStream(2, 0, "Main", 2, 48000, std::nullopt, {})};
  a.fileSize = 100;
  a.modifiedAt = 5;
  return a;
}

class AssetsStoreTest : public FilmFixture {
protected:
  // A negative expected revision stands for the store's current one; a test passes a number when
  // it wants a stale one.
  Project import(const MediaAsset& a, const std::string& key, int64_t expected = -1) {
    if (expected < 0) expected = store->revision();
    return store->addAsset(a, false, std::nullopt, std::nullopt, expected, key);
  }
  void setShape(const char* shape) {
    store->database().write([&](Database& db) {
      db.execute("INSERT OR REPLACE INTO directing (key, payload) VALUES ('brief', ?)",
                 {Blob{std::string(R"({"shape":")") + shape + "\"}"}});
    });
  }
};

TEST_F(AssetsStoreTest, TheFirstFootageSetsTheFormatOfEveryCut) {
  struct Case {
    const char* shape;  // empty: no brief
    int64_t w, h;
    int64_t width, height;
  };
  // With a shape, the short side of the footage is kept: 3840 by 2160 becomes 2160 by 3840 at
  // 9:16, and 2160 by 2160 at 1:1. Without one the footage's own size is taken, with odd sides
  // lowered to even: 1921 by 1081 gives 1920 by 1080.
  for (auto c : std::vector<Case>{{"", 3840, 2160, 3840, 2160},
                                  {"9:16", 3840, 2160, 2160, 3840},
                                  {"1:1", 3840, 2160, 2160, 2160},
                                  {"", 1921, 1081, 1920, 1080}}) {
    SCOPED_TRACE(std::string(c.shape) + " " + std::to_string(c.w));
    TempFolder t;
    store = ProjectStore::create(t / "F.korvessan", "F");
    if (*c.shape) setShape(c.shape);
    Project p = import(footage("a1", c.w, c.h), "k");
    for (const auto& s : p.sequences) {
      EXPECT_EQ(s.width, c.width);
      EXPECT_EQ(s.height, c.height);
      // The 29.97 of the footage is stored as the fraction 30000/1001.
      EXPECT_EQ(s.frameRate.numerator, 30000);
      EXPECT_EQ(s.frameRate.denominator, 1001);
    }
    EXPECT_EQ(store->events(0).back().summary, "Imported a1.mov");
    // The store is a fixture member and would outlive t, so it is closed while the folder object
    // still exists.
    store.reset();
  }
}

TEST_F(AssetsStoreTest, LaterFootageLeavesTheFormatAlone) {
  MediaAsset image = footage("still", 640, 480);
  image.isImage = true;
  MediaAsset sound = footage("sound", 0, 0);
  Project p = import(image, "k1");
  p = import(sound, "k2");
  EXPECT_EQ(p.sequences[0].width, 1920);  // neither an image nor a sound sets it
  // The rate passed here wins over the footage's own 25 fps, while the size still comes from the
  // footage.
  p = store->addAsset(footage("a1", 1280, 720, 25), false, std::nullopt, FrameRate{24, 1}, store->revision(), "k3");
  EXPECT_EQ(p.sequences[0].width, 1280);
  EXPECT_EQ(p.sequences[0].frameRate.numerator, 24);
  p = import(footage("a2", 3840, 2160), "k4");
  EXPECT_EQ(p.sequences[0].width, 1280);
  EXPECT_EQ(p.assets.size(), 4u);
}

TEST_F(AssetsStoreTest, AnImportIsRefusedOnceAndReplayedUnderItsKey) {
  MediaAsset a = footage("a1", 1920, 1080);
  Project first = import(a, "k1");
  EXPECT_EQ(import(a, "k1", 0), first);  // same key and arguments: replay
  MediaAsset changed = a;
  changed.fileSize = 999;
  // A new key gets as far as the duplicate check. The old key below is refused earlier, because
  // the changed size makes it a different request.
  auto e = failure([&] { import(changed, "k2"); });
  EXPECT_EQ(e.code(), "already_imported");
  EXPECT_EQ(e.message(), "This file is already in the project.");
  EXPECT_EQ(failure([&] { import(changed, "k1"); }).code(), "idempotency_conflict");
  MediaAsset other = footage("a2", 1920, 1080);
  EXPECT_EQ(failure([&] {
              store->addAsset(other, true, std::string("sequence-x"), std::nullopt, store->revision(), "k3");
            }).code(),
            "bad_argument");  // the reducer's refusal, as it comes
  // Still the first import's revision: none of the refusals committed, and a2 can be imported
  // below.
  EXPECT_EQ(store->revision(), 1);
  // A brief that can't be read gives no shape and no failure.
  store->database().write(
      [](Database& db) { db.execute("INSERT INTO directing (key, payload) VALUES ('brief', 'not json')"); });
  // Appended: at the end of the cut, in the import's own revision.
  Project appended = store->addAsset(other, true, std::nullopt, std::nullopt, store->revision(), "k4");
  EXPECT_EQ(appended.assets.size(), 2u);
  EXPECT_EQ(appended.editRevision, 2);
  // Without this check the loop below would pass on an empty cut.
  ASSERT_FALSE(appended.sequences[0].clips.empty());
  for (const auto& clip : appended.sequences[0].clips) EXPECT_EQ(clip.assetID, other.id);
  // Whole frames of the cut (29.97 fps) within the 10-second take.
  EXPECT_NEAR(appended.sequences[0].duration().seconds(), 10, 1.001 / 29.97);
}

TEST_F(AssetsStoreTest, RestoringMakesAnOldRevisionTheNewest) {
  // Pass i commits revision i + 1, named "Step i + 1". Revision 3 brings in the asset and revision
  // 6 moves it, so restoring 3 has an old path to replace.
  for (int i = 0; i < 7; ++i)
    store->update(i, "r" + std::to_string(i), "r" + std::to_string(i), "Step", [&](Project& p) {
      p.name = "Step " + std::to_string(i + 1);
      if (i == 2) p.assets = {footage("a1", 1920, 1080)};
      if (i == 5) p.assets[0].path = "/moved/a1.mov";
    });
  Project restored = store->restore(3, 7, "restore-key", true);
  EXPECT_EQ(restored.editRevision, 8);
  EXPECT_EQ(restored.name, "Step 3");
  EXPECT_EQ(restored.assets[0].path, "/moved/a1.mov");  // today's location
  EXPECT_EQ(store->events(0).back().summary, "Restored revision 3");
  // Restoring adds revision 8 and leaves revision 7 readable as it was.
  EXPECT_EQ(store->read(7).name, "Step 7");
  EXPECT_EQ(store->restore(3, 7, "restore-key", true), restored);  // replay

  // The expected revision 8 is current, so the refusal can come from nothing but the missing
  // revision 42.
  auto e = failure([&] { store->restore(42, 8, "other", false); });
  EXPECT_EQ(e.code(), "revision_not_found");
}

TEST_F(AssetsStoreTest, ABatchIsAppliedThroughTheReducerInOneCommit) {
  Project p = import(footage("a1", 1920, 1080), "k1");
  EditBatch batch;
  batch.baseEditRevision = p.editRevision;
  batch.idempotencyKey = "batch-1";
  batch.summary = "Tried something";
  EditOperation op;
  op.type = "noSuchOperation";
  batch.operations = {op};
  auto e = failure([&] { store->apply(batch); });
  // The index names the operation in the batch that was refused, counted from 0.
  EXPECT_EQ(e.index, 0);
  EXPECT_EQ(store->revision(), p.editRevision);
  batch.operations[0].type = "insert";
  batch.operations[0].assetID = "a1";
  batch.idempotencyKey = "batch-2";
  Project applied = store->apply(batch);
  EXPECT_EQ(applied.editRevision, p.editRevision + 1);
  EXPECT_EQ(applied.sequences[0].clips.size(), 1u);
  EXPECT_EQ(store->events(0).back().summary, "Tried something");
  // The batch's base revision is one behind by now, yet its key finds the earlier commit.
  EXPECT_EQ(store->apply(batch), applied);  // replay
}

}  // namespace
