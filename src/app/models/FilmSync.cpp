// Choosing which take's sound a sync group uses, with the note that asks the
// editor to carry the change into the cut; take labels come from the dailies log.

#include "app/models/FilmModel.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QPointer>

#include <set>

namespace korvessan {

// Falls back step by step: setup and code, then the asset's name, then "Take". Setup "2C" with
// code "3" gives "2C 3"; either one alone stands without a space.
std::string FilmSync::dailiesLabel(const TakeInfo& take) const {
  const std::string setup = take.setupCode.value_or("");
  const std::string code = take.code.value_or("");
  // A code that already starts with its setup stands alone ("2C-3").
  if (!setup.empty() && !code.empty() && code.rfind(setup, 0) == 0) return code;
  std::string joined;
  for (const std::string* part : {&setup, &code}) {
    if (part->empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += *part;
  }
  if (!joined.empty()) return joined;
  if (auto found = film_.queries().asset(take.assetID)) return found->name;
  return "Take";
}

// Looks at the story layer's video clips that use a take of the group, works out which sound each
// plays with, and spans those that play another. The result is one stretch from the earliest start
// to the latest end, so clips at 2 to 4 s and 10 to 12 s give 2 to 12, whatever lies between.
std::optional<CutStretch> FilmSync::soundNoteRange(const SyncGroup& group, const std::string& sound) const {
  const std::optional<Sequence> shown = film_.queries().sequence();
  if (!shown) return std::nullopt;
  const int64_t story = shown->storyLayer();
  std::set<std::string> takes;
  for (const auto& t : group.takes) takes.insert(t.assetID);
  std::optional<double> lower;
  std::optional<double> upper;
  for (const auto& c : shown->clips) {
    if (c.kind != ClipKind::video || c.layer != story || !c.assetID || !takes.count(*c.assetID)) continue;
    // Without a synced audio clip over it, a picture counts as playing its own take's sound.
    std::string heard = *c.assetID;
    const double start = c.start.seconds();
    const double end = c.end().seconds();
    for (const auto& s : shown->clips) {
      if (s.kind != ClipKind::audio || !s.synced.value_or(false)) continue;
      // Both comparisons are strict, so an audio clip that ends just where the picture starts does
      // not count. The first overlapping one in the sequence's order decides, and later ones are
      // not looked at.
      if (!(s.start.seconds() < end && start < s.end().seconds())) continue;
      if (s.assetID) heard = *s.assetID;
      break;
    }
    if (heard == sound) continue;
    // A NaN bound replaces the one held and then stays, since no comparison with NaN is true; the
    // check after the loop then refuses the whole stretch.
    if (!lower || start < *lower || std::isnan(start)) lower = start;
    if (!upper || end > *upper || std::isnan(end)) upper = end;
  }
  if (!lower || !upper || !(*lower < *upper)) return std::nullopt;
  return CutStretch{*lower, *upper};
}

// Stores the choice, refreshes, then writes a note only if the group now uses this sound and some
// picture in the cut plays with another. The undo step and the toast come last, once the note is
// stored.
void FilmSync::useSyncSound(const std::string& assetID) {
  const SyncGroup* was = film_.dailies().syncGroup(assetID);
  // Copied out before the store changes, because the undo step needs the sound the group used
  // earlier.
  const std::optional<std::string> before = was ? std::optional(was->soundAssetID) : std::nullopt;
  if (film_.runtime()) {
    try {
      film_.runtime()->store().dailies().setSyncSound(assetID);
    } catch (const std::exception& e) {
      film_.state().setError(std::string(e.what()));
    }
    film_.refresh(true);
  }
  if (before == assetID) return;
  // Looked up again after the refresh: if the store refused the change, the group still names the
  // old sound and no note is written.
  const SyncGroup* group = film_.dailies().syncGroup(assetID);
  if (!group || group->soundAssetID != assetID) return;
  const auto range = soundNoteRange(*group, assetID);
  if (!range) return;
  const std::string label = dailiesLabel(film_.dailies().take(assetID));
  const auto basis = film_.queries().noteBasis();
  if (!film_.runtime() || !basis) return;

  NoteFields fields;
  fields.kind = NoteKind::sound;
  fields.noteState = NoteState::written;
  fields.assignNumber = true;
  ReviewComment written;
  try {
    written = film_.runtime()->store().notes().addComment(
        "Use " + label + "’s sound here; it’s in sync.", "Director", basis->sequenceID, basis->revision, basis->cutID,
        MediaRange::fromSeconds(range->lower, range->upper), std::nullopt, std::nullopt, fields, std::nullopt);
  } catch (const std::exception& e) {
    film_.state().setError(std::string(e.what()));
    return;
  }
  film_.refresh(true);
  // The step holds its own copies of the note's id and the old sound. Each store call has its own
  // try, so a failure to drop the note does not keep the old sound from coming back.
  film_.registerUndo("Use This Take’s Sound", [id = written.id, before](FilmModel& model) {
    if (!model.runtime()) return;
    try {
      model.runtime()->store().turnovers().dropNote(id);
    } catch (const std::exception& e) {
      model.state().setError(std::string(e.what()));
    }
    model.refresh(true);
    if (!before) return;
    try {
      model.runtime()->store().dailies().setSyncSound(*before);
    } catch (const std::exception& e) {
      model.state().setError(std::string(e.what()));
    }
    model.refresh(true);
  });
  Toast toast = Toast::make("Note " + (written.number ? std::to_string(*written.number) : std::string()) +
                                " added: use " + label + "’s sound",
                            "The editor changes the cut at the next turnover.");
  toast.actionTitle = "Open the Cut";
  // The toast's action may run after the film model is gone; the QPointer is then null and the
  // action does nothing.
  QPointer<FilmModel> self(&film_);
  toast.run = [self] {
    if (self) self->rooms().go(Room::cut, false);
  };
  film_.layers().setToast(std::move(toast));
}

}  // namespace korvessan
