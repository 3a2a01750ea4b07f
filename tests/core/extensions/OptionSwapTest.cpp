/*
 * Checks how swapping one option for another changes a cut that may have been edited since. A test
 * builds the cut as it stands, the option that is in it and the option picked, then reads where
 * the swapped stretch starts, how much went out, how much came in and the sequence that results.
 * Alike options give no result at all, and a cut that no longer holds the old stretch throws
 * KorvessanError with the code option_moved. Sequence times are compared exactly in most tests, so
 * the lengths are whole seconds that are easy to add up by hand.
 */
#include "core/KorvessanError.hpp"
#include "core/extensions/OptionSwap.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace korvessan;

namespace {

MediaTime sec(double s) {
  return MediaTime::fromSeconds(s);
}

// The asset name is made from the id, so B and B2 are different material, and a second copy of one
// shot has to go through renamed to keep its asset. The source range starts at zero, which lets a
// test show a trim by changing the duration alone.
Clip shot(const std::string& id, double at, double length, int64_t layer = 0, ClipKind kind = ClipKind::video) {
  return Clip(id, std::string("asset-" + id), id, kind, layer, sec(at), MediaRange(sec(0), sec(length)), 1);
}

// Audio on layer 0, which the tests below look up as track A1.
Clip music(const std::string& id, double at, double length) {
  return shot(id, at, length, 0, ClipKind::audio);
}

// The same clip under another id (a second occurrence of one shot).
Clip renamed(Clip clip, const std::string& id) {
  clip.id = id;
  return clip;
}

Sequence cut(std::vector<Clip> clips) {
  return Sequence("seq", "Cut", 1920, 1080, FrameRate(24, 1), std::move(clips));
}

// Each clip as "id@start", in the result's list order.
std::vector<std::string> layout(const Sequence& s) {
  std::vector<std::string> out;
  for (const Clip& c : s.clips) {
    char at[32];
    std::snprintf(at, sizeof at, "%g", c.start.seconds());
    out.push_back(c.id + "@" + at);
  }
  return out;
}

// Gives back an empty string when the call returns normally, so comparing with a code fails if
// nothing was refused. Other exception types pass through and fail the test.
std::string refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const KorvessanError& e) {
    return e.code();
  }
  return "";
}

using Names = std::vector<std::string>;

TEST(OptionSwap, AlikeOptionsSwapNothingWhateverTheCutHolds) {
  Sequence from = cut({shot("a", 0, 4), shot("b", 4, 3), music("bed", 0, 7)});
  Sequence to = from;
  // New ids and a sub-millisecond difference are still the same option.
  to.clips[1].id = "b-copy";
  // A 3000th of a second is about 0.33 ms.
  to.clips[1].sourceRange.start = MediaTime(1, 3000);
  // The cut holds nothing of either option, which would be option_moved if the options differed.
  // An empty result here means likeness is settled before the cut is searched.
  EXPECT_FALSE(OptionSwap::swap(cut({shot("x", 0, 1)}), from, to));

  // No story clips in the option in the cut, and the same beds.
  Sequence noStory = cut({music("bed", 0, 7)});
  Sequence withStory = cut({music("bed", 0, 7), shot("n", 0, 2)});
  // The picked option adds shot n, but the old one has no shot whose place in the cut it could
  // take, so there is still nothing to swap.
  EXPECT_FALSE(OptionSwap::swap(noStory, noStory, withStory));

  // A change of a whole millisecond is a difference.
  to.clips[1].sourceRange.start = MediaTime(3, 1000);
  EXPECT_TRUE(OptionSwap::swap(from, from, to));
}

TEST(OptionSwap, AnUnchangedCutTakesThePickedOptionWhole) {
  Sequence from = cut({shot("a", 0, 4), shot("b", 4, 3), shot("c", 7, 3)});
  Sequence to = cut({shot("a", 0, 4), shot("b2", 4, 5), shot("c", 9, 3)});
  to.tracks = std::map<std::string, TrackSettings>{{"A1", TrackSettings{std::nullopt, std::nullopt, -3.0}}};
  // The cut passed in is the old option itself, so the picked clips come back in their own order,
  // track settings included. A cut with edits of its own gets the new clips at the end of the list
  // instead.
  auto result = OptionSwap::swap(from, from, to);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->sequence.clips, to.clips);
  EXPECT_EQ(result->sequence.tracks, to.tracks);
  EXPECT_EQ(result->sequence.id, from.id);
  EXPECT_EQ(result->at, sec(4));
  EXPECT_EQ(result->removed, sec(3));
  EXPECT_EQ(result->inserted, sec(5));
}

TEST(OptionSwap, TheWorkedExample) {
  Sequence from = cut({shot("A", 0, 4), shot("B", 4, 3), shot("C", 7, 3)});
  Sequence to = cut({shot("A", 0, 4), shot("B2", 4, 5), shot("C", 9, 3)});
  Sequence current = from;
  current.clips.push_back(shot("title", 8, 1, 1));
  auto result = OptionSwap::swap(current, from, to);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->at, sec(4));
  EXPECT_EQ(result->removed, sec(3));
  EXPECT_EQ(result->inserted, sec(5));
  // Five seconds replace three, so what follows moves by 2 s: C from 7 to 9, and the title from 8
  // to 10 because it lies over C. B2 takes B's place in time but goes last in the list.
  EXPECT_EQ(layout(result->sequence), (Names{"A@0", "C@9", "title@10", "B2@4"}));
}

TEST(OptionSwap, WindowsOfUnitsPutInTakenOutOrChanged) {
  // The numbers are cut seconds: where the window starts, the length taken out and the length put
  // in. Later units move by inserted minus removed.
  struct Case {
    const char* name;
    std::vector<Clip> from, to, current;
    double at, removed, inserted;
    Names result;
  };
  // A unit that is only put in has nothing to take out, so the window widens to a neighbour that
  // can be found in the cut. With X between A and C, the 4 s of A go out and A with X, 6 s, come
  // in; C then moves from 4 to 6 and D from 7 to 9. A unit only taken out needs no widening, since
  // its own 3 s can be found.
  const std::vector<Case> cases = {
      {"a changed unit with its titles, later units and their titles move",
       {shot("A", 0, 4), shot("B", 4, 3), shot("tB", 5, 1, 1), shot("C", 7, 3)},
       {shot("A", 0, 4), shot("B2", 4, 5), shot("C", 9, 3)},
       {shot("A", 0, 4), shot("B", 4, 3), shot("tB", 5, 1, 1), shot("C", 7, 3), shot("tC", 8, 1, 1), shot("D", 10, 2),
        music("bed", 0, 12)},
       4,
       3,
       5,
       {"A@0", "C@9", "tC@10", "D@12", "bed@0", "B2@4"}},
      {"a unit only put in between two widens to the one before",
       {shot("A", 0, 4), shot("C", 4, 3)},
       {shot("A", 0, 4), shot("X", 4, 2), shot("C", 6, 3)},
       {shot("A", 0, 4), shot("C", 4, 3), shot("D", 7, 1)},
       0,
       4,
       6,
       {"C@6", "D@9", "A@0", "X@4"}},
      {"a unit only put in before the first widens to the first",
       {shot("A", 0, 4), shot("C", 4, 3)},
       {shot("X", 0, 2), shot("A", 2, 4), shot("C", 6, 3)},
       {shot("A", 0, 4), shot("C", 4, 3), shot("D", 7, 1)},
       0,
       4,
       6,
       {"C@6", "D@9", "X@0", "A@2"}},
      {"a unit only taken out puts nothing in",
       {shot("A", 0, 4), shot("B", 4, 3), shot("C", 7, 3)},
       {shot("A", 0, 4), shot("C", 4, 3)},
       {shot("A", 0, 4), shot("B", 4, 3), shot("C", 7, 3), shot("D", 10, 1)},
       4,
       3,
       0,
       {"A@0", "C@4", "D@7"}},
      {"the nearest of two occurrences",
       {shot("A", 0, 4), shot("B", 4, 3), shot("C", 7, 3)},
       {shot("A", 0, 4), shot("B2", 4, 1), shot("C", 5, 3)},
       {renamed(shot("B", 0, 3), "B0"), shot("A", 3, 1), shot("B", 4, 3), shot("C", 7, 3)},
       4,
       3,
       1,
       {"B0@0", "A@3", "C@5", "B2@4"}},
      {"at equal distance the earlier occurrence",
       {shot("A", 0, 2), shot("B", 2, 2), shot("C", 4, 2)},
       {shot("A", 0, 2), shot("B2", 2, 1), shot("C", 3, 2)},
       {renamed(shot("B", 0, 2), "B0"), shot("D", 2, 2), shot("B", 4, 2)},
       0,
       2,
       1,
       {"D@1", "B@3", "B2@0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies are ranked by their distance from the unit's start in the old option. With B at 4
    // there and copies at 0 and 4, the one at 4 is replaced. With B at 2 and copies at 0 and 4,
    // both are 2 s off and the one at 0 goes, so D moves from 2 to 1 and the other B from 4 to 3.
    auto result = OptionSwap::swap(cut(c.current), cut(c.from), cut(c.to));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->at, sec(c.at));
    EXPECT_EQ(result->removed, sec(c.removed));
    EXPECT_EQ(result->inserted, sec(c.inserted));
    EXPECT_EQ(layout(result->sequence), c.result);
  }
}

TEST(OptionSwap, ACutThatNoLongerHoldsTheStretchRefuses) {
  Sequence from = cut({shot("A", 0, 4), shot("B", 4, 3), shot("C", 7, 3)});
  Sequence to = cut({shot("A", 0, 4), shot("B2", 4, 5), shot("C", 9, 3)});
  Sequence trimmed = from;
  // B now lasts 2.5 s where the option had 3, so the stretch to be replaced can't be matched.
  trimmed.clips[1].sourceRange.duration = sec(2.5);
  trimmed.clips.push_back(shot("title", 1, 1, 1));
  EXPECT_EQ(refusal([&] { OptionSwap::swap(trimmed, from, to); }), "option_moved");
  EXPECT_EQ(refusal([&] { OptionSwap::swap(cut({music("bed", 0, 3)}), from, to); }), "option_moved");
  // A time that can't be put in seconds refuses rather than compares.
  Sequence broken = from;
  // The zero timescale is on C, outside the stretch that changes, and it is enough to refuse the
  // swap.
  broken.clips[2].start = MediaTime(7, 0);
  EXPECT_EQ(refusal([&] { OptionSwap::swap(broken, from, to); }), "option_moved");
  try {
    OptionSwap::swap(trimmed, from, to);
  } catch (const KorvessanError& e) {
    EXPECT_EQ(std::string(e.what()),
              "The cut changed around this note since, so the other version can\u2019t go in by itself. Reply to ask "
              "the editor for it.");
  }
}

TEST(OptionSwap, BedsStayUnlessTheOptionChangedThem) {
  Sequence from = cut({shot("A", 0, 4), shot("B", 4, 3), music("song", 0, 7)});
  Sequence to = from;
  to.clips[2] = music("song2", 0, 6);
  Sequence current = from;
  current.clips.push_back(shot("C", 7, 2));
  // Only the music differs between the options, so the story window is empty: all its times are
  // zero and no shot moves, C included, which the option never had. The old bed is taken out and
  // the new one goes to the end of the list.
  auto result = OptionSwap::swap(current, from, to);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->at, MediaTime::zero);
  EXPECT_EQ(result->removed, MediaTime::zero);
  EXPECT_EQ(result->inserted, MediaTime::zero);
  EXPECT_EQ(layout(result->sequence), (Names{"A@0", "B@4", "C@7", "song2@0"}));

  current.clips[2].sourceRange.duration = sec(5);  // the music changed since
  // The song in the cut is now 5 s, neither the old option's 7 s song nor the new one. Replacing
  // it would lose that later change, so the swap refuses.
  EXPECT_EQ(refusal([&] { OptionSwap::swap(current, from, to); }), "option_moved");
}

TEST(OptionSwap, ATrackIsABedWhenAClipRunsAcrossACutByMoreThanAMillisecond) {
  struct Case {
    double start, length;
    bool bed;
  };
  // The cut between A and B is at 4. Music from 3.998 starts 2 ms before it and runs on, so it is
  // a bed; music ending at 4.0005 or starting at 3.9995 crosses by half a millisecond and belongs
  // to the shot it mostly lies under.
  for (const Case& c : std::vector<Case>{{0, 7, true}, {3.998, 2, true}, {0, 4.0005, false}, {3.9995, 3, false}}) {
    SCOPED_TRACE(c.start);
    Sequence s = cut({shot("A", 0, 4), shot("B", 4, 3), music("m", c.start, c.length)});
    EXPECT_EQ(OptionSwap::bedTracks({&s}).count("A1") == 1, c.bed);
  }
  Sequence s = cut({shot("A", 0, 4), shot("B", 4, 3)});
  Sequence other = cut({shot("A", 0, 4), music("m", 3, 2)});
  // A track counts as a bed if it is one in any of the sequences given. The second has only one
  // shot, so its end at 4 is enough of a cut for music from 3 to 5 to run across.
  EXPECT_EQ(OptionSwap::bedTracks({&s, &other}), (std::set<std::string>{"A1"}));
}

TEST(OptionSwap, TrackSettingsFollowTheOptionsChangeOfLength) {
  // Puts a single gain key on A1 at t, so a case can tell both by its time and by its value whose
  // settings came through.
  auto withKey = [](Sequence s, double t, double v) {
    TrackSettings track;
    track.gainKeys = std::vector<Keyframe>{Keyframe(t, v)};
    s.tracks = std::map<std::string, TrackSettings>{{"A1", track}};
    return s;
  };
  Sequence from = cut({shot("A", 0, 4), shot("B", 4, 3), shot("C", 7, 3)});
  Sequence to = cut({shot("A", 0, 4), shot("B2", 4, 5), shot("C", 9, 3)});
  Sequence current = from;
  current.clips.push_back(shot("D", 10, 1));
  struct Case {
    const char* name;
    Sequence from, to, current;
    std::optional<double> keyAt;  // none: refused
  };
  // The swap puts in 5 s for 3 s at 4, so a key after the stretch moves by 2 s. The options' keys
  // at 8 and 10 are then the same key, and the cut's own key at 8.5 goes to 10.5. Keys at 1 and 2
  // lie before the stretch and stay where they are.
  const std::vector<Case> cases = {
      {"moved by the change of length", withKey(from, 8, -6), withKey(to, 10, -6), withKey(current, 8.5, -6), 10.5},
      {"taken whole where the cut kept the option's", withKey(from, 8, -6), withKey(to, 1, -3), withKey(from, 8, -6),
       1},
      {"kept where the options agree", withKey(from, 1, -6), withKey(to, 1, -6), withKey(current, 2, -6), 2},
      {"refused where all three differ", withKey(from, 1, -6), withKey(to, 1, -3), withKey(current, 2, -6),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sequence cur = c.current;
    // Gives all cases the same clips, with D at the end. Without this the second case would be an
    // unchanged cut, which takes the picked option whole and wouldn't test how settings are
    // merged.
    cur.clips = current.clips;
    if (!c.keyAt) {
      EXPECT_EQ(refusal([&] { OptionSwap::swap(cur, c.from, c.to); }), "option_moved");
      continue;
    }
    auto result = OptionSwap::swap(cur, c.from, c.to);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->sequence.tracks);
    EXPECT_NEAR(result->sequence.tracks->at("A1").gainKeys->at(0).t, *c.keyAt, 1e-9);
  }
}

TEST(OptionSwap, AClipPutInTwiceGetsANewIdAndNewEffectIds) {
  Sequence from = cut({shot("A", 0, 4), shot("B", 4, 3)});
  Sequence to = cut({shot("A", 0, 4), shot("B2", 4, 2)});
  to.clips[1].effects = std::vector<ClipEffect>{ClipEffect("fx-1", "blur")};
  Sequence current = from;
  current.clips.push_back(shot("B2", 1, 1, 1));  // the cut already holds a clip of that id
  auto result = OptionSwap::swap(current, from, to);
  ASSERT_TRUE(result);
  // Clips put in go to the end of the list; the title that already had the id B2 keeps it and is
  // now second, since B has gone.
  const Clip& put = result->sequence.clips.back();
  EXPECT_EQ(result->sequence.clips[1].id, "B2");
  EXPECT_EQ(put.id.rfind("clip-", 0), 0u);
  // Five characters of prefix and 36 of generated id.
  EXPECT_EQ(put.id.size(), 41u);
  ASSERT_TRUE(put.effects);
  EXPECT_NE(put.effects->at(0).id, "fx-1");
}

}  // namespace
