#pragma once

// The notes' anchors and drafts: the words and kind of the note being
// written, the stretch being marked on the strip and the box being drawn on
// the picture, the tools that draw them, notes on the whole cut or a scene,
// and what the strip and the picture show of the selected note. Owned by the
// film model and reached as `film.writing()`; each field tells its own signal,
// and the film model's `derivedChanged` after it.

#include "app/models/FilmValues.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/model/ReviewComment.hpp"

#include <QObject>

#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

class FilmNotes : public QObject {
  Q_OBJECT
public:
  explicit FilmNotes(FilmModel& film);

  // --- Observed fields ---------------------------------------------------------

  // The words and kind of the note being written.
  const std::string& draftText() const { return draftText_; }
  const std::optional<NoteKind>& draftKind() const { return draftKind_; }
  // The stretch being marked on the strip, and the box being drawn on the
  // picture in fractions of the frame.
  const std::optional<SecondsRange>& rangeSelection() const { return rangeSelection_; }
  const std::optional<FractionRect>& region() const { return region_; }
  // The box and stretch tools are on.
  bool drawingRegion() const { return drawingRegion_; }
  bool drawingStretch() const { return drawingStretch_; }
  // A token: changing it moves the keyboard focus into the note composer.
  int composerFocus() const { return composerFocus_; }

  void setDraftText(std::string value);
  void setDraftKind(std::optional<NoteKind> value);
  void setRangeSelection(std::optional<SecondsRange> value);
  void setRegion(std::optional<FractionRect> value);
  void setDrawingRegion(bool value);
  void setDrawingStretch(bool value);
  void setComposerFocus(int value);

  // --- Anchors --------------------------------------------------------------------

  void beginRegion();
  void beginStretch();
  void finishStretch(bool isNew);
  void markStretch(SecondsRange range, bool open);
  void noteWholeCut(const std::optional<std::string>& sceneID);
  void removeBox(const ReviewComment& note);
  // Leaves the box and stretch tools with nothing drawn.
  void cancelDrawing();
  bool selectedAnchorEditable() const;
  std::optional<SecondsRange> stripRange() const;
  std::optional<FractionRect> visibleRegion() const;
  // Clears the strip's highlighted stretch.
  void endStripHighlight();

Q_SIGNALS:
  void draftTextChanged();
  void draftKindChanged();
  void rangeSelectionChanged();
  void regionChanged();
  void drawingRegionChanged();
  void drawingStretchChanged();
  void composerFocusChanged();

private:
  template <class T>
  void assign(T& field, T value, void (FilmNotes::*signal)());
  void told(void (FilmNotes::*signal)());

  FilmModel& film_;
  std::string draftText_{};
  std::optional<NoteKind> draftKind_{};
  std::optional<SecondsRange> rangeSelection_{};
  std::optional<FractionRect> region_{};
  bool drawingRegion_ = false;
  bool drawingStretch_ = false;
  int composerFocus_ = 0;
};

}  // namespace korvessan
