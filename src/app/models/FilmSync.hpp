#pragma once

// Sync sound: which recorded sound plays under a sync group's pictures, and
// the note that tells the editor of a change. Owned by the film model and
// reached as `film.sync()`; it keeps no state of its own.

#include "app/models/FilmValues.hpp"
#include "core/directing/Dailies.hpp"

#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

class FilmSync {
public:
  explicit FilmSync(FilmModel& film) : film_(film) {}

  // Uses the take's sound for its sync group, with a note for the editor.
  void useSyncSound(const std::string& assetID);
  // The stretch of the cut where the group's pictures play with another sound.
  std::optional<CutStretch> soundNoteRange(const SyncGroup& group, const std::string& sound) const;
  std::string dailiesLabel(const TakeInfo& take) const;

private:
  FilmModel& film_;
};

}  // namespace korvessan
