// Marks, scene locks and note times: what the menus and the transport ask of
// the film model.
#include "app/models/FilmModel.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <cmath>

namespace korvessan {

// Adds an empty draft note at the marked stretch, or at the playhead when there is none, with the
// drawn box if any.
void FilmModel::mark() {
  if (!runtime_) return;
  const auto seq = sequence();
  if (!seq) return;
  std::optional<MediaRange> range;
  if (rangeSelection_)
    range = MediaRange(MediaTime::fromSeconds(rangeSelection_->lower),
                       MediaTime::fromSeconds(rangeSelection_->upper - rangeSelection_->lower));
  std::optional<FrameRegion> box;
  if (region_) box = FrameRegion{region_->x, region_->y, region_->width, region_->height};
  // The revision on screen comes first, since an older cut may be playing while the project has
  // moved on.
  const int64_t revision = displayed_ ? displayed_->editRevision : (project_ ? project_->editRevision : 0);
  NoteFields fields;
  fields.noteState = NoteState::draft;
  try {
    auto note = runtime_->store().notes().addComment(
        "", "Director", seq->id, revision, watchedCutID_, range,
        range ? std::nullopt : std::optional(MediaTime::fromSeconds(position_)), box, fields);
    // Reached only once the note is stored; if storing throws, the stretch and the box stay for
    // another try.
    setRegion(std::nullopt);
    setRangeSelection(std::nullopt);
    setDrawingRegion(false);
    setDrawingStretch(false);
    setFreshMarkID(note.id);
    // During a screening the mark is collected for later and not selected, so watching goes on.
    if (watchingCut_) {
      addScreeningMark(note.id);
      setToast(Toast::make("Keep watching. Write it after."));
    } else {
      setSelectedNoteID(note.id);
    }
  } catch (const std::exception& e) {
    setError(std::string(e.what()));
  }
  refresh(true);
}

void FilmModel::lockScene(const std::string& sceneID, bool locked) {
  if (!runtime_) return;
  try {
    runtime_->store().directing().lockScene(sceneID, locked);
  } catch (const std::exception& e) {
    setError(std::string(e.what()));
  }
  // Refreshes after a failure too, so the film is read again whether or not the lock was stored.
  refresh(true);
}

// A range's start wins over a single time. A timescale below 1 can't give seconds, so such a value
// is passed over and the next one tried.
std::optional<double> FilmModel::noteTime(const ReviewComment& note) const {
  if (note.range && note.range->start.timescale >= 1) return note.range->start.seconds();
  if (note.time && note.time->timescale >= 1) return note.time->seconds();
  return std::nullopt;
}

void FilmModel::select(const ReviewComment& note) {
  setSelectedNoteID(note.id);
  // A note without a usable time is still selected, but the playhead stays where it is.
  if (auto t = noteTime(note)) seek(*t);
}

}  // namespace korvessan
