/*
 * Covers pointing a film's takes at files that have moved. FootageMatch proposes files by name and
 * compares lengths, and the store's movedFootage() applies the relinks, swaps in seekable copies
 * and reports missing takes. Most paths here name no real file, because relinking works from the
 * details handed to it and doesn't look at the disk; only the test for missing takes writes a
 * file.
 */
#include "core/store/MovedFootageStore.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <cmath>
#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

MediaTime seconds(double s) {
  return MediaTime::fromSeconds(s);
}

// Builds a take named after the last part of its path. With fps at 0 it has no video stream, which
// selects the fixed tolerance of 1/24 s. Size and time are 1, so the values set by to() show up
// clearly once a relink is applied.
MediaAsset take(const std::string& id, const std::string& path, double length, double fps = 25) {
  MediaAsset a;
  a.id = id;
  a.name = std::filesystem::path(path).filename().string();
  a.path = path;
  a.duration = seconds(length);
  if (fps > 0) a.video = {VideoStream(1, 1920, 1080, fps)};
  a.fileSize = 1;
  a.modifiedAt = 1;
  return a;
}

// The half second in the modification time shows that fractions are kept.
AssetRelink to(const std::string& id, const std::string& path, double length) {
  return AssetRelink{id, path, 2000, 1700000000.5, seconds(length), std::nullopt};
}

TEST(FootageMatch, LengthsMatchWithinAFrame) {
  struct Case {
    const char* what;
    MediaAsset asset;
    MediaTime file;
    bool matches;
  };
  MediaAsset image = take("i", "/x/i.png", 0.04, 0);
  image.isImage = true;
  MediaAsset broken = take("b", "/x/b.mov", 10);
  // A timescale of zero makes the length invalid, so no file can match this take.
  broken.duration = MediaTime(10, 0);
  // The tolerance is one frame of the take: at 25 fps that is 0.04 s, so 10.04 passes and 10.0401
  // doesn't. Without video it is 1/24 s, about 0.0416667, so 10.041667 passes and 10.0418 doesn't.
  // The 29.97 fps case is a frame shorter, as the difference counts in both directions. An image
  // takes any length, provided it is valid.
  for (auto& c : std::vector<Case>{{"25 fps, one frame longer", take("a", "/x/a.mov", 10), seconds(10.04), true},
                                   {"25 fps, past a frame", take("a", "/x/a.mov", 10), seconds(10.0401), false},
                                   {"no video: 1/24 s", take("a", "/x/a.mov", 10, 0), seconds(10.041667), true},
                                   {"no video: past 1/24 s", take("a", "/x/a.mov", 10, 0), seconds(10.0418), false},
                                   {"29.97 fps", take("a", "/x/a.mov", 10, 29.97), seconds(10 - 1 / 29.97), true},
                                   {"image, any length", image, seconds(999), true},
                                   {"image, invalid length", image, MediaTime(5, 0), false},
                                   {"take without a valid length", broken, seconds(10), false}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FootageMatch::durationMatches(c.asset, c.file), c.matches);
  }
  EXPECT_DOUBLE_EQ(FootageMatch::frameTolerance(take("a", "/a", 1, NAN)), 1.0 / 24);
}

// Names are compared without regard to case and must match whole, so the .bak file is no
// candidate. Files for a take come back sorted by path, and two takes may share them.
TEST(FootageMatch, CandidatesAreFilesWithTheTakesName) {
  auto found = FootageMatch::candidates(
      {take("t1", "/old/A001.MOV", 1), take("t2", "/other/a001.mov", 1), take("t3", "/x/none.mov", 1)},
      {"/x/b/a001.mov", "/x/a/A001.mov", "/x/A001.mov.bak"});
  // Checked before the lookups below, since indexing a map adds missing keys. The take without a
  // file gets no entry at all.
  EXPECT_EQ(found.size(), 2u);
  EXPECT_EQ(found["t1"], (std::vector<std::string>{"/x/a/A001.mov", "/x/b/a001.mov"}));
  EXPECT_EQ(found["t2"], found["t1"]);

  // "Café.mov" written decomposed on one side and composed on the other.
  auto accented = FootageMatch::candidates({take("t4", "/old/Cafe\xcc\x81 01.mov", 1)}, {"/x/caf\xc3\xa9 01.MOV"});
  EXPECT_EQ(accented["t4"], (std::vector<std::string>{"/x/caf\xc3\xa9 01.MOV"}));
}

class RelinkTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    // Written on top of revision 0, the empty film, so each test starts at revision 1 with three
    // takes of 10 s.
    store->update(0, "setup", "setup", "Import", [](Project& p) {
      p.assets = {take("a1", "/v/A001.MOV", 10), take("a2", "/v/A002.MOV", 10), take("a3", "/v/A003.MOV", 10)};
    });
  }
};

TEST_F(RelinkTest, RelinkingPointsTakesAtNewFiles) {
  std::vector<uint8_t> mark = {9, 8};
  // The "/./" must be gone from the stored path, and the name must follow the new file.
  AssetRelink one = to("a1", "/v/B/./a001.mov", 10);
  one.bookmark = mark;
  Project after = store->movedFootage().relink({one}, "k1");
  EXPECT_EQ(after.editRevision, 2);
  const MediaAsset& a = after.asset("a1");
  EXPECT_EQ(a.path, "/v/B/a001.mov");
  EXPECT_EQ(a.name, "a001.mov");
  EXPECT_EQ(a.fileSize, 2000);
  EXPECT_EQ(a.modifiedAt, 1700000000.5);
  EXPECT_EQ(a.bookmark, mark);
  EXPECT_EQ(a.duration, seconds(10));  // the take's own length stays
  // The summary uses the name the take had before the relink.
  EXPECT_EQ(store->events(0).back().summary, "Relinked A001.MOV");

  // Old revisions play from where the footage lies now.
  EXPECT_EQ(store->read(1).asset("a1").path, "/v/B/a001.mov");
  // Moving the footage in old revisions must not add takes to one from before the import.
  EXPECT_EQ(store->read(0).assets.size(), 0u);

  // A take relinked to its own path is fine.
  EXPECT_NO_THROW(store->movedFootage().relink({to("a2", "/v/A002.MOV", 10)}, "k2"));

  std::vector<AssetRelink> three = {to("a3", "/w/3.mov", 10), to("a1", "/w/1.mov", 10), to("a2", "/w/2.mov", 10)};
  Project moved = store->movedFootage().relink(three, "k3");
  EXPECT_EQ(store->events(0).back().summary, "Relinked 3 takes");
  // The order of the relinks is not part of the request: the same key with the same set returns
  // the first result instead of applying it again.
  std::reverse(three.begin(), three.end());
  EXPECT_EQ(store->movedFootage().relink(three, "k3"), moved);  // the same set replays
}

TEST_F(RelinkTest, ABadRelinkChangesNothing) {
  std::string before = encodeText(store->read());
  struct Case {
    const char* what;
    std::vector<AssetRelink> relinks;
    const char* code;
    std::string message;
  };
  // The batch is all or nothing. In "second take missing" the first relink is valid and still must
  // not stay. "Same path twice" is caught by comparing the given texts, whereas two spellings of
  // one path are only found equal once the first is normalized and applied, so that failure has to
  // undo a change already made.
  for (auto& c :
       std::vector<Case>{{"nothing", {}, "nothing_to_relink", "Choose at least one take to relink."},
                         {"same take twice",
                          {to("a1", "/w/1.mov", 10), to("a1", "/w/2.mov", 10)},
                          "invalid_relink",
                          "Each take relinks to one file, and each file to one take."},
                         {"same path twice",
                          {to("a1", "/w/1.mov", 10), to("a2", "/w/1.mov", 10)},
                          "invalid_relink",
                          "Each take relinks to one file, and each file to one take."},
                         {"second take missing",
                          {to("a1", "/w/1.mov", 10), to("zz", "/w/2.mov", 10)},
                          "asset_not_found",
                          "Take zz isn't footage in this film."},
                         {"empty path", {to("a1", "", 10)}, "invalid_relink", "The new file's details aren't valid."},
                         {"negative size",
                          {AssetRelink{"a1", "/w/1.mov", -1, 1, seconds(10), std::nullopt}},
                          "invalid_relink",
                          "The new file's details aren't valid."},
                         {"time not finite",
                          {AssetRelink{"a1", "/w/1.mov", 1, NAN, seconds(10), std::nullopt}},
                          "invalid_relink",
                          "The new file's details aren't valid."},
                         {"wrong length",
                          {to("a1", "/w/x.mov", 12.5)},
                          "relink_length_mismatch",
                          "x.mov is 12.50 s; A001.MOV was 10.00 s. Only a file of the same length can replace a take."},
                         {"another take's file",
                          {to("a1", "/v/A002.MOV", 10)},
                          "already_imported",
                          "A002.MOV is already another take in this film."},
                         // Different texts, one file: the earlier relink already moved its take there.
                         {"same file by two spellings",
                          {to("a1", "/v/./x.mov", 10), to("a2", "/v/x.mov", 10)},
                          "already_imported",
                          "x.mov is already another take in this film."}}) {
    SCOPED_TRACE(c.what);
    // Each case has its own key, so none can be answered by replaying an earlier one.
    auto e = failure([&] { store->movedFootage().relink(c.relinks, "key-" + std::string(c.what)); });
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
  }
  EXPECT_EQ(encodeText(store->read()), before);
  // Still the revision left by SetUp: a refused relink doesn't use up a number.
  EXPECT_EQ(store->revision(), 1);
}

TEST_F(RelinkTest, ASeekableCopyStandsInForItsTake) {
  // 10.02 s is within one frame (0.04 s) of the take's 10 s, so the copy is accepted.
  Project after = store->movedFootage().useSeekableCopy(to("a1", "/cache/a1-seek.mov", 10.02), "s1");
  const MediaAsset& a = after.asset("a1");
  EXPECT_EQ(a.seekableCopyOf, "/v/A001.MOV");
  EXPECT_EQ(a.path, "/cache/a1-seek.mov");
  // Unlike a relink, a copy changes the path but leaves the take's name alone.
  EXPECT_EQ(a.name, "A001.MOV");
  EXPECT_EQ(store->events(0).back().summary, "Made a copy of A001.MOV that plays from any frame");
  after = store->movedFootage().useSeekableCopy(to("a1", "/cache/again.mov", 10), "s2");
  // Refers to the file the take used just before, here the first copy, not the original footage.
  EXPECT_EQ(after.asset("a1").seekableCopyOf, "/cache/a1-seek.mov");

  auto e = failure([&] { store->movedFootage().useSeekableCopy(to("a1", "/cache/short.mov", 9), "s3"); });
  EXPECT_EQ(e.code(), "relink_length_mismatch");
  EXPECT_EQ(e.message(), "The copy of A001.MOV isn\u2019t the same length.");
  e = failure([&] { store->movedFootage().useSeekableCopy(to("nope", "/cache/x.mov", 9), "s4"); });
  EXPECT_EQ(e.code(), "asset_not_found");
  EXPECT_EQ(e.message(), "Take nope isn't footage in this film.");
}

TEST_F(RelinkTest, MissingTakesAreThoseWhosePathFindsNothing) {
  std::string here = temp / "A002.MOV";
  // One byte is enough although the relink states a size of 2000, as only the file's presence is
  // looked at.
  std::ofstream(here) << "x";
  store->movedFootage().relink({to("a2", here, 10)}, "k");
  std::vector<std::string> missing;
  for (auto& a : store->movedFootage().missingAssets()) missing.push_back(a.id);
  // The missing takes come in the film's own order.
  EXPECT_EQ(missing, (std::vector<std::string>{"a1", "a3"}));
}

TEST(AssetRelinkJSON, BookmarkIsBase64AndOptional) {
  AssetRelink r{"a1", "/x/y.mov", 5, 1.5, MediaTime(600, 600), std::vector<uint8_t>{0, 255}};
  JSONValue j = encode(r);
  // The bytes 00 and FF make the six-bit groups 0, 15 and 60, giving A, P and 8, with one = as
  // padding.
  EXPECT_EQ(j["bookmark"], "AP8=");
  EXPECT_EQ(decode<AssetRelink>(j), r);
  r.bookmark.reset();
  EXPECT_FALSE(encode(r).contains("bookmark"));
  // Slashes in paths must be written plainly, not as a backslash and slash.
  EXPECT_EQ(encodeText(r).find("\\/"), std::string::npos);
}

}  // namespace
