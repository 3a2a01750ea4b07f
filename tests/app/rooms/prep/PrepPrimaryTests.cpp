// The script and breakdown rooms' main button, state by state, on preview films.
#include "app/models/FilmModel.hpp"

#include "core/store/ProjectStore.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

// The sound text is fixed, so the picture is the part of a row that the cases vary.
AVRow prepRow(std::string id, std::string picture) {
  AVRow r;
  r.id = std::move(id);
  r.picture.text = std::move(picture);
  r.sound.text = "The lamp is out.";
  return r;
}

PrepNote note(std::string text, PrepNoteState state = PrepNoteState::written) {
  PrepNote n;
  // The id is built before the text is moved from; moving this line below that one would leave the
  // id without its text.
  n.id = "prepnote-" + text;
  n.number = 1;
  n.text = std::move(text);
  n.state = state;
  return n;
}

// An action with no help and one with an empty help compare alike, since the check turns a missing
// help into an empty string.
struct Expect {
  std::string title;
  std::optional<std::string> count;
  bool enabled;
  std::string help;
};

void check(const std::optional<PrimaryAction>& got, const Expect& want) {
  // Guards the reads below. A failure here leaves this helper but not the test that called it, so
  // later checks still run.
  ASSERT_TRUE(got);
  EXPECT_EQ(got->title, want.title);
  EXPECT_EQ(got->count, want.count);
  EXPECT_EQ(got->enabled, want.enabled);
  EXPECT_EQ(got->help.value_or(""), want.help);
}

// The cases fix which state wins. Without a script the button brings one in; notes that count come
// next, even after an OK; then an OK opens the breakdown, even with a question open. Otherwise the
// button offers the OK, disabled while a picture is missing or a question is open.
TEST(ScriptPrimary, WalksFromBringingInToTheBreakdown) {
  struct Case {
    std::string name;
    // A function rather than a value, so each case builds its own script and can change it freely.
    std::function<std::optional<AVScript>()> script;
    Expect expect;
  };
  // The baseline has a picture in both rows, no question, no notes and no OK, so a case differs
  // from it just by what it sets.
  auto written = [] {
    AVScript s;
    s.rows = {prepRow("row-1", "Wide."), prepRow("row-2", "Close.")};
    return s;
  };
  const std::vector<Case> cases{
      {"no script",
       [] { return std::optional<AVScript>(); },
       {"Bring in a script…", std::nullopt, true, "Choose the script to start from (Ctrl+↩)"}},
      {"notes of spaces only count for nothing",
       [&] {
         AVScript s = written();
         // Neither note counts, one being blank and the other dropped, so the script can be OK'd
         // as if it had none.
         s.notes = {note("  \t "), note("dropped", PrepNoteState::dropped)};
         return std::optional(s);
       },
       {"OK script", std::nullopt, true, "Ready to break down (Ctrl+↩)"}},
      {"a note of line breaks counts",
       [&] {
         AVScript s = written();
         s.notes = {note("\n"), note("Tighter.")};
         return std::optional(s);
       },
       {"Turn over", "2", true, "Send your notes on the script to the editor (Ctrl+↩)"}},
      {"two rows without pictures",
       [] {
         AVScript s;
         // A picture of a space and a line break counts as missing, although a note of a line
         // break counts as written. That makes two of the three rows, and the help uses the
         // plural.
         s.rows = {prepRow("row-1", ""), prepRow("row-2", " \n"), prepRow("row-3", "Wide.")};
         return std::optional(s);
       },
       {"OK script", std::nullopt, false, "2 rows have no picture yet"}},
      {"one row without a picture",
       [] {
         AVScript s;
         s.rows = {prepRow("row-1", "")};
         return std::optional(s);
       },
       {"OK script", std::nullopt, false, "1 row has no picture yet"}},
      {"an open question",
       [&] {
         AVScript s = written();
         s.rows[1].question = PrepQuestion{"q", "Night or day?", {}, {}, {}, {}, 1};
         return std::optional(s);
       },
       {"OK script", std::nullopt, false, "The editor has a question"}},
      {"OK'd with a question open",
       [&] {
         AVScript s = written();
         s.rows[1].question = PrepQuestion{"q", "Night or day?", {}, {}, {}, {}, 1};
         s.okAt = 5;
         return std::optional(s);
       },
       {"Open Breakdown", std::nullopt, true, "The breakdown of the script you OK’d (Ctrl+↩)"}},
      {"a note after the OK",
       [&] {
         AVScript s = written();
         s.okAt = 5;
         s.notes = {note("One more.")};
         return std::optional(s);
       },
       {"Turn over", "1", true, "Send your notes on the script to the editor (Ctrl+↩)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh film for each case, so no script or OK carries over from the one before.
    FilmModel film;
    film.state().setScript(c.script());
    check(film.prep().scriptPrimary(), c.expect);
  }
}

// Follows one breakdown through its states: absent, empty, with a shot, OK'd, and OK'd with a
// note. The local b is changed and set on the film again before each check.
TEST(BreakdownPrimary, TurnsOverOKsThenAsksForFootage) {
  FilmModel film;
  EXPECT_FALSE(film.prep().breakdownPrimary());
  Breakdown b;
  film.state().setBreakdown(b);
  check(film.prep().breakdownPrimary(), {"OK breakdown", std::nullopt, false, "Shot numbers become slates (Ctrl+↩)"});
  BreakdownShot shot;
  shot.id = "shot-1";
  shot.code = "1A";
  shot.setupID = "setup-1";
  // The setup's id has to match the shot's setupID, which ties the shot to its setup.
  b.setups = {{"setup-1", 1, "Lamp", std::nullopt, std::nullopt}};
  b.shots = {shot};
  film.state().setBreakdown(b);
  check(film.prep().breakdownPrimary(), {"OK breakdown", std::nullopt, true, "Shot numbers become slates (Ctrl+↩)"});
  b.okAt = 3;
  film.state().setBreakdown(b);
  check(film.prep().breakdownPrimary(),
        {"Bring footage", std::nullopt, true, "Bring footage after each day of shooting (Ctrl+↩)"});
  {
    // The panel picks files or a folder: the button offers both ways.
    auto bring = film.prep().breakdownPrimary();
    ASSERT_TRUE(bring);
    ASSERT_EQ(bring->choices.size(), 2u);
    EXPECT_EQ(bring->choices[0].first, "Bring Footage…");
    EXPECT_EQ(bring->choices[1].first, "Bring a Folder of Footage…");
    // Each way asks its own panel of an open film.
    testing::TestFolder root;
    // The project must exist on disk before the model opens it. The folder is declared before the
    // model, so the model is destroyed first and the folder outlives it.
    ProjectStore::create(root / "Harbour.korvessan", "Harbour");
    FilmModel open(root / "Harbour.korvessan");
    open.state().setBreakdown(b);
    auto real = open.prep().breakdownPrimary();
    ASSERT_TRUE(real);
    ASSERT_EQ(real->choices.size(), 2u);
    std::vector<bool> asked;
    // Stands in for the file panel and records which way was asked for: false for files, true for
    // a folder.
    open.imports().onChooseFiles = [&](const std::string&, bool folder, auto) { asked.push_back(folder); };
    real->choices[0].second();
    real->choices[1].second();
    // The button's own action must do the same as its first choice, hence the final false in the
    // expected list.
    real->action();
    EXPECT_EQ(asked, (std::vector<bool>{false, true, false}));
  }
  // The blank note is not counted, so the button says 1. The OK is still set, which shows that a
  // note comes before bringing footage here too.
  b.notes = {note("Closer."), note(" ")};
  film.state().setBreakdown(b);
  check(film.prep().breakdownPrimary(),
        {"Turn over", "1", true, "Send your notes on the breakdown to the editor (Ctrl+↩)"});
}

}  // namespace
}  // namespace korvessan
