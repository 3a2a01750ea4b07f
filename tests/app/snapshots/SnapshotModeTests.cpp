// Choosing the mode, the registry's merge and the scene names.
#include "app/snapshots/Snapshots.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using Kind = Snapshots::Request::Kind;

namespace {

// An argument after a flag is taken as its value even when it looks like a flag itself. A flag
// short of its values is passed over and the next kind gets its turn: "--snapshot-all d --snapshot
// a" lacks the picture's path, so it draws all into d. Position doesn't decide: a complete
// --snapshot wins from behind --snapshot-all, and --popover-probe wins over an earlier
// --room-probe.
TEST(SnapshotMode, FlagsMatchWholeArgumentsInTheirOrderOfPrecedence) {
  struct Case {
    std::vector<std::string> arguments;
    Snapshots::Request expected;
  };
  const std::vector<Case> cases = {
      {{"app"}, {}},
      {{"app", "--snapshot", "kit-tokens"}, {}},
      {{"app", "--snapshot", "--snapshot-all", "dir"}, {Kind::single, "--snapshot-all", "dir"}},
      {{"app", "--snapshot", "a", "a.png", "--snapshot-all", "d"}, {Kind::single, "a", "a.png"}},
      {{"app", "--snapshot-all", "d", "--snapshot", "a", "a.png"}, {Kind::single, "a", "a.png"}},
      {{"app", "--snapshot-all", "d", "--snapshot", "a"}, {Kind::all, "", "d"}},
      {{"app", "--snapshot", "a", "a.png", "--popover-probe"}, {Kind::single, "a", "a.png"}},
      {{"app", "--snapshot-all", "--room-probe"}, {Kind::all, "", "--room-probe"}},
      {{"app", "--snapshot-all"}, {}},
      {{"app", "--room-probe", "--snapshot-all"}, {Kind::roomProbe, "", ""}},
      {{"app", "--room-probe", "--popover-probe"}, {Kind::popoverProbe, "", ""}},
      {{"app", "--snapshot=a", "a.png", "x"}, {}},
      {{"app", "--Snapshot", "a", "a.png"}, {}},
      {{"app", " --snapshot", "a", "a.png"}, {}},
      // The program's own path is no flag.
      {{"--snapshot", "a", "a.png"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets make a leading space visible in a failure, as in "[app][ --snapshot]".
    for (const auto& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    EXPECT_EQ(Snapshots::choose(c.arguments), c.expected);
  }
}

TEST(SnapshotMode, ASceneNamedTwiceKeepsTheBuilderOfTheSetMergedFirst) {
  // The width marks which builder was kept. It is captured by value because the builder runs after
  // sized has returned.
  auto sized = [](double w) { return [w] { return SnapshotScene{QSizeF(w, 10), {}, {}, {}}; }; };
  SceneFrames frames;
  Snapshots::merge(frames, {{"01-a", sized(1)}, {"02-b", sized(2)}});
  Snapshots::merge(frames, {{"01-a", sized(100)}, {"03-c", sized(3)}});
  // Four entries go in under three names; the second "01-a" is dropped, so its width stays 1 and
  // not 100.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames.at("01-a")().size.width(), 1);
  EXPECT_EQ(frames.at("03-c")().size.width(), 3);
}

TEST(SnapshotMode, NamesSortByCodePointAndOnlyALeadingPrefixDrawsAsAnImage) {
  SceneFrames frames;
  for (const char* n :
       {"zz-boards", "03b-brief-shape", "style-house", "03-brief", "17zz-screening-cut-on-v2", "Zeta", "é-accent"})
    frames[n] = [] { return SnapshotScene{}; };
  // Code-point order puts digits before capitals, capitals before small letters and é after z.
  // "03-brief" comes before "03b-brief-shape" because a dash sorts below b.
  EXPECT_EQ(Snapshots::sortedNames(frames),
            (std::vector<std::string>{"03-brief", "03b-brief-shape", "17zz-screening-cut-on-v2", "Zeta", "style-house",
                                      "zz-boards", "é-accent"}));
  EXPECT_EQ(Snapshots::unknownSceneMessage("nope", frames),
            "No snapshot named nope. Known: 03-brief, 03b-brief-shape, 17zz-screening-cut-on-v2, Zeta, style-house, "
            "zz-boards, é-accent");
  // With no scenes the message still ends in "Known: ", its trailing space included.
  EXPECT_EQ(Snapshots::unknownSceneMessage("x", {}), "No snapshot named x. Known: ");
  // The prefix is "zz-" in small letters at the very start: the dash is needed, and a match
  // further in, as in "17zz-screening-cut-on-v2", doesn't count.
  for (auto [name, image] : std::vector<std::pair<const char*, bool>>{{"zz-chrome-mark", true},
                                                                      {"zz-", true},
                                                                      {"17zz-screening-cut-on-v2", false},
                                                                      {"zz", false},
                                                                      {"ZZ-mark", false},
                                                                      {" zz-mark", false}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Snapshots::isImageScene(name), image);
  }
}

TEST(SnapshotMode, TheRegistryIsGatheredAnewWithTheKitGallery) {
  auto first = Snapshots::sortedNames(Snapshots::registry());
  auto second = Snapshots::sortedNames(Snapshots::registry());
  // A second gathering must neither lose nor add a name, so the registry can't depend on having
  // been asked before.
  EXPECT_EQ(first, second);
  // Looked up by name, not by place, so new scenes can join the registry without breaking this.
  EXPECT_NE(std::find(first.begin(), first.end(), "kit-tokens"), first.end());
}

}  // namespace
