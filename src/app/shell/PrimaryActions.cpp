// The film window's one main button, chosen in one place.
#include "app/models/FilmModel.hpp"
#include "app/rooms/cut/CutPrimary.hpp"
#include "app/rooms/dailies/DailiesPrimary.hpp"
#include "app/rooms/finish/FinishRoom.hpp"
#include "app/rooms/onboarding/OnboardingPrimary.hpp"
#include "core/store/PrepStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>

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

// Notes that would go over: spaces and tabs alone don't count.
int notesWithText(const std::vector<PrepNote>& notes) {
  return int(std::count_if(notes.begin(), notes.end(), [](const PrepNote& note) {
    return note.text.find_first_not_of(" \t") != std::string::npos;
  }));
}

// A turn-over or an OK: the store's own change and event, then the film again.
std::function<void()> storeAction(FilmModel& film, std::function<void(PrepStore)> call) {
  return [&film, call = std::move(call)] {
    ToolRuntime* runtime = film.runtime();
    if (!runtime) return;
    tryStore(film, [&] { call(runtime->store().prep()); });
    film.refresh(true);
  };
}

bool runOf(const std::optional<EditorRun>& run, EditorJob job) {
  return run && run->job == job;
}

}  // namespace

std::optional<PrimaryAction> FilmPrep::scriptPrimary() {
  FilmModel& film = film_;
  const auto& script = film.script();
  if (!script)
    return button("Bring in a script…", "doc.text", "Choose the script to start from (Ctrl+↩)",
                  [&film] { film.prep().chooseScript(std::nullopt); });
  if (const int notes = notesWithText(script->openNotes())) {
    auto a = button("Turn over", "arrow.right", "Send your notes on the script to the editor (Ctrl+↩)",
                    storeAction(film, [](PrepStore prep) { prep.turnOverScriptNotes(); }));
    a.count = std::to_string(notes);
    return a;
  }
  if (!script->isOK()) {
    auto a = button("OK script", "checkmark", "", storeAction(film, [](PrepStore prep) { prep.okScript(); }));
    const auto empty =
        std::count_if(script->rows.begin(), script->rows.end(), [](const AVRow& row) { return row.picture.isEmpty(); });
    if (empty > 0) {
      a.enabled = false;
      a.help =
          empty == 1 ? std::string("1 row has no picture yet") : std::to_string(empty) + " rows have no picture yet";
      return a;
    }
    const bool asking = !script->openQuestions().empty();
    a.help = asking ? "The editor has a question" : "Ready to break down (Ctrl+↩)";
    a.enabled =
        !asking && !runOf(film.runs().active(), EditorJob::script) && !runOf(film.runs().held(), EditorJob::script);
    return a;
  }
  return button("Open Breakdown", "list.bullet.rectangle", "The breakdown of the script you OK’d (Ctrl+↩)",
                [&film] { film.rooms().go(Room::breakdown); });
}

std::optional<PrimaryAction> FilmPrep::breakdownPrimary() {
  FilmModel& film = film_;
  const auto& breakdown = film.breakdown();
  if (!breakdown) return std::nullopt;
  if (const int notes = notesWithText(breakdown->openNotes())) {
    auto a = button("Turn over", "arrow.right", "Send your notes on the breakdown to the editor (Ctrl+↩)",
                    storeAction(film, [](PrepStore prep) { prep.turnOverBreakdownNotes(); }));
    a.count = std::to_string(notes);
    return a;
  }
  if (!breakdown->isOK()) {
    auto a = button("OK breakdown", "checkmark", "Shot numbers become slates (Ctrl+↩)",
                    storeAction(film, [](PrepStore prep) { prep.okBreakdown(); }));
    a.enabled = !breakdown->shots.empty() && !runOf(film.runs().active(), EditorJob::breakdown);
    return a;
  }
  const auto coverage = shotCoverage();
  if (std::none_of(coverage.begin(), coverage.end(),
                   [](const auto& entry) { return entry.second.kind == ShotCoverage::Case::got; })) {
    auto a = button("Bring footage", "square.and.arrow.down", "Bring footage after each day of shooting (Ctrl+↩)",
                    [&film] { film.imports().chooseFootage(false); });
    // The file panel picks files or a folder, never both at once.
    a.choices = {{"Bring Footage…", a.action},
                 {"Bring a Folder of Footage…", [&film] { film.imports().chooseFootage(true); }}};
    return a;
  }
  if (!film.cuts().empty())
    return button("Open Dailies", "square.grid.2x2", "Your takes (Ctrl+↩)",
                  [&film] { film.rooms().go(Room::dailies); });
  const int circled = film.director().circledCount();
  const bool logging = film.queries().isLogging();
  auto a = button(circled > 0 ? "Assemble from circles" : "Assemble", "square.grid.2x2",
                  circled > 0 ? "Build the assembly from your circled takes (Ctrl+↩)"
                  : logging   ? "The editor is still logging the takes"
                              : "The editor picks each shot’s take. Circle any you want in Dailies first",
                  [&film] { film.director().assembleFromCircles(); });
  a.enabled = !film.queries().openTurnover() && (circled > 0 || !logging);
  return a;
}

std::optional<PrimaryAction> FilmModel::primaryAction() {
  if (auto editor = editorPrimary(*this)) return editor;
  if (auto step = rooms_->onboardingStep()) return onboardingPrimary(*this, *step);
  if (queries_.assemblyAwaitsScreening() && !screenings_->watchingCut())
    return button("Watch the assembly", "play.fill", "Watch the assembly through (Ctrl+↩)",
                  [this] { screenings_->watchThrough(); });
  switch (room()) {
    case Room::script:
      return prep_->scriptPrimary();
    case Room::breakdown:
      return prep_->breakdownPrimary();
    case Room::dailies:
      return dailiesPrimary(*this);
    case Room::cut:
      if (screenings_->watchingCut()) return std::nullopt;
      return CutPrimary::primary(*this);
    case Room::finish:
      return FinishRoom::finishPrimary(*this);
  }
  return std::nullopt;
}

}  // namespace korvessan
