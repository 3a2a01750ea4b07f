/*
 * Applies a batch step by step to a private copy of the project, then tells each step's changes in
 * seconds of the cut before the batch and of the cut after it. Each operation passes the note
 * check and the locks, does its work, has sync, songs and transitions put in order, and is
 * validated before the next begins. A refusal at any point throws the copy away, so the caller's
 * project stays as it was. The splices of every step are kept to the end, because a change's final
 * place also depends on the steps that ran after it.
 */
#include "core/edit/EditReducer.hpp"

#include "core/edit/EditWork.hpp"
#include "core/edit/TimelineLocks.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan {

namespace {

// What a finished operation leaves for the report. `op` points into the batch, which outlives the
// steps; `delta` is the unrounded change of length in seconds.
struct Step {
  const EditOperation* op = nullptr;
  Outcome outcome;
  std::vector<int64_t> notes;
  bool unasked = false;
  double delta = 0;
};

double lengthOf(const Sequence& sequence) {
  return sequence.duration().seconds();
}

// After these, `run` empties the clip's `synced`. An operation without a clipID clears nothing.
bool clearsSync(const std::string& name) {
  return name == "slip" || name == "replaceTake" || name == "speed" || name == "freeze";
}

// `std::unique` drops only neighboring repeats, hence the sort first: {3, 1, 3} becomes {1, 3}.
std::vector<int64_t> sortedUnique(std::vector<int64_t> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

}  // namespace

// Several raised codes fold into one public code, and one that is neither mapped nor kept becomes
// "bad_argument": `validate`'s "invalid_grade" ends there, while its "missing_asset" becomes
// "missing_media".
std::string EditReducer::code(const std::string& raised) {
  if (raised == "overlapping_clips") return "overlap";
  if (raised == "asset_not_found" || raised == "missing_asset") return "missing_media";
  if (raised == "unknown_operation") return "unknown_op";
  static const std::set<std::string, std::less<>> kept = {
      "scene_locked",    "picture_locked", "overlap",         "unknown_op",      "missing_media",
      "no_words",        "look_is_yours",  "words_are_yours", "layout_is_yours", "stale_revision",
      "shader_too_slow", "shader_invalid", "not_in_sync"};
  if (kept.count(raised)) return raised;
  return "bad_argument";
}

// The operation's own note replaces the batch's notes and isn't added to them: note 4 in a batch
// answering {1, 2} gives {4}.
EditReducer::NoteCheck EditReducer::noteCheck(const EditOperation& op, const EditBatch& batch,
                                              const std::optional<EditContext>& context) {
  std::vector<int64_t> notes;
  if (op.note)
    notes = {*op.note};
  else if (batch.notes)
    notes = *batch.notes;
  // Without a context, or for the director, the numbers pass unchecked and nothing counts as
  // unasked.
  if (!context || batch.byDirector.value_or(false)) return {notes, false};
  if (!notes.empty()) {
    for (int64_t n : notes)
      if (!context->noteNumbers.count(n)) badArgument("There's no note " + std::to_string(n) + " you can see.");
    return {notes, false};
  }
  // From here no note was given. With no latitude set the operation passes as an ordinary one,
  // with free latitude it passes marked unasked, and with any other it is refused.
  if (!context->turnoverLatitude) return {{}, false};
  if (*context->turnoverLatitude == Latitude::free) return {{}, true};
  badArgument(
      "Say which note this answers with notes or note. A change no note asked for needs latitude \u201cTake a "
      "pass\u201d.");
}

// The span may come in either order. A scene met by several clips is repeated in the answer; `run`
// removes the repeats.
std::vector<int64_t> EditReducer::sceneNumbers(std::pair<double, double> span, const Sequence& sequence,
                                               const Dailies& dailies) {
  double lo = std::min(span.first, span.second);
  double hi = std::max(span.first, span.second);
  std::vector<int64_t> out;
  for (const Clip& clip : sequence.clips) {
    if (clip.layer != 0) continue;
    MediaTime end = clip.end();
    if (clip.start.timescale < 1 || end.timescale < 1) continue;
    double s = clip.start.seconds();
    double e = end.seconds();
    // A stretch with length must truly overlap the clip: 5 to 7 doesn't meet a clip at 2 to 5. A
    // bare point counts both ends, so a cut at 5 meets the clip that ends there and the one that
    // starts there.
    bool meets = hi > lo ? (s < hi && e > lo) : (s <= lo && lo <= e);
    if (!meets || !clip.assetID) continue;
    auto take = dailies.takes.find(*clip.assetID);
    if (take == dailies.takes.end() || !take->second.sceneID) continue;
    for (const DailiesScene& scene : dailies.scenes)
      if (scene.id == *take->second.sceneID) {
        out.push_back(scene.number);
        break;
      }
  }
  return out;
}

// Refusals before the loop are thrown outside its try, so they keep their raised code and get no
// operation index here.
EditRun EditReducer::run(const EditBatch& batch, const Project& project, const std::optional<EditContext>& context) {
  if (batch.operations.empty() || batch.operations.size() > 1000) badArgument("Send between 1 and 1,000 operations.");
  if (project.sequences.empty()) badArgument("Sequence not found.");
  // Without a sequenceID the first sequence is cut. The index is used again for the lock check and
  // the report, so an operation must not move this sequence within the list.
  size_t k = 0;
  if (batch.sequenceID) {
    auto it = std::find_if(project.sequences.begin(), project.sequences.end(),
                           [&](const Sequence& s) { return s.id == *batch.sequenceID; });
    if (it == project.sequences.end()) badArgument("Sequence not found.");
    k = static_cast<size_t>(it - project.sequences.begin());
  }

  EditWork work;
  work.project = project;
  work.si = k;
  work.context = context;
  work.director = batch.byDirector.value_or(false);
  work.forNote = false;

  std::vector<Step> steps;
  steps.reserve(batch.operations.size());
  for (size_t i = 0; i < batch.operations.size(); ++i) {
    const EditOperation& op = batch.operations[i];
    try {
      auto [notes, unasked] = noteCheck(op, batch, context);
      if (context) TimelineLocks::gate(op, work, *context);
      // Set anew for every operation, so one step's notes don't carry over to the next.
      work.forNote = !notes.empty();
      work.checkLayoutLock(op);
      std::optional<Project> before;
      if (context) before = work.project;  // only the lock check compares against it
      double beforeLength = lengthOf(work.sequence());
      std::optional<std::string> syncCleared;
      if (clearsSync(op.type) && op.clipID) syncCleared = op.clipID;

      Outcome outcome = work.perform(op);
      if (syncCleared)
        for (Clip& clip : work.sequence().clips)
          if (clip.id == *syncCleared) {
            // Found again by id, since the operation may have added or removed clips, and emptied
            // before `relineSynced` runs, so that call already sees the clip without it.
            clip.synced.reset();
            break;
          }
      auto [relined, relineWarnings] = work.relineSynced();
      work.checkSongs();
      outcome.changes.insert(outcome.changes.end(), relined.begin(), relined.end());
      std::vector<std::string> transitionWarnings = work.normalizeTransitions();
      outcome.warnings.insert(outcome.warnings.end(), transitionWarnings.begin(), transitionWarnings.end());
      if (op.resolved && op.resolved->warnings)
        outcome.warnings.insert(outcome.warnings.end(), op.resolved->warnings->begin(), op.resolved->warnings->end());
      outcome.warnings.insert(outcome.warnings.end(), relineWarnings.begin(), relineWarnings.end());
      // Each state between steps must be storable too: an overlap left by one operation refuses
      // the batch even if the next would have moved the clip away.
      validate(work.project);
      if (context) TimelineLocks::check(*before, work.project, k, *context);
      double delta = lengthOf(work.sequence()) - beforeLength;
      steps.push_back(Step{&op, std::move(outcome), std::move(notes), unasked, delta});
    } catch (const KorvessanError& e) {
      // The zero-based index tells the caller which operation failed; the message is passed on
      // unchanged.
      throw KorvessanError(code(e.code()), e.message(), static_cast<int64_t>(i));
    }
  }

  const Sequence& base = project.sequences[k];
  const Sequence& last = work.sequence();
  static const Dailies noDailies;
  const Dailies& dailies = context ? context->dailies : noDailies;

  EditResult result;
  result.committed = false;
  // Both revisions are the project's own, since nothing is stored here.
  result.editRevision = project.editRevision;
  result.baseEditRevision = project.editRevision;
  result.sequenceID = last.id;
  result.summary = batch.summary;
  std::vector<int64_t> allNotes;
  for (size_t j = 0; j < steps.size(); ++j) {
    const Step& step = steps[j];
    OperationResult r;
    r.index = static_cast<int64_t>(j);
    r.op = step.op->type;
    r.notes = step.notes;
    r.unasked = step.unasked;
    r.summary = step.outcome.summary;
    r.delta = roundedToMillisecond(step.delta);
    r.deltaText = deltaText(step.delta);
    for (const LocalChange& c : step.outcome.changes) {
      // Takes a time from the timeline before step j to the cut before the batch, undoing the
      // latest splice first. If step 0 removed 2 s at 10, a change at 15 in step 1 was at 17
      // originally.
      auto back = [&](double t) {
        for (size_t p = j; p-- > 0;)
          for (auto s = steps[p].outcome.splices.rbegin(); s != steps[p].outcome.splices.rend(); ++s) t = s->back(t);
        return t;
      };
      // The other way: through the splices of step `first` and all later ones, in the order they
      // happened.
      auto forwardFrom = [&](double t, size_t first) {
        for (size_t p = first; p < steps.size(); ++p)
          for (const Splice& s : steps[p].outcome.splices) t = s.forward(t);
        return t;
      };
      // `before` is in the timeline ahead of step j and `after` in the one behind it, so `after`
      // starts at j + 1. Without an `after`, the old span also goes through the step's own
      // splices: removing 4 to 6 carries both ends to 4, the point of the cut.
      std::pair<double, double> old{back(c.before.first), back(c.before.second)};
      std::pair<double, double> now;
      if (c.after)
        now = {forwardFrom(c.after->first, j + 1), forwardFrom(c.after->second, j + 1)};
      else
        now = {forwardFrom(c.before.first, j), forwardFrom(c.before.second, j)};
      if (old.second < old.first) old.second = old.first;
      if (now.second < now.first) now.second = now.first;
      EditChange change;
      if (context) {
        // Both cuts are asked, so a scene that was cut out is named as well as one that was
        // brought in.
        std::vector<int64_t> scenes = sceneNumbers(old, base, dailies);
        std::vector<int64_t> later = sceneNumbers(now, last, dailies);
        scenes.insert(scenes.end(), later.begin(), later.end());
        change.scenes = sortedUnique(std::move(scenes));
      }
      change.old = SecondsRange(roundedToMillisecond(old.first), roundedToMillisecond(old.second));
      change.newRange = SecondsRange(roundedToMillisecond(now.first), roundedToMillisecond(now.second));
      change.tracks = c.tracks;
      r.changes.push_back(std::move(change));
    }
    r.effectID = step.outcome.effectID;
    if (!step.outcome.clipIDs.empty()) r.clipIDs = step.outcome.clipIDs;
    if (!step.outcome.warnings.empty()) r.warnings = step.outcome.warnings;
    allNotes.insert(allNotes.end(), r.notes.begin(), r.notes.end());
    result.warnings.insert(result.warnings.end(), step.outcome.warnings.begin(), step.outcome.warnings.end());
    result.operations.push_back(std::move(r));
  }
  result.notes = sortedUnique(std::move(allNotes));
  double oldLength = lengthOf(base);
  double newLength = lengthOf(last);
  result.oldLength = roundedToMillisecond(oldLength);
  result.newLength = roundedToMillisecond(newLength);
  // Taken from the unrounded lengths, so it can differ by a millisecond from the two rounded ones:
  // 1.0004 to 2.0006 reads 1.000 and 2.001, with a delta of 1.000.
  result.delta = roundedToMillisecond(newLength - oldLength);
  if (batch.byDirector.value_or(false)) result.byDirector = true;
  return EditRun{std::move(work.project), std::move(result)};
}

// Without a context the note numbers and the timeline locks aren't checked, but every step is
// still validated.
Project EditReducer::apply(const EditBatch& batch, const Project& project) {
  return run(batch, project, std::nullopt).project;
}

}  // namespace korvessan
