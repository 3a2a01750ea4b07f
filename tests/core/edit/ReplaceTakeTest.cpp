/*
 * Checks how replaceTake swaps a clip's footage for another take and lines the two up, on spoken
 * words by default or on head or tail. Takes puts a line of four words at different times in
 * several takes, and the in points expected by the word tests follow from those times. The tests
 * then look at what the swap does to keys, length and later clips, and at its warnings and
 * refusals.
 */
#include "EditFixture.hpp"

namespace korvessan::edittest::replacetaketest {

namespace {

TranscriptWord word(std::string id, std::string text, double start) {
  return TranscriptWord{std::move(id), std::move(text), MediaRange::fromSeconds(start, start + 0.2)};
}

// The line "we should go now" read in the old take from 2.2 s, the clip
// playing [2, 5) of it; other takes read it at other times.
struct Takes : EditFixture {
  void SetUp() override {
    // Has to be set before the calls below, since transcript writes through work.context.
    work.context = EditContext{};
    // The line starts 0.2 s into a clip that plays from 2, so a new take's in point is the time of
    // its "we" minus 0.2: Take 2 gives 1.2 - 0.2 = 1.0. "before" and "after" fall outside [2, 5)
    // and aren't part of the line.
    transcript("take", {{"before", 1.0}, {"we", 2.2}, {"should", 2.5}, {"go", 3.0}, {"now", 3.6}, {"after", 5.5}});
    take("t2", "Take 2", 12, {{"so", 0.5}, {"we", 1.2}, {"should", 1.5}, {"go", 2.0}, {"now", 2.6}, {"ok", 4}});
    take("t3", "Take 3", 1.6, {{"we", 0.2}, {"should", 0.4}, {"go", 0.6}, {"now", 0.8}});
    take("t4", "Take 4", 12, {{"we", 1.2}, {"should", 1.5}, {"stay", 2.0}, {"now", 2.6}});
    take("t5", "Take 5", 12, {{"nothing", 1}, {"alike", 2}});
    take("t6", "Take 6", 12, {{"we", 0.1}, {"should", 0.4}, {"go", 0.9}, {"now", 1.5}});
    take("t7", "Take 7", 12, {{"we", 0.19}, {"should", 0.4}, {"go", 0.9}, {"now", 1.5}});
  }
  void transcript(const std::string& asset, std::vector<std::pair<std::string, double>> line) {
    std::vector<TranscriptWord> words;
    // Ids are built from asset and text, so a text may appear only once in a line if the ids are
    // to stay unique.
    for (auto& [text, at] : line) words.push_back(word(asset + "-" + text, text, at));
    work.context->transcripts.push_back(SourceTranscript(asset, 2, "en-US", "test", words));
  }
  void take(const std::string& id, const std::string& name, double seconds,
            std::vector<std::pair<std::string, double>> line) {
    work.project.assets.push_back(makeAsset(id, name, seconds, true, true));
    transcript(id, std::move(line));
  }
};

using ReplaceTake = Takes;

TEST_F(ReplaceTake, LinesUpOnTheWords) {
  Clip& a = place("a", 0, 2, 3);
  a.gainKeys = std::vector<Keyframe>{Keyframe(2.5, -3)};
  a.audioOverrides["2"].gainDB = -2;
  a.audioOverrides["7"].gainDB = -4;
  a.effects = std::vector<ClipEffect>{
      ClipEffect("fx-t", "transform", {}, std::map<std::string, std::vector<Keyframe>>{{"scale", {{3, 1}}}})};
  place("b", 3, 0, 2);
  Outcome out = run(R"({"op":"replaceTake","clipID":"a","withAssetID":"t2"})");
  EXPECT_EQ(out.summary, "Used Take 2\u2019s reading for take");
  const Clip& swapped = clip("a");
  EXPECT_EQ(*swapped.assetID, "t2");
  EXPECT_NEAR(swapped.sourceRange.start.seconds(), 1.0, 1e-9);
  EXPECT_NEAR(swapped.sourceRange.duration.seconds(), 3.0, 1e-9);
  // Key times move with the in point, here from 2 to 1, so both keys go 1 s earlier: 2.5 becomes
  // 1.5 and 3 becomes 2.
  EXPECT_NEAR(swapped.gainKeys->at(0).t, 1.5, 1e-9);
  EXPECT_NEAR(swapped.effects->at(0).keys->at("scale")[0].t, 2, 1e-9);
  EXPECT_EQ(swapped.audioOverrides.size(), 1u);
  EXPECT_TRUE(swapped.audioOverrides.count("2"));
  // Take 2 has room for the full 3 s, so the clip keeps its length and there's nothing to close
  // up.
  EXPECT_TRUE(out.splices.empty());
  EXPECT_TRUE(out.warnings.empty());
  EXPECT_EQ(out.changes[0], (LocalChange{{0, 3}, SecondsSpan{0, 3}, {"A1", "V1"}}));
}

TEST_F(ReplaceTake, AShorterReadingRipples) {
  place("a", 0, 2, 3);
  place("b", 3, 0, 2);
  place("music", 4, 0, 4, 1, ClipKind::audio, "sound");
  // Take 3 lasts 1.6 s and is used from its beginning, so the 3 s clip loses 1.4 s. On the bottom
  // layer that ripples across tracks: b goes from 3 to 1.6 and the music from 4 to 2.6.
  Outcome out = run(R"({"op":"replaceTake","clipID":"a","withAssetID":"t3"})");
  EXPECT_NEAR(clip("a").sourceRange.start.seconds(), 0, 1e-9);
  EXPECT_NEAR(end("a"), 1.6, 1e-9);
  ASSERT_EQ(out.splices.size(), 1u);
  EXPECT_NEAR(out.splices[0].at, 1.6, 1e-9);
  EXPECT_NEAR(out.splices[0].removed, 1.4, 1e-9);
  EXPECT_EQ(out.splices[0].inserted, 0);
  EXPECT_NEAR(start("b"), 1.6, 1e-9);
  EXPECT_NEAR(start("music"), 2.6, 1e-9);
  EXPECT_NEAR(out.changes[0].after->second, 1.6, 1e-9);
  EXPECT_EQ(out.changes[0].tracks, (std::vector<std::string>{"A1", "V1"}));
}

TEST_F(ReplaceTake, OnAnotherLayerOrWithoutRipple) {
  place("story", 0, 0, 10);
  place("a", 0, 2, 3, 1);
  place("next", 3, 0, 2, 1);
  place("music", 3, 0, 2, 2, ClipKind::audio, "sound");
  // Off the bottom layer only the clip's own track closes up: next moves from 3 to 1.6, the music
  // stays at 3 and no splice is reported.
  Outcome out = run(R"({"op":"replaceTake","clipID":"a","withAssetID":"t3"})");
  EXPECT_TRUE(out.splices.empty());
  EXPECT_NEAR(start("next"), 1.6, 1e-9);
  EXPECT_NEAR(start("music"), 3, 1e-9);
  EXPECT_EQ(out.changes[0].tracks, std::vector<std::string>{"V2"});

  place("c", 10, 2, 3);
  place("d", 13, 0, 2);
  // Without ripple the clip still gets shorter, and a gap of 1.4 s is left before d.
  run(R"({"op":"replaceTake","clipID":"c","withAssetID":"t3","ripple":false})");
  EXPECT_NEAR(end("c"), 11.6, 1e-9);
  EXPECT_NEAR(start("d"), 13, 1e-9);
}

TEST_F(ReplaceTake, PartialMatchesAndMissingLines) {
  place("a", 0, 2, 3);
  place("b", 3, 0, 2);
  // Take 4 says "stay" where the line says "go". Three of four words are enough to line up, with a
  // warning; sharing no word at all is a refusal.
  Outcome out = run(R"({"op":"replaceTake","clipID":"a","withAssetID":"t4"})");
  EXPECT_EQ(out.warnings, std::vector<std::string>{"Take 4 reads it differently: 3 of 4 words match."});
  expectRefusal([&] { run(R"({"op":"replaceTake","clipID":"a","withAssetID":"t5"})"); }, "bad_argument",
                "Take 5 doesn't have this line.");
}

TEST_F(ReplaceTake, TakeBeforeTheLine) {
  place("a", 0, 2, 3);
  // The in point would be 0.1 - 0.2, which is 0.1 s before the take begins. Take 7 misses by just
  // 0.01 s, under half of a 0.04 s frame, and is let through.
  expectRefusal([&] { run(R"({"op":"replaceTake","clipID":"a","withAssetID":"t6"})"); }, "bad_argument",
                "Take 6 starts only 0.10 s before the line; there isn't enough take before it.");
  // Less than half a frame short: clamped to the take's start.
  run(R"({"op":"replaceTake","clipID":"a","withAssetID":"t7"})");
  EXPECT_EQ(clip("a").sourceRange.start.seconds(), 0);
}

TEST_F(ReplaceTake, HeadAndTail) {
  place("a", 0, 2, 3);
  run(R"({"op":"replaceTake","clipID":"a","withAssetID":"t2","alignOn":"head"})");
  EXPECT_NEAR(clip("a").sourceRange.start.seconds(), 2, 1e-9);
  EXPECT_NEAR(clip("a").sourceRange.duration.seconds(), 3, 1e-9);
  // A take shorter than the old in point starts at its own start and is used whole.
  run(R"({"op":"replaceTake","clipID":"a","withAssetID":"t3","alignOn":"head"})");
  EXPECT_EQ(clip("a").sourceRange.start.seconds(), 0);
  EXPECT_NEAR(clip("a").sourceRange.duration.seconds(), 1.6, 1e-9);

  place("b", 10, 2, 3);
  // The out point keeps its distance from the take's end: 5 s before it.
  run(R"({"op":"replaceTake","clipID":"b","withAssetID":"t2","alignOn":"tail"})");
  // The old out point was 5 in a 10 s take, 5 s from its end. Take 2 lasts 12 s, so the out point
  // becomes 7 and the in point 4.
  EXPECT_NEAR(clip("b").sourceRange.start.seconds(), 4, 1e-9);
  EXPECT_NEAR(clip("b").sourceRange.duration.seconds(), 3, 1e-9);
  run(R"({"op":"replaceTake","clipID":"b","withAssetID":"still","alignOn":"tail"})");
  EXPECT_NEAR(clip("b").sourceRange.start.seconds(), 4, 1e-9);
  EXPECT_NEAR(clip("b").sourceRange.duration.seconds(), 3, 1e-9);
}

TEST_F(ReplaceTake, Refusals) {
  place("a", 0, 2, 3);
  // Plays source 6 to 8, past the last word at 5.5, so it has nothing to line up even though its
  // take has a transcript.
  place("quiet", 3, 6, 2);
  // One frame of source held for 1 s; replaceTake doesn't accept a held frame.
  place("f", 5, 0, 0.04).hold = sec(1);
  Clip& t = place("t", 0, 0, 3, 1, ClipKind::title);
  t.assetID.reset();
  place("s", 0, 0, 3, 1, ClipKind::audio, "sound");
  struct Case {
    std::string args;
    std::string code;
    std::string message;
  };
  std::vector<Case> cases{
      {R"("clipID":"f","withAssetID":"t2")", "bad_argument", "replaceTake swaps the footage of a clip."},
      {R"("clipID":"t","withAssetID":"t2")", "bad_argument", "replaceTake swaps the footage of a clip."},
      {R"("clipID":"a","withAssetID":"sound")", "bad_argument", "Room tone has no picture."},
      {R"("clipID":"a","withAssetID":"t2","alignOn":"middle")", "bad_argument", "alignOn is words, head or tail."},
      {R"("clipID":"a","withAssetID":"nope")", "missing_media", "There's no footage or made clip nope in this film."},
      {R"("clipID":"a")", "bad_argument", "withAssetID is required."},
      {R"("withAssetID":"t2")", "bad_argument", "clipID is required."},
      {R"("clipID":"quiet","withAssetID":"t2")", "no_words",
       "take has no transcript to line up. Transcribe it, or align on head or tail."},
      {R"("clipID":"a","withAssetID":"mute")", "no_words",
       "Mute take has no transcript. Transcribe it, or align on head or tail."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    expectRefusal([&] { run(R"({"op":"replaceTake",)" + c.args + "}"); }, c.code, c.message);
  }
  // A sound clip takes any take with sound, picture or not.
  run(R"({"op":"replaceTake","clipID":"s","withAssetID":"sound","alignOn":"head"})");
  EXPECT_EQ(*clip("s").assetID, "sound");
}

}  // namespace

}  // namespace korvessan::edittest::replacetaketest
