/*
 * Checks which single button PrimaryActions::primary offers for the state a film is in, and what
 * that button carries. Each row describes a film as a Given, apply() writes it into a new
 * FilmModel, and the test compares the action that comes back. Many rows set several conditions at
 * once, because the order in which they outrank each other is what matters.
 */
#include "app/models/FilmModel.hpp"
#include "app/shell/PrimaryActions.hpp"
#include "app/fixtures/SampleFilm.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvessan {
namespace {

// The defaults give a film past onboarding, in the cut room, with one delivered and one open
// turnover; a row names only what differs. Designated initialisers must follow the order of
// declaration, so moving a field breaks the rows.
struct Given {
  bool onboardingBrief = false;          // a new film without a brief
  bool onboardingFootage = false;        // brief written, no footage yet
  bool starts = true;                    // the application starts the editor
  bool readyToCut = false;               // a held run: the pill reads "Ready to cut"
  std::optional<std::string> failedFor;  // a failed run's turnover ("" for none)
  bool assemblyWaits = false;
  bool watching = false;
  Room room = Room::cut;
};

// Held is separate from the state: "Ready to cut" is a queued run with held set. The id is the
// same for each run, and no row asks for two.
EditorRun run(EditorRunState state, std::optional<std::string> turnover, bool held = false) {
  EditorRun r;
  r.id = "run-1";
  r.job = EditorJob::turnover;
  r.state = state;
  r.turnoverID = std::move(turnover);
  r.held = held;
  return r;
}

// The result is the id of the cut a delivered turnover produced; it stays empty for one still
// being cut.
Turnover turnover(std::string id, std::string kind, TurnoverState state, std::optional<std::string> result = {}) {
  Turnover t;
  t.id = std::move(id);
  t.kind = std::move(kind);
  t.state = state;
  t.resultCutID = std::move(result);
  return t;
}

void apply(FilmModel& film, const Given& s) {
  if (!s.onboardingBrief) film.state().setBrief(SampleFilm::briefValue());
  std::vector<Turnover> turnovers;
  // Either onboarding flag leaves the film without cuts and turnovers. assemblyWaits is read only
  // in here, so it has no effect together with one of them.
  if (!s.onboardingBrief && !s.onboardingFootage) {
    ReviewCut only("cut-1", "Cut 1", 3, "seq", 0);
    film.state().setCuts({only});
    turnovers.push_back(turnover("turnover-a", "assembly", TurnoverState::delivered, only.id));
    // The open turnover. A failed run offers "Try again" when it belongs to this one, not to
    // turnover-a, which is already delivered.
    turnovers.push_back(turnover("turnover-open", "notes", TurnoverState::cutting));
    film.layers().setPreviewAssemblyReady(s.assemblyWaits);
  }
  film.state().setTurnovers(turnovers);
  film.runs().setPreviewStarts(s.starts);
  std::vector<EditorRun> runs;
  if (s.readyToCut) runs.push_back(run(EditorRunState::queued, std::nullopt, true));
  // An empty text adds a failed run that has no turnover, while an unset failedFor adds no run at
  // all.
  if (s.failedFor) runs.push_back(run(EditorRunState::failed, s.failedFor->empty() ? std::nullopt : s.failedFor));
  film.runs().setRuns(runs);
  film.state().setRoom(s.room);
  film.screenings().setWatchingCut(s.watching);
}

// As the rows show, the brief step outranks a held run, a held run outranks a waiting assembly,
// and the assembly outranks the room's own button. Watching a cut beats even a held run and a
// waiting assembly together, and leaves no button. With starts off, a held or failed run brings no
// editor button.
TEST(PrimaryAction, FirstMatchWins) {
  struct Case {
    const char* name;
    Given setup;
    std::optional<std::string> title;
  };
  // Without an editor button the cut room offers its own: here, while the
  // editor cuts, watching the kept cut.
  const Case cases[] = {
      {"brief step hides the start button", {.onboardingBrief = true, .readyToCut = true}, "Continue"},
      {"footage step shows it", {.onboardingFootage = true, .readyToCut = true}, "Start the editor"},
      {"an own session never shows it",
       {.onboardingFootage = true, .starts = false, .readyToCut = true},
       "Start logging"},
      {"watching: nothing in the cut room",
       {.readyToCut = true, .assemblyWaits = true, .watching = true},
       std::nullopt},
      {"try again for the open turnover", {.failedFor = "turnover-open"}, "Try again"},
      {"not for another turnover", {.failedFor = "turnover-a"}, "Watch Cut 1"},
      {"not without a turnover", {.failedFor = ""}, "Watch Cut 1"},
      {"not outside the cut room", {.failedFor = "turnover-open", .room = Room::dailies}, "Use circles in next cut"},
      {"not in an own session", {.starts = false, .failedFor = "turnover-open"}, "Watch Cut 1"},
      {"the assembly outranks the room", {.assemblyWaits = true, .room = Room::finish}, "Watch the assembly"},
      {"the editor outranks the assembly", {.readyToCut = true, .assemblyWaits = true}, "Start the editor"},
      {"the dailies room has its own", {.room = Room::dailies}, "Use circles in next cut"},
  };
  for (const auto& c : cases) {
    FilmModel film;
    apply(film, c.setup);
    auto action = PrimaryActions::primary(film);
    // No action is compared as an empty title, so the title is never read from an action that
    // isn't there.
    EXPECT_EQ(action ? std::optional(action->title) : std::nullopt, c.title) << c.name;
  }
}

TEST(PrimaryAction, ButtonsCarryTheirTextsAndAct) {
  struct Case {
    Given setup;
    std::string title, icon, help;
  };
  const Case cases[] = {
      {{.readyToCut = true}, "Start the editor", "play.fill", "Start the editor (Ctrl+↩)"},
      {{.failedFor = "turnover-open"},
       "Try again",
       "arrow.uturn.backward",
       "Start the editor again where it stopped (Ctrl+↩)"},
      {{.assemblyWaits = true, .room = Room::dailies},
       "Watch the assembly",
       "play.fill",
       "Watch the assembly through (Ctrl+↩)"},
  };
  for (const auto& c : cases) {
    FilmModel film;
    apply(film, c.setup);
    auto action = PrimaryActions::primary(film);
    ASSERT_TRUE(action) << c.title;
    EXPECT_EQ(action->title, c.title);
    EXPECT_EQ(action->icon, c.icon);
    EXPECT_EQ(action->help, c.help);
    EXPECT_TRUE(action->enabled);
    EXPECT_FALSE(action->count);
    // The shortcut appears only in the help text; key stays unset for these buttons, and so does
    // count.
    EXPECT_FALSE(action->key);
  }
}

}  // namespace
}  // namespace korvessan
