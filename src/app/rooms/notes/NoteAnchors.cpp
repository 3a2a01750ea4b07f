// Where notes sit: the box and stretch tools, notes on the whole cut or a
// scene, and what the strip and the picture show of the selected note.
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <cmath>

namespace korvessan {

namespace {

// Gates moving a note's stretch, through selectedAnchorEditable(): only drafts, written notes and
// reopened notes qualify, and never one from outside.
bool mayChange(const ReviewComment& note) {
  const auto state = note.lifecycle();
  return (state == NoteState::draft || state == NoteState::written || state == NoteState::reopened) &&
         !note.isOutside();
}

}  // namespace

// The mode is switched on last, after the open writing is saved and any earlier drawing is
// cancelled.
void FilmModel::beginRegion() {
  saveWriting(false);
  cancelDrawing();
  setDrawingRegion(true);
}

void FilmModel::beginStretch() {
  saveWriting(false);
  // The player is paused and the playing flag cleared separately, since the flag has to drop even
  // when there is no player.
  if (playback_->player()) playback_->player()->pause();
  playback_->setPlaying(false);
  setNotesTab(NotesTab::sheet);
  cancelDrawing();
  setDrawingStretch(true);
}

void FilmModel::endStripHighlight() {
  notesUI().setStripHighlight(std::nullopt);
}

// Ends a drag on the strip in one of two ways. It moves the selected note's stretch when the drag
// is not a new one, the stretch tool is off, and the note is editable and already has a range;
// otherwise it marks a new note.
void FilmModel::finishStretch(bool isNew) {
  if (!rangeSelection_) return;
  // Copied because the selection is cleared below, before the dragged values are used.
  const SecondsRange dragged = *rangeSelection_;
  if (!isNew && !drawingStretch_ && selectedAnchorEditable()) {
    auto selected = note(selectedNoteID_);
    if (selected && selected->range && runtime_) {
      setRangeSelection(std::nullopt);
      const MediaRange former = *selected->range;
      try {
        // MediaRange takes a start and a duration, not an end: a drag from 2.0 to 5.5 seconds is
        // stored as start 2.0, duration 3.5.
        runtime_->store().turnovers().editNote(
            selected->id, std::nullopt, std::nullopt, std::nullopt,
            MediaRange(MediaTime::fromSeconds(dragged.lower), MediaTime::fromSeconds(dragged.upper - dragged.lower)));
      } catch (const std::exception& e) {
        setError(std::string(e.what()));
        refresh(true);
        return;
      }
      refresh(true);
      // Registered only once the edit has succeeded. The closure holds the id and the former range
      // by value and asks for the runtime again, as there may be none when the undo runs.
      registerUndo("Move Stretch", [id = selected->id, former](FilmModel& model) {
        if (!model.runtime()) return;
        try {
          model.runtime()->store().turnovers().editNote(id, std::nullopt, std::nullopt, std::nullopt, former);
        } catch (const std::exception& e) {
          model.setError(std::string(e.what()));
        }
        model.refresh(true);
      });
      return;
    }
  }
  markStretch(dragged, true);
}

void FilmModel::markStretch(SecondsRange range, bool open) {
  // Written as a negated comparison so that NaN bounds are refused along with reversed ones; a
  // stretch of zero length passes.
  if (!(range.upper >= range.lower) || !runtime_) return;
  const auto seq = sequence();
  if (!seq) return;
  NoteFields fields;
  fields.noteState = NoteState::draft;
  // The note is tied to the revision of the cut on display, then to the project's, and to 0 when
  // there is neither.
  const int64_t revision =
      playback_->displayed() ? playback_->displayed()->editRevision : (project_ ? project_->editRevision : 0);
  try {
    auto made = runtime_->store().notes().addComment(
        "", "Director", seq->id, revision, playback_->watchedCutID(),
        MediaRange(MediaTime::fromSeconds(range.lower), MediaTime::fromSeconds(range.upper - range.lower)),
        std::nullopt, std::nullopt, fields);
    // The selection and the tool are cleared only after the note is stored; if addComment()
    // throws, these lines are skipped and the dragged range is not lost here.
    setRangeSelection(std::nullopt);
    setDrawingStretch(false);
    refresh(true);
    registerUndo("Mark Stretch", [id = made.id](FilmModel& model) { model.dropNote(id); });
    // The refreshed note is preferred, with the record from the store as the fallback. The this->
    // is needed because the local variable made hides the method of that name.
    if (open) this->made(note(made.id).value_or(made));
  } catch (const std::exception& e) {
    setError(std::string(e.what()));
    refresh(true);
  }
}

// Without a scene id the note is for the whole cut. Unlike markStretch() it goes ahead without a
// sequence, storing no sequence id, and it never sets a range or a region.
void FilmModel::noteWholeCut(const std::optional<std::string>& sceneID) {
  if (!runtime_) return;
  const auto seq = sequence();
  NoteFields fields;
  fields.noteState = NoteState::draft;
  fields.sceneID = sceneID;
  const int64_t revision =
      playback_->displayed() ? playback_->displayed()->editRevision : (project_ ? project_->editRevision : 0);
  try {
    auto made = runtime_->store().notes().addComment("", "Director", seq ? std::optional(seq->id) : std::nullopt,
                                                     revision, playback_->watchedCutID(), std::nullopt, std::nullopt,
                                                     std::nullopt, fields);
    setSelectedNoteID(made.id);
  } catch (const std::exception& e) {
    setError(std::string(e.what()));
  }
  refresh(true);
}

void FilmModel::removeBox(const ReviewComment& n) {
  if (!runtime_ || !n.region) return;
  const FrameRegion former = *n.region;
  try {
    // The outer optional says the region is to change and the empty inner one clears it.
    // std::in_place is needed because a plain nullopt would leave the outer one empty, which is
    // how the other fields say "leave as is".
    runtime_->store().turnovers().editNote(n.id, std::nullopt, std::nullopt,
                                           std::optional<std::optional<FrameRegion>>(std::in_place, std::nullopt),
                                           std::nullopt);
  } catch (const std::exception& e) {
    setError(std::string(e.what()));
    refresh(true);
    return;
  }
  refresh(true);
  registerUndo("Remove Box", [id = n.id, former](FilmModel& model) {
    if (!model.runtime()) return;
    try {
      model.runtime()->store().turnovers().editNote(id, std::nullopt, std::nullopt,
                                                    std::optional<std::optional<FrameRegion>>(std::in_place, former),
                                                    std::nullopt);
    } catch (const std::exception& e) {
      model.setError(std::string(e.what()));
    }
    model.refresh(true);
  });
}

bool FilmModel::selectedAnchorEditable() const {
  auto selected = note(selectedNoteID_);
  return selected && !looksBack() && mayChange(*selected);
}

// The first that exists wins: the temporary highlight, the range being dragged, then the selected
// note's own stretch.
std::optional<SecondsRange> FilmModel::stripRange() const {
  if (notesUI().stripHighlight()) return notesUI().stripHighlight();
  if (rangeSelection_) return rangeSelection_;
  auto selected = note(selectedNoteID_);
  // Seconds are a division by the timescale, so a range whose timescale is below 1 is treated as
  // absent.
  if (selected && selected->range && selected->range->start.timescale >= 1) {
    const double start = selected->range->start.seconds();
    return SecondsRange{start, start + selected->range->duration.seconds()};
  }
  return std::nullopt;
}

std::optional<FractionRect> FilmModel::visibleRegion() const {
  // While the box tool is on, only the box being drawn counts, even if there is none yet; the
  // selected note's box stays hidden.
  if (drawingRegion_) return region_;
  auto selected = note(selectedNoteID_);
  if (!selected || !selected->region) return std::nullopt;
  auto t = noteTime(*selected);
  if (!t || !std::isfinite(*t)) return std::nullopt;
  // Near the note's time only: twelve frames either side, half a second
  // without a sequence.
  const double reach = sequence() ? 12 / playback_->sequenceFrameRate() : 0.5;
  // The small margin keeps a position exactly twelve frames away inside despite rounding, and the
  // negated test hides the box when a value is NaN.
  if (!(std::abs(playback_->position() - *t) <= reach + 1e-9)) return std::nullopt;
  if (region_) return region_;
  const auto& r = *selected->region;
  return FractionRect{r.x, r.y, r.width, r.height};
}

}  // namespace korvessan
