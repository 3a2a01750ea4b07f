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

}  // namespace

std::optional<PrimaryAction> FilmModel::editorPrimary() {
  if (!runs_->startsEditor()) return std::nullopt;
  if (screenings_->watchingCut()) return std::nullopt;
  const auto step = onboardingStep();
  if (step == OnboardingStep::brief) return std::nullopt;
  if (pill().kind == EditorPillState::Case::readyToCut)
    return button("Start the editor", "play.fill", "Start the editor (Ctrl+↩)", [this] { runs_->start(*this); });
  const auto current = runs_->current();
  if (current && current->state == EditorRunState::failed && room_ == Room::cut && !step && current->turnoverID) {
    const auto open = openTurnover();
    if (open && open->id == *current->turnoverID)
      return button("Try again", "arrow.uturn.backward", "Start the editor again where it stopped (Ctrl+↩)",
                    [this] { runs_->retry(*this, "Try again. Continue where you stopped."); });
  }
  return std::nullopt;
}

std::optional<PrimaryAction> FilmModel::primaryAction() {
  if (auto editor = editorPrimary()) return editor;
  if (auto step = onboardingStep()) return onboardingPrimary(*step);
  if (assemblyAwaitsScreening() && !screenings_->watchingCut())
    return button("Watch the assembly", "play.fill", "Watch the assembly through (Ctrl+↩)",
                  [this] { screenings_->watchThrough(); });
  switch (room_) {
    case Room::script:
      return scriptPrimary();
    case Room::breakdown:
      return breakdownPrimary();
    case Room::dailies:
      return dailiesPrimary();
    case Room::cut:
      if (screenings_->watchingCut()) return std::nullopt;
      return cutPrimary();
    case Room::finish:
      return finishPrimary();
  }
  return std::nullopt;
}

// The rooms, onboarding and their buttons come with their own subsystems.
std::optional<PrimaryAction> FilmModel::onboardingPrimary(OnboardingStep) {
  return std::nullopt;
}
std::optional<PrimaryAction> FilmModel::scriptPrimary() {
  return std::nullopt;
}
std::optional<PrimaryAction> FilmModel::breakdownPrimary() {
  return std::nullopt;
}
std::optional<PrimaryAction> FilmModel::dailiesPrimary() {
  return std::nullopt;
}
std::optional<PrimaryAction> FilmModel::finishPrimary() {
  return std::nullopt;
}

}  // namespace korvessan
