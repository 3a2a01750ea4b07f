/*
 * Chooses the main button from the onboarding step and what the film holds, and carries the film
 * into the Dailies room once onboarding ends. The session, project and dailies are read at the
 * moment of the call, so a button's enabled state and help go stale when they change and must be
 * asked for again. The callbacks run later, on a click, and the one for dailies ends in
 * openDailiesFromLogging.
 */
#include "app/rooms/onboarding/OnboardingPrimary.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/OnboardingSession.hpp"

#include <QPointer>

#include <algorithm>
#include <functional>

namespace korvessan {

namespace {

// One flag picks both the state and the help, so a disabled button tells what is still lacking.
PrimaryAction action(std::string title, std::optional<std::string> icon, bool enabled, std::string on, std::string off,
                     std::function<void()> run) {
  PrimaryAction a;
  a.title = std::move(title);
  a.icon = std::move(icon);
  a.enabled = enabled;
  a.help = enabled ? std::move(on) : std::move(off);
  a.action = std::move(run);
  return a;
}

}  // namespace

std::optional<PrimaryAction> onboardingPrimary(FilmModel& film, OnboardingStep step) {
  OnboardingSession& session = OnboardingSession::of(film);
  // The button may outlive the session; the pointer then turns null and a click does nothing.
  QPointer<OnboardingSession> held(&session);
  if (step == OnboardingStep::brief)
    return action("Continue", std::nullopt, session.canContinue(),
                  "Save the brief, then bring in a script or footage (Ctrl+↩)",
                  "Give the film a title, one sentence and how it should feel first", [held] {
                    if (held) held->continueBrief();
                  });
  // Tested ahead of the pending imports: a film with one asset gets "Open Dailies" even while more
  // files wait.
  if (film.project() && !film.project()->assets.empty()) {
    QPointer<FilmModel> self(&film);
    return action("Open Dailies", "square.grid.2x2", !film.dailies().scenes.empty(),
                  "Start circling takes; logging carries on (Ctrl+↩)", "Opens once the editor has found a scene",
                  [self] {
                    if (self) openDailiesFromLogging(*self, std::nullopt);
                  });
  }
  return action("Start logging", std::nullopt, !session.pending().empty(), "Start logging now (Ctrl+↩)",
                "Bring in a script, or drop footage, first", [held] {
                  if (held) held->importPending();
                });
}

void openDailiesFromLogging(FilmModel& film, const std::optional<std::string>& scene) {
  film.layers().setOnboardingDismissed(true);
  std::optional<std::string> chosen = scene;
  if (!chosen) {
    const auto& scenes = film.dailies().scenes;
    // min_element keeps the first of equal numbers.
    auto lowest = std::min_element(scenes.begin(), scenes.end(),
                                   [](const DailiesScene& a, const DailiesScene& b) { return a.number < b.number; });
    // Scenes numbered 3, 1, 1 give the second entry; with no scenes the selection is cleared.
    if (lowest != scenes.end()) chosen = lowest->id;
  }
  film.layers().setSelectedSceneID(chosen);
  film.layers().setOpenTakeID(std::nullopt);
  film.rooms().go(Room::dailies, false);
}

}  // namespace korvessan
