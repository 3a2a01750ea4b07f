/*
 * Checks how a film's shape turns into a frame size and which sequences a reshape may touch. Three
 * situations decide it: with no clips and no kept cut all sequences are resized together, with
 * clips but no kept cut the reshape is refused, and after a kept cut only that cut's sequence
 * changes. Each test starts at revision 1 from the fixture, so the revision numbers it expects
 * count the commits made since. A reshape with nothing to do returns no result and commits
 * nothing.
 */
#include "core/store/CutStore.hpp"
#include "core/store/ShapeStore.hpp"
#include "core/store/StoreTestSupport.hpp"

namespace korvessan::testing::shapestoretest {

namespace {

MediaTime sec(double s) {
  return MediaTime::fromSeconds(s);
}

// A film of two sequences with one take of 1921 × 1081 footage (odd sizes
// round down) after a still, which doesn't count.
class ShapeStoreTest : public FilmFixture {
protected:
  // One commit, so tests start at revision 1. The second sequence is a copy of the first and has
  // the same size and no clips. The still is larger than the footage and stands before it, so a
  // size taken from it would show.
  void SetUp() override {
    FilmFixture::SetUp();
    MediaAsset still = asset("still", 4000, 3000);
    still.isImage = true;
    change([&](Project& p) {
      p.assets = {still, asset("take-1", 1921, 1081)};
      Sequence second = p.sequences[0];
      second.id = "sequence-2";
      p.sequences.push_back(second);
    });
  }
  static MediaAsset asset(const std::string& id, int64_t w, int64_t h) {
    MediaAsset a;
    a.id = id;
    a.name = id + ".mov";
    a.path = "/v/" + id + ".mov";
    a.duration = sec(60);
    a.video = {VideoStream(1, w, h, 25)};
    return a;
  }
  // The key contains the revision the change starts from, so successive calls never share a key
  // and each one is committed.
  void change(const std::function<void(Project&)>& f) {
    const int64_t at = store->revision();
    store->update(at, "change-" + std::to_string(at), "change", "Change", f);
  }
  // The sequences as stored in the state row, for comparing before and after a refusal.
  std::string sizes() { return sqliteShell(databasePath(), "SELECT json_extract(payload, '$.sequences') FROM state"); }
};

TEST_F(ShapeStoreTest, TheCutSizeComesFromTheFirstFootageWithAPicture) {
  struct Case {
    std::optional<FilmShape> shape;
    FrameSize size;
  };
  // The short side stays 1080 in every shape: 1921 × 1081 rounds down to 1920 × 1080, tall swaps
  // the sides, and feed is 4:5, so 1080 × 5 / 4 = 1350.
  for (const Case& c : std::vector<Case>{{std::nullopt, {1920, 1080}},
                                         {FilmShape::wide, {1920, 1080}},
                                         {FilmShape::tall, {1080, 1920}},
                                         {FilmShape::square, {1080, 1080}},
                                         {FilmShape::feed, {1080, 1350}}}) {
    SCOPED_TRACE(c.shape ? std::string(c.shape->label()) : "none");
    EXPECT_EQ(store->shape().cutSize(c.shape), c.size);
  }
  // The first picture decides even when it has no usable size.
  change([&](Project& p) { p.assets.insert(p.assets.begin() + 1, asset("broken", 0, 0)); });
  EXPECT_EQ(store->shape().cutSize(FilmShape::tall), std::nullopt);
  EXPECT_EQ(store->shape().reshape(FilmShape::tall), std::nullopt);
  // Revision 2 is the added asset; the reshape without a size committed nothing.
  EXPECT_EQ(store->revision(), 2);

  TempFolder empty;
  // A film without any footage has no size to derive from, which gives the same empty answer as
  // footage of size zero.
  auto bare = ProjectStore::create(empty / "Bare.korvessan", "Bare");
  EXPECT_EQ(bare->shape().cutSize(std::nullopt), std::nullopt);
  EXPECT_EQ(bare->shape().reshape(FilmShape::tall), std::nullopt);
  EXPECT_EQ(bare->revision(), 0);
}

TEST_F(ShapeStoreTest, BeforeTheFirstKeptCutEveryEmptySequenceIsReshapedAtOnce) {
  std::optional<EditResult> result = store->shape().reshape(FilmShape::tall);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->committed);
  EXPECT_EQ(result->editRevision, 2);
  EXPECT_EQ(result->baseEditRevision, 1);
  EXPECT_EQ(result->summary, "Shape: 9:16");
  EXPECT_TRUE(result->createdAt);
  for (const Sequence& s : store->read().sequences) {
    EXPECT_EQ(s.width, 1080);
    EXPECT_EQ(s.height, 1920);
  }
  // The join shows that the commit and its key were recorded under the same revision. The request
  // names the pixels, not the shape, and the key is 36 characters without lower-case letters, the
  // length of a UUID.
  EXPECT_EQ(sqliteShell(databasePath(),
                        "SELECT r.summary, CAST(i.request AS TEXT), i.key = upper(i.key), length(i.key) "
                        "FROM revisions r JOIN idempotency i USING (revision) WHERE revision = 2"),
            "Shape: 9:16|shape:1080x1920|1|36\n");
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT kind, summary FROM events ORDER BY id DESC LIMIT 1"),
            "edit.committed|Shape: 9:16\n");

  // The shape it already has: nothing is written.
  const int64_t events = count("events");
  EXPECT_EQ(store->shape().reshape(FilmShape::tall), std::nullopt);
  EXPECT_EQ(count("events"), events);

  // Back to the footage's own size.
  result = store->shape().reshape(std::nullopt);
  ASSERT_TRUE(result);
  // With no shape given, the summary still names a ratio, the one 1920 × 1080 works out to.
  EXPECT_EQ(result->summary, "Shape: 16:9");
  EXPECT_EQ(store->read().sequences[1].width, 1920);
}

TEST_F(ShapeStoreTest, WhileTheAssemblyIsCutTheShapeWaits) {
  change([](Project& p) {
    // Clips in a sequence while no cut has been kept are what makes the reshape wait. One clip is
    // enough, even in the second sequence.
    p.sequences[1].clips = {Clip("c1", "take-1", "A", ClipKind::video, 0, sec(0), MediaRange(sec(0), sec(4)), 1)};
  });
  const std::string before = sizes();
  KorvessanError e = failure([&] { store->shape().reshape(FilmShape::square); });
  EXPECT_EQ(e.code(), "editor_working");
  EXPECT_EQ(e.message(), "The editor is cutting the assembly. Change the shape once it\u2019s done.");
  EXPECT_EQ(sizes(), before);
  EXPECT_EQ(store->revision(), 2);
}

TEST_F(ShapeStoreTest, AfterAKeptCutTheDirectorReshapesItsSequence) {
  change([](Project& p) {
    p.sequences[1].clips = {Clip("c1", "take-1", "A", ClipKind::video, 0, sec(0), MediaRange(sec(0), sec(4)), 1)};
  });
  // Keeping the cut is what lifts the refusal and selects sequence-2. It makes no revision of its
  // own, so the reshape below becomes revision 3.
  ReviewCut cut = store->cuts().createCut("First cut", std::string("sequence-2"), std::nullopt);
  EXPECT_EQ(store->shape().reshape(FilmShape::wide), std::nullopt);  // already 1920 × 1080

  std::optional<EditResult> result = store->shape().reshape(FilmShape::square);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->byDirector, true);
  EXPECT_EQ(result->summary, "Shape: 1:1");
  EXPECT_EQ(result->sequenceID, "sequence-2");
  EXPECT_EQ(result->editRevision, 3);
  Project now = store->read();
  EXPECT_EQ(now.sequences[1].width, 1080);
  EXPECT_EQ(now.sequences[1].height, 1080);
  EXPECT_EQ(now.sequences[0].width, 1920);  // only the kept cut's sequence
  // The kept cut moves along to the reshaped revision instead of staying at the one it was made
  // from.
  EXPECT_EQ(store->cuts().cuts().front().editRevision, 3);
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT count(*) FROM edit_changes WHERE revision = 3"), "1\n");
  EXPECT_EQ(store->shape().reshape(FilmShape::square), std::nullopt);

  // The kept cut's sequence is gone from the film: its lookup error passes through.
  change([](Project& p) { p.sequences.pop_back(); });
  EXPECT_EQ(failure([&] { store->shape().reshape(FilmShape::tall); }).code(), "sequence_not_found");
}

}  // namespace

}  // namespace korvessan::testing::shapestoretest
