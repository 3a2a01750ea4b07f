/*
 * Checks the short texts shown for a cut's answers: length differences, day and clock, deltas,
 * done labels, note kinds and the sentence that asks for a revert. The formatting functions take
 * plain values, while the other texts are asked of a FilmModel made without a folder, whose cuts
 * are put straight into its state. Small builders make the cuts, options, answers and notes, so a
 * case spells out only what matters to it. Tables pair one input with all the texts it must give.
 */
#include "app/models/ChangesFormat.hpp"
#include "app/models/FilmModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvessan;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The cuts are listed with rising creation times, so these tests hold whether the model orders
// them by time or by place in the list.
ReviewCut cut(const std::string& id, const std::string& name, double createdAt, int64_t revision = 1) {
  return ReviewCut(id, name, revision, "seq-1", createdAt);
}

// An absent delta and an empty one are different inputs, hence the optional. The pick is no
// parameter; the test that needs one sets it on its copy of the answer.
NoteAnswer answerIn(const std::string& cutID, std::optional<std::string> delta = std::nullopt,
                    std::optional<std::vector<NoteOption>> options = std::nullopt) {
  return NoteAnswer(cutID, 1, "Done.", std::move(delta), std::nullopt, std::move(options), std::nullopt, 0);
}

NoteOption option(const std::string& label, std::optional<std::string> delta = std::nullopt) {
  NoteOption o;
  o.label = label;
  o.delta = std::move(delta);
  return o;
}

// The shared id does no harm, because these notes are handed straight to the text functions and
// never put into the film.
ReviewComment noteWith(std::vector<NoteAnswer> answers) {
  ReviewComment n;
  n.id = "feedback-1";
  n.answers = std::move(answers);
  return n;
}

}  // namespace

TEST(ChangesFormat, LengthChangeSignedSecondsAndMinutes) {
  struct Case {
    double x;
    std::string length, signedText, mmss;
  };
  // The expected minus is U+2212, not the keyboard hyphen. The held value splits as 10^15 =
  // 16666666666666 * 60 + 40, which gives the :40.
  const std::vector<Case> cases{
      {0.4, "Same length as Cut 2", "\u00B10 s", "00:00"},
      {-0.4, "Same length as Cut 2", "\u00B10 s", "00:00"},
      {-0.6, "1 s shorter than Cut 2", "\u22121 s", "00:00"},
      {75, "1:15 longer than Cut 2", "+75 s", "01:15"},
      {-12.5, "13 s shorter than Cut 2", "\u221213 s", "00:00"},
      {3725, "1:02:05 longer than Cut 2", "+3725 s", "62:05"},
      {2.5, "3 s longer than Cut 2", "+3 s", "00:03"},
      {-61, "1:01 shorter than Cut 2", "\u221261 s", "00:00"},
      {59.5, "1:00 longer than Cut 2", "+60 s", "01:00"},
      {-5, "5 s shorter than Cut 2", "\u22125 s", "00:00"},
      // Half a second reached in floating point, a hair under the half.
      {0.7 - 0.2, "1 s longer than Cut 2", "+1 s", "00:01"},
      {0.2 - 0.7, "1 s shorter than Cut 2", "\u22121 s", "00:00"},
      {0.4999, "Same length as Cut 2", "\u00B10 s", "00:00"},
      // Beyond any film: held at 10^15 s, never an undefined conversion.
      {1e300, "\u2013:\u2013\u2013 longer than Cut 2", "+1000000000000000 s", "16666666666666:40"},
      {-1e300, "\u2013:\u2013\u2013 shorter than Cut 2", "\u22121000000000000000 s", "00:00"},
      // Not a number at all: nothing to say.
      {notANumber, "", "", ""},
      {inf, "", "", ""},
      {-inf, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(ChangesFormat::lengthChange(c.x, "Cut 2"), c.length);
    EXPECT_EQ(ChangesFormat::signedSeconds(c.x), c.signedText);
    EXPECT_EQ(ChangesFormat::mmss(c.x), c.mmss);
  }
}

// The clock at time 0 depends on the machine's time zone, so only the shape is checked: past the
// four characters of the separator, five must remain.
TEST(ChangesFormat, DayAndTimeJoinsTheDayAndTheClock) {
  const auto text = ChangesFormat::dayAndTime(0, " at ");
  EXPECT_NE(text.find(" at "), std::string::npos);
  EXPECT_EQ(text.size() - text.find(" at ") - 4, 5u) << text;  // "HH:mm"
  EXPECT_EQ(ChangesFormat::dayAndTime(notANumber, " at "), "");
  EXPECT_FALSE(ChangesFormat::dayAndTime(1e300, " ").empty());
}

// An answer's own delta wins if it isn't empty. Otherwise the picked option's delta is used when
// the pick is asked for, even an empty one, and without it two or more option labels are joined,
// as in "A / B". An answer from a cut other than the one asked about gives nothing.
TEST(ChangesTexts, DeltaTextDoneLabelAndKind) {
  FilmModel film;
  film.state().setCuts({cut("cut-1", "Cut 1", 1), cut("cut-2", "Cut 2", 2)});
  struct Case {
    const char* name;
    NoteAnswer answer;
    std::optional<std::string> pick;
    std::string plain, picked, done;
  };
  const std::vector<Case> cases{
      {"own delta", answerIn("cut-2", "-2 s", std::vector{option("A", "+1 s"), option("B")}), "B", "-2 s", "-2 s",
       "Used B"},
      {"two options, no pick", answerIn("cut-2", std::nullopt, std::vector{option("A"), option("B")}), std::nullopt,
       "A / B", "A / B", "Accepted"},
      {"pick with its delta", answerIn("cut-2", "", std::vector{option("A"), option("B", "+4 s")}), "B", "A / B",
       "+4 s", "Used B"},
      {"pick whose option has an empty delta",
       answerIn("cut-2", std::nullopt, std::vector{option("A"), option("B", "")}), "B", "A / B", "", "Used B"},
      {"one option", answerIn("cut-2", std::nullopt, std::vector{option("A")}), std::nullopt, "", "", "Accepted"},
      {"pick without options", answerIn("cut-2"), "A", "", "", "Accepted"},
      {"answer in another cut", answerIn("cut-1", "-3 s"), std::nullopt, "", "", "Accepted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = c.answer;
    a.pick = c.pick;
    const auto n = noteWith({a});
    EXPECT_EQ(film.history().deltaText(n, std::nullopt, false), c.plain);
    EXPECT_EQ(film.history().deltaText(n, std::nullopt, true), c.picked);
    EXPECT_EQ(film.history().doneLabel(n), c.done);
  }
  // The cut asked for, not the watched one.
  EXPECT_EQ(film.history().deltaText(noteWith({answerIn("cut-1", "-3 s")}), cut("cut-1", "Cut 1", 1), false), "-3 s");

  ReviewComment n;
  EXPECT_EQ(film.history().kindLabel(n), "Note");
  for (auto [kind, label] :
       {std::pair{NoteKind::feeling, "Feeling"}, std::pair{NoteKind::story, "Story"}, std::pair{NoteKind::pace, "Pace"},
        std::pair{NoteKind::picture, "Picture"}, std::pair{NoteKind::sound, "Sound"}}) {
    n.kind = kind;
    EXPECT_EQ(film.history().kindLabel(n), label);
  }
  // The kind is still sound from the loop's last round, so this shows that the editor's role
  // outranks the kind.
  n.authorRole = "editor";
  EXPECT_EQ(film.history().kindLabel(n), "Unasked");
}

// With no history cut set, the newest cut counts, so Cut 3 leads back to Cut 2. Where no cut comes
// before, the sentence falls back to "the cut before".
TEST(ChangesTexts, RevertTextNamesTheCutBeforeTheHistoryCut) {
  FilmModel film;
  ReviewComment n;
  EXPECT_EQ(film.history().revertText(n), "Put this back the way it was in the cut before.");
  film.state().setCuts({cut("cut-1", "Assembly", 1), cut("cut-2", "Cut 2", 2), cut("cut-3", "Cut 3", 3)});
  EXPECT_EQ(film.history().revertText(n), "Put this back the way it was in Cut 2.");
  // This stays set for the calls below, so they also show that a cut passed in overrides it: cut-3
  // gives Cut 2, not Assembly.
  film.changes().setHistoryCutID("cut-2");
  EXPECT_EQ(film.history().revertText(n), "Put this back the way it was in Assembly.");
  // The cut room's popover names the cut before the cut it was given.
  EXPECT_EQ(film.history().revertText(n, cut("cut-3", "Cut 3", 3)), "Put this back the way it was in Cut 2.");
  EXPECT_EQ(film.history().revertText(n, cut("cut-1", "Assembly", 1)),
            "Put this back the way it was in the cut before.");
}
