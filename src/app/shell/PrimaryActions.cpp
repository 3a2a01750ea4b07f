// The film window's one main button, chosen in one place.
#include "app/models/FilmModel.hpp"

namespace korvessan {

namespace {

PrimaryAction button(std::string title, std::string icon, std::string help, std::function<void()> action) {
  PrimaryAction a;
  a.title = std::move(title);
  a.icon = std::move(icon);
  a.enabled = true;
  a.help = std::move(help);
  a.action = std::move(action);
  return a;
}

// The editor's own button comes first.
std::optional<PrimaryAction> editorPrimary(FilmModel& film) {
  if (!film.runs().startsEditor()) return std::nullopt;
  if (film.screenings().watchingCut()) return std::nullopt;
  const auto step = film.rooms().onboardingStep();
  if (step == OnboardingStep::brief) return std::nullopt;
  if (film.queries().pill().kind == EditorPillState::Case::readyToCut)
    return button("Start the editor", "play.fill", "Start the editor (Ctrl+↩)",
                  [&film] { film.runs().start(film.runsLink()); });
  const auto current = film.runs().current();
  if (current && current->state == EditorRunState::failed && film.room() == Room::cut && !step && current->turnoverID) {
    const auto open = film.queries().openTurnover();
    if (open && open->id == *current->turnoverID)
      return button("Try again", "arrow.uturn.backward", "Start the editor again where it stopped (Ctrl+↩)",
                    [&film] { film.runs().retry(film.runsLink(), "Try again. Continue where you stopped."); });
  }
  return std::nullopt;
}

// The rooms' and onboarding's buttons come with their own subsystems.
std::optional<PrimaryAction> onboardingPrimary(OnboardingStep) {
  return std::nullopt;
}
std::optional<PrimaryAction> roomPrimary(Room) {
  return std::nullopt;
}

}  // namespace

std::optional<PrimaryAction> FilmModel::primaryAction() {
  if (auto editor = editorPrimary(*this)) return editor;
  if (auto step = rooms_->onboardingStep()) return onboardingPrimary(*step);
  if (queries_.assemblyAwaitsScreening() && !screenings_->watchingCut())
    return button("Watch the assembly", "play.fill", "Watch the assembly through (Ctrl+↩)",
                  [this] { screenings_->watchThrough(); });
  switch (room()) {
    case Room::script:
      return roomPrimary(Room::script);
    case Room::breakdown:
      return roomPrimary(Room::breakdown);
    case Room::dailies:
      return roomPrimary(Room::dailies);
    case Room::cut:
      if (screenings_->watchingCut()) return std::nullopt;
      return cutPrimary();
    case Room::finish:
      return roomPrimary(Room::finish);
  }
  return std::nullopt;
}

}  // namespace korvessan
