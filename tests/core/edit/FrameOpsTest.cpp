/*
 * Checks how EditWork picks an operation by name, and the small operations that need no media
 * lookup: framing, removing a transition, changing the format, renaming, duplicating the cut and
 * adding titles. Operations arrive as JSON through run, or as an EditOperation built in code and
 * passed to perform. State carries over inside a test, so a later result can depend on a title or
 * name set earlier.
 */
#include "EditFixture.hpp"

namespace korvessan::edittest::frameopstest {

namespace {

using EditWorkDispatch = EditFixture;

// Names are matched exactly, capitals included, so Insert and TRIM are unknown. The technique and
// look names are recognised but turned away with their own messages, which tell the caller where
// to go instead.
TEST_F(EditWorkDispatch, RefusesNamesItDoesNotCarryOut) {
  expectRefusal([&] { run(R"({"op":"Insert","assetID":"take"})"); }, "unknown_op",
                "There's no operation Insert. korvessan_edit_catalog lists them.");
  expectRefusal([&] { run(R"({"op":"TRIM"})"); }, "unknown_op",
                "There's no operation TRIM. korvessan_edit_catalog lists them.");
  expectRefusal([&] { run(R"({"op":"technique","name":"Whip pan"})"); }, "bad_argument",
                "Whip pan is set up from the Techniques folder by Korvessan's tools; send it through korvessan_edit.");
  expectRefusal([&] { run(R"({"op":"technique"})"); }, "bad_argument",
                "A technique is set up from the Techniques folder by Korvessan's tools; send it through "
                "korvessan_edit.");
  for (const char* look : {"look", "setLook", "applyLook", "removeLook"}) {
    SCOPED_TRACE(look);
    expectRefusal([&] { work.perform(EditOperation(look)); }, "look_is_yours",
                  "The look is the director's. Propose looks with korvessan_make_look, as options or in a question.");
  }
  // A time in bars is refused before the name is looked at.
  EditOperation op("insert");
  op.assetID = "take";
  op.atMusic = json::parse(R"({"bar":9})");
  expectRefusal([&] { work.perform(op); }, "bad_argument",
                "A time in bars is worked out by korvessan_edit from the music in the cut; send the batch there.");
  // The refused insert names a real asset, so an empty cut shows that the refusal came before
  // anything was placed.
  EXPECT_TRUE(work.clips().empty());
}

TEST_F(EditWorkDispatch, FrameAndRemoveTransition) {
  place("clip-1", 0, 0, 4);
  place("clip-2", 4, 0, 2).transition = ClipTransition{"dissolve", 10, 0.2, 0.2};
  Outcome framed = run(
      R"({"op":"frame","clipID":"clip-2","framing":{"fit":false,"scale":1.5,"offsetX":0.1,"offsetY":0,"opacity":1}})");
  EXPECT_EQ(framed.summary, "Framed take");
  EXPECT_EQ(clip("clip-2").framing, (Framing{false, 1.5, 0.1, 0, 1}));
  // The change covers the clip's whole time, 4 to 6, since a new framing alters each of its
  // frames.
  EXPECT_EQ(framed.changes[0].before, (SecondsSpan{4, 6}));
  expectRefusal([&] { run(R"({"op":"frame","clipID":"clip-2"})"); }, "bad_argument", "frame takes a full framing.");

  Outcome out = run(R"({"op":"removeTransition","editPoint":"|clip-2"})");
  EXPECT_EQ(out.summary, "Took the transition out before take");
  // Taking out a transition is reported as one frame from the cut, 4 to 4.04 at 25 frames a
  // second, whatever the transition's length. The left side of the edit point may be blank; the
  // clip on the right is the one that carries the transition.
  EXPECT_EQ(out.changes[0].before, (SecondsSpan{4, 4.04}));
  EXPECT_FALSE(clip("clip-2").transition);
  expectRefusal([&] { run(R"({"op":"removeTransition","editPoint":"clip-1|clip-2"})"); }, "bad_argument",
                "There's no transition into clip-2.");
}

TEST_F(EditWorkDispatch, FormatRenameAndDuplicate) {
  // Without a width and height the format stays as it is, and the operation still succeeds. No
  // warning is due, as there is no title yet and the shape is the same.
  Outcome same = run(R"({"op":"format"})");
  EXPECT_EQ(same.summary, "Changed the format to 1920\u00d71080");
  EXPECT_TRUE(same.warnings.empty());

  run(R"({"op":"title","text":"Hello"})");
  Outcome tall = run(R"({"op":"format","width":1080,"height":1920})");
  EXPECT_EQ(tall.summary, "Changed the format to 1080\u00d71920");
  ASSERT_EQ(tall.warnings.size(), 1u);
  EXPECT_EQ(tall.warnings[0], "1 title was placed for 16:9. Look at it in the new shape.");
  EXPECT_EQ(tall.changes[0], (LocalChange{{0, 3}, SecondsSpan{0, 3}, {"all"}}));

  // An empty name is accepted but leaves the old one, which the name of the duplicate below relies
  // on.
  EXPECT_EQ(run(R"({"op":"rename","text":""})").summary, "Renamed the cut");
  EXPECT_EQ(work.sequence().name, "Main edit");
  Outcome dup = run(R"({"op":"duplicateSequence"})");
  EXPECT_EQ(dup.summary, "Duplicated Main edit as Main edit copy");
  ASSERT_EQ(work.project.sequences.size(), 2u);
  EXPECT_EQ(work.project.sequences[1].name, "Main edit copy");
  EXPECT_EQ(work.project.sequences[1].id.rfind("sequence-", 0), 0u);
  // The copy goes after the original and editing stays on the original, so this rename must not
  // reach the copy.
  run(R"({"op":"rename","text":"Cut two"})");
  EXPECT_EQ(work.project.sequences[0].name, "Cut two");
  EXPECT_EQ(work.project.sequences[1].name, "Main edit copy");
}

TEST_F(EditWorkDispatch, Titles) {
  Outcome out = run(R"({"op":"title","text":"  Opening  "})");
  EXPECT_EQ(out.summary, "Added a title");
  // A reference into the clip list, so it is read in full before the next title is added and can
  // move the elements.
  const Clip& t = work.clips().back();
  EXPECT_EQ(t.name, "  Opening  ");
  EXPECT_EQ(t.trackName(), "V101");
  EXPECT_EQ(t.range(), MediaRange(sec(0), sec(3)));
  EXPECT_EQ(out.clipIDs, std::vector<std::string>{t.id});
  EXPECT_EQ(t.id.rfind("clip-", 0), 0u);
  EditOperation longest("title");
  longest.text = std::string(2000, 'x');
  EXPECT_NO_THROW(work.perform(longest));
  longest.text = std::string(2001, 'x');
  // Each entry is a piece of raw JSON, quotes included, so that null can be tried as well as text.
  // Text of nothing but spaces and a line break counts as empty, although the spaces around
  // Opening were kept.
  for (const char* text : {"\"   \\n \"", "null"}) {
    SCOPED_TRACE(text);
    expectRefusal([&] { run(std::string(R"({"op":"title","text":)") + text + "}"); }, "bad_argument",
                  "Provide 1\u20132,000 title characters.");
  }
  expectRefusal([&] { work.perform(longest); }, "bad_argument", "Provide 1\u20132,000 title characters.");
}

}  // namespace

}  // namespace korvessan::edittest::frameopstest
