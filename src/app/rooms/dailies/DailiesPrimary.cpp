// The Dailies room's main button: the assembly from the circled takes before
// the first cut, then a note that brings new circles into the next cut.

#include "app/rooms/dailies/DailiesPrimary.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QPointer>

#include <algorithm>
#include <set>

namespace korvessan {

namespace {

PrimaryAction mainButton(std::string title, std::optional<std::string> count, bool enabled, std::string help,
                         std::function<void()> action) {
  PrimaryAction a;
  a.title = std::move(title);
  a.count = std::move(count);
  a.enabled = enabled;
  a.help = std::move(help);
  a.action = std::move(action);
  return a;
}

// "Use my new circles in scenes 2, 5 and 7."
std::string useCirclesText(const FilmModel& film, const std::vector<TakeInfo>& circles) {
  // The set sorts the scene numbers and drops repeats, so circles in scenes 7, 2, 5 and 2 give 2,
  // 5, 7. A take whose scene is not found adds no number, and with none at all the sentence names
  // no scene.
  std::set<int64_t> numbers;
  for (const auto& take : circles)
    if (const auto scene = film.queries().scene(take.sceneID)) numbers.insert(scene->number);
  std::vector<std::string> written;
  for (int64_t n : numbers) written.push_back(std::to_string(n));
  std::string phrase;
  if (written.size() == 1) phrase = " in scene " + written.front();
  if (written.size() > 1) {
    phrase = " in scenes ";
    // The loop stops before the last number, which is joined with "and" instead: 2, 5, 7 reads "2,
    // 5 and 7", and two numbers get no comma.
    for (size_t i = 0; i + 1 < written.size(); ++i) phrase += (i ? ", " : "") + written[i];
    phrase += " and " + written.back();
  }
  return "Use my new circles" + phrase + ".";
}

// The note needs both a runtime and a basis to attach to. Without them, or when storing fails, the
// user is still taken to the notes sheet in the Cut room.
void useCircles(FilmModel& film, const std::vector<TakeInfo>& circles) {
  const std::string text = useCirclesText(film, circles);
  const auto basis = film.queries().noteBasis();
  if (film.runtime() && basis) {
    NoteFields fields;
    fields.kind = NoteKind::story;
    fields.noteState = NoteState::written;
    fields.assignNumber = true;
    if (tryStore(film, [&] {
          film.runtime()->store().notes().addComment(text, "Director", basis->sequenceID, basis->revision, basis->cutID,
                                                     std::nullopt, std::nullopt, std::nullopt, fields, std::nullopt);
        }))
      film.refresh(true);
  }
  if (film.writing().notesTab() != NotesTab::sheet) film.writing().setNotesTab(NotesTab::sheet);
  film.rooms().go(Room::cut, false);
}

}  // namespace

// The checks run in order and the first match decides. Any cut switches the button to notes for
// good reason of state alone; before that, an open turnover outranks circles, and circles outrank
// logging and missing footage.
std::optional<PrimaryAction> dailiesPrimary(FilmModel& film) {
  const int circled = film.director().circledCount();
  // The button's action can run long after this call, so it holds a guarded pointer and does
  // nothing once the film is gone.
  QPointer<FilmModel> self(&film);
  auto assemble = [self] {
    if (self) self->director().assembleFromCircles();
  };
  if (!film.cuts().empty()) {
    // Circles count as new only when made after the last turnover in the list. With that turnover
    // at 100, a circle at 100 is left out and one at 101 is in. With no turnover the boundary is
    // 0, and a take without a circle time counts as 0, so it is never new.
    const double boundary = film.turnovers().empty() ? 0 : film.turnovers().back().createdAt;
    std::vector<TakeInfo> fresh;
    for (auto& take : FilmDailies(film).dailiesLogged())
      if (take.circled && take.circledAt.value_or(0) > boundary) fresh.push_back(std::move(take));
    const bool any = !fresh.empty();
    // The action captures the list by value, so the note covers exactly the takes counted on the
    // button, even if circles change before it is pressed.
    return mainButton(
        "Use circles in next cut", std::to_string(fresh.size()), any,
        any ? "Add a note asking for your new circles (Ctrl+↩)" : "Circle a take since the last turnover first",
        [self, fresh] {
          if (self) useCircles(*self, fresh);
        });
  }
  const auto count = circled > 0 ? std::optional(std::to_string(circled)) : std::nullopt;
  // An open turnover keeps the button disabled whatever is circled, while the count of circles
  // stays visible.
  if (const auto open = film.queries().openTurnover()) {
    if (open->kind == "assembly")
      return mainButton("Assembling…", count, false, "The editor is building the assembly", assemble);
    return mainButton(circled > 0 ? "Assemble from circles" : "Assemble", count, false, "The editor is still working",
                      assemble);
  }
  if (circled > 0)
    return mainButton("Assemble from circles", count, true, "Build the first cut from your circles (Ctrl+↩)", assemble);
  // This comes before the footage check, so a film whose takes are still being logged is not told
  // to bring footage in.
  if (film.queries().isLogging())
    return mainButton("Assemble", std::nullopt, false, "The editor is still logging the takes", assemble);
  // Left to the editor with no circles, the assembly still needs takes to pick from.
  if (FilmDailies(film).dailiesLogged().empty())
    return mainButton("Assemble", std::nullopt, false, "Bring in footage first", assemble);
  return mainButton("Assemble", std::nullopt, true,
                    "The editor picks the takes. Circle any you want first (C) (Ctrl+↩)", assemble);
}

}  // namespace korvessan
