/*
 * Runs transition operations written as JSON against a small film and checks the three places
 * where a result shows: the transition stored on a clip, the returned outcome, and the media and
 * clips added for a sound. The fixture constructor lays two touching shots, and a test sends an
 * edit point such as "a|b", where the left id is the outgoing clip and the right id the incoming
 * one. The transition is kept on the incoming clip, so the checks read it from there. Operations
 * that need a drawn shader or a measured sound carry it under "resolved". Refused operations must
 * leave the sequence as it was.
 */
#include "EditFixture.hpp"

namespace korvessan::edittest::transitionstest {

namespace {

// Two shots of the 10-second take meeting at 4 s: Hall plays 0–4 (6 s left
// after it), Kitchen plays 2–6 (2 s before it).
struct Transitions : EditFixture {
  // The numbers are start in the cut, in point in the take, and length, in seconds. Hall ends at 4
  // where Kitchen starts, and this exact meeting is what makes "a|b" a valid edit point.
  Transitions() {
    place("a", 0, 0, 4).title = "Hall";
    place("b", 4, 2, 4).title = "Kitchen";
  }
  // Dereferences the optional unchecked, so call it after an operation that has put a transition
  // on this clip.
  const ClipTransition& into(const std::string& id) const { return *clip(id).transition; }
  // Relies on the edit appending a new clip at the back of the list, so read it straight after the
  // operation that adds one.
  const Clip& last() const { return work.clips().back(); }
};

// The first line declares a parameter: amount runs from 0 to 1, and the refusal for amount 3
// further down quotes that range.
const char* const kShader =
    "// korvessan: param amount 0 1 0.5\n"
    "vec4 transition(vec2 uv) { return vec4(0.0); }\n";

TEST_F(Transitions, ADissolveIsCentredOnTheCutWithTheOddFrameAfterIt) {
  // At 25 fps the 25 frames split into 12 before the cut and 13 after. The params here are dropped
  // rather than refused.
  Outcome out = run(R"({"op":"transition","editPoint":"a|b","type":"dissolve","frames":25,"params":{"x":5}})");
  const ClipTransition& t = into("b");
  EXPECT_EQ(t.type, "dissolve");
  EXPECT_EQ(t.frames, 25);
  EXPECT_DOUBLE_EQ(t.before, 12.0 / 25);
  EXPECT_DOUBLE_EQ(t.after, 13.0 / 25);
  EXPECT_FALSE(t.params);  // a dissolve has no settings
  EXPECT_FALSE(t.source);
  EXPECT_EQ(out.summary, "Dissolved into Kitchen over 25 frames");
  ASSERT_EQ(out.changes.size(), 1u);
  EXPECT_EQ(out.changes[0].tracks, std::vector<std::string>{"V1"});
  // The touched span is the cut at 4 s widened by the two halves: 4 - 12/25 = 3.52 and 4 + 13/25 =
  // 4.52. Nothing is removed or shifted, so the span is the same before and after and there are no
  // splices.
  EXPECT_NEAR(out.changes[0].before.first, 4 - 0.48, 1e-9);
  EXPECT_NEAR(out.changes[0].before.second, 4.52, 1e-9);
  EXPECT_EQ(out.changes[0].after, out.changes[0].before);
  EXPECT_TRUE(out.splices.empty());
  EXPECT_TRUE(out.clipIDs.empty());
  EXPECT_FALSE(clip("a").transition);

  // A second transition on the same cut takes the first one's place; one frame is allowed.
  out = run(R"({"op":"transition","editPoint":"a|b","type":"dipToWhite","frames":1})");
  EXPECT_EQ(into("b").type, "dipToWhite");
  // Halving one frame in whole numbers leaves 0 before the cut, and the odd frame goes after it.
  EXPECT_EQ(into("b").before, 0);
  EXPECT_DOUBLE_EQ(into("b").after, 1.0 / 25);
  EXPECT_EQ(out.summary, "Dipped to white into Kitchen over 1 frames");
}

TEST_F(Transitions, ADipInAtAClipsHeadLiesWhollyAfterIt) {
  place("long", 20, 0, 10);  // a whole take: no handles on either side
  Outcome out = run(R"({"op":"transition","editPoint":"|long","type":"dipToBlack","frames":10})");
  EXPECT_EQ(into("long").before, 0);
  EXPECT_DOUBLE_EQ(into("long").after, 10.0 / 25);
  // No title is set on this clip here, and the summary then says "take".
  EXPECT_EQ(out.summary, "Dipped to black into take over 10 frames");
  // The only limit on a dip is the clip's own length: 250 frames fit, 251 don't.
  run(R"({"op":"transition","editPoint":"|long","type":"dipToBlack","frames":250})");
  expectRefusal([&] { run(R"({"op":"transition","editPoint":"|long","type":"dipToBlack","frames":251})"); },
                "bad_argument", "The transition is longer than the clips beside it.");
}

TEST_F(Transitions, Refusals) {
  // The two sound clips touch at 12 s, so "s|s2" is a real cut and the refusal can come only from
  // their kind.
  place("s", 8, 0, 4, 0, ClipKind::audio, "sound");
  place("s2", 12, 4, 4, 0, ClipKind::audio, "sound");
  // Shared by the case with no type and the one with "Dissolve": type names are matched with their
  // case.
  const std::string types =
      "type is dissolve, dipToBlack, dipToWhite, push, slide, whip, zoom, wipe, iris, shader, or name is one of the "
      "style's transitions.";
  // Shared by three cases: frames left out, 0, and 601, which lie just outside the two ends of the
  // range.
  const std::string frames = "frames is the transition's length, 1\u2013600.";
  struct Case {
    const char* op;
    std::string message;
  } cases[] = {
      {R"({"op":"transition","editPoint":"a|b","frames":10})", types},
      {R"({"op":"transition","editPoint":"a|b","name":"Chapter","frames":10})",
       "Chapter is one of the style's transitions, found by Korvessan's tools; send it through korvessan_edit."},
      {R"({"op":"transition","editPoint":"a|b","type":"Dissolve","frames":10})", types},
      {R"({"op":"transition","editPoint":"a|b","type":"dissolve"})", frames},
      {R"({"op":"transition","editPoint":"a|b","type":"dissolve","frames":0})", frames},
      {R"({"op":"transition","editPoint":"a|b","type":"dissolve","frames":601})", frames},
      {R"({"op":"transition","editPoint":"s|s2","type":"dissolve","frames":10})",
       "Transitions are for picture; fade sound with fade."},
      {R"({"op":"transition","editPoint":"|b","type":"dissolve","frames":10})",
       "A dissolve needs a clip on each side. Use dipToBlack to fade in."},
      {R"({"op":"transition","editPoint":"|b","type":"iris","frames":10})",
       "A iris needs a clip on each side. Use dipToBlack to fade in."},
      {R"({"op":"transition","editPoint":"|b","type":"shader","frames":10})",
       "A transition needs a clip on each side. Use dipToBlack to fade in."},
      {R"({"op":"transition","editPoint":"a|b","type":"push","frames":10})",
       "push is drawn and checked by Korvessan's tools; send it through korvessan_edit."},
      {R"({"op":"transition","editPoint":"a|b","type":"shader","frames":10})",
       "shader is drawn and checked by Korvessan's tools; send it through korvessan_edit."},
      // Kitchen has 2 s (50 frames) before its in point; 102 frames put 51 before the cut.
      {R"({"op":"transition","editPoint":"a|b","type":"dissolve","frames":102})",
       "Kitchen has only 50 frames before its in point; a 102-frame dissolve needs 51."},
      {R"({"op":"transition","editPoint":"a|c","type":"dissolve","frames":10})",
       "There's no clip c in this cut. Read korvessan_timeline for ids."},
      {R"({"op":"transition","editPoint":"b|a","type":"dissolve","frames":10})",
       "b and a don't meet at a cut on one track."},
  };
  // A copy, not a reference: compared after the loop, it shows whether a refused operation left a
  // partial change behind.
  const Sequence before = work.sequence();
  // Some cases also pin the order of checks. A shader at "|b" has no resolved source either, yet
  // the answer is about the lacking clip. "b|a" names two clips that exist, but b ends at 8 s and
  // a starts at 0, so they don't meet in that order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    expectRefusal([&] { run(c.op); }, "bad_argument", c.message);
  }
  EXPECT_EQ(work.sequence(), before);
  // The four assets the film starts with; a refusal must not import media either.
  EXPECT_EQ(work.project.assets.size(), 4u);
}

TEST_F(Transitions, HandlesAreCountedInFramesOfTheCut) {
  // At 24 fps a frame lasts 1/24 s, so handles counted at the fixture's 25 would give other
  // numbers in the messages below.
  work.sequence().frameRate = FrameRate(24, 1);
  // The ids a and b are used again below, so the clips from the constructor must go first.
  work.clips().clear();
  // Five frames of the take are left after Hall's out point, two before Kitchen's in point.
  place("a", 0, 0, 10 - 5.0 / 24).title = "Hall";
  place("b", 10 - 5.0 / 24, 2.0 / 24, 3).title = "Kitchen";
  // Twelve frames ask for 6 on each side. Hall has 5 and Kitchen 2, so both fall short, and the
  // outgoing shot is the one reported.
  expectRefusal([&] { run(R"({"op":"transition","editPoint":"a|b","type":"dissolve","frames":12})"); }, "bad_argument",
                "Hall has only 5 frames after its out point; a 12-frame dissolve needs 6.");
  // Eight frames ask for 4 on each side: Hall's 5 are enough, so the check reaches Kitchen and its
  // 2.
  expectRefusal([&] { run(R"({"op":"transition","editPoint":"a|b","type":"dissolve","frames":8})"); }, "bad_argument",
                "Kitchen has only 2 frames before its in point; a 8-frame dissolve needs 4.");
  // Five frames after and two before: a 4-frame dissolve (2 and 2) fits exactly.
  run(R"({"op":"transition","editPoint":"a|b","type":"dissolve","frames":4})");
  EXPECT_DOUBLE_EQ(into("b").before, 2.0 / 24);
  // Dips draw neither shot past its edge, so they need no handles.
  run(R"({"op":"transition","editPoint":"a|b","type":"dipToBlack","frames":48})");
  // 48 frames at 24 fps last 2 s, half of it before the cut.
  EXPECT_DOUBLE_EQ(into("b").before, 1.0);
}

TEST_F(Transitions, StillsAndFreezesNeedNoHandleBeforeTheirInPoint) {
  // Starts at 8 s, where Kitchen ends, with its in point at 0. A moving shot would have no frames
  // to show before that point.
  place("poster", 8, 0, 2, 0, ClipKind::video, "still");
  run(R"({"op":"transition","editPoint":"b|poster","type":"dissolve","frames":20})");
  EXPECT_DOUBLE_EQ(into("poster").before, 10.0 / 25);
  Clip& frozen = place("held", 10, 0, 0.04);
  // The clip has 0.04 s of source, one frame at 25 fps, held for 2 s. The 10 frames after the cut
  // (0.4 s) fit the hold though they are far longer than the source.
  frozen.hold = sec(2);
  run(R"({"op":"transition","editPoint":"poster|held","type":"dissolve","frames":20})");
  EXPECT_DOUBLE_EQ(into("held").after, 10.0 / 25);
}

TEST_F(Transitions, BuiltInShadersTakeOnlyTheirOwnParameters) {
  // Closes both the resolved object and the operation itself, so the text put before it must leave
  // the operation open and end in a complete value.
  const std::string source = R"(,"resolved":{"source":"builtin"}})";
  auto push = [&](const std::string& params) {
    return run(R"({"op":"transition","editPoint":"a|b","type":"push","frames":10,"params":)" + params + source);
  };
  // A number out of range and a string in place of a number get the same message; an unknown name
  // gets the list of names the shader takes.
  struct Case {
    const char* params;
    std::string message;
  } cases[] = {
      {R"({"x":2})", "push.x is -1\u20131."},
      {R"({"x":"1"})", "push.x is -1\u20131."},
      {R"({"y":-1.5})", "push.y is -1\u20131."},
      {R"({"speed":1})", "push has no parameter speed. It takes x, y."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    expectRefusal([&] { push(c.params); }, "bad_argument", c.message);
  }
  // Four refusals in a row have left the cut without a transition.
  EXPECT_FALSE(clip("b").transition);

  Outcome out = push(R"({"x":1})");
  EXPECT_EQ(into("b").source, "builtin");
  EXPECT_EQ(into("b").params, (std::map<std::string, JSONValue>{{"x", 1}}));  // no defaults filled in
  EXPECT_EQ(out.summary, "Pushed into Kitchen over 10 frames");
  // An empty params object is stored as no params at all.
  run(R"({"op":"transition","editPoint":"a|b","type":"iris","frames":10,"params":{})" + source);
  EXPECT_FALSE(into("b").params);

  // The name is accepted here, unlike in Refusals, because type and resolved come with it. It
  // becomes a prefix of the summary.
  out = run(R"({"op":"transition","editPoint":"a|b","type":"whip","frames":8,"name":"Chapter")" + source);
  EXPECT_EQ(out.summary, "Chapter: whipped into Kitchen over 8 frames");
}

TEST_F(Transitions, TheEditorsOwnShaderIsNamedByItsFile) {
  auto shader = [&](const std::string& params) {
    JSONValue op = json::parse(R"({"op":"transition","editPoint":"a|b","type":"shader","frames":10})");
    op["params"] = json::parse(params);
    // Set as a JSON value rather than pasted into the text, because the shader contains line
    // breaks that JSON text would need escaped.
    op["resolved"] = JSONValue{{"source", kShader}};
    return work.perform(EditOperation::read(op));
  };
  // The file is lifted out of params into its own field, so amount alone remains there. The
  // summary takes the file's name without folder and extension.
  Outcome out = shader(R"({"file":"Transitions/Glow.glsl","amount":0.25})");
  EXPECT_EQ(out.summary, "Used Glow into Kitchen over 10 frames");
  EXPECT_EQ(into("b").file, "Transitions/Glow.glsl");
  EXPECT_EQ(into("b").params, (std::map<std::string, JSONValue>{{"amount", 0.25}}));
  EXPECT_EQ(into("b").source, kShader);

  // A file that isn't a string is ignored rather than refused: none is stored, and the summary
  // falls back to "transition".
  out = shader(R"({"file":7})");
  EXPECT_EQ(out.summary, "Used transition into Kitchen over 10 frames");
  EXPECT_FALSE(into("b").file);
  EXPECT_FALSE(into("b").params);

  expectRefusal([&] { shader(R"({"amount":3})"); }, "bad_argument", "shader.amount is 0\u20131.");
  // The list of accepted names is file followed by what the shader declares.
  expectRefusal([&] { shader(R"({"glow":1})"); }, "bad_argument",
                "shader has no parameter glow. It takes file, amount.");
}

TEST_F(Transitions, AStylesSoundGoesUnderTheCutOnAFreeTrack) {
  // The measured record reuses an id the film already has for other media.
  MediaAsset whoosh = makeAsset("take", "Whoosh", 2, false, true);
  whoosh.path = "/library/sounds/Whoosh.wav";
  JSONValue op = json::parse(R"({"op":"transition","editPoint":"a|b","type":"dissolve","frames":10})");
  op["resolved"] = JSONValue{{"sound", encode(whoosh)}, {"soundDB", -6}};

  Outcome out = work.perform(EditOperation::read(op));
  ASSERT_EQ(work.project.assets.size(), 5u);
  const MediaAsset& added = work.project.assets.back();
  EXPECT_EQ(added.path, whoosh.path);
  EXPECT_NE(added.id, "take");
  // Finding the prefix at position 0 means that the new id starts with it.
  EXPECT_EQ(added.id.rfind("asset-", 0), 0u);
  EXPECT_EQ(work.project.assets[0].name, "Take");  // the take under that id is still itself
  // A copy, so that the checks don't depend on the clip list, which grows again below.
  const Clip sound = last();
  EXPECT_EQ(sound.assetID, added.id);
  EXPECT_EQ(sound.kind, ClipKind::audio);
  EXPECT_EQ(sound.trackName(), "A3");
  // The sound is centred on the cut: it lasts 2 s and the cut is at 4, so it starts at 4 - 1 = 3.
  EXPECT_DOUBLE_EQ(sound.start.seconds(), 3);
  EXPECT_EQ(sound.sourceRange, MediaRange(MediaTime::zero, sec(2)));
  EXPECT_EQ(sound.gainDB, -6);
  EXPECT_EQ(out.summary, "Dissolved into Kitchen over 10 frames, Whoosh under it");
  EXPECT_EQ(out.changes[0].tracks, (std::vector<std::string>{"V1", "A3"}));

  // The same sound again is not added twice; A3 is taken there, so it goes on A4.
  op["resolved"].erase("soundDB");
  work.perform(EditOperation::read(op));
  EXPECT_EQ(work.project.assets.size(), 5u);
  EXPECT_EQ(last().assetID, added.id);
  EXPECT_EQ(last().trackName(), "A4");
  EXPECT_FALSE(last().gainDB);
}

TEST_F(Transitions, ASoundLongerThanTheTimeBeforeTheCutStartsAtZero) {
  work.clips().clear();
  place("a", 0, 0, 1);
  place("b", 1, 2, 4);
  MediaAsset boom = makeAsset("boom", "Boom", 4, false, true);
  JSONValue op = json::parse(R"({"op":"transition","editPoint":"a|b","type":"dissolve","frames":10})");
  // Centring 4 s on the cut at 1 s would give a start of 1 - 2 = -1, which is held at 0.
  op["resolved"] = JSONValue{{"sound", encode(boom)}, {"soundDB", 0}};
  work.perform(EditOperation::read(op));
  EXPECT_EQ(work.project.assets.back().id, "boom");  // a free id is kept
  EXPECT_EQ(last().start, MediaTime::zero);
  EXPECT_DOUBLE_EQ(last().end().seconds(), 4);  // 3 s past the cut
  EXPECT_FALSE(last().gainDB);                  // 0 dB is no gain
}

}  // namespace

}  // namespace korvessan::edittest::transitionstest
