/*
 * Checks the names by which footage can be mentioned after an at sign, and the sentences that
 * explain those mentions. A small film with one scene, one setup and two logged takes feeds
 * FootageNames::all; its list is then searched for mentions and passed to explain, along with a
 * cut that says where each asset plays. The last test calls the underlying matcher in
 * LibraryCatalog directly to fix its positions and its handling of overlapping names.
 */
#include "core/directing/FootageNames.hpp"
#include "core/styles/LibraryCatalog.hpp"

#include <gtest/gtest.h>

namespace korvessan::footagenamestest {

namespace {

MediaAsset asset(const std::string& id, const std::string& name, bool image = false) {
  MediaAsset a;
  a.id = id;
  a.name = name;
  a.isImage = image;
  return a;
}

// Scene 12 Kitchen with setup 12A (Wide): takes a7 (T2, circled, captioned) and a6 (T1); an unlogged asset.
struct Film {
  Dailies dailies;
  // a9 has no entry among the takes, so it is listed as not logged yet. The still image gets no
  // name at all.
  std::vector<MediaAsset> assets = {asset("a6", "A001_C001.mov"), asset("a7", "A001_C002.mov"),
                                    asset("a9", "A003_C009.mov"), asset("img", "still.png", true)};
  Film() {
    DailiesScene s{"scene-k", 12, "Kitchen", false};
    s.setups = {{"12A", "Wide"}};
    dailies.scenes = {s};
    TakeInfo t2("a7");
    t2.sceneID = "scene-k";
    t2.setupCode = "12A";
    t2.code = "T2";
    t2.circled = true;
    t2.caption = "Great energy";
    TakeInfo t1("a6");
    t1.sceneID = "scene-k";
    t1.setupCode = "12A";
    t1.code = "T1";
    dailies.takes = {{"a7", t2}, {"a6", t1}};
  }
};

Sequence cut(std::vector<Clip> clips) {
  Sequence s;
  s.id = "seq";
  s.clips = std::move(clips);
  return s;
}

// at is the position in the cut and length the time played from the start of the source, so
// clip("a6", 12, 19) occupies 12 to 31 seconds.
Clip clip(const std::string& asset, double at, double length, ClipKind kind = ClipKind::video) {
  return Clip("c-" + asset + std::to_string(at), asset, asset, kind, 0, MediaTime::fromSeconds(at),
              MediaRange::fromSeconds(0, length), 1.0);
}

}  // namespace

TEST(FootageNames, AllNamesInOrder) {
  Film f;
  // The order is scene, setup, its takes, then unlogged footage under its file name without the
  // extension. The next test picks names by index and depends on this order.
  auto names = FootageNames::all(f.dailies, f.assets);
  std::vector<std::string> shown;
  for (const FootageName& n : names) shown.push_back(n.name + " / " + n.summary);
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Scene 12 / Kitchen", "12A / Wide \u00B7 Scene 12 Kitchen", "12A Take 1 / ",
                                      "12A Take 2 / Great energy \u00B7 Circled", "A003_C009 / Not logged yet"}));
  EXPECT_EQ(names[1].id, "setup:scene-k:12A");
  EXPECT_EQ(names.back().assetID, "a9");

  // With a scene but no setup code, the scene's name stands before the take number, and a code
  // without the T is accepted.
  TakeInfo t("x");
  DailiesScene s{"s", 12, "", false};
  t.code = "3";
  EXPECT_EQ(FootageNames::takeName(t, &s, "x.mov"), "Scene 12 Take 3");
  // A code that does not yield a number falls back to the file name without its extension. So does
  // a valid code when there is no scene.
  for (const char* code : {"T3b", "", "Tx"}) {
    t.code = code;
    EXPECT_EQ(FootageNames::takeName(t, &s, "A001_C002.mov"), "A001_C002") << code;
  }
  t.code = "T3";
  EXPECT_EQ(FootageNames::takeName(t, nullptr, "A001_C002.mov"), "A001_C002");
}

TEST(FootageNames, MentionsAndExplanations) {
  Film f;
  auto names = FootageNames::all(f.dailies, f.assets);
  // Matching ignores case and prefers the longest name, so "@12A take 2" is the take and not the
  // setup. "@Scene 1" finds nothing, because the known name is "Scene 12". Results follow the
  // order in the text.
  auto found = FootageNames::mentions("see @12A take 2, then @scene 12 and @Scene 1", names);
  std::vector<std::string> ids;
  for (const FootageName& n : found) ids.push_back(n.name);
  EXPECT_EQ(ids, (std::vector<std::string>{"12A Take 2", "Scene 12"}));
  EXPECT_TRUE(FootageNames::mentions("no at sign Scene 12", names).empty());
  EXPECT_TRUE(FootageNames::mentions("x@Scene 12", names).empty());

  // a6 plays from 12 to 31 and a7 from 31 to 47, so the two touch and setup 12A is reported as the
  // single span 0:12 to 0:47. a9 is present only as an audio clip, which does not count as being
  // in the cut.
  Sequence c = cut({clip("a6", 12, 19), clip("a7", 31, 16), clip("a9", 50, 2, ClipKind::audio)});
  EXPECT_EQ(FootageNames::explain({names[1]}, f.dailies, f.assets, c),
            "@12A is setup 12A, Wide, in scene 12 Kitchen: 12A T1, 12A T2 (circled). In the cut at 0:12\u20130:47.");
  EXPECT_EQ(FootageNames::explain({names[3]}, f.dailies, f.assets, c),
            "@12A Take 2 is the take A001_C002.mov (assetID a7) in scene 12 Kitchen, setup 12A Wide: "
            "\u201CGreat energy\u201D, circled. In the cut at 0:31\u20130:47.");
  EXPECT_EQ(FootageNames::explain({names.back()}, f.dailies, f.assets, c),
            "@A003_C009 is the take A003_C009.mov (assetID a9) not in a scene yet. Not in the cut.");
  // Without a sequence, the scene is explained as having nothing in the cut.
  EXPECT_EQ(FootageNames::explain({names[0]}, f.dailies, f.assets, std::nullopt),
            "@Scene 12 is scene 12 Kitchen (scene-k): 2 takes, 12A T1, 12A T2 (circled). None of it is in the cut.");
  EXPECT_EQ(FootageNames::explain({}, f.dailies, f.assets, c), "");
}

TEST(LibraryCatalog, LongerNamesFirstWithoutOverlap) {
  auto m = LibraryCatalog::mentions("@Scene 12 and @SCENE 1!", std::vector<std::string>{"Scene 1", "Scene 12"});
  ASSERT_EQ(m.size(), 2u);
  // index refers to the list of names passed in, where "Scene 12" is second; start and length
  // refer to the text and include the at sign. The first mention covers 0 to 9, and " and " adds
  // five characters, so the second starts at 14.
  EXPECT_EQ(m[0].index, 1u);
  EXPECT_EQ(m[0].start, 0u);
  EXPECT_EQ(m[0].length, 9u);
  EXPECT_EQ(m[1].index, 0u);
  EXPECT_EQ(m[1].start, 14u);
  EXPECT_TRUE(LibraryCatalog::mentions("@Café", std::vector<std::string>{"Cafe"}).empty());  // accents must match
  EXPECT_EQ(LibraryCatalog::mentions("é@café.", std::vector<std::string>{"Café"}).size(),
            0u);  // a letter before the at sign
}

}  // namespace korvessan::footagenamestest
