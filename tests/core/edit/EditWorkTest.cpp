/*
 * Checks timecodes and EditWork directly, without the reducer around it. A work is given its own
 * copy of a film; perform then changes the sequence and returns an Outcome with the summary,
 * splices, changes, warnings and new clip IDs. Clip positions are compared in stored order, so the
 * tests also fix where split pieces and new clips land in the list. The guards for transitions,
 * layouts, songs and synced sound are separate methods, called here by hand on a prepared work.
 */
#include "core/edit/CutTimecode.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"

#include "EditFixtures.hpp"

namespace korvessan::testing::editworktest {

namespace {

// Takes the film by value, so one film can start several works without them seeing each other's
// changes. No context is set.
EditWork workOn(Project p) {
  EditWork w;
  w.project = std::move(p);
  return w;
}

EditOperation op(const char* text) {
  return EditOperation::read(json::parse(text));
}

// Gives start and end in seconds in the order the clips are stored, which needn't be the order in
// time.
std::vector<std::pair<double, double>> layout(const EditWork& w) {
  std::vector<std::pair<double, double>> out;
  for (const Clip& c : w.sequence().clips) out.emplace_back(c.start.seconds(), c.end().seconds());
  return out;
}

using Spans = std::vector<std::pair<double, double>>;

}  // namespace

TEST(CutTimecode, CountsFramesAtTheExactRateAgainstTheRoundedOne) {
  // 10 s at 29.97 are 299.7 frames, rounded to 300 and shown at 30 to the second as 00:10:00.
  // Hours appear from 3600 s on. Negative times, NaN and a rate of 0 give zero, and a huge time
  // stops at a ceiling.
  struct Case {
    double seconds, rate;
    const char* text;
  } cases[] = {{0, 25, "00:00:00"},      {61.5, 24, "01:01:12"},     {3599.96, 25, "59:59:24"},
               {3600, 25, "1:00:00:00"}, {36000, 25, "10:00:00:00"}, {-2, 25, "00:00:00"},
               {10, 29.97, "00:10:00"},  {5, 0, "00:00:00"},         {1e300, 25, "100000000000:00:00:00"},
               {NAN, 25, "00:00:00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CutTimecode::string(c.seconds, c.rate), c.text);
  }
}

TEST(EditWorkOperations, InsertRipplesEveryTrackAndOverwriteClearsOneTrack) {
  // v fills 0–10 on the picture track and m, from a take without picture, lies at 2–8 as sound.
  Project p = film({take("a", 20), take("s", 20, true, false)},
                   {clip("v", "a", 0, 0, 10), clip("m", "s", 2, 0, 6, 0, ClipKind::audio)});
  EditWork w = workOn(p);
  Outcome in = w.perform(op(R"({"op": "insert", "assetID": "a", "at": 4, "sourceRange": {"start": 0, "end": 2}})"));
  EXPECT_EQ(in.summary, "Inserted a at 00:04:00");
  // At 4 s nothing is taken out and 2 s are put in, for the whole cut.
  ASSERT_EQ(in.splices.size(), 1u);
  EXPECT_EQ(in.splices[0], (Splice{4, 0, 2}));
  // Both the picture and the music straddling 4 s split; the right pieces move by 2 s.
  EXPECT_EQ(layout(w), (Spans{{0, 4}, {6, 12}, {2, 4}, {6, 10}, {4, 6}}));

  EditWork end = workOn(p);
  Outcome appended = end.perform(op(R"({"op": "insert", "assetID": "a", "sourceRange": {"start": 0, "end": 1}})"));
  // With no at, the clip goes to the end of the cut, here 10 s.
  EXPECT_EQ(appended.splices[0], (Splice{10, 0, 1}));
  EXPECT_EQ(end.sequence().clips.back().start.seconds(), 10);

  EditWork over = workOn(p);
  Outcome o = over.perform(
      op(R"({"op": "overwrite", "assetID": "a", "at": 3, "track": "V1", "sourceRange": {"start": 0, "end": 2}})"));
  // Overwriting keeps the cut's length, so there's nothing to splice.
  EXPECT_TRUE(o.splices.empty());
  EXPECT_EQ(o.summary, "Put a over 00:03:00\u201300:05:00 on V1");
  // The music at 2–8 is untouched. v is replaced by its pieces 0–3 and 5–10, which now come after
  // the music in the list, and the new clip comes last.
  EXPECT_EQ(layout(over), (Spans{{2, 8}, {0, 3}, {5, 10}, {3, 5}}));

  for (auto [text, message] : std::vector<std::pair<const char*, std::string>>{
           {R"({"op": "insert", "assetID": "s", "track": "V1"})", "s has no picture; put it on an A track."},
           {R"({"op": "insert", "assetID": "a", "track": "B1"})",
            "Tracks are V1, V2\u2026 for picture and A1, A2\u2026 for sound."},
           {R"({"op": "insert", "assetID": "a", "speed": 8.01})", "speed is 0.1 to 8."},
           {R"({"op": "insert", "assetID": "a", "sourceRange": {"start": 19.5, "end": 21}})",
            "a is only 20.00 s long."},
           {R"({"op": "insert"})", "assetID is required."}}) {
    SCOPED_TRACE(text);
    EditWork bad = workOn(p);
    // A structured binding can't be captured by a lambda in C++17, hence the copy made in the
    // capture list.
    EXPECT_EQ(thrown([&, text = text] { bad.perform(op(text)); }).message(), message);
  }
}

TEST(EditWorkOperations, RemovingRangesAndClipsAndSplitting) {
  Project p = film({take("a", 20)}, {clip("v1", "a", 0, 0, 3), clip("v1b", "a", 3, 3, 6), clip("up", "a", 1, 0, 2, 1),
                                     clip("up2", "a", 4, 0, 1, 1)});
  EditWork cut = workOn(p);
  Outcome r = cut.perform(op(R"({"op": "removeRange", "range": {"start": 2, "end": 4}})"));
  EXPECT_EQ(r.splices[0], (Splice{2, 2, 0}));
  EXPECT_EQ(r.changes[0].tracks, (std::vector<std::string>{"A1", "V1", "V2"}));
  // v1 is trimmed to 0–2. v1b loses its first second and the remaining 4–6 moves back to 2–4; on
  // V2, up ends at 2 and up2 moves from 4–5 to 2–3.
  EXPECT_EQ(layout(cut), (Spans{{0, 2}, {2, 4}, {1, 2}, {2, 3}}));
  EditWork past = workOn(p);
  // The cut is 6 s long. A range reaching past its end is refused, not shortened.
  EXPECT_EQ(thrown([&] { past.perform(op(R"({"op": "removeRange", "range": {"start": 5, "end": 7}})")); }).message(),
            "range must fall inside the cut, 0\u20136.00 s.");

  EditWork upper = workOn(p);
  Outcome lifted = upper.perform(op(R"({"op": "remove", "clipID": "up", "ripple": true})"));
  EXPECT_EQ(lifted.warnings, std::vector<std::string>{"Only V2 closed up; other tracks didn't move."});
  // A ripple on one track doesn't shift the cut as a whole, so no splice is reported; up2 moves
  // back by the 2 s of the removed clip while V1 stays.
  EXPECT_TRUE(lifted.splices.empty());
  EXPECT_EQ(layout(upper), (Spans{{0, 3}, {3, 6}, {2, 3}}));

  EditWork split = workOn(p);
  Outcome s = split.perform(op(R"({"op": "split", "clipID": "v1b", "at": 4.5})"));
  EXPECT_EQ(s.summary, "Split v1b at 00:04:15");
  // The left piece keeps the old ID and its place; the right one follows it directly under the new
  // ID. In the summary, half a second reads as 15 frames, so the film runs at 30.
  EXPECT_EQ(split.sequence().clips[2].id, s.clipIDs[0]);
  EXPECT_EQ(layout(split)[1], std::pair(3.0, 4.5));
  // 0.01 s is less than a frame from the clip's start, which leaves no left piece to speak of.
  EXPECT_EQ(thrown([&] { split.perform(op(R"({"op": "split", "clipID": "v1", "at": 0.01})")); }).message(),
            "Split inside the clip, between 00:00:00 and 00:03:00.");
}

TEST(EditWorkGuards, TransitionsThatLoseASideBecomeStraightCuts) {
  // l and r touch at 3 s, so the dissolve has picture on both sides until l is taken away below.
  Project p = film({take("a", 20)}, {clip("l", "a", 0, 0, 3), clip("r", "a", 3, 5, 8)});
  p.sequences[0].clips[1].transition = ClipTransition{};
  p.sequences[0].clips[1].transition->type = "dissolve";
  p.sequences[0].clips[1].transition->frames = 12;
  p.sequences[0].clips[1].transition->before = 0.2;
  p.sequences[0].clips[1].transition->after = 0.2;
  EditWork kept = workOn(p);
  EXPECT_TRUE(kept.normalizeTransitions().empty());
  EXPECT_TRUE(kept.sequence().clips[1].transition);

  EditWork lone = workOn(p);
  // With l gone nothing comes before r: the dissolve is cleared and the change is told as a
  // warning.
  lone.sequence().clips.erase(lone.sequence().clips.begin());
  EXPECT_EQ(
      lone.normalizeTransitions(),
      std::vector<std::string>{"The dissolve into r no longer had picture on both sides, so it's a straight cut now."});
  EXPECT_FALSE(lone.sequence().clips[0].transition);

  EditWork dip = workOn(p);
  // A dip can go on with picture on one side. It's kept without a warning, but its part before the
  // cut becomes 0.
  dip.sequence().clips[1].transition->type = "dipToBlack";
  dip.sequence().clips.erase(dip.sequence().clips.begin());
  EXPECT_TRUE(dip.normalizeTransitions().empty());
  EXPECT_EQ(dip.sequence().clips[0].transition->before, 0);
}

TEST(EditWorkGuards, DirectorsLayoutsSongsAndSyncedSound) {
  Project p = film({take("a", 20)}, {clip("cam", "a", 0, 0, 5)});
  p.sequences[0].clips[0].layout = ClipLayout{};
  p.sequences[0].clips[0].layout->byDirector = true;
  EditWork w = workOn(p);
  EXPECT_EQ(thrown([&] { w.checkLayoutLock(op(R"({"op": "reframe", "clipID": "cam"})")); }).code(), "layout_is_yours");
  // 4–9 reaches into cam, which lies at 0–5. A range of 5–9 merely touches its end and is let
  // through below.
  EXPECT_EQ(thrown([&] { w.checkLayoutLock(op(R"({"op": "layout", "range": {"start": 4, "end": 9}})")); }).code(),
            "layout_is_yours");
  EXPECT_NO_THROW(w.checkLayoutLock(op(R"({"op": "addEffect", "clipID": "cam", "effect": "blur"})")));
  EXPECT_NO_THROW(w.checkLayoutLock(op(R"({"op": "layout", "range": {"start": 5, "end": 9}})")));
  // Work done for a note isn't held back by the lock.
  w.forNote = true;
  EXPECT_NO_THROW(w.checkLayoutLock(op(R"({"op": "addEffect", "clipID": "cam", "effect": "transform"})")));

  Project song =
      film({take("drums", 60, true, false), take("bass", 60, true, false)},
           {clip("d", "drums", 0, 0, 10, 0, ClipKind::audio), clip("b", "bass", 0, 0, 10, 1, ClipKind::audio)});
  song.assets[0].song = "Tide";
  song.assets[0].part = "Drums";
  song.assets[1].song = "Tide";
  song.assets[1].part = "Bass";
  EditWork inTime = workOn(song);
  EXPECT_NO_THROW(inTime.checkSongs());
  // Both parts start at 0 in the cut, but the bass now plays from 1 s into its source and the
  // drums from 0. The error gives the stretch where the two are heard together.
  inTime.sequence().clips[1].sourceRange.start = sec(1);
  KorvessanError slipped = thrown([&] { inTime.checkSongs(); });
  EXPECT_EQ(slipped.code(), "not_in_sync");
  EXPECT_EQ(slipped.message(),
            "That would put Tide\u2019s Drums out of time with its Bass at 00:00:00\u201300:10:00. A song\u2019s parts "
            "move and slip together (move or slip any of them), and parts says where each is heard.");

  EditWork synced = workOn(song);
  synced.sequence().clips[0].synced = true;
  // Without an edit context there are no sync groups: synced clips are left as they are.
  auto [changes, warnings] = synced.relineSynced();
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(synced.sequence().clips[0].synced.value_or(false));
}

}  // namespace korvessan::testing::editworktest
