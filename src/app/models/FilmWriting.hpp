#pragma once

// The notes' anchors and drafts: the words and kind of the note being
// written, the stretch being marked on the strip and the box being drawn on
// the picture, the tools that draw them, notes on the whole cut or a scene,
// and what the strip and the picture show of the selected note; opening,
// saving and selecting notes; the texts of the notes room and the read-back's
// corrections. Owned by the
// film model and reached as `film.writing()`; each field tells its own signal,
// and the film model's `derivedChanged` after it.

#include "app/kit/KitValues.hpp"
#include "app/models/FilmValues.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/directing/Turnover.hpp"
#include "core/model/ReviewComment.hpp"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class DayFormatter;
class FilmModel;
class NotesUI;

class FilmWriting : public QObject {
  Q_OBJECT
public:
  explicit FilmWriting(FilmModel& film);

  // --- Observed fields ---------------------------------------------------------

  // The words and kind of the note being written.
  const std::string& draftText() const { return draftText_; }
  const std::optional<NoteKind>& draftKind() const { return draftKind_; }
  // The stretch being marked on the strip, and the box being drawn on the
  // picture in fractions of the frame.
  const std::optional<CutStretch>& rangeSelection() const { return rangeSelection_; }
  const std::optional<FractionRect>& region() const { return region_; }
  // The box and stretch tools are on.
  bool drawingRegion() const { return drawingRegion_; }
  bool drawingStretch() const { return drawingStretch_; }
  // A token: changing it moves the keyboard focus into the note composer.
  int composerFocus() const { return composerFocus_; }
  // The notes panel's tab, the selected note, and whether dropped notes are listed too.
  NotesTab notesTab() const { return notesTab_; }
  const std::optional<std::string>& selectedNoteID() const { return selectedNoteID_; }
  bool showDropped() const { return showDropped_; }

  void setDraftText(std::string value);
  void setDraftKind(std::optional<NoteKind> value);
  void setRangeSelection(std::optional<CutStretch> value);
  void setRegion(std::optional<FractionRect> value);
  void setDrawingRegion(bool value);
  void setDrawingStretch(bool value);
  void setComposerFocus(int value);
  void setNotesTab(NotesTab value);
  void setSelectedNoteID(std::optional<std::string> value);
  void setShowDropped(bool value);

  // --- Anchors --------------------------------------------------------------------

  void beginRegion();
  void beginStretch();
  void finishStretch(bool isNew);
  void markStretch(CutStretch range, bool open);
  void setStretchEdge(bool start);
  void noteWholeCut(const std::optional<std::string>& sceneID);
  void removeBox(const ReviewComment& note);
  // Leaves the box and stretch tools with nothing drawn.
  void cancelDrawing();
  bool selectedAnchorEditable() const;
  std::optional<CutStretch> stripRange() const;
  std::optional<FractionRect> visibleRegion() const;
  // Clears the strip's highlighted stretch.
  void endStripHighlight();

  // --- Writing and selecting (FilmNotesWriting.cpp) ---------------------------------

  // The film's notes interface state, made on first use.
  NotesUI& notesUI() const;
  void beginWriting(const ReviewComment& note);
  // Ends writing and stores the words when they changed; with `advance`, goes
  // on to the next draft a screening left.
  void saveWriting(bool advance);
  void stopWriting();
  // After a note was added: leaves the drawing tools and opens it for writing
  // unless the film plays or a screening runs.
  void made(const ReviewComment& note);
  // A note made while a turnover is out: the side shows the notes list.
  void listNewNotes();
  void select(const ReviewComment& note);
  // The seconds a note points at: its range's start, else its moment; NaN for
  // a time without a timescale.
  std::optional<double> noteTime(const ReviewComment& note) const;
  // In the composer, toggles the draft's kind; else toggles the selected written note's.
  void setKind(NoteKind kind);
  // Moves the selection up (−1) or down (+1) the sheet, stopping at its ends.
  void selectAdjacentNote(int step);
  // Drops a note before turnover; a selected one hands the selection to its neighbour.
  void dropFromSheet(const ReviewComment& note);

  // --- The notes turnover, note texts, read-back corrections (NoteTexts.cpp, FilmWritingReadBack.cpp) ---

  // The open turnover unless it is an assembly's.
  std::optional<Turnover> notesTurnover() const;
  bool showsCuttingPanel() const;
  // Where a note points: its script line, stretch, moment, scene or the whole cut.
  std::string anchorText(const ReviewComment& note) const;
  // The strip scene a note sits in: by its stretch, its moment, else its scene.
  std::optional<StripScene> anchorScene(const ReviewComment& note) const;
  std::string sheetStatus() const;
  std::string spokenNote(const ReviewComment& note) const;
  // A time (seconds since 1970) relative to now: "just now", "5 min ago", ...
  std::string ago(double seconds) const;
  std::string anchorStart(const ReviewComment& note) const;
  // "MMM d" in the user's locale, made once and shared by every film.
  static const DayFormatter& dayFormatter();
  // The turnover's notes by number, unnumbered last, ties in handed-over order.
  std::vector<ReviewComment> turnoverNotes(const Turnover& turnover) const;
  std::optional<ReadBackLine> readBackLine(const std::string& noteID, const Turnover& turnover) const;
  // Sends the typed correction of a read-back line; a refused one stays typed.
  void sendCorrection(const std::string& noteID);
  // Sends a correction being typed, approves the read-back and shows the cutting panel.
  void startCutting();
  // Takes an outside note in and opens it in the composer.
  void editOutsideFirst(const ReviewComment& outside);

Q_SIGNALS:
  void draftTextChanged();
  void draftKindChanged();
  void rangeSelectionChanged();
  void regionChanged();
  void drawingRegionChanged();
  void drawingStretchChanged();
  void composerFocusChanged();
  void notesTabChanged();
  void selectedNoteIDChanged();
  void showDroppedChanged();

private:
  template <class T>
  void assign(T& field, T value, void (FilmWriting::*signal)());
  void told(void (FilmWriting::*signal)());
  // Gives a note's stretch a new place in the cut, with its undo step; the
  // tools stay as they are.
  void moveStretch(const ReviewComment& note, CutStretch to);

  FilmModel& film_;
  std::string draftText_{};
  std::optional<NoteKind> draftKind_{};
  std::optional<CutStretch> rangeSelection_{};
  std::optional<FractionRect> region_{};
  bool drawingRegion_ = false;
  bool drawingStretch_ = false;
  int composerFocus_ = 0;
  NotesTab notesTab_ = NotesTab::sheet;
  std::optional<std::string> selectedNoteID_{};
  bool showDropped_ = false;
  mutable NotesUI* notesUI_ = nullptr;
};

}  // namespace korvessan
