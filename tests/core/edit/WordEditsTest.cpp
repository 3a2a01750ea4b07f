/*
 * Checks edits that start from words: cutting chosen words, shortening the pauses between them,
 * and turning an edited text into a set of words to delete. Transcripts hold word times in the
 * source; placed clips carry them into the cut, where a word is known by clip id and word id, such
 * as "a:w1". Cuts take time out of picture and sound tracks together and land on whole frames. The
 * fixture must create the edit context before a transcript can be added to it. The last test needs
 * no film and works on a plain list of words.
 */
#include "EditFixture.hpp"

#include "core/edit/TranscriptEditing.hpp"

using namespace korvessan;
using namespace korvessan::edittest;

namespace {

// Takes a start and an end, not a length.
TranscriptWord word(std::string id, std::string text, double start, double end) {
  return TranscriptWord{std::move(id), std::move(text), MediaRange::fromSeconds(start, end)};
}

// A take whose words are "hello there my friend" with pauses of 0.1, 0.4 and
// 0.2 s, played whole on V1 from the cut's start.
struct WordFilm : EditFixture {
  void SetUp() override {
    work.context = EditContext{};
    work.context->transcripts.push_back(SourceTranscript("take", 2, "en-US", "test",
                                                         {word("w1", "hello", 0.5, 1.0), word("w2", "there", 1.1, 1.6),
                                                          word("w3", "my", 2.0, 2.3), word("w4", "friend", 2.5, 3.0)}));
    // Start and in point are both 0, so a word's time in the source is also its time in the cut
    // until something is removed.
    place("a", 0, 0, 10);
    place("music", 0, 0, 10, 1, ClipKind::audio, "sound");
  }
};

using RemoveWords = WordFilm;
using TightenPauses = WordFilm;

// The words span 0.5 to 1.6 s, with the pause between them going too. At 25 fps, 0.5 s is frame
// 12.5 and the cut starts at frame 12 (0.48 s); 1.6 s is frame 40 exactly. That removes 28 frames,
// 1.12 s.
TEST_F(RemoveWords, NeighboursGoTogetherAndOthersApart) {
  Outcome out = run(R"({"op":"removeWords","wordIDs":["a:w1","a:w2"]})");
  EXPECT_EQ(out.summary, "Cut 2 words");
  ASSERT_EQ(out.changes.size(), 1u);
  // There is no span afterwards because the stretch is gone. A2 is listed as well: the music loses
  // the same time, which keeps it in step with the picture.
  EXPECT_EQ(out.changes[0], (LocalChange{{0.48, 1.6}, std::nullopt, {"A1", "A2", "V1"}}));
  ASSERT_EQ(out.splices.size(), 1u);
  EXPECT_NEAR(out.splices[0].at, 0.48, 1e-9);
  EXPECT_NEAR(out.splices[0].removed, 1.12, 1e-9);
  // The part before the cut keeps the id a.
  EXPECT_NEAR(end("a"), 0.48, 1e-9);
  EXPECT_NEAR(work.sequence().duration().seconds(), 10 - 1.12, 1e-9);
}

TEST_F(RemoveWords, AnUnchosenWordBetweenMakesTwoStretchesLatestFirst) {
  // w2 stays, so w1 and w3 can't be joined, and naming w1 twice adds no third stretch. Working
  // from the latest stretch back keeps the times of the earlier one valid.
  Outcome out = run(R"({"op":"removeWords","wordIDs":["a:w1","a:w3","a:w1"]})");
  EXPECT_EQ(out.summary, "Cut 3 words");
  ASSERT_EQ(out.changes.size(), 2u);
  // w3 ends at 2.3 s, frame 57.5, and the cut is widened to frame 58, 2.32 s.
  EXPECT_EQ(out.changes[0].before, (SecondsSpan{2.0, 2.32}));
  EXPECT_EQ(out.changes[1].before, (SecondsSpan{0.48, 1.0}));
  EXPECT_NEAR(out.splices[0].at, 2.0, 1e-9);
  EXPECT_NEAR(out.splices[1].at, 0.48, 1e-9);
}

TEST_F(RemoveWords, Refusals) {
  expectRefusal([&] { run(R"({"op":"removeWords","wordIDs":[]})"); }, "bad_argument",
                "wordIDs lists the words to cut, from korvessan_transcript.");
  expectRefusal([&] { run(R"({"op":"removeWords","wordIDs":["a:w1","a:gone"]})"); }, "stale_transcript",
                "Selected words no longer match this edit. Refresh the transcript.");
  // One unknown id refuses the whole request, so the valid a:w1 has not been cut either.
  EXPECT_EQ(end("a"), 10);
  // A picture clip whose sound is muted carries no words.
  work.clips()[0].audioOverrides["2"].muted = true;
  expectRefusal([&] { run(R"({"op":"removeWords","wordIDs":["a:w1"]})"); }, "no_words",
                "This cut has no transcript yet. Transcribe its takes first.");
}

TEST_F(TightenPauses, CutsPausesDownToFrames) {
  // Only the 0.4 s pause from 1.6 to 2.0 is longer than 0.3. Keeping 0.1 s, half on each side,
  // leaves 1.65 to 1.95 to cut. Whole frames inside that are 42 to 48, so 1.68 to 1.92 goes, 0.24
  // s.
  Outcome out = run(R"({"op":"tightenPauses","range":{"start":0,"end":10},"longerThan":0.3,"to":0.1})");
  EXPECT_EQ(out.summary, "Tightened 1 pause, \u22120.2 s");
  ASSERT_EQ(out.splices.size(), 1u);
  EXPECT_NEAR(out.splices[0].at, 1.68, 1e-9);
  EXPECT_NEAR(out.splices[0].removed, 0.24, 1e-9);
  EXPECT_EQ(out.changes[0].tracks, (std::vector<std::string>{"A1", "A2", "V1"}));

  // Runs on the film already tightened, where the pauses are 0.1, 0.16 and 0.2 s. In whole frames
  // they give up 2, 4 and 4, which is 10 frames or 0.4 s.
  out = run(R"({"op":"tightenPauses","range":{"start":0,"end":10},"longerThan":0.05,"to":0})");
  EXPECT_EQ(out.summary, "Tightened 3 pauses, \u22120.4 s");
  EXPECT_GT(out.splices[0].at, out.splices[1].at);
}

TEST_F(TightenPauses, QuietStretchesDecideTheCut) {
  auto withQuiet = [&](std::vector<MediaRange> quiet) {
    EditOperation op = EditOperation::read(
        json::parse(R"({"op":"tightenPauses","range":{"start":0,"end":10},"longerThan":0.3,"to":0.1})"));
    op.resolved = ResolvedValues{};
    op.resolved->quiet = std::move(quiet);
    return work.perform(op);
  };
  // The cut is narrowed to where the pause is quiet. Of 1.65 to 1.95 only 1.7 to 1.8 qualifies,
  // and whole frames inside it are 43 to 45: 1.72 to 1.8. The stretch from 5 to 9 lies between no
  // two words and has no effect.
  Outcome out = withQuiet({MediaRange::fromSeconds(1.7, 1.8), MediaRange::fromSeconds(5, 9)});
  ASSERT_EQ(out.splices.size(), 1u);
  EXPECT_NEAR(out.splices[0].at, 1.72, 1e-9);
  EXPECT_NEAR(out.splices[0].removed, 0.08, 1e-9);
  EXPECT_EQ(out.summary, "Tightened 1 pause, \u22120.1 s");

  // An empty list means that nothing is quiet, which differs from giving no list, as the test
  // above does. The pause is still 0.32 s long, so its length is not what spares it.
  out = withQuiet({});
  EXPECT_EQ(out.summary, "Found no pauses longer than 0.3 s");
  EXPECT_TRUE(out.changes.empty());
  out = run(R"({"op":"tightenPauses","range":{"start":0,"end":10},"longerThan":1,"to":0.1})");
  EXPECT_EQ(out.summary, "Found no pauses longer than 1.0 s");
}

TEST_F(TightenPauses, TheWindowAndTheArguments) {
  // Only words reaching into the window count: my–friend alone is looked at.
  Outcome out = run(R"({"op":"tightenPauses","range":{"start":2.2,"end":2.6},"longerThan":0.15,"to":0})");
  ASSERT_EQ(out.splices.size(), 1u);
  EXPECT_NEAR(out.splices[0].at, 2.32, 1e-9);
  // The last word ends at 3 s, so this window has no words, which is an error and not an empty
  // result.
  expectRefusal([&] { run(R"({"op":"tightenPauses","range":{"start":5,"end":6},"longerThan":0.3,"to":0.1})"); },
                "no_words",
                "There are no words between " + work.tc(5.0) + " and " + work.tc(6.0) +
                    " to find pauses from. Transcribe the take first.");
  struct Case {
    std::string args;
    std::string message;
  };
  // The limits pinned here: longerThan lies above 0 and below 60, and to is a number from 0 up to
  // but not including longerThan.
  std::vector<Case> cases{
      {R"("longerThan":0.3,"to":0.1)", "range is required: where to look for pauses."},
      {R"("range":{"start":0,"end":1},"longerThan":0,"to":0)",
       "longerThan is the shortest pause to tighten, in seconds."},
      {R"("range":{"start":0,"end":1},"longerThan":60,"to":0)",
       "longerThan is the shortest pause to tighten, in seconds."},
      {R"("range":{"start":0,"end":1},"longerThan":0.3,"to":"0.1")",
       "to is how long each pause becomes, in seconds, less than longerThan."},
      {R"("range":{"start":0,"end":1},"longerThan":0.3,"to":0.3)",
       "to is how long each pause becomes, in seconds, less than longerThan."},
      {R"("range":{"start":0,"end":1},"longerThan":0.3,"to":-0.1)",
       "to is how long each pause becomes, in seconds, less than longerThan."},
      {R"("range":{"start":0,"end":1},"longerThan":0.3)",
       "to is how long each pause becomes, in seconds, less than longerThan."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    expectRefusal([&] { run(R"({"op":"tightenPauses",)" + c.args + "}"); }, "bad_argument", c.message);
  }
}

TEST_F(WordFilm, TrackWordsFollowTheTrack) {
  // The first value of Track is true for sound and false for picture. Clip a gives its words to
  // both A1 and V1, while A2 has none until its own asset gets a transcript.
  EXPECT_EQ(work.trackWords(Track{true, 0}).size(), 4u);
  EXPECT_EQ(work.trackWords(Track{false, 0}).size(), 4u);
  EXPECT_TRUE(work.trackWords(Track{true, 1}).empty());
  work.context->transcripts.push_back(SourceTranscript("sound", 2, "en-US", "test", {word("r1", "hum", 1, 2)}));
  auto onA2 = work.trackWords(Track{true, 1});
  ASSERT_EQ(onA2.size(), 1u);
  EXPECT_EQ(onA2[0].id, "music:r1");
  // Without a context the result is an empty list, not an error.
  work.context.reset();
  EXPECT_TRUE(work.trackWords(Track{true, 0}).empty());
}

TEST(TranscriptDeletion, OnlyDeletionsOfExistingWords) {
  // Ids run from c:w1 to c:w5, with "there" twice in a row and a dash as the fifth word.
  std::vector<TimelineWord> words;
  int n = 0;
  for (const char* text : {"Hello,", "there", "there", "friend", "\u2014"}) {
    ++n;
    words.push_back(TimelineWord{"c:w" + std::to_string(n), "w" + std::to_string(n), "c", "take", text,
                                 MediaRange::fromSeconds(n, n + 0.5)});
  }
  // The dash counts as deleted even when the text still has it: a word of punctuation alone leaves
  // nothing to match.
  EXPECT_EQ(TranscriptEditing::deletedIDs(words, "Hello, there there friend \u2014"), (std::set<std::string>{"c:w5"}));
  // Both copies of "there" are gone, so there is no doubt about which one was meant.
  EXPECT_EQ(TranscriptEditing::deletedIDs(words, "hello friend"), (std::set<std::string>{"c:w2", "c:w3", "c:w5"}));
  EXPECT_EQ(TranscriptEditing::deletedIDs(words, "\n  ").size(), 5u);
  std::vector<TimelineWord> plain(words.begin(), words.begin() + 4);
  // Case, punctuation and the kind of white space don't count as edits.
  EXPECT_TRUE(TranscriptEditing::deletedIDs(plain, "HELLO\u2003there\nthere friend!").empty());

  // One "there" is left and either copy could be the deleted one, so the call refuses rather than
  // pick.
  expectRefusal([&] { TranscriptEditing::deletedIDs(words, "hello there friend"); }, "ambiguous_transcript_edit",
                "This deletion matches repeated words. Select the exact words in the transcript instead.");
  expectRefusal([&] { TranscriptEditing::deletedIDs(words, "hello there there friend and more"); },
                "transcript_insert_not_supported",
                "Text edits remove footage. New or rewritten speech cannot be created from the source recording.");
  expectRefusal([&] { TranscriptEditing::deletedIDs(words, "hello pal"); }, "transcript_insert_not_supported",
                "Only deletion of existing words changes footage. Use word selection for precise cuts.");
  // The words exist but in another order, which no deletion can produce.
  expectRefusal([&] { TranscriptEditing::deletedIDs(words, "friend hello"); }, "transcript_insert_not_supported",
                "Only deletion of existing words changes footage. Use word selection for precise cuts.");
}

}  // namespace
