/*
 * Runs the gain, loudness, fade, duck and audio operations on a small fixture project and checks
 * both the report and the stored result. A test places clips, sends an operation as JSON through
 * run or as a built EditOperation through work.perform, then reads the Outcome's summary, changes
 * and warnings next to the clips, tracks and assets in work. Changes are told in cut seconds,
 * while keys on a clip are stored in the seconds of its source. Operations in one test build on
 * each other, so their order matters. The refusal tests also check that a refused operation leaves
 * its target as it was.
 */
#include "EditFixture.hpp"

namespace korvessan::edittest::soundopstest {

namespace {

// Adds a two-part song and a transcript to the common fixture. The aliases below give each
// operation its own suite name over this one struct.
struct SoundOps : EditFixture {
  // Two parts of one library song, 30 s each.
  void addSong() {
    work.project.assets.push_back(makeAsset("drums", "drums.wav", 30, false, true));
    work.project.assets.push_back(makeAsset("bass", "bass.wav", 30, false, true));
    // The indices rely on the fixture starting with four assets. Call this once, before anything
    // else is added to the list.
    for (size_t i : {4u, 5u}) work.project.assets[i].song = "Night Drive";
    work.project.assets[4].part = "Drums";
    work.project.assets[5].part = "Bass";
  }

  // Words of the take "take", in its own seconds.
  void transcribe(std::vector<std::pair<double, double>> spans) {
    // Spans are given as start and end, but a MediaRange holds start and duration, hence the
    // subtraction below.
    std::vector<TranscriptWord> words;
    for (size_t i = 0; i < spans.size(); ++i)
      words.push_back(TranscriptWord{"w" + std::to_string(i), "word",
                                     MediaRange(sec(spans[i].first), sec(spans[i].second - spans[i].first))});
    EditContext context;
    context.transcripts.push_back(SourceTranscript("take", 2, "en-US", "test", words));
    // Replaces the whole context, so a second call drops the earlier words instead of adding to
    // them.
    work.context = context;
  }
};

using GainOp = SoundOps;
using LoudnessOp = SoundOps;
using FadeOp = SoundOps;
using DuckOp = SoundOps;
using AudioOp = SoundOps;

TEST_F(GainOp, ClipGainAndItsKeys) {
  place("a", 10, 4, 4);
  // Four seconds of source at double speed fill two seconds of the cut, which is why the change
  // below runs from 10 to 12.
  work.clips().back().speed = 2;  // plays 4..12 of the take over 10..14
  Outcome out = run(R"({"op":"gain","clipID":"a","dB":-6,"keys":{"dB":[{"t":11,"v":-3},{"t":10.5,"v":0}],
                       "gain":[{"t":1,"v":1}]}})");
  EXPECT_EQ(out.summary, "Set take\u2019s sound to \u22126 dB");
  ASSERT_EQ(out.changes.size(), 1u);
  EXPECT_EQ(out.changes[0], (LocalChange{{10, 12}, SecondsSpan{10, 12}, {"A1"}}));  // picture clip: its sound on A1
  // The "gain" list sent along is ignored, because "dB" is present. With the source starting at 4,
  // cut time 10.5 becomes 4 + 2 × 0.5 = 5 and 11 becomes 6.
  EXPECT_EQ(clip("a").gainDB, -6);
  // Carried into source seconds (s + speed × (t − start)) and sorted.
  EXPECT_EQ(clip("a").gainKeys, (std::vector<Keyframe>{{5, 0}, {6, -3}}));

  // A map with neither list leaves the keys; 0 dB is stored as no gain.
  out = run(R"({"op":"gain","target":"a","dB":0,"keys":{"volume":[{"t":1,"v":1}]}})");
  EXPECT_EQ(out.summary, "Set take\u2019s sound to 0 dB");
  EXPECT_FALSE(clip("a").gainDB);
  // Both keys from the first run are still there, since "volume" is not a list this operation
  // reads.
  EXPECT_EQ(clip("a").gainKeys->size(), 2u);
  // "gain" is read when there is no "dB" list.
  run(R"({"op":"gain","clipID":"a","dB":24,"keys":{"gain":[{"t":10,"v":-96}]}})");
  // A list that is read replaces the old keys as a whole. Cut time 10 is the clip's start, so it
  // maps to the source start, 4. The values −96 and 24 are the allowed ends.
  EXPECT_EQ(clip("a").gainKeys, (std::vector<Keyframe>{{4, -96}}));
  EXPECT_EQ(clip("a").gainDB, 24);
}

// Track gain needs no clip on the track: A2 is empty here, and the change covers the whole cut, 0
// to 8.
TEST_F(GainOp, TrackGain) {
  place("a", 0, 0, 8);
  Outcome out = run(R"({"op":"gain","target":"A2","dB":3.5,"keys":{"dB":[{"t":4,"v":0},{"t":2,"v":-6}]}})");
  EXPECT_EQ(out.summary, "Set A2 to +3.5 dB");
  EXPECT_EQ(out.changes[0], (LocalChange{{0, 8}, SecondsSpan{0, 8}, {"A2"}}));
  TrackSettings a2 = work.sequence().track("A2");
  EXPECT_EQ(a2.gainDB, 3.5);
  // Track keys stay in cut seconds because a track has no source to map them to. They are only
  // sorted.
  EXPECT_EQ(a2.gainKeys, (std::vector<Keyframe>{{2, -6}, {4, 0}}));  // cut seconds, sorted
  // "track" as the target defers to the track field, and A02 is read as A2. As no keys are sent,
  // the two stored ones survive while the gain itself is cleared.
  run(R"({"op":"gain","target":"track","track":"A02","dB":0})");
  EXPECT_FALSE(work.sequence().track("A2").gainDB);
  EXPECT_EQ(work.sequence().track("A2").gainKeys->size(), 2u);
}

// Gain sent to one piece of a fitted part reaches the pieces joined to it, so the level doesn't
// jump at the cut between them. The other part of the song and a separate placement of the same
// part keep their own level.
TEST_F(GainOp, FittedSongPartGainsEveryPiece) {
  addSong();
  place("d1", 0, 0, 10, 1, ClipKind::audio, "drums");
  // place returns the new clip, so the flag can be set on it directly.
  place("d2", 10, 20, 5, 1, ClipKind::audio, "drums").joined = true;
  place("b1", 0, 0, 10, 2, ClipKind::audio, "bass");
  place("b2", 10, 20, 5, 2, ClipKind::audio, "bass").joined = true;
  place("other", 20, 0, 4, 1, ClipKind::audio, "drums");  // placed again later: not this one
  // Aimed at the second piece on purpose: the first, d1, has to be found by going backwards.
  Outcome out = run(R"({"op":"gain","clipID":"d2","dB":-3})");
  EXPECT_EQ(out.summary, "Set Night Drive\u2019s Drums to \u22123 dB");
  ASSERT_EQ(out.changes.size(), 2u);
  EXPECT_EQ(out.changes[0], (LocalChange{{0, 10}, SecondsSpan{0, 10}, {"A2"}}));
  EXPECT_EQ(out.changes[1], (LocalChange{{10, 15}, SecondsSpan{10, 15}, {"A2"}}));
  EXPECT_EQ(clip("d1").gainDB, -3);
  EXPECT_EQ(clip("d2").gainDB, -3);
  EXPECT_FALSE(clip("b1").gainDB);
  EXPECT_FALSE(clip("other").gainDB);
}

TEST_F(GainOp, Refusals) {
  place("a", 0, 0, 4);
  place("m", 4, 0, 4, 0, ClipKind::video, "mute");
  place("f", 8, 0, 0.04);
  // A hold makes f a freeze, which has no sound even though its asset does.
  work.clips().back().hold = sec(1);
  const std::string noTarget = "target is a clip id or a sound track (A2).";
  const std::string range = "dB is \u221296 to 24.";
  const std::string keys = "Gain keys are {t, v}: t in cut seconds, v in dB from \u221296 to 24.";
  // One row has both an unknown clip and a key out of range and expects the message about keys, so
  // keys are checked before the clip is looked up.
  struct Case {
    const char* op;
    std::string message;
  } cases[] = {
      {R"({"op":"gain","target":"clip","track":"A2","dB":1})", noTarget},
      {R"({"op":"gain","dB":1})", noTarget},
      {R"({"op":"gain","clipID":"a"})", range},
      {R"({"op":"gain","clipID":"a","dB":24.01})", range},
      {R"({"op":"gain","clipID":"a","dB":-96.5})", range},
      {R"({"op":"gain","clipID":"a","dB":1,"keys":{"dB":[{"t":0,"v":25}]}})", keys},
      {R"({"op":"gain","clipID":"nope","dB":1,"keys":{"gain":[{"t":0,"v":-97}]}})", keys},
      {R"({"op":"gain","target":"V2","dB":1})", "Gain goes on a clip with sound or an A track."},
      {R"({"op":"gain","clipID":"m","dB":1})", "m has no sound."},
      {R"({"op":"gain","clipID":"f","dB":1})", "f has no sound."},
      {R"({"op":"gain","clipID":"clip-9","dB":1})",
       "There\u2019s no clip clip-9 in the cut now. If an operation before this one in the batch split, swapped or "
       "removed it, send this one in its own batch after reading korvessan_timeline again."},
      {R"({"op":"gain","target":"B7","dB":1})",
       "target is a clip\u2019s id from korvessan_timeline, or a track: V1, V2\u2026 for picture, A1, A2\u2026 for "
       "sound. Not \u201cB7\u201d."},
  };
  // A full copy, so that a partial write by any refused row shows up in the comparison after the
  // loop.
  Sequence before = work.sequence();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    expectRefusal([&] { run(c.op); }, "bad_argument", c.message);
  }
  EXPECT_EQ(work.sequence(), before);
}

// Builds the operation in code because the measurement sits in resolved, which the tools fill in
// and plain JSON here lacks. mixGain is the gain the mix already had when it was measured, and the
// new gain is added to it.
EditOperation loudnessOp(double lufs, double peak, std::optional<double> integrated, double truePeak, double mixGain,
                         std::optional<double> peakAt = std::nullopt) {
  EditOperation op("loudness");
  op.lufs = lufs;
  op.truePeak = peak;
  op.resolved.emplace();
  op.resolved->loudness = MixLoudness{integrated, truePeak, mixGain, peakAt};
  return op;
}

// The step is the smaller of two rooms, target minus measured loudness and peak limit minus
// measured peak, added to the gain already on the mix.
TEST_F(LoudnessOp, SetsTheMixGain) {
  place("a", 0, 0, 8);
  // Loudness room 6 dB, peak room 5 dB: the peaks hold it.
  Outcome out = work.perform(loudnessOp(-14, -1, -20, -6, 0, 12.48));
  // −14 + 20 leaves 6 dB of loudness room and −1 + 6 leaves 5 dB under the peak limit. The step is
  // 5, so the mix lands at −20 + 5 = −15 LUFS. In the warning, 12.48 s reads 00:12:12, because
  // 0.48 s is 12 frames at 25 fps.
  EXPECT_EQ(out.summary, "Set the mix to \u221215 LUFS (+5 dB on the whole mix); its loudest peak is \u22121 dBTP");
  EXPECT_EQ(work.sequence().mixGainDB, 5);
  EXPECT_EQ(out.changes[0], (LocalChange{{0, 8}, SecondsSpan{0, 8}, {"Mix"}}));
  ASSERT_EQ(out.warnings.size(), 1u);
  EXPECT_EQ(out.warnings[0],
            "The peaks hold the mix at \u221215 LUFS, under the \u221214 LUFS target: the loudest (at 00:12:12) would "
            "pass \u22121 dBTP. Turn on the limiter on that sound (audio, effects.limiter) or lower it there with gain "
            "keys, then run loudness again.");

  // Down to target from a mix already at −3 dB; rounding to 0.01 dB.
  out = work.perform(loudnessOp(-14, -1, -10.996, -9, -3));
  // −14 + 10.996 is −3.004, and added to the −3 already there gives −6.004, stored as −6. The peak
  // room of 8 dB doesn't limit it.
  EXPECT_EQ(work.sequence().mixGainDB, -6);
  EXPECT_TRUE(out.warnings.empty());
  // A new gain within 0.005 dB of 0 is no gain.
  work.perform(loudnessOp(-14, -1, -10.996, -9, 3));
  // Here 3 − 3.004 is −0.004, which clears the field instead of storing a tiny number.
  EXPECT_FALSE(work.sequence().mixGainDB);
}

TEST_F(LoudnessOp, WarningEdgeAndLimits) {
  struct Case {
    double integrated;
    bool warned;
  } cases[] = {{-16.05, false}, {-16.06, true}};  // peak room is 2 dB
  for (const Case& c : cases) {
    SCOPED_TRACE(c.integrated);
    Outcome out = work.perform(loudnessOp(-14, -1, c.integrated, -3, 0));
    EXPECT_EQ(out.warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      // No peak time was passed in, so the warning has to leave out the place instead of showing a
      // made-up one.
      EXPECT_EQ(out.warnings[0].find(" (at "), std::string::npos);
    }
  }
  // The limits apply to the resulting mix gain, not to the step: −10 on top of −30 is exactly −40
  // and passes, as does 10 on top of 14 for 24.
  work.perform(loudnessOp(-14, 0, -4, -20, -30));
  EXPECT_EQ(work.sequence().mixGainDB, -40);
  work.perform(loudnessOp(-5, 0, -15, -30, 14));
  EXPECT_EQ(work.sequence().mixGainDB, 24);
  expectRefusal(
      [&] { work.perform(loudnessOp(-14, 0, -3.9, -20, -30)); }, "bad_argument",
      "Reaching \u221214 LUFS needs the mix \u221240.1 dB, past what Korvessan will set (\u221240 to +24 dB).");
  // The gain comes to 24.01 dB, over the limit, though the message rounds it to +24.
  expectRefusal([&] { work.perform(loudnessOp(-5, 0, -15.01, -30, 14)); }, "bad_argument",
                "Reaching \u22125 LUFS needs the mix +24 dB, past what Korvessan will set (\u221240 to +24 dB).");
  // Still the value of the last accepted run, so neither refusal wrote anything.
  EXPECT_EQ(work.sequence().mixGainDB, 24);
}

TEST_F(LoudnessOp, Refusals) {
  const std::string measured = "loudness is measured by Korvessan\u2019s tools; send it through korvessan_edit.";
  expectRefusal([&] { run(R"({"op":"loudness","lufs":-14,"truePeak":-1})"); }, "bad_argument", measured);
  EditOperation noTarget = loudnessOp(-14, -1, -20, -6, 0);
  // A missing target gets the same answer as a missing measurement.
  noTarget.truePeak.reset();
  expectRefusal([&] { work.perform(noTarget); }, "bad_argument", measured);
  const std::string range = "lufs is \u221240 to \u22125 and truePeak \u22129 to 0.";
  // Each pair has one value just outside its range and the other within it.
  for (auto [lufs, peak] : {std::pair{-41.0, -1.0}, {-4.9, -1.0}, {-14.0, 0.1}, {-14.0, -9.5}}) {
    SCOPED_TRACE(lufs);
    // The init-captures copy the structured bindings, which some compilers won't let a lambda
    // capture by name.
    expectRefusal([&, lufs = lufs, peak = peak] { work.perform(loudnessOp(lufs, peak, -20, -6, 0)); }, "bad_argument",
                  range);
  }
  work.perform(loudnessOp(-40, -9, -20, -30, 0));  // both ends allowed
  // No integrated value stands for silence, which is refused because no gain could bring it to a
  // target.
  expectRefusal([&] { work.perform(loudnessOp(-14, -1, std::nullopt, -6, 0)); }, "bad_argument",
                "There\u2019s no sound to bring to a loudness: the cut is silent.");
}

TEST_F(FadeOp, FadesAClip) {
  place("a", 0, 0, 4);  // 100 frames at 25 fps
  // Frames are stored as seconds: 10 / 25 is 0.4 and 100 / 25 is 4. Each fade is held against the
  // clip's length by itself, so the two may overlap.
  Outcome out = run(R"({"op":"fade","clipID":"a","in":10,"out":100})");
  EXPECT_EQ(out.summary, "Faded take\u2019s sound in over 10 frames and out over 100 frames");
  // A fade on a picture clip is reported on V1, while gain on such a clip is reported on A1.
  EXPECT_EQ(out.changes[0], (LocalChange{{0, 4}, SecondsSpan{0, 4}, {"V1"}}));
  EXPECT_EQ(clip("a").fadeIn, 0.4);
  EXPECT_EQ(clip("a").fadeOut, 4);
  out = run(R"({"op":"fade","clipID":"a","in":0})");
  EXPECT_EQ(out.summary, "Faded take\u2019s sound in over 0 frames");
  // Zero removes the fade in, and the fade out stays because "out" was not sent.
  EXPECT_FALSE(clip("a").fadeIn);
  EXPECT_EQ(clip("a").fadeOut, 4);
  // The clip's own field names are no arguments: the writer never makes them.
  for (const auto& [line, key] : {std::pair{R"({"op":"fade","clipID":"a","fadeIn":6})", "fadeIn"},
                                  std::pair{R"({"op":"fade","clipID":"a","out":5,"fadeOut":5})", "fadeOut"}})
    expectRefusal(
        [&, line = line] { run(line); }, "bad_argument",
        std::string("fade doesn't take ") + key + ". korvessan_edit_catalog lists each operation's arguments.");
  // One refused line also held a valid "out" of 5. It was not applied.
  EXPECT_EQ(clip("a").fadeOut, 4);
}

TEST_F(FadeOp, Refusals) {
  place("a", 0, 0, 4);
  place("m", 4, 0, 4, 0, ClipKind::video, "mute");
  Sequence before = work.sequence();
  // One frame more than the clip's 4 s at 25 fps.
  expectRefusal([&] { run(R"({"op":"fade","clipID":"a","out":101})"); }, "bad_argument",
                "Fades are 0 to 100 frames for this clip.");
  expectRefusal([&] { run(R"({"op":"fade","clipID":"a","in":-1})"); }, "bad_argument",
                "Fades are 0 to 100 frames for this clip.");
  expectRefusal([&] { run(R"({"op":"fade","clipID":"a"})"); }, "bad_argument", "fade takes in and/or out, in frames.");
  expectRefusal([&] { run(R"({"op":"fade","clipID":"m","in":2})"); }, "bad_argument", "m has no sound to fade.");
  EXPECT_EQ(work.sequence(), before);
}

// A fade on one part goes to the song's other parts too, but only at an edge they share. Clip late
// ends at 12 with the others and starts at 6 instead of 2, so it takes the fade out and not the
// fade in.
TEST_F(FadeOp, SongPartsOnTheSameEdge) {
  addSong();
  place("d", 2, 0, 10, 1, ClipKind::audio, "drums");
  place("b", 2, 0, 10, 2, ClipKind::audio, "bass");
  place("late", 6, 4, 6, 3, ClipKind::audio, "bass");  // starts later, same end
  Outcome out = run(R"({"op":"fade","clipID":"d","in":5,"out":25})");
  EXPECT_EQ(out.summary, "Faded Night Drive in over 5 frames and out over 25 frames");
  EXPECT_EQ(clip("b").fadeIn, 0.2);
  EXPECT_FALSE(clip("late").fadeIn);
  EXPECT_EQ(clip("late").fadeOut, 1);
  // A part too short for the fade is named by its label.
  expectRefusal([&] { run(R"({"op":"fade","clipID":"d","out":300})"); }, "bad_argument",
                "Fades are 0 to 250 frames for this clip.");
  // Clip b itself has 250 frames, but late shares its end and is only 6 s long, 150 frames. The
  // shortest clip on the edge sets the limit, and its label is put in the message.
  expectRefusal([&] { run(R"({"op":"fade","clipID":"b","out":200})"); }, "bad_argument",
                "Fades are 0 to 150 frames for bass.");
}

// Words closer than 0.6 s form one line: the gap of 0.59 s in the first row joins them, the gap of
// 0.6 s in the second doesn't. Lines are counted for the summary, while keys follow blocks, in
// which dips that would overlap are merged.
TEST_F(DuckOp, DucksMusicUnderTheLines) {
  place("a", 0, 0, 10);
  place("music", 0, 0, 12, 1, ClipKind::audio, "sound");
  // With the default 0.25 s attack and 0.5 s release, a line at 1–1.5 is back at full level by 2.
  // A next line at 2.1 would start its dip at 1.85, before that, so the level stays down. One at 3
  // starts its dip at 2.75, so the music comes up between them.
  struct Case {
    std::vector<std::pair<double, double>> words;
    size_t lines;
    std::vector<Keyframe> keys;
  } cases[] = {
      {{{1, 1.5}, {2.09, 2.5}}, 1, {{0.75, 0}, {1, -6}, {2.5, -6}, {3, 0}}},
      {{{1, 1.5}, {2.1, 2.5}}, 2, {{0.75, 0}, {1, -6}, {2.5, -6}, {3, 0}}},  // two lines, one block
      {{{1, 1.5}, {3, 3.5}}, 2, {{0.75, 0}, {1, -6}, {1.5, -6}, {2, 0}, {2.75, 0}, {3, -6}, {3.5, -6}, {4, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size() + 10 * c.keys.size());
    transcribe(c.words);
    // The sign of the depth doesn't matter: 6 and −6 both duck by 6 dB.
    for (const char* dB : {"6", "-6"}) {
      Outcome out = run(std::string(R"({"op":"duck","track":"A2","dB":)") + dB + "}");
      EXPECT_EQ(out.summary,
                "Ducked A2 \u22126 dB under A1 for " + std::to_string(c.lines) + (c.lines == 1 ? " line" : " lines"));
      EXPECT_EQ(out.changes[0], (LocalChange{{0, 12}, SecondsSpan{0, 12}, {"A2"}}));
      EXPECT_TRUE(out.warnings.empty());
      EXPECT_EQ(clip("music").duckKeys, c.keys);
    }
  }
  // The track remembers the settings, including those the call left out: under A1, 0.25 s attack,
  // 0.5 s release.
  EXPECT_EQ(work.sequence().track("A2").ducked, DuckSettings("A1", -6, 0.25, 0.5));
}

TEST_F(DuckOp, SongPartsAndMusicNoLineReaches) {
  addSong();
  transcribe({{1, 2}});
  place("a", 0, 0, 10);
  place("music", 0, 0, 6, 1, ClipKind::audio, "sound");
  run(R"({"op":"duck","track":"A2","dB":-6})");
  ASSERT_TRUE(clip("music").duckKeys);
  // Index 1 is the music, placed second. From 10 on it is clear of the line at 1–2 s.
  work.clips()[1].start = sec(10);  // moved past the last line: its keys go
  Outcome out = run(R"({"op":"duck","track":"A2","under":"A1","dB":-10,"attack":0,"release":1})");
  // Ducking again has to remove keys that no longer apply, or the music would still dip where
  // nobody speaks.
  EXPECT_FALSE(clip("music").duckKeys);
  // Finding no dialogue is a warning and not a refusal, since the operation has still been carried
  // out.
  EXPECT_EQ(out.warnings, std::vector<std::string>{"No dialogue falls under A2."});

  place("d", 1, 0, 4, 2, ClipKind::audio, "drums");
  place("b", 1, 0, 4, 4, ClipKind::audio, "bass");
  out = run(R"({"op":"duck","track":"A3","dB":-6})");
  // Only A3 was named. A5 follows because it carries another part of the same song, while the
  // music on A2 is left out.
  EXPECT_EQ(out.summary, "Ducked A3, A5 \u22126 dB under A1 for 1 line");
  EXPECT_EQ(out.changes[0], (LocalChange{{1, 5}, SecondsSpan{1, 5}, {"A3", "A5"}}));
  // Keys in each part's source seconds: the line 1–2 s of the cut is 0–1 s of the song.
  EXPECT_EQ(clip("b").duckKeys, (std::vector<Keyframe>{{-0.25, 0}, {0, -6}, {1, -6}, {1.5, 0}}));
  // The settings go on the second track as well, not only the keys on its clip. Its first key is
  // at 0.75 − 1 = −0.25, before the source begins, and is kept there so the slope into the line
  // stays right.
  EXPECT_TRUE(work.sequence().track("A5").ducked);
}

// The rows run before any transcript exists and still get their own messages, so arguments are
// checked ahead of the words.
TEST_F(DuckOp, Refusals) {
  place("a", 0, 0, 10);
  place("music", 0, 0, 6, 1, ClipKind::audio, "sound");
  const std::string tracks = "track is the sound to duck (usually A2) and under is the dialogue (usually A1).";
  const std::string depth = "dB is how far down to go, like \u22126.";
  struct Case {
    const char* op;
    std::string message;
  } cases[] = {
      {R"({"op":"duck","track":"V2","dB":-6})", tracks},
      {R"({"op":"duck","track":"A2","under":"A2","dB":-6})", tracks},
      {R"({"op":"duck","track":"A2","under":"V1","dB":-6})", tracks},
      {R"({"op":"duck","dB":-6})", "Tracks are V1, V2\u2026 for picture and A1, A2\u2026 for sound."},
      {R"({"op":"duck","track":"A2"})", depth},
      {R"({"op":"duck","track":"A2","dB":0})", depth},
      {R"({"op":"duck","track":"A2","dB":-60.5})", depth},
      {R"({"op":"duck","track":"A2","dB":-6,"attack":10.5})", "attack and release are 0\u201310 seconds."},
      {R"({"op":"duck","track":"A2","dB":-6,"release":-0.1})", "attack and release are 0\u201310 seconds."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    expectRefusal([&] { run(c.op); }, "bad_argument", c.message);
  }
  // The arguments are now good, and the error code changes to no_words so that a caller can tell a
  // missing transcript from a bad argument.
  expectRefusal([&] { run(R"({"op":"duck","track":"A2","dB":-6})"); }, "no_words",
                "A1 has no transcript to find the dialogue in. Transcribe it first.");
  transcribe({{1, 2}});
  expectRefusal([&] { run(R"({"op":"duck","track":"A3","dB":-6})"); }, "bad_argument", "A3 has no sound to duck.");
  // No refusal left settings behind: the sequence still has no track list at all.
  EXPECT_FALSE(work.sequence().tracks);
}

// Settings live on the asset's stream, and a clip may hold an override for one stream, keyed by
// the stream's id as text. The test covers both places and shows that a change to one doesn't leak
// into the other.
TEST_F(AudioOp, ClipOverrideAndStreamSettings) {
  // Set first so that the override has something to inherit.
  work.project.assets[0].audio[0].settings.gainDB = 3;
  place("a", 0, 0, 4);
  place("b", 4, 0, 4);
  place("s", 0, 0, 4, 2, ClipKind::audio, "take");
  Outcome out = run(R"({"op":"audio","clipID":"a","audioTrackID":2,"resolved":{"audioChanges":{"muted":true}}})");
  EXPECT_EQ(out.summary, "Changed take\u2019s sound");
  AudioSettings muted(true, 3);
  EXPECT_EQ(clip("a").audioOverrides.at("2"), muted);  // the gain of the stream kept
  // The patch went to the clip alone, so other clips of this take still play the stream.
  EXPECT_EQ(work.project.assets[0].audio[0].settings.muted, false);
  // A second patch works on the override.
  run(R"({"op":"audio","clipID":"a","audioTrackID":2,"resolved":{"audioChanges":{"effects":{"limiter":true}}}})");
  // The second patch named only the limiter. The mute from the first is kept because the patch is
  // merged into the override and not into the stream's settings.
  EXPECT_TRUE(clip("a").audioOverrides.at("2").muted);
  EXPECT_TRUE(clip("a").audioOverrides.at("2").effects.limiter);

  out = run(R"({"op":"audio","assetID":"take","audioTrackID":2,"audio":{"muted":false,"gainDB":-2,"fadeIn":0,
               "fadeOut":0,"effects":{"highPassHz":80,"bassDB":0,"trebleDB":0,"compressor":false,"thresholdDB":-20,
               "limiter":false}}})");
  EXPECT_EQ(out.summary, "Changed Stereo on Take");
  EXPECT_EQ(work.project.assets[0].audio[0].settings.gainDB, -2);
  EXPECT_EQ(work.project.assets[0].audio[0].settings.effects.highPassHz, 80);
  // One change for each clip that plays the take: a and b on A1 and s on A3. Clip a is listed too,
  // although it has an override.
  ASSERT_EQ(out.changes.size(), 3u);
  EXPECT_EQ(out.changes[1], (LocalChange{{4, 8}, SecondsSpan{4, 8}, {"A1"}}));
  EXPECT_EQ(out.changes[2], (LocalChange{{0, 4}, SecondsSpan{0, 4}, {"A3"}}));
  EXPECT_TRUE(clip("a").audioOverrides.at("2").muted);  // overrides stay
}

TEST_F(AudioOp, Refusals) {
  place("a", 0, 0, 4);
  place("m", 4, 0, 4, 0, ClipKind::video, "mute");
  const std::string takes = "audio takes audioTrackID and audio, the settings to change.";
  struct Case {
    const char* op;
    std::string message;
  } cases[] = {
      {R"({"op":"audio","clipID":"a","resolved":{"audioChanges":{"muted":true}}})", takes},
      {R"({"op":"audio","clipID":"a","audioTrackID":2})", takes},
      {R"({"op":"audio","clipID":"a","audioTrackID":7,"resolved":{"audioChanges":{"muted":true}}})",
       "The clip does not have that audio track."},
      {R"({"op":"audio","clipID":"m","audioTrackID":2,"resolved":{"audioChanges":{"muted":true}}})",
       "The clip does not have that audio track."},
      {R"({"op":"audio","assetID":"take","audioTrackID":7,"resolved":{"audioChanges":{"muted":true}}})",
       "Audio track not found."},
      {R"({"op":"audio","audioTrackID":2,"resolved":{"audioChanges":{"muted":true}}})", "Audio track not found."},
      {R"({"op":"audio","clipID":"a","audioTrackID":2,"resolved":{"audioChanges":{"gainDB":"loud"}}})",
       "audio settings: {muted, gainDB, fadeIn, fadeOut, effects}, naming only what changes."},
  };
  // Copies the whole project, not just the sequence, because this operation can also write to
  // assets.
  Project before = work.project;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    expectRefusal([&] { run(c.op); }, "bad_argument", c.message);
  }
  EXPECT_EQ(work.project, before);
  // A patch that is no object changes nothing.
  run(R"({"op":"audio","clipID":"a","audioTrackID":2,"resolved":{"audioChanges":[1]}})");
  // An override entry is made even so, with default settings in it. Without one, at would throw.
  EXPECT_EQ(clip("a").audioOverrides.at("2"), AudioSettings());
}

}  // namespace

}  // namespace korvessan::edittest::soundopstest
