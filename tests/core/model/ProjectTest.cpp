/*
 * Checks the film document as a value: what a new one holds, how it passes through JSON, and the
 * questions asked of it about sequences, assets, duration, tracks and footage. Small builders make
 * clips and assets with just the details a case needs, and errorOf turns a thrown error into text
 * so that code and message are compared in one step. Decoding tests start from a valid encoded
 * project and spoil one thing at a time, resetting from the base in between.
 */
#include "core/model/LibraryFolders.hpp"
#include "core/model/Project.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

using namespace korvessan;

namespace {

MediaTime s(double seconds) {
  return MediaTime::fromSeconds(seconds);
}

// The id also fills the third argument. start is the place on the timeline, while sourceSeconds
// measures the source, so the clip lasts sourceSeconds / speed there unless a hold is set.
Clip clip(std::string id, std::optional<std::string> asset, ClipKind kind, int64_t layer, double start,
          double sourceSeconds, double speed = 1) {
  return Clip(id, asset, id, kind, layer, s(start), MediaRange(s(0), s(sourceSeconds)), speed);
}

// Gives one 1920 × 1080 picture stream unless told otherwise; pass {} for an asset without a
// picture.
MediaAsset asset(std::string id, std::string path, std::vector<VideoStream> video = {{1, 1920, 1080, 25}}) {
  return MediaAsset(id, id, path, s(10), video, {}, 0, 0);
}

// Returns "none" when nothing is thrown, so a missing error fails the comparison. Exceptions of
// other types pass through and fail the test by themselves.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e.code() + ": " + e.message();
  }
  return "none";
}

}  // namespace

TEST(Project, NewFilmDocument) {
  Project p("My film");
  // The id is random, so its shape is checked here, and the JSON below takes the actual ids from
  // p.
  EXPECT_TRUE(
      std::regex_match(p.id, std::regex("project-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
  ASSERT_EQ(p.sequences.size(), 1u);
  const Sequence& cut = p.sequences[0];
  EXPECT_TRUE(std::regex_match(cut.id, std::regex("sequence-[0-9a-f-]{36}")));
  EXPECT_EQ(cut.name, "Main edit");
  EXPECT_EQ(cut.frameRate, FrameRate(30, 1));
  EXPECT_GT(p.createdAt, 1.7e9);
  JSONValue v = encode(p);
  // The whole value is compared, so an extra key would fail too. Optional members without a value,
  // such as tracks and mixGainDB, must be left out and not written as null.
  JSONValue expected = {{"assets", JSONValue::array()},
                        {"createdAt", p.createdAt},
                        {"editRevision", 0},
                        {"id", p.id},
                        {"name", "My film"},
                        {"schemaVersion", 1},
                        {"sequences",
                         {{{"clips", JSONValue::array()},
                           {"frameRate", {{"denominator", 1}, {"numerator", 30}}},
                           {"height", 1080},
                           {"id", cut.id},
                           {"name", "Main edit"},
                           {"width", 1920}}}}};
  EXPECT_EQ(v, expected);
  Project back = decodeText<Project>(encodeText(p));
  EXPECT_EQ(back, p);
  EXPECT_EQ(hashValue(back), hashValue(p));
  // The name plays no part in the id: two films may share a name and still be told apart.
  EXPECT_NE(Project("My film").id, p.id);
}

TEST(Project, DecodingIsWholeOrNothing) {
  JSONValue base = encode(Project("x"));
  JSONValue v = base;
  v.erase("createdAt");
  EXPECT_EQ(errorOf([&] { decode<Project>(v); }), "invalid_arguments: createdAt is required.");
  v = base;
  v["editRevision"] = 1.5;
  // 32 characters reach just past "editRevision:", which fixes the path and leaves the rest of the
  // wording free.
  EXPECT_EQ(errorOf([&] { decode<Project>(v); }).substr(0, 32), "invalid_arguments: editRevision:");
  v = base;
  v["later"] = true;
  // An unknown key is accepted but not kept, so a document that is read and written again loses
  // it.
  EXPECT_FALSE(encode(decode<Project>(v)).contains("later"));
  v = base;
  v["sequences"][0].erase("clips");
  EXPECT_EQ(errorOf([&] { decode<Project>(v); }), "invalid_arguments: sequences[0].clips is required.");
  v = base;
  // For an optional member null means the same as a missing key, which is how tracks arrives here.
  v["sequences"][0]["mixGainDB"] = nullptr;
  Sequence seq = decode<Project>(v).sequences[0];
  EXPECT_FALSE(seq.tracks);
  EXPECT_FALSE(seq.mixGainDB);
}

TEST(Project, Lookups) {
  Project p("x");
  p.sequences.push_back(Sequence("sequence-b", "B", 1080, 1920, FrameRate(25, 1), {}));
  // Compares addresses: the first sequence itself is returned, not a copy of it.
  EXPECT_EQ(&p.sequence(), &p.sequences[0]);
  EXPECT_EQ(p.sequence("sequence-b").name, "B");
  EXPECT_EQ(errorOf([&] { p.sequence("sequence-z"); }), "sequence_not_found: Sequence not found.");
  // A default Project has no sequences, unlike one made with a name, so even the call without an
  // id can throw.
  EXPECT_EQ(errorOf([&] { Project().sequence(); }), "sequence_not_found: Sequence not found.");
  // With two assets of one id, the earlier one in the list wins.
  p.assets = {asset("asset-1", "/a.mov"), asset("asset-1", "/b.mov")};
  EXPECT_EQ(p.asset("asset-1").path, "/a.mov");
  EXPECT_EQ(errorOf([&] { p.asset("Asset-1"); }), "asset_not_found: Asset Asset-1 not found.");
  // errorOf keeps just the code and message, so the error is caught by hand to look at its index.
  KorvessanError e;
  try {
    p.asset("nope");
  } catch (const KorvessanError& caught) {
    e = caught;
  }
  EXPECT_FALSE(e.index);
}

TEST(Sequence, DurationTrackAndStoryLayer) {
  Sequence seq("sequence-1", "Main edit", 1920, 1080, FrameRate(30, 1), {});
  EXPECT_EQ(seq.duration().value, 0);
  EXPECT_EQ(seq.duration().timescale, 600000);
  // Starts at 10 s and plays 4 s of source at speed 2, which takes 2 s, so the sequence ends at 12
  // s.
  seq.clips = {clip("c1", "asset-1", ClipKind::video, 0, 10, 4, 2)};
  EXPECT_EQ(seq.duration(), s(12));
  Clip freeze = clip("c2", "asset-1", ClipKind::video, 1, 0, 100);
  // The hold replaces the length taken from the source: the clip ends at 3 s, not at 100 s.
  freeze.hold = s(3);
  EXPECT_EQ(Sequence("q", "q", 1, 1, {}, {freeze}).duration(), s(3));
  // Equal ends keep the earlier clip's own representation.
  Clip a = clip("a", std::nullopt, ClipKind::title, 0, 0, 1);
  Clip b = clip("b", std::nullopt, ClipKind::title, 0, 0, 1);
  // Both clips end at one second, but this one holds its times at timescale 2, so the timescale of
  // the result tells which clip it came from.
  b.start = MediaTime(0, 2);
  b.sourceRange = MediaRange(MediaTime(0, 2), MediaTime(2, 2));
  a.sourceRange.duration = MediaTime(600000, 600000);
  EXPECT_EQ(Sequence("q", "q", 1, 1, {}, {a, b}).duration().timescale, 600000);

  // The story layer is the lowest one that has a video clip with an asset. Without such a clip the
  // answer is 0 and not an error.
  struct Case {
    const char* name;
    std::vector<Clip> clips;
    int64_t layer;
  } cases[] = {
      {"lowest video layer with an asset",
       {clip("1", "a", ClipKind::video, 2, 0, 1), clip("2", "a", ClipKind::video, 1, 0, 1)},
       1},
      {"only sound and titles",
       {clip("1", "a", ClipKind::audio, 0, 0, 1), clip("2", std::nullopt, ClipKind::title, 0, 0, 1)},
       0},
      {"picture without an asset does not count",
       {clip("1", std::nullopt, ClipKind::video, 0, 0, 1), clip("2", "a", ClipKind::video, 3, 0, 1)},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sequence("q", "q", 1, 1, {}, c.clips).storyLayer(), c.layer);
  }

  EXPECT_TRUE(seq.track("V2").isEmpty());
  EXPECT_FALSE(seq.tracks);  // asking never adds an entry
  // An empty effects list counts as no settings, while aboveLook set to false is a choice of its
  // own and makes the track non-empty. Track names are matched with their case.
  TrackSettings emptyEffects;
  emptyEffects.effects = std::vector<ClipEffect>{};
  TrackSettings notAbove;
  notAbove.aboveLook = false;
  seq.tracks = std::map<std::string, TrackSettings>{{"V2", emptyEffects}, {"A1", notAbove}};
  EXPECT_TRUE(seq.track("V2").isEmpty());
  EXPECT_FALSE(seq.track("A1").isEmpty());
  EXPECT_TRUE(seq.track("a1").isEmpty());
  JSONValue v = encode(seq);
  // The empty list is still written, though the track counts as empty; without it the decoded
  // sequence would not equal this one.
  EXPECT_EQ(v["tracks"]["V2"]["effects"], JSONValue::array());
  EXPECT_EQ(decode<Sequence>(v), seq);
}

TEST(Project, FootageAndItsSize) {
  const std::string film = "/Films/A.korvessan";
  Project p("x");
  MediaAsset graphic = asset("render", film + "/Renders/t.mov");
  graphic.graphic = "Title";
  MediaAsset still = asset("still", "/shots/still.png", {{1, 4000, 3000, 0}});
  still.isImage = true;
  MediaAsset sound = asset("sound", "/shots/sound.wav", {});
  MediaAsset styleFile = asset("style", (LibraryFolders::stylesFolder() / "look.mov").string());
  // The graphic and the file from the styles folder are left out, and the rest keeps its order.
  // take-2 shows that a file inside the film's own folder can still be footage.
  p.assets = {graphic,
              still,
              sound,
              styleFile,
              asset("take-1", "/shots/take1.mov", {{1, 1921, 1081, 25}}),
              asset("take-2", film + "/Footage/take2.mov", {{1, 3840, 2160, 25}})};
  std::vector<std::string> ids;
  for (const auto& a : p.footage(film)) ids.push_back(a.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"still", "sound", "take-1", "take-2"}));
  // The still comes first but gives no size, and the sound has no picture, so take-1 decides. Its
  // 1921 × 1081 comes out as the even 1920 × 1080.
  EXPECT_EQ(p.footageSize(film), (FrameSize{1920, 1080}));
  p.assets[4].video[0] = VideoStream(1, 0, 0, 25);
  EXPECT_EQ(p.footageSize(film), std::nullopt);  // the first picture decides, even when it is unusable
  // Index 4 is take-1; with it gone, take-2 is the first picture left.
  p.assets.erase(p.assets.begin() + 4);
  EXPECT_EQ(p.footageSize(film), (FrameSize{3840, 2160}));
  p.assets.clear();
  EXPECT_EQ(p.footageSize(film), std::nullopt);
}
