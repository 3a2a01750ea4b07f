#pragma once

// Screenings and marks: watching the cut straight through, the marks the
// director drops on the way (numbered empty drafts), the write-up after, and
// dropping and restoring notes. Owned by the film model and reached as
// `film.screenings()`; each field tells its own signal, and the film model's
// `derivedChanged` after it.

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

class FilmScreenings : public QObject {
  Q_OBJECT
public:
  explicit FilmScreenings(FilmModel& film);

  // --- Observed fields ---------------------------------------------------------

  // A screening is running.
  bool watchingCut() const { return watchingCut_; }
  const std::optional<double>& screeningStartedAt() const { return screeningStartedAt_; }
  // The notes marked during the running screening, in marking order.
  const std::vector<std::string>& screeningMarkIDs() const { return screeningMarkIDs_; }
  // The note just marked.
  const std::optional<std::string>& freshMarkID() const { return freshMarkID_; }

  void setWatchingCut(bool value);
  void setScreeningStartedAt(std::optional<double> value);
  void setScreeningMarkIDs(std::vector<std::string> value);
  void setFreshMarkID(std::optional<std::string> value);
  // In place, which always tells.
  void addScreeningMark(const std::string& noteID);

  // --- Screening -------------------------------------------------------------------

  // Goes to the cut room and screens the watched cut from the start.
  void watchThrough();
  void startScreening();
  // With `writeUp`, opens the first draft the screening left for writing.
  void endScreening(bool writeUp);
  // Drops a numbered empty draft at the playhead.
  void mark();
  // Each undoable by the other.
  void dropNote(const std::string& id);
  void restoreNote(const std::string& id);

Q_SIGNALS:
  void watchingCutChanged();
  void screeningStartedAtChanged();
  void screeningMarkIDsChanged();
  void freshMarkIDChanged();

private:
  template <class T>
  void assign(T& field, T value, void (FilmScreenings::*signal)());
  void told(void (FilmScreenings::*signal)());

  FilmModel& film_;
  bool watchingCut_ = false;
  std::optional<double> screeningStartedAt_{};
  std::vector<std::string> screeningMarkIDs_{};
  std::optional<std::string> freshMarkID_{};
};

}  // namespace korvessan
