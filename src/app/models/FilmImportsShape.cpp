// The film's frame shape from the brief: the footage's own aspect, what a
// change would do, why it can't change now, and the change itself with an
// optional note asking the editor to fill the new frame.

#include "app/models/FilmImports.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmShapeStore.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

// Empty without a runtime or a project, and when no footage size comes back.
std::optional<std::string> FilmImports::footageShapeLabel() const {
  if (!film_.runtime() || !film_.project()) return std::nullopt;
  std::optional<FrameSize> size = film_.project()->footageSize(film_.runtime()->store().url());
  if (!size) return std::nullopt;
  return FilmShape::label(size->width, size->height);
}

// Measures the newest cut's sequence against the size the asked shape would give; no shape stands
// for the footage's own. Empty covers both "nothing would change" and "can't tell": no cut, a
// sequence that can't be read, or a size that can't be worked out.
std::optional<FilmImports::ShapeChange> FilmImports::shapeChange(const std::optional<FilmShape>& shape) const {
  if (film_.cuts().empty() || !film_.project()) return std::nullopt;
  const ReviewCut& cut = film_.cuts().back();
  const Sequence* sequence = nullptr;
  try {
    sequence = &film_.project()->sequence(cut.sequenceID);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::optional<FrameSize> size;
  // A preview is measured from the project in memory: the first asset that isn't an image and has
  // a video stream sets the footage size. Without one, the sequence's own size stands in, so
  // asking for no shape then reports no change.
  if (film_.isPreview()) {
    FrameSize footage{sequence->width, sequence->height};
    for (const MediaAsset& asset : film_.project()->assets)
      if (!asset.isImage && !asset.video.empty()) {
        footage = FrameSize{asset.video.front().width, asset.video.front().height};
        break;
      }
    size = shape ? shape->size(footage) : footage;
  } else {
    if (!film_.runtime()) return std::nullopt;
    try {
      size = FilmShapeStore::cutSize(film_.runtime()->store(), shape);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (!size) return std::nullopt;
  std::string from = FilmShape::label(sequence->width, sequence->height);
  std::string to = FilmShape::label(size->width, size->height);
  // Labels are compared, not pixels, so two sizes that share a label count as the same shape.
  if (from == to) return std::nullopt;
  // Compared as cross products: no division by a zero height.
  bool taller =
      static_cast<__int128>(size->width) * sequence->height < static_cast<__int128>(sequence->width) * size->height;
  // Going from 1920×1080 to 1080×1920 compares 1080 × 1080 = 1,166,400 with 1920 × 1920 =
  // 3,686,400: the first is smaller, so the new frame is taller.
  return ShapeChange{cut, std::move(from), std::move(to), taller};
}

// Empty means the shape may change. The lock is looked at before the turnover, so when both hold
// the director reads about the lock.
std::optional<std::string> FilmImports::shapeBlocker() const {
  if (film_.cuts().empty()) return std::nullopt;
  if (film_.directing().pictureLocked) return std::string("Picture is locked. Unlock it to change the shape.");
  if (film_.queries().openTurnover())
    return std::string("The editor is making the next cut. Change the shape once it’s handed back.");
  return std::nullopt;
}

FilmImports::ReshapeResult FilmImports::reshape(const std::optional<FilmShape>& shape, bool fill) {
  if (!film_.runtime() || film_.isPreview()) return {};
  // A locked picture or an open turnover keeps its frame, whoever asks.
  if (std::optional<std::string> blocker = shapeBlocker()) {
    film_.state().setError(*blocker);
    return {false, std::nullopt};
  }
  // Worked out before the store is reshaped, while the newest cut can still be measured in its old
  // frame. Afterwards the two labels could match and there would be nothing to announce.
  std::optional<ShapeChange> change = shapeChange(shape);
  FilmShapeStore::Reshaped result;
  try {
    result = FilmShapeStore::reshape(film_.runtime()->store(), shape);
  } catch (const KorvessanError& e) {
    film_.state().setError(e.message());
    return {false, std::nullopt};
  } catch (const std::exception& e) {
    film_.state().setError(std::string(e.what()));
    return {false, std::nullopt};
  }
  // Forced, so that the film, the displayed cut and the prepared playback are all loaded again,
  // even when the store reports no change.
  film_.refresh(true);
  film_.playback().loadDisplayed(true);
  film_.playback().preparePlayback(true);
  if (!result.changed || !change) return {};

  std::optional<ReviewComment> note;
  if (fill) {
    if (const auto basis = film_.queries().noteBasis()) {
      NoteFields fields;
      fields.kind = NoteKind::picture;
      fields.noteState = NoteState::written;
      fields.assignNumber = true;
      // The new shape is already stored here. A note that fails sets the error but undoes nothing:
      // the toast still appears and the result is still true, without a note id.
      try {
        note = film_.runtime()->store().notes().addComment(
            "Fill the " + change->to + " frame: crop each shot instead of the black bars.", "Director",
            basis->sequenceID, basis->revision, basis->cutID, std::nullopt, std::nullopt, std::nullopt, fields);
        film_.refresh(true);
      } catch (const KorvessanError& e) {
        film_.state().setError(e.message());
      } catch (const std::exception& e) {
        film_.state().setError(std::string(e.what()));
      }
    }
  }

  std::string detail;
  if (note) {
    // A note numbered 12 reads "Note 12 asks the editor…"; one without a number reads "Note asks
    // the editor…".
    detail = "Note " + (note->number ? std::to_string(*note->number) + " " : std::string()) +
             "asks the editor to fill the frame. It goes in your next turnover.";
  } else if (result.firstWarning) {
    detail = *result.firstWarning;
  } else {
    detail = "Every shot is whole, with black where it doesn’t reach.";
  }
  film_.layers().setToast(Toast::make(change->cut.name + " is " + change->to + " now", detail));
  return {true, note ? std::optional(note->id) : std::nullopt};
}

}  // namespace korvessan
