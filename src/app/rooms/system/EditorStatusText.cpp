/*
 * Puts the film's state into words: a short chip and a fuller sentence, both chosen by a switch on
 * the same pill kind. While work is under way both consult otherWork, so work that is no cut keeps
 * the pill's own text, and otherwise the open turnover's kind decides between assembly and cut
 * wording. The sentence adds names, counts and reasons from the turnover, the runs and the cuts.
 */
#include "app/rooms/system/EditorStatusText.hpp"

#include "app/models/FilmModel.hpp"
#include "editor/runner/EditorStopCopy.hpp"

namespace korvessan::EditorStatusText {

namespace {

using C = EditorPillState::Case;

// False when no turnover is open, so callers can pass openTurnover() on without checking it.
bool isAssembly(const std::optional<Turnover>& t) {
  return t && t->kind == "assembly";
}

// Only exactly 1 takes the singular: 0 gives "0 notes" and 3 gives "3 notes". The caller supplies
// both forms, as no plural is worked out here.
std::string counted(int n, const std::string& one, const std::string& many) {
  return n == 1 ? "1 " + one : std::to_string(n) + " " + many;
}

// Work that is no cut (logging, delivering, finishing, writing pictures,
// breaking down) is told in the pill's own words, so the popover says what
// the pill it opened from says.
std::optional<std::string> otherWork(const FilmModel& film) {
  // With a turnover open the work is a cut or the assembly, so the callers' own wording applies
  // whatever text the pill holds.
  if (film.queries().openTurnover()) return std::nullopt;
  const auto pill = film.queries().pill();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: a text beginning "Cutting" is refused, while one with that word further on is kept.
  if (pill.kind != C::working || pill.text.empty() || pill.text.rfind("Cutting", 0) == 0) return std::nullopt;
  return pill.text;
}

std::string workingSentence(const FilmModel& film) {
  const auto open = film.queries().openTurnover();
  // A requested pause outranks any account of the work. When no note is being worked on, the dash
  // takes the number's place.
  if (film.directing().editorPaused) return "Pausing after note " + currentNoteNumber(film).value_or("–") + "…";
  const auto other = otherWork(film);
  // otherWork has a value only when no turnover is open, so it never hides the assembly wording.
  const std::string first = other              ? *other + "."
                            : isAssembly(open) ? "Building the assembly from your circled takes."
                                               : "Cutting " + nextCut(film) + ".";
  std::optional<std::string> detail;
  // The editor's reported detail wins; the turnover's phase is read only when there is no such
  // detail.
  if (film.editorStatus() && film.editorStatus()->detail)
    detail = film.editorStatus()->detail;
  else if (open && open->phase)
    detail = open->phase;
  if (!detail) return first;
  // The empty check has to come first, because back() on an empty string is undefined. A detail
  // that already ends in a full stop doesn't get a second one.
  if (detail->empty() || detail->back() != '.') *detail += ".";
  return first + " " + *detail;
}

}  // namespace

Chip chip(const FilmModel& film) {
  const auto pill = film.queries().pill();
  switch (pill.kind) {
    case C::readingBack:
      return {"Reading back", "agent"};
    case C::working:
    // Both kinds share one branch because the turnover's kind, not the pill's, picks the word
    // below.
    case C::assembling:
      if (auto other = otherWork(film)) return {*other, "agent"};
      return {isAssembly(film.queries().openTurnover()) ? "Assembling" : "Cutting", "agent"};
    case C::asks:
      return {pill.count == 1 ? "1 question" : std::to_string(pill.count) + " questions", "agent"};
    case C::cant:
      return {"Can’t do " + std::to_string(pill.count), "bad"};
    case C::cutReady:
      return {"Cut ready", "agent"};
    case C::looking:
      return {"Looking at footage", "agent"};
    case C::listening:
      return {"Listening", "agent"};
    case C::readyToCut:
      return {pill.text, "plain"};
    case C::ready:
      return {"Ready", "ok"};
    case C::waiting:
      return {"Turned over", "agent"};
    case C::readBackReady:
      return {"Waiting for you", "agent"};
    case C::stopped:
      return {"Stopped", "bad"};
    case C::offline:
      return {"Offline", "plain"};
    case C::paused:
      return {"Paused", "plain"};
    case C::needsFootage:
      return {"Waiting for footage", "bad"};
    case C::notSetUp:
      return {"Not set up", "plain"};
  }
  // Reached only if the pill holds a value that no case above names.
  return {"Ready", "ok"};
}

// The number comes from how many cuts are kept, not from their names: two cuts give "Cut 3". An
// open assembly turnover gives "the assembly" even when cuts exist already.
std::string nextCut(const FilmModel& film) {
  if (isAssembly(film.queries().openTurnover()) || film.cuts().empty()) return "the assembly";
  return "Cut " + std::to_string(film.cuts().size() + 1);
}

std::optional<std::string> currentNoteNumber(const FilmModel& film) {
  const auto open = film.queries().openTurnover();
  if (!open) return std::nullopt;
  // Follows the turnover's own note order, so the answer doesn't depend on how the progress map is
  // ordered.
  for (const auto& id : open->noteIDs) {
    auto p = open->progress.find(id);
    // A note without a progress entry is passed over just like one in another state.
    if (p == open->progress.end() || p->second != NoteProgress::working) continue;
    auto note = film.queries().note(id);
    // The dash means a note is being worked on but can't be found or has no number; an empty
    // result means that no note is being worked on.
    return note && note->number ? std::to_string(*note->number) : std::string("–");
  }
  return std::nullopt;
}

// The phrases carry no closing full stop, because sentence() adds one together with the call to
// start the editor.
std::string work(EditorJob job) {
  switch (job) {
    case EditorJob::logFootage:
      return "Your footage is in";
    case EditorJob::assemble:
      return "You asked for the assembly";
    case EditorJob::turnover:
      return "Your notes are turned over";
    case EditorJob::finish:
      return "Picture is locked";
    case EditorJob::style:
      return "You asked for a style";
    case EditorJob::technique:
      return "You gave it a video to learn from";
    case EditorJob::script:
      return "Your script is in";
    case EditorJob::breakdown:
      return "You OK’d the script";
  }
  return "Your notes are turned over";
}

bool showsOwnSessionNote(const FilmModel& film) {
  return !film.runs().startsEditor() && !film.isPreview();
}

std::string sentence(const FilmModel& film) {
  const auto& q = film.queries();
  const auto pill = q.pill();
  const auto open = q.openTurnover();
  // Counted only by the states that say it: the ready notes are a pass over every note.
  const auto notes = [&] { return open ? int(open->noteIDs.size()) : int(q.readyNotes().size()); };
  switch (pill.kind) {
    case C::readingBack:
      return "Reading your " + counted(notes(), "note", "notes") + ". A plan will be ready in a moment.";
    case C::working:
    case C::assembling:
      return workingSentence(film);
    case C::asks: {
      const int n = pill.count;
      const std::string things = n == 1 ? "one thing" : std::to_string(n) + " things";
      const auto prep = q.prepQuestions();
      // The room is named only when the preparation questions account for the whole count. With 3
      // questions of which 2 are from preparation, the sentence speaks of the next cut instead.
      if (prep.count == n && prep.room)
        return "I need your call on " + things + " in the " + (*prep.room == Room::script ? "script" : "breakdown") +
               " before I go on.";
      return "I need your call on " + things + " before I finish " + nextCut(film) + ".";
    }
    case C::cant:
      // The first open question of this kind supplies the whole sentence, even when the chip
      // counts several; the fixed line below serves when there is none.
      for (const auto& question : q.openQuestions())
        if (question.kind == "cant") return question.text;
      return "I can’t do one of your notes as written.";
    case C::cutReady: {
      // Tested before the answers are counted, so an unscreened assembly is announced without
      // mentioning them.
      if (q.assemblyAwaitsScreening())
        return "The assembly is ready. Nobody else sees it until you’ve screened it; watch it once all the way "
               "through before giving notes.";
      const int answers = int(q.unreviewedAnswers().size());
      // The last cut in the list is taken as the new one. The empty check protects back().
      const std::string cut = film.cuts().empty() ? "The new cut" : film.cuts().back().name;
      return cut + " is ready. " + (answers == 1 ? "1 answer is" : std::to_string(answers) + " answers are") +
             " waiting in the Cut room.";
    }
    case C::looking:
      return "Looking at your footage before logging it: " + std::to_string(pill.count) + " of " +
             std::to_string(pill.total) + " takes so far.";
    case C::listening:
      return "Transcribing what’s said before the editor logs it: " + std::to_string(pill.count) + " of " +
             std::to_string(pill.total) + " takes so far.";
    case C::readyToCut: {
      // Without a held run the wording is the same as for a held turnover.
      const auto held = film.runs().held();
      return (held ? work(held->job) : std::string("Your notes are turned over")) +
             ". Start the editor when you’re ready.";
    }
    case C::ready: {
      // Advice follows how far the film has come: notes once a cut exists, the assembly once takes
      // are circled, and circling takes before that.
      if (!film.cuts().empty()) {
        const int ready = int(q.readyNotes().size());
        const auto watched = q.watchedCut();
        // The name falls back to "this cut", so the sentence still reads whole when no watched cut
        // is known.
        const std::string on = watched ? watched->name : "this cut";
        if (ready > 0)
          return "Nothing in progress. Your " + counted(ready, "note", "notes") + " on " + on + " " +
                 (ready == 1 ? "is" : "are") + " waiting. Turn them over when you’re done.";
        return "Nothing in progress. Write notes on " + on + " and turn them over when you’re done.";
      }
      if (film.director().circledCount() > 0)
        return "Nothing in progress. Ask for the assembly when your circles are in.";
      return "Nothing in progress. Circle takes in Dailies, then ask for the assembly.";
    }
    case C::waiting:
      if (isAssembly(open)) return "You asked for the assembly. It starts when your editor picks it up.";
      // notes() counts the open turnover's notes, or the ready notes if none is open.
      return "You turned over " + counted(notes(), "note", "notes") +
             ". They’re waiting for your editor to pick them up.";
    case C::readBackReady:
      return "The plan for " + nextCut(film) + " is ready for your OK.";
    case C::stopped: {
      // The most specific explanation wins: a failed current run, then the turnover's message,
      // then the fixed line. A current run in any other state falls through to the last two.
      if (const auto current = film.runs().current(); current && current->state == EditorRunState::failed) {
        // The same words the stopped notice shows, title then body.
        std::string said =
            EditorStopCopy::title(current->reason.value_or(EditorRunReason::stoppedWithoutFinishing), &*current);
        const std::string body = film.runs().stopBody(*current, film.runsLink());
        // The space goes in only when both parts have text, so a missing title or body leaves no
        // stray blank.
        if (!said.empty() && !body.empty()) said += " ";
        return said + body;
      }
      if (open && open->message) return *open->message;
      return "I stopped before finishing. Your notes are safe; try again when you’re ready.";
    }
    case C::offline:
      return "You’re offline. An editor that works online picks up when you’re back.";
    case C::paused:
      return "Paused. Nothing will change until you resume.";
    case C::needsFootage: {
      const int missing = film.layers().missingTakes();
      return (missing == 1 ? std::string("1 take is") : std::to_string(missing) + " takes are") +
             " missing. I can’t cut scenes that use them until you find the footage.";
    }
    case C::notSetUp:
      return "Choose who edits, and Korvessan starts the editor whenever there’s work.";
  }
  // Empty text for a value outside the named cases, where chip() answers "Ready".
  return {};
}

}  // namespace korvessan::EditorStatusText
