/*
 * Checks how the two sides of a comparison, and the words around them, are worked out from a film
 * model: two options of an answered note, or a cut and the one before it. Notes and cuts are put
 * into the model by hand, and nothing is played. The watched cut and the note's answer share
 * revision 19, while options with a version of their own use 20 and up. A side expected at 19
 * therefore plays the answer's own revision.
 */
#include "app/models/AppPreferences.hpp"
#include "app/pieces/ABSides.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;

namespace {

// Without a revision the option has no version of its own to play.
NoteOption option(std::string label, std::optional<int64_t> revision, std::optional<std::string> delta = std::nullopt) {
  return {std::move(label), "Summary", revision, std::nullopt, std::move(delta)};
}

// Builds a note with a single answer for cut-4 that names B as the option in the cut. The range
// starts at 10 s and lasts 2 s; with ranged off, the start has to come from the playhead.
ReviewComment answered(std::optional<int64_t> number, std::vector<NoteOption> options, std::string state = "unreviewed",
                       std::optional<std::string> pick = std::nullopt, bool ranged = true) {
  ReviewComment n;
  n.id = "note-x";
  n.number = number;
  n.text = "Tighter here";
  n.kind = NoteKind::pace;
  n.noteState = NoteState::answered;
  std::optional<MediaRange> range;
  if (ranged) range = MediaRange(MediaTime(10, 1), MediaTime(2, 1));
  NoteAnswer a("cut-4", 19, "Cut the pause.", std::nullopt, range, std::move(options), std::string("B"), 0);
  a.state = std::move(state);
  a.pick = std::move(pick);
  n.answers = std::vector{a};
  return n;
}

struct Film {
  FilmModel model;
  Film() {
    // Set here because the expected starts rest on it: a range at 10 s less the 2 s handle starts
    // at 8.
    AppPreferences::set("handleSeconds", 2.0);
    model.state().setCuts({ReviewCut("cut-3", "Cut 3", 12, "seq-1", 1), ReviewCut("cut-4", "Cut 4", 19, "seq-1", 2)});
    model.playback().setWatchedCutID("cut-4");
  }
  // The note replaces those already in the model. What comes back is a copy, so changing it later
  // doesn't reach the film.
  ReviewComment put(ReviewComment n) {
    model.state().setNotes({n});
    return n;
  }
};

}  // namespace

TEST(ABSides, OptionSides) {
  struct Case {
    const char* name;
    std::vector<NoteOption> options;
    std::string state;
    std::optional<std::string> pick;
    std::vector<std::optional<int64_t>> revisions;
    std::vector<bool> using_;
    std::vector<std::optional<std::string>> unavailable;
  };
  const std::string noB = "The editor didn’t keep a separate version of option B.";
  const std::vector<Case> cases{
      {"both kept", {option("A", 20), option("B", 21)}, "unreviewed", {}, {20, 21}, {false, false}, {{}, {}}},
      {"three: only two",
       {option("A", 20), option("B", 21), option("C", 22)},
       "unreviewed",
       {},
       {20, 21},
       {false, false},
       {{}, {}}},
      // The one option without a version of its own is the one in the cut.
      {"B in the cut, without its own version",
       {option("A", 20), option("B", std::nullopt)},
       "unreviewed",
       {},
       {20, 19},
       {false, false},
       {{}, {}}},
      {"picked and accepted",
       {option("A", 20), option("B", 21)},
       "accepted",
       std::string("B"),
       {20, 21},
       {false, true},
       {{}, {}}},
      {"picked but reopened: no pick",
       {option("A", 20), option("B", 21)},
       "reopened",
       std::string("B"),
       {20, 21},
       {false, false},
       {{}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new film for each case, so no note or state carries over.
    Film film;
    const auto note = film.put(answered(2, c.options, c.state, c.pick));
    const auto sides = ABSides::optionSides(film.model, note);
    // Stops the test before the loop below would read past the end.
    ASSERT_EQ(sides.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(sides[i].letter, i == 0 ? "A" : "B");
      EXPECT_EQ(sides[i].title, i == 0 ? "Option A" : "Option B");
      EXPECT_EQ(sides[i].preferred, i == 1);  // B is the editor's pick
      EXPECT_EQ(sides[i].revision, c.revisions[i]);
      EXPECT_EQ(sides[i].using_, c.using_[i]);
      EXPECT_EQ(sides[i].unavailable, c.unavailable[i]);
      EXPECT_EQ(sides[i].sequenceID, "seq-1");
    }
  }
  // Neither kept apart: the one in the cut plays the answer's revision, the
  // other has nothing to play.
  Film film;
  auto note = answered(2, {option("A", std::nullopt), option("B", std::nullopt)});
  // Changed before the note is put into the film, as the model gets its own copy.
  note.answers->back().inCut = "A";
  film.put(note);
  const auto sides = ABSides::optionSides(film.model, note);
  EXPECT_EQ(sides[0].revision, 19);
  EXPECT_EQ(sides[0].unavailable, std::nullopt);
  EXPECT_EQ(sides[1].revision, std::nullopt);
  EXPECT_EQ(sides[1].unavailable, noB);
}

TEST(ABSides, OptionsStartLabelAndQuote) {
  Film film;
  auto note = film.put(answered(2, {option("A", 20), option("B", 21)}));
  EXPECT_DOUBLE_EQ(ABSides::optionsStart(film.model, note), 8);
  EXPECT_EQ(ABSides::optionsGroupLabel(note), "Options for note 2");
  EXPECT_EQ(ABSides::optionsQuote(film.model, note),
            (std::pair<std::string, std::string>{"Note 2 · Pace.", " “Tighter here” Cut the pause."}));
  // No range: the playhead less the handle, never below 0.
  note = film.put(answered(std::nullopt, {option("A", 20), option("B", 21)}, "unreviewed", {}, false));
  // 1 - 2 would be -1, so the start is held at 0; from 30 the handle fits and gives 28.
  film.model.playback().setPosition(1);
  EXPECT_DOUBLE_EQ(ABSides::optionsStart(film.model, note), 0);
  film.model.playback().setPosition(30);
  EXPECT_DOUBLE_EQ(ABSides::optionsStart(film.model, note), 28);
  // A note without a number leaves its place empty and the spaces around it stay, hence the
  // trailing space here and the double space in the quote.
  EXPECT_EQ(ABSides::optionsGroupLabel(note), "Options for note ");
  EXPECT_EQ(ABSides::optionsQuote(film.model, note).first, "Note  · Pace.");
  // Only the local note changes, so the quote takes the role from the note it is given and not
  // from the film. For an editor's note "Unasked" replaces the kind.
  note.authorRole = "editor";
  EXPECT_EQ(ABSides::optionsQuote(film.model, note).first, "Note  · Unasked.");
}

TEST(ABSides, CutsComparedWithTheCutBefore) {
  Film film;
  // The cut chosen in the history becomes side B, and the one before it in the list side A.
  film.model.changes().setHistoryCutID(std::string("cut-4"));
  auto sides = ABSides::cutSides(film.model);
  ASSERT_EQ(sides.size(), 2u);
  EXPECT_EQ(sides[0].title, "Cut 3");
  EXPECT_EQ(sides[0].revision, 12);
  EXPECT_EQ(sides[1].title, "Cut 4");
  EXPECT_EQ(sides[1].revision, 19);
  EXPECT_EQ(ABSides::cutsGroupLabel(film.model), "Compare Cut 3 and Cut 4");
  EXPECT_EQ(ABSides::cutsIdentity(film.model), "cut-3-cut-4");
  EXPECT_EQ(ABSides::cutsFootText(film.model),
            "Comparing Cut 3 and Cut 4. One playhead drives both; press 1 or 2 to switch the sound.");

  // The first kept cut: nothing before it.
  film.model.changes().setHistoryCutID(std::string("cut-3"));
  sides = ABSides::cutSides(film.model);
  EXPECT_EQ(sides[0].title, "—");
  EXPECT_EQ(sides[0].detail, "");
  EXPECT_EQ(sides[0].revision, std::nullopt);
  EXPECT_EQ(sides[0].unavailable, "There’s no cut before this one.");
  // The text says "the cut before" and doesn't repeat the dash that side A has for a title.
  EXPECT_EQ(ABSides::cutsFootText(film.model),
            "Comparing the cut before and Cut 3. One playhead drives both; press 1 or 2 to switch the sound.");
  // The missing cut adds an empty ID, but the joining dash stays.
  EXPECT_EQ(ABSides::cutsIdentity(film.model), "-cut-3");
}
