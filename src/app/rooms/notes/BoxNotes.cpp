/*
 * Turns a dragged rectangle into a stored box on a note, either a new draft or the selected note's
 * box moved. finishBox() chooses between the two; both paths straighten the rectangle, write
 * through the store, refresh the model and then register an undo step. Store errors become the
 * model's error text instead of leaving these functions as exceptions.
 */
#include "app/rooms/notes/BoxNotes.hpp"

#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan::BoxNotes {

namespace {

FrameRegion standardised(const FractionRect& r) {
  return FrameRegion{std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), std::abs(r.width),
                     std::abs(r.height)};
}

// A box may move only before its note is handed over or after it is reopened, and never on an
// outside note.
bool mayChange(const ReviewComment& note) {
  const auto state = note.lifecycle();
  return (state == NoteState::draft || state == NoteState::written || state == NoteState::reopened) &&
         !note.isOutside();
}

void editBox(FilmModel& model, const std::string& id, const FrameRegion& box) {
  if (!model.runtime()) return;
  try {
    // The outer optional says that the box is being changed and the inner one holds its new value;
    // the plain nullopts leave the other fields out of the edit.
    model.runtime()->store().turnovers().editNote(
        id, std::nullopt, std::nullopt, std::optional<std::optional<FrameRegion>>(std::in_place, box), std::nullopt);
  } catch (const std::exception& e) {
    model.state().setError(std::string(e.what()));
  }
  model.refresh(true);
}

}  // namespace

void markBox(FilmModel& model, const FractionRect& box) {
  if (!model.runtime() || (!model.playback().displayed() && !model.project())) return;
  const auto seq = model.queries().sequence();
  double duration = 0;
  double frame = 1.0 / 24;
  if (seq) {
    // A length that isn't finite counts as 0, which puts the note at 0.
    const double length = seq->duration().seconds();
    duration = std::isfinite(length) ? length : 0;
    if (seq->frameRate.numerator > 0 && seq->frameRate.denominator > 0)
      frame = double(seq->frameRate.denominator) / double(seq->frameRate.numerator);
  }
  // Never after the last frame, so the moment lies inside the cut.
  const double latest = std::max(duration - frame, 0.0);
  // A 10 s cut at 24 frames a second has its last frame at about 9.958 s, so a playhead at 10 s is
  // pulled back to that.
  const double at = std::max(std::min(latest, model.playback().position()), 0.0);
  NoteFields fields;
  fields.noteState = NoteState::draft;
  fields.assignNumber = true;
  const auto basis = model.queries().noteBasis();
  if (!basis) return;
  ReviewComment marked;
  try {
    marked = model.runtime()->store().notes().addComment("", "Director", basis->sequenceID, basis->revision,
                                                         basis->cutID, std::nullopt, MediaTime::fromSeconds(at),
                                                         standardised(box), fields, std::nullopt);
  } catch (const std::exception& e) {
    model.state().setError(std::string(e.what()));
    return;
  }
  model.refresh(true);
  model.registerUndo("Draw a Box", [id = marked.id](FilmModel& m) { m.screenings().dropNote(id); });
  // The refreshed note is preferred, with the store's own answer used if the film doesn't list it.
  model.writing().made(model.queries().note(marked.id).value_or(marked));
}

void finishBox(FilmModel& model, bool isNew) {
  if (!model.writing().region()) return;
  // Copied out because setRegion() below clears the live box.
  const FractionRect dragged = *model.writing().region();
  if (isNew || model.writing().drawingRegion()) {
    markBox(model, dragged);
    return;
  }
  model.writing().setRegion(std::nullopt);
  const auto selected = model.queries().note(model.writing().selectedNoteID());
  if (!model.writing().selectedAnchorEditable() || !selected || !selected->region || !mayChange(*selected) ||
      !model.runtime())
    return;
  const FrameRegion moved = standardised(dragged);
  const FrameRegion former = *selected->region;
  // A drag that ends where it began writes nothing and adds no undo step.
  if (moved.x == former.x && moved.y == former.y && moved.width == former.width && moved.height == former.height)
    return;
  editBox(model, selected->id, moved);
  // Undo goes through editBox(), which registers no step of its own.
  model.registerUndo("Move Box", [id = selected->id, former](FilmModel& m) { editBox(m, id, former); });
}

// Numbers 2 and 5 give 6, so gaps aren't filled; with no numbered notes the answer is 1.
int64_t nextNoteNumber(const FilmModel& model) {
  int64_t highest = 0;
  for (const auto& n : model.notes())
    if (n.number) highest = std::max(highest, *n.number);
  return highest + 1;
}

// The first match wins, from the most specific anchor to the loosest: a note with both a box and a
// time shows the box's symbol.
std::string anchorIcon(const ReviewComment& note) {
  if (note.scriptAction) {
    switch (note.scriptAction->gesture) {
      case ScriptGesture::strike:
        return "strikethrough";
      case ScriptGesture::hold:
        return "curlybraces";
      case ScriptGesture::move:
        return "arrow.up.and.down";
      case ScriptGesture::reading:
        return "quote.opening";
    }
  }
  if (note.region) return "viewfinder";
  if (note.range) return "arrow.left.and.right";
  if (note.time) return "mappin";
  if (note.sceneID) return "film";
  return "text.bubble";
}

}  // namespace korvessan::BoxNotes
