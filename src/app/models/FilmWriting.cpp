// Where notes sit: the box and stretch tools, notes on the whole cut or a
// scene, and what the strip and the picture show of the selected note.

#include "app/models/FilmWriting.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/models/Observed.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// An anchor may change only before hand-over or after a reopening, and never on an outside note.
bool mayChange(const ReviewComment& note) {
  const auto state = note.lifecycle();
  return (state == NoteState::draft || state == NoteState::written || state == NoteState::reopened) &&
         !note.isOutside();
}

// The cut's length and one frame, in seconds: a stretch lies inside the one
// and is never shorter than the other.
struct CutSpan {
  // With no sequence the length stays 0, so stretches clamped to it come out shorter than a frame
  // and are turned down.
  double duration = 0;
  double frame = 1.0 / 24;
};

// A length that isn't finite counts as 0, and a frame rate with a zero or negative part leaves the
// frame at 1/24 s. A rate of 25/1 gives 1/25 = 0.04 s.
CutSpan spanOf(const std::optional<Sequence>& seq) {
  CutSpan span;
  if (!seq) return span;
  const double length = seq->duration().seconds();
  span.duration = std::isfinite(length) ? length : 0;
  if (seq->frameRate.numerator > 0 && seq->frameRate.denominator > 0)
    span.frame = double(seq->frameRate.denominator) / double(seq->frameRate.numerator);
  return span;
}

}  // namespace

FilmWriting::FilmWriting(FilmModel& film) : film_(film) {}

// The field is written before told runs, so a slot called directly by the signal already reads the
// new value.
template <class T>
void FilmWriting::assign(T& field, T value, void (FilmWriting::*signal)()) {
  if (observed::same(field, value)) {
    field = std::move(value);
    return;
  }
  field = std::move(value);
  told(signal);
}

void FilmWriting::told(void (FilmWriting::*signal)()) {
  Q_EMIT(this->*signal)();
  film_.partChanged();
}

void FilmWriting::setDraftText(std::string value) {
  assign(draftText_, std::move(value), &FilmWriting::draftTextChanged);
}
void FilmWriting::setDraftKind(std::optional<NoteKind> value) {
  assign(draftKind_, value, &FilmWriting::draftKindChanged);
}
void FilmWriting::setRangeSelection(std::optional<CutStretch> value) {
  assign(rangeSelection_, value, &FilmWriting::rangeSelectionChanged);
}
void FilmWriting::setRegion(std::optional<FractionRect> value) {
  assign(region_, value, &FilmWriting::regionChanged);
}
void FilmWriting::setDrawingRegion(bool value) {
  assign(drawingRegion_, value, &FilmWriting::drawingRegionChanged);
}
void FilmWriting::setDrawingStretch(bool value) {
  assign(drawingStretch_, value, &FilmWriting::drawingStretchChanged);
}
// An unchanged value tells nothing, which is why callers wanting focus pass the current count plus
// one.
void FilmWriting::setComposerFocus(int value) {
  assign(composerFocus_, value, &FilmWriting::composerFocusChanged);
}
void FilmWriting::setNotesTab(NotesTab value) {
  assign(notesTab_, value, &FilmWriting::notesTabChanged);
}
// Only the selection moves here; select also saves open words, leaves the tools and seeks to the
// note.
void FilmWriting::setSelectedNoteID(std::optional<std::string> value) {
  assign(selectedNoteID_, std::move(value), &FilmWriting::selectedNoteIDChanged);
}
void FilmWriting::setShowDropped(bool value) {
  assign(showDropped_, value, &FilmWriting::showDroppedChanged);
}

// Open words are saved and the film paused first, so the box is drawn over a still picture.
void FilmWriting::beginRegion() {
  film_.writing().saveWriting(false);
  if (film_.playback().player()) film_.playback().player()->pause();
  film_.playback().setPlaying(false);
  film_.writing().setNotesTab(NotesTab::sheet);
  // This switches both tools off, so it has to come before the one wanted is switched on; it also
  // keeps the two from being on together.
  cancelDrawing();
  setDrawingRegion(true);
}

void FilmWriting::beginStretch() {
  film_.writing().saveWriting(false);
  if (film_.playback().player()) film_.playback().player()->pause();
  film_.playback().setPlaying(false);
  film_.writing().setNotesTab(NotesTab::sheet);
  cancelDrawing();
  setDrawingStretch(true);
}

// stripRange puts the highlight first, so clearing it lets the drawn stretch or the selected
// note's own show again.
void FilmWriting::endStripHighlight() {
  film_.writing().notesUI().setStripHighlight(std::nullopt);
}

// Ends a drag on the strip. It moves the selected note's stretch only when the drag isn't new, the
// stretch tool is off and that note is editable with a range; otherwise it makes a new note.
void FilmWriting::finishStretch(bool isNew) {
  if (!rangeSelection_) return;
  // A copy, because clearing rangeSelection_ below would empty the value a reference pointed to.
  const CutStretch dragged = *rangeSelection_;
  if (!isNew && !drawingStretch_ && selectedAnchorEditable()) {
    auto selected = film_.queries().note(film_.writing().selectedNoteID());
    if (selected && selected->range && film_.runtime()) {
      setRangeSelection(std::nullopt);
      moveStretch(*selected, dragged);
      return;
    }
  }
  markStretch(dragged, true);
}

void FilmWriting::moveStretch(const ReviewComment& note, CutStretch to) {
  if (!note.range || !film_.runtime()) return;
  // A move keeps to the cut as a new stretch does; one left under a frame
  // leaves the note where it was.
  const CutSpan span = spanOf(film_.queries().sequence());
  // In a 10 s cut, a drag to 9–12 is stored as 9–10, while 11–12 becomes 11–10, a negative length,
  // and the note stays where it was.
  const double lower = std::max(to.lower, 0.0);
  const double upper = std::min(to.upper, span.duration);
  const MediaRange moved(MediaTime::fromSeconds(lower), MediaTime::fromSeconds(upper - lower));
  // A frame less a hair: a stretch cut to one frame by the playhead's
  // arithmetic is still a frame long.
  if (!(moved.duration.seconds() >= span.frame - 1e-9)) return;
  // Kept by value because the undo step runs later, when the note already carries the new range.
  const MediaRange former = *note.range;
  // Dropped where it already is: nothing to store and nothing to undo.
  if (std::abs(former.start.seconds() - lower) < 1e-6 &&
      std::abs(former.start.seconds() + former.duration.seconds() - upper) < 1e-6)
    return;
  try {
    // Only the last argument, the range, is filled; the note's words, kind and box are not part of
    // this edit.
    film_.runtime()->store().turnovers().editNote(note.id, std::nullopt, std::nullopt, std::nullopt, moved);
  } catch (const std::exception& e) {
    film_.state().setError(std::string(e.what()));
    film_.refresh(true);
    return;
  }
  film_.refresh(true);
  // Registered only after the store took the edit, so a refused move leaves no undo step. The
  // runtime is looked up again because the step runs later.
  film_.registerUndo("Move Stretch", [id = note.id, former](FilmModel& model) {
    if (!model.runtime()) return;
    try {
      model.runtime()->store().turnovers().editNote(id, std::nullopt, std::nullopt, std::nullopt, former);
    } catch (const std::exception& e) {
      model.state().setError(std::string(e.what()));
    }
    model.refresh(true);
  });
}

// Makes an empty draft note over a stretch. With open it goes on to made, which may open the
// composer; without, the note is only selected. The first test also turns away NaN bounds, since
// comparisons with NaN are false.
void FilmWriting::markStretch(CutStretch range, bool open) {
  if (!(range.upper >= range.lower) || !film_.runtime()) return;
  const auto basis = film_.queries().noteBasis();
  const auto seq = film_.queries().sequence();
  if (!seq || !basis) return;
  const CutSpan span = spanOf(seq);
  const double lower = std::max(range.lower, 0.0);
  const double upper = std::min(range.upper, span.duration);
  // A click without a drag, say 3–3, has length 0 and makes no note.
  if (upper - lower < span.frame) return;
  NoteFields fields;
  fields.noteState = NoteState::draft;
  ReviewComment made;
  try {
    made = film_.runtime()->store().notes().addComment(
        "", "Director", basis->sequenceID, basis->revision, basis->cutID,
        MediaRange(MediaTime::fromSeconds(lower), MediaTime::fromSeconds(upper - lower)), std::nullopt, std::nullopt,
        fields);
  } catch (const std::exception& e) {
    // A refused note changes nothing else: the drawn stretch stays to try again.
    film_.state().setError(std::string(e.what()));
    return;
  }
  // Cleared only now that the note is stored; the strip then shows the note's own range instead of
  // the drawn one.
  setRangeSelection(std::nullopt);
  setDrawingStretch(false);
  film_.refresh(true);
  film_.registerUndo("Mark a Stretch", [id = made.id](FilmModel& model) { model.screenings().dropNote(id); });
  if (open) {
    // The local variable hides the method of the same name, hence this->. The note as re-read is
    // preferred, with the store's returned copy as fallback if the refresh didn't bring it in.
    this->made(film_.queries().note(made.id).value_or(made));
    return;
  }
  // Only selected: the words being written are kept, and the new note waits.
  if (notesUI().editingNoteID()) saveWriting(false);
  setNotesTab(NotesTab::sheet);
  cancelDrawing();
  // Set directly rather than through select, which would pause the film and seek to the note's
  // start.
  setSelectedNoteID(made.id);
  // selectAdjacentNote looks at the selected answer before the selected note, so a leftover answer
  // would make it step from the wrong place.
  film_.changes().setSelectedAnswerNoteID(std::nullopt);
}

// Sets the start or end of the selected stretch to the playhead. For a stretch of 4–8 and a
// playhead at 5, start gives 5–8 and end gives 4–5. At 9, start would leave 8 − 9 = −1 s, so a new
// stretch 9–11 is marked instead, cut off at the film's end.
void FilmWriting::setStretchEdge(bool start) {
  const CutSpan span = spanOf(film_.queries().sequence());
  // The playhead is held within the cut, so neither edge can land outside it.
  const double t = std::min(std::max(film_.playback().position(), 0.0), span.duration);
  const auto selected = film_.queries().note(selectedNoteID());
  if (selected && selected->range && selectedAnchorEditable()) {
    const double s = selected->range->start.seconds();
    const double e = s + selected->range->duration.seconds();
    const double length = start ? e - t : t - s;
    if (length >= span.frame - 1e-9) {
      // Moving the stretch stores it on the note, with its undo step; a
      // tool that is on stays on.
      moveStretch(*selected, start ? CutStretch{t, e} : CutStretch{s, t});
      return;
    }
  }
  // No stretch to move: a new one of two seconds from or up to the playhead.
  markStretch(start ? CutStretch{t, std::min(t + 2, span.duration)} : CutStretch{std::max(t - 2, 0.0), t}, false);
}

// The note gets no range, moment or box. Its scene ID alone tells a scene note from one on the
// whole cut, and anchorText reads it that way.
void FilmWriting::noteWholeCut(const std::optional<std::string>& sceneID) {
  const auto basis = film_.queries().noteBasis();
  if (!film_.runtime() || !basis) return;
  NoteFields fields;
  fields.noteState = NoteState::draft;
  fields.sceneID = sceneID;
  ReviewComment note;
  try {
    note = film_.runtime()->store().notes().addComment("", "Director", basis->sequenceID, basis->revision, basis->cutID,
                                                       std::nullopt, std::nullopt, std::nullopt, fields);
  } catch (const std::exception& e) {
    film_.state().setError(std::string(e.what()));
    return;
  }
  // The refresh comes before the lookup below, so that the new note can be found in the film as
  // read.
  film_.refresh(true);
  film_.registerUndo(sceneID ? "Note on the Scene" : "Note on the Whole Cut",
                     [id = note.id](FilmModel& model) { model.screenings().dropNote(id); });
  made(film_.queries().note(note.id).value_or(note));
}

void FilmWriting::removeBox(const ReviewComment& n) {
  if (!film_.runtime() || !n.region) return;
  const NoteState lifecycle = n.lifecycle();
  if (lifecycle != NoteState::draft && lifecycle != NoteState::written && lifecycle != NoteState::reopened) return;
  // visibleRegion prefers a drawn box to the stored one, so a leftover drawing would still show
  // after the note's box is gone.
  setRegion(std::nullopt);
  const FrameRegion former = *n.region;
  try {
    // The outer optional says the box is to change, the inner empty one that it is to be nothing.
    // A plain nullopt would leave the outer one empty, as in moveStretch, which doesn't touch the
    // box.
    film_.runtime()->store().turnovers().editNote(
        n.id, std::nullopt, std::nullopt, std::optional<std::optional<FrameRegion>>(std::in_place, std::nullopt),
        std::nullopt);
  } catch (const std::exception& e) {
    film_.state().setError(std::string(e.what()));
    film_.refresh(true);
    return;
  }
  film_.refresh(true);
  // Undo fills the inner optional with the saved box, which puts it back on the note.
  film_.registerUndo("Remove Box", [id = n.id, former](FilmModel& model) {
    if (!model.runtime()) return;
    try {
      model.runtime()->store().turnovers().editNote(id, std::nullopt, std::nullopt,
                                                    std::optional<std::optional<FrameRegion>>(std::in_place, former),
                                                    std::nullopt);
    } catch (const std::exception& e) {
      model.state().setError(std::string(e.what()));
    }
    model.refresh(true);
  });
}

// False with nothing selected or while looking back at an older cut, whatever the note's state.
bool FilmWriting::selectedAnchorEditable() const {
  auto selected = film_.queries().note(film_.writing().selectedNoteID());
  return selected && !film_.queries().looksBack() && mayChange(*selected);
}

// The highlight wins over the stretch being drawn, and that over the selected note's range.
std::optional<CutStretch> FilmWriting::stripRange() const {
  if (film_.writing().notesUI().stripHighlight()) return film_.writing().notesUI().stripHighlight();
  if (rangeSelection_) return rangeSelection_;
  auto selected = film_.queries().note(film_.writing().selectedNoteID());
  // A timescale below 1 can't be turned into usable seconds, so such a range isn't shown.
  if (selected && selected->range && selected->range->start.timescale >= 1) {
    const double start = selected->range->start.seconds();
    return CutStretch{start, start + selected->range->duration.seconds()};
  }
  return std::nullopt;
}

std::optional<FractionRect> FilmWriting::visibleRegion() const {
  // While the box tool is on only the drawing counts, even when it is still empty, so the note's
  // stored box doesn't appear beneath it.
  if (drawingRegion_) return region_;
  auto selected = film_.queries().note(film_.writing().selectedNoteID());
  if (!selected || !selected->region) return std::nullopt;
  auto t = film_.writing().noteTime(*selected);
  if (!t || !std::isfinite(*t)) return std::nullopt;
  // Near the note's time only: twelve frames either side, half a second
  // without a sequence.
  const double reach = film_.queries().sequence() ? 12 / film_.playback().sequenceFrameRate() : 0.5;
  // At 24 frames a second the reach is 12 / 24 = 0.5 s, so a note at 10 s shows its box from 9.5
  // to 10.5. The small addition keeps rounding from hiding it at the very edge.
  if (!(std::abs(film_.playback().position() - *t) <= reach + 1e-9)) return std::nullopt;
  // A box still held after the tool went off replaces the stored one, under the same time limit.
  if (region_) return region_;
  const auto& r = *selected->region;
  return FractionRect{r.x, r.y, r.width, r.height};
}

// Each setter tells only a real change, so calling this with nothing drawn and both tools off
// emits nothing.
void FilmWriting::cancelDrawing() {
  setRegion(std::nullopt);
  setRangeSelection(std::nullopt);
  setDrawingRegion(false);
  setDrawingStretch(false);
}

}  // namespace korvessan
