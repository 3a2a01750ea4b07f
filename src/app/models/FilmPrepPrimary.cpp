// The script and the breakdown rooms' main button.
#include "app/models/FilmModel.hpp"
#include "core/store/PrepStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// Notes that would go over: spaces and tabs alone don't count.
int notesWithText(const std::vector<PrepNote>& notes) {
  // Counts a note as soon as its text holds one character other than a space or tab. An empty text
  // finds nothing and is left out too, so the texts "", " \t" and "tighter" count as 1.
  return int(std::count_if(notes.begin(), notes.end(), [](const PrepNote& note) {
    return note.text.find_first_not_of(" \t") != std::string::npos;
  }));
}

// A turn-over or an OK: the store's own change and event, then the film again.
std::function<void()> storeAction(FilmModel& film, std::function<void(PrepStore)> call) {
  // The returned action keeps a reference to the film, so it must not outlive it. The runtime is
  // looked up when the button is pressed, not when it is built, and without one the press does
  // nothing, not even a refresh.
  return [&film, call = std::move(call)] {
    ToolRuntime* runtime = film.runtime();
    if (!runtime) return;
    // `call` gets the prep store at press time, inside `tryStore`, and the refresh comes after it
    // so that the film is read again once the change has been made.
    tryStore(film, [&] { call(runtime->store().prep()); });
    film.refresh(true);
  };
}

// An empty run matches no job, so callers can pass the active or held run without testing it
// first.
bool runOf(const std::optional<EditorRun>& run, EditorJob job) {
  return run && run->job == job;
}

}  // namespace

// Picks the button by the first case that holds: no script, notes to send, a script not yet OK'd,
// then an OK'd one. Notes are tested before the OK, so a script with open notes offers "Turn over"
// whether or not it is OK'd.
std::optional<PrimaryAction> FilmPrep::scriptPrimary() {
  FilmModel& film = film_;
  const auto& script = film.script();
  if (!script)
    return PrimaryAction::button("Bring in a script…", "doc.text", "Choose the script to start from (Ctrl+↩)",
                                 [&film] { film.prep().chooseScript(std::nullopt); });
  if (const int notes = notesWithText(script->openNotes())) {
    auto a = PrimaryAction::button("Turn over", "arrow.right", "Send your notes on the script to the editor (Ctrl+↩)",
                                   storeAction(film, [](PrepStore prep) { prep.turnOverScriptNotes(); }));
    a.count = std::to_string(notes);
    return a;
  }
  if (!script->isOK()) {
    auto a =
        PrimaryAction::button("OK script", "checkmark", "", storeAction(film, [](PrepStore prep) { prep.okScript(); }));
    // Rows without a picture are tested before questions, because their early return sets both the
    // help text and the disabled state. With 3 rows of which 1 is empty, the button stays off and
    // says "1 row has no picture yet".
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
    // A held script job blocks the OK just as a running one does, and so does any open question
    // from the editor.
    a.enabled =
        !asking && !runOf(film.runs().active(), EditorJob::script) && !runOf(film.runs().held(), EditorJob::script);
    return a;
  }
  return PrimaryAction::button("Open Breakdown", "list.bullet.rectangle",
                               "The breakdown of the script you OK’d (Ctrl+↩)",
                               [&film] { film.rooms().go(Room::breakdown); });
}

// Works down the same ladder as the script's button, then carries on into the shoot: footage,
// dailies or the assembly. Without a breakdown it returns nothing, so the room has no main button.
std::optional<PrimaryAction> FilmPrep::breakdownPrimary() {
  FilmModel& film = film_;
  const auto& breakdown = film.breakdown();
  if (!breakdown) return std::nullopt;
  if (const int notes = notesWithText(breakdown->openNotes())) {
    auto a =
        PrimaryAction::button("Turn over", "arrow.right", "Send your notes on the breakdown to the editor (Ctrl+↩)",
                              storeAction(film, [](PrepStore prep) { prep.turnOverBreakdownNotes(); }));
    a.count = std::to_string(notes);
    return a;
  }
  if (!breakdown->isOK()) {
    auto a = PrimaryAction::button("OK breakdown", "checkmark", "Shot numbers become slates (Ctrl+↩)",
                                   storeAction(film, [](PrepStore prep) { prep.okBreakdown(); }));
    // A breakdown without shots has nothing to OK, and one the editor is still working on could
    // change under the director.
    a.enabled = !breakdown->shots.empty() && !runOf(film.runs().active(), EditorJob::breakdown);
    return a;
  }
  const auto coverage = shotCoverage();
  // A single shot with the `got` case is enough to move past this step. An empty coverage also
  // passes `none_of`, so it asks for footage too.
  if (std::none_of(coverage.begin(), coverage.end(),
                   [](const auto& entry) { return entry.second.kind == ShotCoverage::Case::got; })) {
    auto a = PrimaryAction::button("Bring footage", "square.and.arrow.down",
                                   "Bring footage after each day of shooting (Ctrl+↩)",
                                   [&film] { film.imports().chooseFootage(false); });
    // The file panel picks files or a folder, never both at once.
    a.choices = {{"Bring Footage…", a.action},
                 {"Bring a Folder of Footage…", [&film] { film.imports().chooseFootage(true); }}};
    return a;
  }
  // Once a cut is kept, the assembly is no longer offered and the button leads to the takes.
  if (!film.cuts().empty())
    return PrimaryAction::button("Open Dailies", "square.grid.2x2", "Your takes (Ctrl+↩)",
                                 [&film] { film.rooms().go(Room::dailies); });
  const int circled = film.director().circledCount();
  const bool logging = film.queries().isLogging();
  auto a = PrimaryAction::button(circled > 0 ? "Assemble from circles" : "Assemble", "square.grid.2x2",
                                 circled > 0 ? "Build the assembly from your circled takes (Ctrl+↩)"
                                 : logging   ? "The editor is still logging the takes"
                                           : "The editor picks each shot’s take. Circle any you want in Dailies first",
                                 [&film] { film.director().assembleFromCircles(); });
  // Circled takes lift the wait for logging: 3 circled while logging is enabled, 0 circled while
  // logging is not. An open turnover blocks both.
  a.enabled = !film.queries().openTurnover() && (circled > 0 || !logging);
  return a;
}

}  // namespace korvessan
