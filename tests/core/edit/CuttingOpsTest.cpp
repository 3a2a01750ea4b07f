/*
 * Runs editing operations as JSON against one fixture and checks both the resulting clips and the
 * report each run gives back: summary, splices, changed spans, new clip ids and warnings. A splice
 * holds a time, the seconds removed and the seconds inserted, and it appears when the whole cut
 * shifts, not when one track does. Operations in a test act on the same work one after another, so
 * later numbers depend on earlier runs. Refusals are compared by code and exact message.
 */
#include "EditFixture.hpp"

namespace korvessan::edittest::cuttingopstest {

namespace {

using CuttingOps = EditFixture;

TEST_F(CuttingOps, InsertSplitsEveryTrackAndReportsTheSplice) {
  place("v1", 0, 0, 6);
  place("a2", 2, 0, 6, 1, ClipKind::audio, "sound");
  // Supplies a scene and take name for the asset, which is why the summary says "12A 3".
  work.context = EditContext();
  work.context->dailies.takes["take"] = TakeInfo{std::nullopt, "12A", "3"};
  Outcome out = run(R"({"op":"insert","assetID":"take","sourceRange":{"start":1,"end":3},"at":4})");
  EXPECT_EQ(out.summary, "Inserted 12A 3 at 00:04:00");
  ASSERT_EQ(out.splices.size(), 1u);
  EXPECT_EQ(out.splices[0], (Splice{4, 0, 2}));
  EXPECT_EQ(out.changes[0], (LocalChange{{4, 4}, SecondsSpan{4, 6}, {"V1"}}));
  // Two clips crossing 4 become four, plus the new one. The sound clip ran 2–8, so its right piece
  // of 4 s moves from 4 to 6 along with the picture.
  ASSERT_EQ(work.clips().size(), 5u);
  EXPECT_EQ(end("v1"), 4);
  EXPECT_EQ(end("a2"), 4);
  EXPECT_EQ(work.clips()[1].range(), MediaRange(sec(6), sec(2)));  // right piece of v1
  EXPECT_EQ(work.clips()[3].range(), MediaRange(sec(6), sec(4)));  // right piece of a2
  EXPECT_EQ(work.clips()[4].id, out.clipIDs[0]);

  // Without `at` the clip goes to the end and nothing is split.
  Outcome atEnd = run(R"({"op":"insert","assetID":"sound","range":{"start":0,"end":1},"layer":1})");
  // The end is 10 because the shifted sound piece runs to 10, even though the picture stops at 8.
  // Layer 1 puts a sound asset on A2.
  EXPECT_EQ(atEnd.splices[0], (Splice{10, 0, 1}));
  EXPECT_EQ(work.clips().back().trackName(), "A2");
  EXPECT_EQ(work.clips().size(), 6u);
}

TEST_F(CuttingOps, OverwriteClearsOneTrackOnly) {
  place("long", 0, 0, 10);
  place("under", 0, 0, 10, 1, ClipKind::audio, "sound");
  Outcome out = run(R"({"op":"overwrite","assetID":"take","sourceRange":{"start":0,"end":2.48},"at":10,"track":"V2"})");
  // The clip ends at 12.48 s, and the part after the last whole second is shown as frames, hence
  // 12:12.
  EXPECT_EQ(out.summary, "Put Take over 00:10:00\u201300:12:12 on V2");
  Outcome mid = run(R"({"op":"overwrite","assetID":"mute","sourceRange":{"start":0,"end":2},"at":4})");
  // Overwriting moves nothing, so there is no splice, and the span is the same before and after.
  EXPECT_TRUE(mid.splices.empty());
  EXPECT_EQ(mid.changes[0], (LocalChange{{4, 6}, SecondsSpan{4, 6}, {"V1"}}));
  EXPECT_EQ(end("long"), 4);
  EXPECT_EQ(end("under"), 10);
  // The overwrite at 4–6 leaves "long" as 0–4 and 6–10. Both pieces keep the lineage, which is how
  // the second one is found under its new id.
  int pieces = 0;
  for (const Clip& c : work.clips())
    if (c.lineageID == "long") ++pieces;
  EXPECT_EQ(pieces, 2);
}

TEST_F(CuttingOps, InsertRefusals) {
  struct Case {
    const char* op;
    const char* code;
    const char* message;
  } cases[] = {
      {R"({"op":"insert"})", "bad_argument", "assetID is required."},
      {R"({"op":"insert","assetID":"gone"})", "missing_media", "There's no footage or made clip gone in this film."},
      {R"({"op":"insert","assetID":"take","track":"v1"})", "bad_argument",
       "Tracks are V1, V2\u2026 for picture and A1, A2\u2026 for sound."},
      {R"({"op":"insert","assetID":"mute","track":"A1"})", "bad_argument", "Mute take has no sound."},
      {R"({"op":"insert","assetID":"sound","track":"V1"})", "bad_argument",
       "Room tone has no picture; put it on an A track."},
      {R"({"op":"insert","assetID":"take","at":-1})", "bad_argument", "at is a time in the cut."},
      {R"({"op":"insert","assetID":"take","speed":0.09})", "bad_argument", "speed is 0.1 to 8."},
      {R"({"op":"overwrite","assetID":"take","speed":8.01})", "bad_argument", "speed is 0.1 to 8."},
      {R"({"op":"insert","assetID":"take","sourceRange":{"start":9.52,"end":10.6}})", "bad_argument",
       "Take is only 10.00 s long."},
  };
  // The speeds 0.09 and 8.01 sit just outside the limits, and 10.6 lies beyond the 10 s of
  // footage. Track names are case-sensitive, so "v1" is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    expectRefusal([&] { run(c.op); }, c.code, c.message);
  }
  // None of the refused operations left a clip behind.
  EXPECT_TRUE(work.clips().empty());
  // Four seconds of source at speed 2 last two seconds. The two runs after it show that both speed
  // limits are themselves allowed.
  run(R"({"op":"insert","assetID":"take","sourceRange":{"start":0,"end":4},"speed":2})");
  EXPECT_EQ(work.clips()[0].duration(), sec(2));
  run(R"({"op":"insert","assetID":"take","speed":0.1})");
  run(R"({"op":"insert","assetID":"take","speed":8})");
}

TEST_F(CuttingOps, LegacyInsertOpensNoGap) {
  place("v1", 0, 0, 6);
  // The operation is named by "type" instead of "op". In that form the new clip lands on 2–4 while
  // v1 still ends at 6, and no splice is reported.
  Outcome out = run(R"({"type":"insert","assetID":"take","sourceRange":{"start":0,"end":2},"at":2})");
  EXPECT_TRUE(out.splices.empty());
  EXPECT_EQ(end("v1"), 6);
  EXPECT_EQ(out.changes[0], (LocalChange{{2, 2}, SecondsSpan{2, 4}, {"V1"}}));
}

TEST_F(CuttingOps, RemoveRange) {
  place("a", 0, 0, 6);
  place("b", 6, 0, 6.5);
  // Without ripple the range becomes a hole and the cut keeps its 12.5 s.
  Outcome out = run(R"({"op":"removeRange","range":{"start":2,"end":4},"ripple":false})");
  EXPECT_TRUE(out.splices.empty());
  EXPECT_EQ(out.changes[0], (LocalChange{{2, 4}, SecondsSpan{2, 4}, {"A1", "V1"}}));
  EXPECT_EQ(work.sequence().duration(), sec(12.5));
  // Ripple is the default for removeRange, so 2 s go and the length falls to 10.5 s.
  Outcome rippled = run(R"({"op":"removeRange","range":{"start":4,"end":6}})");
  EXPECT_EQ(rippled.summary, "Removed 00:04:00\u201300:06:00");
  EXPECT_EQ(rippled.splices[0], (Splice{4, 2, 0}));
  EXPECT_EQ(work.sequence().duration(), sec(10.5));
  // Up to a frame past the end is pulled back; further is refused.
  run(R"({"op":"removeRange","range":{"start":10,"end":10.53}})");
  // The cut ended at 10.5, so the asked end of 10.53 was pulled back to it and just half a second
  // went. The next request overshoots 10 by 0.1 s, which is too much.
  EXPECT_EQ(work.sequence().duration(), sec(10));
  expectRefusal([&] { run(R"({"op":"removeRange","range":{"start":9,"end":10.1}})"); }, "bad_argument",
                "range must fall inside the cut, 0\u201310.00 s.");
  expectRefusal([&] { run(R"({"op":"removeRange"})"); }, "bad_argument",
                "range is required: {start, end} in cut seconds.");
}

TEST_F(CuttingOps, RemoveClip) {
  place("v1", 0, 0, 4);
  place("v1b", 4, 0, 4);
  place("b", 1, 0, 2, 1);
  place("b2", 3, 0, 2, 1);
  place("c", 5, 0, 2, 2);
  // V2 holds b at 1–3 and b2 at 3–5, and c sits one layer higher. Closing up after b moves b2 to 1
  // and leaves c at 5, hence the warning and the missing splice.
  Outcome off = run(R"({"op":"remove","clipID":"b","ripple":true})");
  EXPECT_EQ(off.summary, "Removed take");
  EXPECT_EQ(off.warnings, std::vector<std::string>{"Only V2 closed up; other tracks didn't move."});
  EXPECT_TRUE(off.splices.empty());
  EXPECT_EQ(start("b2"), 1);
  EXPECT_EQ(start("c"), 5);

  Outcome story = run(R"({"op":"remove","clipID":"v1","ripple":true})");
  // On V1 the same flag closes the whole cut: v1b goes from 4 to 0 and c from 5 to 1. V2 is
  // reported because b2, now at 1–3, lies within the removed 0–4; c begins after it.
  EXPECT_EQ(story.splices[0], (Splice{0, 4, 0}));
  EXPECT_EQ(story.changes[0], (LocalChange{{0, 4}, SecondsSpan{0, 0}, {"A1", "V1", "V2"}}));
  EXPECT_EQ(start("v1b"), 0);
  EXPECT_EQ(start("c"), 1);

  Outcome plain = run(R"({"op":"remove","clipID":"c"})");
  // Without ripple a removal leaves its hole, so the span covers the same seconds before and
  // after.
  EXPECT_EQ(plain.changes[0].before, *plain.changes[0].after);
  expectRefusal([&] { run(R"({"op":"remove"})"); }, "bad_argument", "clipID is required.");
}

TEST_F(CuttingOps, Split) {
  // Both fades are set through the reference before the run. The run adds a clip to the list, so
  // the checks afterwards go back through work.clips().
  Clip& c = place("c", 1, 0, 4);
  c.fadeIn = 0.5;
  c.fadeOut = 0.5;
  Outcome out = run(R"({"op":"split","clipID":"c","at":3})");
  EXPECT_EQ(out.summary, "Split take at 00:03:00");
  ASSERT_EQ(work.clips().size(), 2u);
  EXPECT_EQ(work.clips()[1].id, out.clipIDs[0]);
  EXPECT_EQ(work.clips()[0].duration() + work.clips()[1].duration(), sec(4));
  EXPECT_FALSE(work.clips()[0].fadeOut);
  EXPECT_FALSE(work.clips()[1].fadeIn);
  // After the first split "c" covers 1–3, which gives the bounds in the message. A split at 1.01
  // is inside by the numbers but too close to the head to be accepted.
  expectRefusal([&] { run(R"({"op":"split","clipID":"c","at":1.01})"); }, "bad_argument",
                "Split inside the clip, between 00:01:00 and 00:03:00.");
  expectRefusal([&] { run(R"({"op":"split","clipID":"c"})"); }, "bad_argument", "at is the cut time to split at.");
}

}  // namespace

}  // namespace korvessan::edittest::cuttingopstest
