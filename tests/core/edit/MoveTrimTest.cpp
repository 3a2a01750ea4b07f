/*
 * Runs move and trim operations, written as JSON, on small cuts at 25 frames a second, and checks
 * where clips land, what the outcome reports and how bad arguments are refused. place takes an id,
 * a start in the cut, a start in the source, a source length and a layer; run applies one
 * operation, and start, end and clip look up the result by id. Operations in a test act on the
 * same cut, so later numbers rest on earlier steps; the trim table is the exception and builds a
 * new Film for each row.
 */
#include "EditFixture.hpp"

namespace korvessan::edittest::movetrimtest {

namespace {

using MoveOp = EditFixture;
using TrimOp = EditFixture;

// Taking out b's 4 s closes the gap, so c plays over [4, 6) and b goes back in at 6. Hence two
// splices in the order they apply: 4 s removed at 4, then 4 s inserted at 6. The second position
// is counted in the cut as it stands after the removal.
TEST_F(MoveOp, StoryClipTakesItsStretchAlong) {
  place("a", 0, 0, 4);
  place("b", 4, 0, 4);
  place("c", 8, 0, 2);
  place("broll", 5, 0, 2, 1);
  place("wide", 3, 0, 3, 2);
  Outcome out = run(R"({"op":"move","clipID":"b","to":{"after":"c"}})");
  EXPECT_EQ(out.summary, "Moved take to 00:06:00");
  ASSERT_EQ(out.splices.size(), 2u);
  EXPECT_EQ(out.splices[0], (Splice{4, 4, 0}));
  EXPECT_EQ(out.splices[1], (Splice{6, 0, 4}));
  // One change describes the whole move, [4, 8) before and [6, 10) after. V2 and V3 are listed
  // because their clips over b travel with it.
  EXPECT_EQ(out.changes[0], (LocalChange{{4, 8}, SecondsSpan{6, 10}, {"A1", "V1", "V2", "V3"}}));
  EXPECT_EQ(start("c"), 4);
  EXPECT_EQ(start("b"), 6);
  // broll began 1 s into b and keeps that offset: 6 + 1 = 7.
  EXPECT_EQ(start("broll"), 7);  // carried with b
  // The V3 clip over the cut is split: its part inside moved under a new id.
  EXPECT_EQ(end("wide"), 4);
  int wide = 0;
  // The cut at 4 leaves [3, 4) of wide where it was and carries [4, 6) away. The carried piece has
  // a new id, so the two can be counted together only by the lineageID they share.
  for (const Clip& c : work.clips())
    if (c.lineageID == "wide") ++wide;
  EXPECT_EQ(wide, 2);
}

// On the story track a time picks a place in the order, not an exact start. With two 4 s clips, 2
// puts a back at 0, and 8 puts it after b, which closes up to 0, so a starts at 4.
TEST_F(MoveOp, StoryClipToATime) {
  place("a", 0, 0, 4);
  place("b", 4, 0, 4);
  Outcome same = run(R"({"op":"move","clipID":"a","to":{"at":2}})");
  EXPECT_EQ(start("a"), 0);
  // The order doesn't change, yet the outcome still reports the removal and the insertion, with
  // equal lengths that cancel out.
  EXPECT_EQ(same.splices[0].removed, same.splices[1].inserted);
  run(R"({"op":"move","clipID":"a","to":{"at":8}})");
  EXPECT_EQ(start("a"), 4);
  EXPECT_EQ(start("b"), 0);
  // The cut is 8 s long. Its very end was accepted above; one frame later, 8.04, is outside.
  expectRefusal([&] { run(R"({"op":"move","clipID":"a","to":{"at":8.04}})"); }, "bad_argument",
                "to.at must be inside the cut.");
}

// Off the story track a time is the clip's real start, rounded to a frame: 3.01 s is 75.25 frames,
// so frame 75, or 3 s. Nothing else shifts, hence no splices.
TEST_F(MoveOp, OtherLayersAndRefusals) {
  place("a", 0, 0, 10);
  place("top", 5, 0, 2, 1);
  place("s", 5, 0, 2, 1, ClipKind::audio, "sound");
  Outcome out = run(R"({"op":"move","clipID":"top","to":{"at":3.01}})");
  EXPECT_EQ(start("top"), 3);
  EXPECT_EQ(end("top"), 5);
  EXPECT_TRUE(out.splices.empty());
  EXPECT_EQ(out.changes[0], (LocalChange{{5, 7}, SecondsSpan{3, 5}, {"V2"}}));
  expectRefusal([&] { run(R"({"op":"move","clipID":"top","to":{"before":"top"}})"); }, "bad_argument",
                "A clip can't move next to itself.");
  // top is 2 s long and a starts at 0, so ending where a begins would mean starting at -2.
  expectRefusal([&] { run(R"({"op":"move","clipID":"top","to":{"before":"a"}})"); }, "bad_argument",
                "That would start take before the cut does.");
  run(R"({"op":"move","clipID":"s","to":{"at":1,"track":"A3"}})");
  EXPECT_EQ(clip("s").trackName(), "A3");
  expectRefusal([&] { run(R"({"op":"move","clipID":"top","to":{"at":1,"track":"A2"}})"); }, "bad_argument",
                "Picture stays on V tracks and sound on A tracks.");
  expectRefusal([&] { run(R"({"op":"move","clipID":"top","to":{"at":"soon"}})"); }, "bad_argument",
                "to is {at}, {before: clip} or {after: clip}.");
  expectRefusal([&] { run(R"({"op":"move","clipID":"top"})"); }, "bad_argument",
                "to is {at}, {before: clip} or {after: clip}.");
  expectRefusal([&] { run(R"({"op":"move","clipID":"top","to":{"after":"nope"}})"); }, "bad_argument",
                "There's no clip nope in this cut. Read korvessan_timeline for ids.");
  // The missing destination is worded differently here because the operation is named by "type"
  // instead of "op".
  expectRefusal([&] { run(R"({"type":"move","clipID":"top"})"); }, "bad_argument",
                "move takes to: {at}, {before: clip} or {after: clip}.");
}

TEST_F(MoveOp, SongPartsMoveTogether) {
  work.project.assets.push_back(makeAsset("drums", "drums.wav", 30, false, true));
  work.project.assets.push_back(makeAsset("bass", "bass.wav", 30, false, true));
  // Indexes 4 and 5 mean the two assets just added, which relies on the fixture bringing exactly
  // four of its own. The shared song value is what ties the two clips together.
  work.project.assets[4].song = "Night Drive";
  work.project.assets[5].song = "Night Drive";
  place("d", 2, 0, 10, 1, ClipKind::audio, "drums");
  place("b", 2, 0, 10, 2, ClipKind::audio, "bass");
  // Only d is named, but b follows by the same 2 s because its asset belongs to the same song. The
  // summary names the song for the same reason.
  Outcome out = run(R"({"op":"move","clipID":"d","to":{"at":4}})");
  EXPECT_EQ(out.summary, "Moved Night Drive to 00:04:00");
  EXPECT_EQ(start("d"), 4);
  EXPECT_EQ(start("b"), 4);
  expectRefusal([&] { run(R"({"op":"slide","clipID":"d","frames":2})"); }, "bad_argument",
                "Night Drive\u2019s parts play in time together: move it with move, or say where each part is heard "
                "with parts.");
}

// t plays [2, 4) and n follows at 4 on the same track; 5 frames are 0.2 s. With ripple, a head
// trim keeps t's start at 2 and moves its end, as a tail trim does. Without ripple the far edge
// stays put, so lengthening the head starts t at 1.8. A tail lengthened without ripple leaves n at
// 4 although t now ends at 4.2.
TEST_F(TrimOp, EveryRowOfTheTable) {
  struct Case {
    const char* name;
    int64_t layer;
    const char* edge;
    int frames;
    bool ripple;
    std::optional<Splice> splice;
    LocalChange change;
    double start, end;  // the trimmed clip after
    double next;        // start of the clip after it on the same track
  } cases[] = {
      {"tail+ story ripple", 0, "tail", 5, true, Splice{4, 0, 0.2}, {{4, 4}, SecondsSpan{4, 4.2}, {"V1"}}, 2, 4.2, 4.2},
      {"tail+ other ripple", 1, "tail", 5, true, std::nullopt, {{4, 4}, SecondsSpan{4, 4.2}, {"V2"}}, 2, 4.2, 4.2},
      {"tail+ no ripple", 1, "tail", 5, false, std::nullopt, {{4, 4}, SecondsSpan{4, 4.2}, {"V2"}}, 2, 4.2, 4},
      {"tail- story ripple",
       0,
       "tail",
       -5,
       true,
       Splice{3.8, 0.2, 0},
       {{3.8, 4}, SecondsSpan{3.8, 3.8}, {"A1", "V1"}},
       2,
       3.8,
       3.8},
      {"tail- other ripple", 1, "tail", -5, true, std::nullopt, {{3.8, 4}, SecondsSpan{3.8, 3.8}, {"V2"}}, 2, 3.8, 3.8},
      {"tail- no ripple", 1, "tail", -5, false, std::nullopt, {{3.8, 4}, SecondsSpan{3.8, 4}, {"V2"}}, 2, 3.8, 4},
      {"head+ story ripple", 0, "head", 5, true, Splice{2, 0, 0.2}, {{2, 2}, SecondsSpan{2, 2.2}, {"V1"}}, 2, 4.2, 4.2},
      {"head+ other ripple", 1, "head", 5, true, std::nullopt, {{2, 2}, SecondsSpan{2, 2.2}, {"V2"}}, 2, 4.2, 4.2},
      {"head+ no ripple", 1, "head", 5, false, std::nullopt, {{1.8, 2}, SecondsSpan{1.8, 2}, {"V2"}}, 1.8, 4, 4},
      {"head- story ripple",
       0,
       "head",
       -5,
       true,
       Splice{2, 0.2, 0},
       {{2, 2.2}, SecondsSpan{2, 2}, {"A1", "V1"}},
       2,
       3.8,
       3.8},
      {"head- other ripple", 1, "head", -5, true, std::nullopt, {{2, 2.2}, SecondsSpan{2, 2}, {"V2"}}, 2, 3.8, 3.8},
      {"head- no ripple", 1, "head", -5, false, std::nullopt, {{2, 2.2}, SecondsSpan{2, 2.2}, {"V2"}}, 2.2, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new film for each row keeps one trim from shifting the next row's numbers.
    Film f;
    Clip& t = f.place("t", 2, 3, 2, c.layer);
    // The 0.2 s a shortening row takes off covers the whole 0.1 s fade at that edge, so keeping
    // the fade means carrying it over to the new edge.
    t.fadeIn = 0.1;
    t.fadeOut = 0.1;
    f.place("n", 4, 0, 2, c.layer);
    f.place("far", 9, 0, 1, 3);
    Outcome out = f.run(std::string(R"({"op":"trim","clipID":"t","edge":")") + c.edge + R"(","frames":)" +
                        std::to_string(c.frames) + R"(,"ripple":)" + (c.ripple ? "true" : "false") + "}");
    // The size is asserted before splices[0] is read, so a missing splice ends the test instead of
    // reading past the end.
    ASSERT_EQ(out.splices.size(), c.splice ? 1u : 0u);
    if (c.splice) {
      EXPECT_DOUBLE_EQ(out.splices[0].at, c.splice->at);
      // Lengths like 0.2 can come from subtracting binary fractions (4 - 3.8 isn't exactly 0.2),
      // so they are compared with a tolerance.
      EXPECT_NEAR(out.splices[0].removed, c.splice->removed, 1e-12);
      EXPECT_NEAR(out.splices[0].inserted, c.splice->inserted, 1e-12);
    }
    ASSERT_EQ(out.changes.size(), 1u);
    EXPECT_NEAR(out.changes[0].before.first, c.change.before.first, 1e-12);
    EXPECT_NEAR(out.changes[0].before.second, c.change.before.second, 1e-12);
    EXPECT_NEAR(out.changes[0].after->first, c.change.after->first, 1e-12);
    EXPECT_NEAR(out.changes[0].after->second, c.change.after->second, 1e-12);
    EXPECT_EQ(out.changes[0].tracks, c.change.tracks);
    EXPECT_NEAR(f.start("t"), c.start, 1e-12);
    EXPECT_NEAR(f.end("t"), c.end, 1e-12);
    EXPECT_NEAR(f.start("n"), c.next, 1e-12);
    EXPECT_EQ(f.clip("t").fadeIn, 0.1);  // edges kept, even through a range removal
    EXPECT_EQ(f.clip("t").fadeOut, 0.1);
    // Only a story ripple moves other tracks.
    double shift = c.splice ? c.splice->inserted - c.splice->removed : 0;
    // far is on another layer at 9: a story ripple takes it to 9.2 or 8.8, and in the other rows
    // the shift is 0.
    EXPECT_NEAR(f.start("far"), 9 + shift, 1e-12);
  }
}

// Each accepted trim sets up the next limit. The source holds 5 s, or 125 frames, after the out
// point and 3 s, or 75 frames, before the in point, so 126 and 76 are each one frame too many.
TEST_F(TrimOp, MediaLimitsAndSummaries) {
  place("t", 0, 3, 2);  // take [3, 5) of 10 s
  expectRefusal([&] { run(R"({"op":"trim","clipID":"t","edge":"tail","frames":126})"); }, "bad_argument",
                "take has only 125 frames after its out point.");
  Outcome out = run(R"({"op":"trim","clipID":"t","edge":"tail","frames":125})");
  EXPECT_EQ(out.summary, "Extended take\u2019s tail, +5.0 s");
  EXPECT_EQ(clip("t").sourceRange.end(), sec(10));
  expectRefusal([&] { run(R"({"op":"trim","clipID":"t","edge":"head","frames":76,"ripple":true})"); }, "bad_argument",
                "take has only 75 frames before its in point.");
  // 75 frames of source are available here, but t starts at 0 in the cut. Without ripple its start
  // would have to move to a negative time.
  expectRefusal([&] { run(R"({"op":"trim","clipID":"t","edge":"head","frames":5,"ripple":false})"); }, "bad_argument",
                "There's no room before take to extend its head; use ripple.");
  // t now lasts 7 s, or 175 frames, so this leaves a single frame. The 174 frames are 6.96 s,
  // shown rounded as 7.0.
  Outcome head = run(R"({"op":"trim","clipID":"t","edge":"head","frames":-174})");
  EXPECT_EQ(head.summary, "Trimmed take\u2019s head, \u22127.0 s");
  expectRefusal([&] { run(R"({"op":"trim","clipID":"t","edge":"head","frames":-1})"); }, "bad_argument",
                "t is only 1 frame long.");
  expectRefusal([&] { run(R"({"op":"trim","clipID":"t","edge":"middle","frames":1})"); }, "bad_argument",
                "edge is head or tail.");
  expectRefusal([&] { run(R"({"op":"trim","clipID":"t","edge":"tail","frames":0})"); }, "bad_argument",
                "frames is a whole number: positive lengthens, negative shortens.");
  expectRefusal([&] { run(R"({"op":"trim","clipID":"t"})"); }, "bad_argument", "edge is head or tail.");
}

// Frames count time in the cut, not in the source. At speed 2, 10 more frames are 0.4 s of cut and
// 0.8 s of source, so 4 s of source becomes 4.8 and plays for 2.4 s.
TEST_F(TrimOp, SpeedFreezeAndRangeForm) {
  Clip& fast = place("fast", 0, 0, 4);
  fast.speed = 2;
  run(R"({"op":"trim","clipID":"fast","edge":"tail","frames":10})");
  EXPECT_EQ(clip("fast").sourceRange.duration, sec(4.8));
  EXPECT_EQ(clip("fast").duration(), sec(2.4));

  Clip& frozen = place("frozen", 0, 1, 0.04, 1);
  frozen.hold = sec(1);
  // A frozen frame grows through hold, 1 s + 4 s = 5 s, so media limits don't apply: 100 frames
  // are allowed although only 25 lie before the in point, which stays at 1.
  run(R"({"op":"trim","clipID":"frozen","edge":"head","frames":100,"ripple":true})");
  EXPECT_EQ(clip("frozen").hold, sec(5));
  EXPECT_EQ(clip("frozen").sourceRange.start, sec(1));

  place("next", 2.4, 0, 1);
  // The range is the part to keep, in source seconds: 2 s at speed 2 lasts 1 s, so next moves from
  // 2.4 to 1. Unlike a rippling edge trim on the story track, this form reports no splices.
  Outcome out = run(R"({"op":"trim","clipID":"fast","range":{"start":0,"end":2},"ripple":true})");
  EXPECT_EQ(out.summary, "Trimmed take");
  EXPECT_EQ(start("next"), 1);
  EXPECT_TRUE(out.splices.empty());
}

TEST_F(TrimOp, SongPartsDoNotRippleByDefault) {
  work.project.assets.push_back(makeAsset("drums", "drums.wav", 30, false, true));
  work.project.assets[4].song = "Night Drive";
  place("d", 0, 0, 10, 1, ClipKind::audio, "drums");
  place("later", 10, 0, 1, 1, ClipKind::audio, "sound");
  run(R"({"op":"trim","clipID":"d","edge":"tail","frames":-25})");
  EXPECT_EQ(start("later"), 10);
  // The first trim left a gap from 9 to 10. This one takes off another second and pulls later back
  // by just that second, so the gap now runs from 8 to 9.
  run(R"({"op":"trim","clipID":"d","edge":"tail","frames":-25,"ripple":true})");
  EXPECT_EQ(start("later"), 9);
}

}  // namespace

}  // namespace korvessan::edittest::movetrimtest
