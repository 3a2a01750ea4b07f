#pragma once

// The notes interface state of one open film that is never stored: the note
// open in the composer and the stretch of the strip shown highlighted. One
// per film model, made by `FilmModel::notesUI()` on first use and owned by
// the model. Each field tells its signal only when its value changes.

#include "app/models/FilmModel.hpp"

#include <QObject>

#include <optional>
#include <string>

namespace korvessan {

class NotesUI : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // The note open in the composer.
  const std::optional<std::string>& editingNoteID() const { return editingNoteID_; }
  void setEditingNoteID(std::optional<std::string> value);
  // A stretch of the strip shown highlighted, in seconds.
  const std::optional<SecondsRange>& stripHighlight() const { return stripHighlight_; }
  void setStripHighlight(std::optional<SecondsRange> value);

Q_SIGNALS:
  void editingNoteIDChanged();
  void stripHighlightChanged();

private:
  std::optional<std::string> editingNoteID_;
  std::optional<SecondsRange> stripHighlight_;
};

}  // namespace korvessan
