/*
 * Makes the director's own changes to the breakdown: shots, footage, notes, answers and the OK.
 * Each runs as a function handed to changeBreakdown and looks up its shot or note there, on the
 * breakdown being changed, so a throw comes before that function has altered anything. Fields the
 * director sets are named in the shot's yours list, which the editor's passes read before they
 * overwrite a shot or take it out.
 */
#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/PrepEditing.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/StoreSupport.hpp"

#include <algorithm>
#include <set>

namespace korvessan {

namespace {

BreakdownShot& shotOrThrow(Breakdown& b, const std::string& shotID) {
  if (BreakdownShot* shot = b.shot(shotID)) return *shot;
  throw KorvessanError("shot_not_found", "There’s no shot " + shotID + ".");
}

// Adds to the marks and never takes one away; the set keeps them sorted and single. A shot with
// "size" that now gets "what" and "how" ends with how, size, what.
void markYours(BreakdownShot& shot, const std::set<std::string>& names) {
  std::set<std::string> all(names);
  if (shot.yours) all.insert(shot.yours->begin(), shot.yours->end());
  shot.yours = std::vector<std::string>(all.begin(), all.end());
}

}  // namespace

// Only what is given changes, and only that is marked. A blank how clears the field and is marked
// all the same, so a later pass won't fill it in again unless a note asks.
Breakdown PrepStore::editShot(const std::string& shotID, const std::optional<std::string>& what,
                              const std::optional<std::string>& how, Change<ShotSize> size, Change<ShotMove> move,
                              std::optional<ShotSource> source) {
  return changeBreakdown("Changed a shot", [&](Breakdown& b) {
    BreakdownShot& shot = shotOrThrow(b, shotID);
    std::set<std::string> names;
    if (what) {
      shot.what = *what;
      names.insert("what");
    }
    if (how) {
      shot.how = prep::nilIfEmpty(how);
      names.insert("how");
    }
    if (size.given()) {
      size.apply(shot.size);
      names.insert("size");
    }
    if (move.given()) {
      move.apply(shot.move);
      names.insert("move");
    }
    if (source) {
      shot.source = *source;
      names.insert("source");
      // The asset and range belong to footage the director has, so any other source clears them.
      // Choosing have again leaves them as they are.
      if (*source != ShotSource::have) {
        shot.haveAssetID.reset();
        shot.haveRange.reset();
      }
    }
    markYours(shot, names);
  });
}

Breakdown PrepStore::attachFootage(const std::string& shotID, const std::string& assetID,
                                   const std::optional<MediaRange>& range) {
  store_.read().asset(assetID);  // "asset_not_found" before anything changes
  Breakdown stored = changeBreakdown("Added footage you have", [&](Breakdown& b) {
    BreakdownShot& shot = shotOrThrow(b, shotID);
    shot.source = ShotSource::have;
    shot.haveAssetID = assetID;
    shot.haveRange = range;
    // This mark also keeps the editor from removing the shot once the breakdown is OK'd.
    markYours(shot, {"source"});
  });
  // Filed only after the change is stored, and from the breakdown that came back. A shot whose
  // setup can't be found keeps its footage but isn't filed.
  if (const BreakdownShot* shot = stored.shot(shotID); shot && stored.setup(shot->setupID))
    file(assetID, *shot, std::nullopt, stored);
  return stored;
}

// No choice takes back an earlier one.
Breakdown PrepStore::decideMissing(const std::string& shotID, std::optional<MissingChoice> choice) {
  return changeBreakdown("Decided about a missing shot",
                         [&](Breakdown& b) { shotOrThrow(b, shotID).missing = choice; });
}

PrepNote PrepStore::addBreakdownNote(const std::vector<std::string>& shotIDs, std::optional<NoteKind> kind,
                                     const std::string& text) {
  // Filled inside the change and returned after it, so the caller gets the same id and number that
  // were added.
  PrepNote note;
  changeBreakdown("Wrote a note on the breakdown", [&](Breakdown& b) {
    std::vector<std::string> kept;
    // Unknown shots are left out without a word; the note is refused only when none remain. Of one
    // known id and one unknown, the note keeps the known one.
    for (const std::string& id : shotIDs)
      if (b.shot(id)) kept.push_back(id);
    if (kept.empty()) throw KorvessanError("shot_not_found", "The note has no shots.");
    note = PrepNote{newID("prepnote"),      b.nextNoteNumber(), std::nullopt, kept, kind, text,
                    PrepNoteState::written, std::nullopt,       store::now()};
    b.notes.push_back(note);
  });
  return note;
}

Breakdown PrepStore::editBreakdownNote(const std::string& noteID, const std::optional<std::string>& text, bool drop) {
  return changeBreakdown(drop ? "Dropped a note" : "Changed a note", [&](Breakdown& b) {
    auto note = std::find_if(b.notes.begin(), b.notes.end(), [&](const PrepNote& n) { return n.id == noteID; });
    if (note == b.notes.end()) throw KorvessanError("note_not_found", "There’s no note " + noteID + ".");
    // Only a note still in the written state can change; turned over, done and dropped ones all
    // get this refusal. When drop is set, any text given is ignored.
    if (note->state != PrepNoteState::written)
      throw KorvessanError("note_turned_over", "Note " + std::to_string(note->number) + " is with the editor.");
    if (drop)
      note->state = PrepNoteState::dropped;
    else if (text)
      note->text = *text;
  });
}

Breakdown PrepStore::turnOverBreakdownNotes() {
  return changeBreakdown("Turned over notes on the breakdown", [](Breakdown& b) { prep::turnOver(b.notes); });
}

Breakdown PrepStore::answerShotQuestion(const std::string& shotID, const std::optional<std::string>& choiceID,
                                        const std::optional<std::string>& text) {
  return changeBreakdown("Answered the editor", [&](Breakdown& b) {
    BreakdownShot* shot = b.shot(shotID);
    // A missing shot and a shot without a question give the same code, so shotOrThrow isn't used
    // here.
    if (!shot || !shot->question) throw KorvessanError("question_not_found", "Shot " + shotID + " has no question.");
    prep::answer(*shot->question, choiceID, text);
  });
}

Breakdown PrepStore::okBreakdown() {
  return changeBreakdown("OK’d the breakdown", [](Breakdown& b) {
    if (b.shots.empty()) throw KorvessanError("breakdown_empty", "There are no shots to OK.");
    // Setups that no shot names go before the OK is set. From then on updateBreakdown marks new
    // shots as added after it and refuses to move a shot to another setup.
    std::set<std::string> named;
    for (const BreakdownShot& shot : b.shots) named.insert(shot.setupID);
    std::erase_if(b.setups, [&](const BreakdownSetup& s) { return !named.count(s.id); });
    b.okAt = store::now();
  });
}

}  // namespace korvessan
