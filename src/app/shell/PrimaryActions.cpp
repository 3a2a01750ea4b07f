// The film window's one main button, chosen in one place.
#include "app/shell/PrimaryActions.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/cut/CutPrimary.hpp"
#include "app/rooms/dailies/DailiesPrimary.hpp"
#include "app/rooms/finish/FinishRoom.hpp"
#include "app/rooms/onboarding/OnboardingPrimary.hpp"

namespace korvessan {

namespace {

// The editor's own button comes first.
std::optional<PrimaryAction> editorPrimary(FilmModel& film) {
  // An empty answer in this function doesn't hide the button: it passes the choice on to the later
  // rules in `primary`.
  if (!film.runs().startsEditor()) return std::nullopt;
  if (film.screenings().watchingCut()) return std::nullopt;
  const auto step = film.rooms().onboardingStep();
  if (step == OnboardingStep::brief) return std::nullopt;
  // The closures here and below hold the film by reference, so an action must not be run after its
  // film is gone.
  if (film.queries().pill().kind == EditorPillState::Case::readyToCut)
    return PrimaryAction::button("Start the editor", "play.fill", "Start the editor (Ctrl+↩)",
                                 [&film] { film.runs().start(film.runsLink()); });
  const auto current = film.runs().current();
  // A retry is tied to the turnover the failed run was for. If that run belongs to turnover A and
  // B is now open, the ids differ and the room's own button shows instead.
  if (current && current->state == EditorRunState::failed && film.room() == Room::cut && !step && current->turnoverID) {
    const auto open = film.queries().openTurnover();
    if (open && open->id == *current->turnoverID)
      return PrimaryAction::button(
          "Try again", "arrow.uturn.backward", "Start the editor again where it stopped (Ctrl+↩)",
          [&film] { film.runs().retry(film.runsLink(), "Try again. Continue where you stopped."); });
  }
  return std::nullopt;
}

}  // namespace

std::optional<PrimaryAction> PrimaryActions::primary(FilmModel& film) {
  if (auto editor = editorPrimary(film)) return editor;
  // Ends the search during onboarding: whatever this gives is final, and no room's button stands
  // in for it.
  if (auto step = film.rooms().onboardingStep()) return onboardingPrimary(film, *step);
  if (film.queries().assemblyAwaitsScreening() && !film.screenings().watchingCut())
    return PrimaryAction::button("Watch the assembly", "play.fill", "Watch the assembly through (Ctrl+↩)",
                                 [&film] { film.screenings().watchThrough(); });
  switch (film.room()) {
    case Room::script:
      return film.prep().scriptPrimary();
    case Room::breakdown:
      return film.prep().breakdownPrimary();
    case Room::dailies:
      return dailiesPrimary(film);
    case Room::cut:
      // The editor's and the assembly's buttons have already stood back while a cut is watched;
      // this leaves the cut room with none, while the other rooms keep theirs.
      if (film.screenings().watchingCut()) return std::nullopt;
      return CutPrimary::primary(film);
    case Room::finish:
      return FinishRoom::finishPrimary(film);
  }
  // The switch has no default, so a compiler can point out a room that was not given a case.
  return std::nullopt;
}

}  // namespace korvessan
