// Picture lock and scene locks, and the revision a kept cut plays while the
// picture is locked on it.

#include "core/edit/TimelineLocks.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/StoreSupport.hpp"

#include <cmath>

namespace korvessan {

namespace {

// A note still waiting on someone: one the editor can see that is neither
// accepted nor dropped.
bool isOpen(const ReviewComment& note) {
  const NoteState standing = note.lifecycle();
  return note.visibleToEditor() && standing != NoteState::accepted && standing != NoteState::dropped;
}

// Whether a scene was locked by the picture lock: said so, or, on scenes
// stored before that was kept, locked within ten seconds of a picture lock.
bool lockedWithPicture(const DailiesScene& scene, const std::vector<double>& pictureLockTimes) {
  if (!scene.locked) return false;
  if (scene.lockedWithPicture) return *scene.lockedWithPicture;
  if (!scene.lockedAt) return false;
  for (double t : pictureLockTimes)
    if (std::fabs(t - *scene.lockedAt) < 10) return true;
  return false;
}

}  // namespace

void DirectingStateStore::lockScene(const std::string& id, bool locked) {
  store_.values().mutate<Dailies>(
      "dailies", Dailies(), "lock.updated", locked ? "Locked a scene" : "Unlocked a scene", [&](Dailies& d) {
        auto it = std::find_if(d.scenes.begin(), d.scenes.end(), [&](const DailiesScene& s) { return s.id == id; });
        if (it == d.scenes.end()) throw KorvessanError("scene_not_found", "Scene not found.");
        it->locked = locked;
        it->lockedAt = locked ? std::optional<double>(store::now()) : std::nullopt;
        it->lockedWithPicture = locked ? std::optional<bool>(false) : std::nullopt;
      });
}

void DirectingStateStore::lockPicture(const std::optional<std::string>& cutID, bool locked) {
  if (locked) {
    // The notes are checked in the same transaction that locks, so a note
    // opened meanwhile can't slip under the lock, and a refusal leaves no
    // scene locked with a picture that isn't.
    store_.database().write([&](Database& db) {
      for (const Row& row : db.fetchAll("SELECT payload FROM comments ORDER BY cursor"))
        if (isOpen(store::decodePayload<ReviewComment>(row.at(0).bytes())))
          throw KorvessanError("notes_open", "Accept or drop every open note before locking picture.");
      Dailies dailies = DirectingValues::value<Dailies>(db, "dailies").value_or(Dailies());
      if (std::any_of(dailies.scenes.begin(), dailies.scenes.end(), [](const DailiesScene& s) { return !s.locked; }))
        DirectingValues::mutate<Dailies>(db, "dailies", Dailies(), "lock.updated",
                                         "Locked every scene with the picture", [](Dailies& d) {
                                           const double now = store::now();
                                           for (DailiesScene& s : d.scenes)
                                             if (!s.locked) {
                                               s.locked = true;
                                               s.lockedAt = now;
                                               s.lockedWithPicture = true;
                                             }
                                         });
      updateDirectingState(db, "Locked picture", [&](DirectingState& state) {
        state.pictureLocked = true;
        state.pictureLockedAt = store::now();
        state.pictureLockedCutID = cutID;
        if (!state.finishing) state.finishing = FinishingItem::defaults();
      });
    });
    return;
  }

  updateDirectingState("Unlocked picture", [](DirectingState& state) {
    state.pictureLocked = false;
    state.pictureLockedAt.reset();
    state.pictureLockedCutID.reset();
  });
  std::vector<double> times = store_.database().read([](Database& db) {
    std::vector<double> out;
    for (const Row& row :
         db.fetchAll("SELECT created_at FROM events WHERE kind = 'directing.updated' AND summary = 'Locked picture'"))
      out.push_back(row.real("created_at"));
    return out;
  });
  Dailies dailies = store_.dailies().dailies();
  if (std::none_of(dailies.scenes.begin(), dailies.scenes.end(),
                   [&](const DailiesScene& s) { return lockedWithPicture(s, times); }))
    return;
  store_.values().mutate<Dailies>("dailies", Dailies(), "lock.updated",
                                  "Unlocked the scenes that locked with the picture", [&](Dailies& d) {
                                    for (DailiesScene& s : d.scenes)
                                      if (lockedWithPicture(s, times)) {
                                        s.locked = false;
                                        s.lockedAt.reset();
                                        s.lockedWithPicture.reset();
                                      }
                                  });
}

int64_t DirectingStateStore::playedRevision(const ReviewCut& cut) {
  DirectingState state = directingState();
  if (!state.pictureLocked || state.pictureLockedCutID != cut.id) return cut.editRevision;
  Project current = store_.read();
  if (cut.editRevision >= current.editRevision) return cut.editRevision;
  try {
    const Sequence& now = current.sequence(cut.sequenceID);
    Project kept = store_.read(cut.editRevision);
    const Sequence& then = kept.sequence(cut.sequenceID);
    // Graphics new since the cut was kept may be laid over it; an old take
    // made into a graphic since may not.
    return TimelineLocks::samePicture(then, now, TimelineLocks::exemptGraphics(kept, current)) ? current.editRevision
                                                                                               : cut.editRevision;
  } catch (const KorvessanError&) {
    return cut.editRevision;
  }
}

}  // namespace korvessan
