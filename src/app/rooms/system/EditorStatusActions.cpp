/*
 * Chooses the director's next step from the pill's state and carries it out. row maps the state to
 * actions, title words them, and act performs the one pressed, mostly by closing the popover and
 * going to a room or opening a sheet. The checklist functions serve the working state, listing the
 * open turnover's notes with their progress. Nothing is stored here; each answer is worked out
 * from the film passed in.
 */
#include "app/rooms/system/EditorStatusActions.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"

namespace korvessan::EditorStatusActions {

namespace {
using C = EditorPillState::Case;

void toQuestions(FilmModel& film) {
  film.writing().setNotesTab(NotesTab::questions);
  // Without a kept cut the questions are shown in the dailies room instead of the cut room.
  open(film, film.cuts().empty() ? Room::dailies : Room::cut);
}
}  // namespace

bool noEditorYet(const FilmModel& film) {
  return !film.editorStatus() && film.cuts().empty() && !film.isPreview() && !film.runs().startsEditor();
}

Row row(const FilmModel& film) {
  const auto pill = film.queries().pill();
  switch (pill.kind) {
    case C::asks:
      return {{Action::answer}, true, false};
    case C::cant:
      return {{Action::showMe}, true, false};
    case C::readyToCut:
      return {{Action::start}, true, false};
    case C::readBackReady:
      return {{Action::openReadBack}, true, false};
    case C::notSetUp:
      return {{Action::setUp}, true, false};
    case C::waiting:
      // When the application starts the editor itself there is no request to hand over, so waiting
      // offers no action.
      if (film.runs().startsEditor()) return {};
      if (noEditorYet(film)) return {{Action::copyRequest, Action::connect}, false, false};
      return {{Action::copyRequest}, false, false};
    case C::stopped: {
      const auto current = film.runs().current();
      if (current && current->state == EditorRunState::failed) return {{Action::stopActions}, false, false};
      return {};
    }
    case C::cutReady:
      if (film.queries().assemblyAwaitsScreening()) return {{Action::watchIt}, true, false};
      // A ready cut with no assembly to screen is treated like the states that have no case of
      // their own.
      [[fallthrough]];
    default:
      if (noEditorYet(film)) return {{Action::connect}, false, true};
      return {};
  }
}

std::string title(Action action) {
  switch (action) {
    case Action::answer:
      return "Answer";
    case Action::showMe:
      return "Show me";
    case Action::watchIt:
      return "Watch it";
    case Action::start:
      return "Start";
    case Action::openReadBack:
      return "Open read-back";
    case Action::setUp:
      return "Set up…";
    case Action::copyRequest:
      return "Copy request for your editor";
    case Action::connect:
      return "Connect an editor…";
    case Action::stopActions:
      // This action has no wording of its own; the popover model flags it with "stops" in its
      // list.
      return {};
  }
  return {};
}

void open(FilmModel& film, Room room) {
  film.layers().setShowEditorPopover(false);
  film.rooms().go(room, false);
}

void act(FilmModel& film, Action action, bool& connecting) {
  switch (action) {
    case Action::answer: {
      const auto prep = film.queries().prepQuestions();
      // The prep room is chosen only if the prep questions account for the pill's whole count.
      // With 2 of 2 it opens that room; with 2 of 3 the director goes to the questions tab.
      if (prep.count == film.queries().pill().count && prep.room) return open(film, *prep.room);
      return toQuestions(film);
    }
    case Action::showMe:
      return toQuestions(film);
    case Action::watchIt:
      film.layers().setShowEditorPopover(false);
      film.screenings().watchThrough();
      return;
    case Action::start:
      film.runs().start(film.runsLink());
      film.layers().setShowEditorPopover(false);
      return;
    case Action::openReadBack:
      // The sheet shows the read-back only off the notes side: a note written
      // meanwhile for the next turnover left it there.
      if (film.writing().notesUI().cuttingSide() != CuttingSide::readBack)
        film.writing().notesUI().setCuttingSide(CuttingSide::readBack);
      film.writing().setNotesTab(NotesTab::sheet);
      return open(film, Room::cut);
    case Action::setUp:
      film.layers().setShowEditorPopover(false);
      film.state().setSheet(ActiveSheet::editorSetup);
      return;
    case Action::copyRequest:
      film.editor().copyEditorRequest();
      film.layers().setShowEditorPopover(false);
      return;
    case Action::connect:
      // Only the caller's flag changes, and the popover stays open to show the connect page.
      connecting = true;
      return;
    case Action::stopActions:
      return;
  }
}

bool showsChecklist(const FilmModel& film) {
  if (film.queries().pill().kind != C::working) return false;
  const auto open = film.queries().openTurnover();
  // An assembly has no checklist, and neither does a film without an open turnover; callers rely
  // on the latter before they dereference it.
  return open && open->kind != "assembly";
}

std::vector<ChecklistRow> checklist(const FilmModel& film, const Turnover& turnover) {
  std::vector<ChecklistRow> rows;
  for (const auto& id : turnover.noteIDs) {
    ChecklistRow row;
    row.noteID = id;
    // A note that can't be found still gets a row, so the list keeps one row for each id in the
    // turnover.
    row.number = "–";
    if (auto note = film.queries().note(id)) {
      if (note->number) row.number = std::to_string(*note->number);
      row.text = note->text;
    }
    // Without an entry the row keeps its default progress, queued.
    if (auto p = turnover.progress.find(id); p != turnover.progress.end()) row.progress = p->second;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace korvessan::EditorStatusActions
