/*
 * Builds the text values for the script and breakdown prompts, and the director's answers for a
 * continued run. `prepValues` looks at the state of the stored script or breakdown and collects
 * task sentences: what still has to be written or updated, then what the notes ask. If none
 * applies, a general request to check the work takes their place. Both jobs list their notes
 * through `notes`, each with its own function for naming the rows or shots a note is about.
 * `prepAnswers` reads no store; it works on the documents its caller passes in.
 */
#include "editor/jobs/PrepValues.hpp"

#include "core/store/PrepStore.hpp"
#include "core/text/Timecode.hpp"

#include <algorithm>

namespace korvessan::EditorJobs {

namespace {

// The separator goes between parts only, and no parts give "". The breakdown's note anchor relies
// on that, because `notes` leaves out an empty anchor.
std::string joinedWith(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// Adjacent literals are joined as they stand, so each piece carries the space before the next word
// at its own end. Keep that when rewrapping the text.
const char* kStoryColumns =
    "This film starts from a story, not a script: nobody’s words are written. Korvessan laid the story out as beats, "
    "a row each, with the part of the story it came from (`story`). Both columns are yours to write: the picture, "
    "what the viewer sees, never how to shoot it; and the sound, what we hear. Later the breakdown turns them into "
    "shots, so write what someone could film, record on a screen, or make.";
const char* kScriptColumns =
    "The A/V script has two columns. The sound is the script’s own words; the picture is yours to write: what the "
    "viewer sees under each line, never how to shoot it. Later the breakdown turns your pictures into shots, so "
    "write pictures someone could film, record on a screen, or make.";

// The quoted samples are the system's own, straight quotes and all.
const char* kStoryRules =
    "5. What we hear, on every row, in the same `korvessan_script_update`: `sounds: [{rowID, kind, speaker?, text, "
    "ownWords?, seconds}]`. Someone talking in shot is `onCamera` with the speaker; talk recorded on its own (an "
    "interview, a narration) is `voice`. Never write words for anyone to say: the text says who talks and what about "
    "(\"Maren, on why she nearly quit\") with `ownWords: true`, and they find the words on the day. Words the story "
    "quotes are the writer’s: use them as written, without `ownWords`. Otherwise it’s `effect` with what we hear "
    "(\"The lights clunk on, one by one.\"), `music` or `silence`. Give every row `seconds`: how long the beat plays "
    "on screen; where the story gives a beat its times, keep them.\n6. One row is one beat. When a beat needs two "
    "pictures, write both in order (\"Her hand on the switch. Then the room, lit.\"); the breakdown makes them two "
    "shots.\n";

// Ids that no longer match a row are skipped, and with none left the anchor is empty. A note on
// rows 7, 2 and 3 gives "Rows 2–3 and 7".
std::string scriptAnchor(const PrepNote& note, const AVScript& script) {
  std::vector<int64_t> numbers;
  if (note.rowIDs)
    for (const std::string& id : *note.rowIDs)
      if (auto n = script.numberOf(id)) numbers.push_back(*n);
  return numbers.empty() ? "" : "Rows " + rowList(numbers);
}

std::string said(const PrepQuestion& q) {
  std::vector<std::string> parts;
  if (q.answer)
    for (const PrepQuestion::Choice& c : q.choices)
      if (c.id == *q.answer) {
        parts.push_back("I chose “" + c.label + "”.");
        break;
      }
  if (q.answerText) parts.push_back("I said: “" + *q.answerText + "”");
  return "“" + q.text + "” " + joinedWith(parts, " ");
}

}  // namespace

// Only 1 is singular, so 0 gives "0 notes". The plural is a plain "s", which limits this to nouns
// such as note and beat.
std::string count(int64_t n, const std::string& noun) {
  return n == 1 ? "1 " + noun : std::to_string(n) + " " + noun + "s";
}

// The list is taken by value because it is sorted here; the caller's own order stays as it was.
std::string rowList(std::vector<int64_t> numbers) {
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::string> runs;
  // Each pass takes one run of consecutive numbers and jumps past it. For 1, 2, 3, 5, 8, 9 the
  // first pass moves j from 0 to 2 and writes "1–3", the next starts at index 3 and writes "5",
  // the last writes "8–9".
  for (size_t i = 0; i < numbers.size();) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    runs.push_back(j == i ? std::to_string(numbers[i]) : std::to_string(numbers[i]) + "–" + std::to_string(numbers[j]));
    i = j + 1;
  }
  if (runs.empty()) return "";
  if (runs.size() == 1) return runs[0];
  // Copied before `pop_back`, which destroys the element. The last run is set apart so that it
  // follows "and" instead of a comma.
  std::string last = runs.back();
  runs.pop_back();
  return joinedWith(runs, ", ") + " and " + last;
}

// `anchor` is called once for each note and never for an empty list. A note without a kind reads:
// - Note 3 (id n3), Rows 2–3: “Too dark”.
std::string notes(const std::vector<PrepNote>& list, const std::function<std::string(const PrepNote&)>& anchor) {
  if (list.empty()) return "None this pass.";
  std::vector<std::string> lines;
  for (const PrepNote& note : list) {
    std::string line = "- Note " + std::to_string(note.number) + " (id " + note.id + ")";
    if (std::string a = anchor(note); !a.empty()) line += ", " + a;
    if (note.kind) line += ", " + label(*note.kind);
    line += ": “" + note.text + "”";
    lines.push_back(std::move(line));
  }
  return joinedWith(lines, "\n");
}

Values prepValues(EditorJob job, ProjectStore& store) {
  PrepStore prep = store.prep();
  // With no stored script a default `AVScript` stands in, so the code below can use `script`
  // without checking for it.
  const AVScript script = prep.script().value_or(AVScript());
  if (job == EditorJob::script) {
    const bool story = script.isStory();
    std::vector<int64_t> needing;
    for (size_t i = 0; i < script.rows.size(); ++i) {
      const AVRow& row = script.rows[i];
      // A missing sound counts only for a story, because in a script the sound is already the
      // written words. Numbers start at 1, as the prompt shows them.
      if (row.picture.isEmpty() || (story && row.soundUndecided())) needing.push_back(int64_t(i) + 1);
    }
    std::string name = script.source
                           ? "“" + script.source->fileName + "”, " + std::to_string(script.source->words) + " words"
                           : (story ? "a story" : "a script");
    std::vector<std::string> task;
    // Three cases: all rows need work, some do, or none do. With ten rows, ten needing gives the
    // introduction, while 4, 5 and 9 give "4–5 and 9". The check for empty keeps a script without
    // rows out of the first case, where 0 would equal 0.
    if (!needing.empty() && needing.size() == script.rows.size()) {
      if (story)
        task.push_back("The director brought in a story, " + name + ". Korvessan laid it out as " +
                       count(int64_t(script.rows.size()), "beat") +
                       ". Write what we see and what we hear under every one.");
      else
        task.push_back("The director brought in " + name + ": " + std::to_string(script.rows.size()) + " rows, about " +
                       Timecode::duration(script.seconds()) + " read aloud. Write what we see under every row.");
    } else if (!needing.empty()) {
      task.push_back(story ? "Write what we see and what we hear under the rows that don’t have them yet: " +
                                 rowList(needing) + "."
                           : "Write what we see under the rows that have no picture yet: " + rowList(needing) + ".");
    }
    // This is added to any sentence above, not chosen instead of it, so one run can be asked to
    // fill rows and answer notes.
    const std::vector<PrepNote> turned = script.turnedOver();
    if (!turned.empty())
      task.push_back("The director turned over " + count(int64_t(turned.size()), "note") +
                     " on the script. Answer each one: change the rows it names, then reply.");
    Values values;
    values["task"] = task.empty() ? (story ? "Read the A/V script and check every beat has a picture and a sound that "
                                             "fit the story and the style."
                                           : "Read the script and check every row has a picture that fits its words "
                                             "and the style.")
                                  : joinedWith(task, " ");
    values["notes"] = notes(turned, [&](const PrepNote& n) { return scriptAnchor(n, script); });
    // From here on a story and a script set the same keys and differ only in wording. A key added
    // for one needs a value for the other.
    values["columns"] = story ? kStoryColumns : kScriptColumns;
    values["write"] = story ? "pictures and sounds" : "pictures";
    values["whole"] = story ? "story" : "script";
    values["done"] = story ? "a picture and a sound" : "a picture";
    values["theirs"] = story ? "So is a sound they wrote. The story is the writer’s: tell it as it is, in order."
                             : "The words are the script’s: change them only where a note asks.";
    std::string rules;
    if (story) {
      rules = kStoryRules;
      // The number 7 continues rules 5 and 6 in `kStoryRules`, so a rule added there means
      // renumbering here. The notes come last because they bring their own heading.
      if (script.storyNotes)
        rules +=
            "7. The writer’s notes are below: what they wrote around the beats (the idea, the rules of the film, "
            "questions for the director). They aren’t rows. Follow them in every picture and sound, and ask on a "
            "row when a question there is the director’s to answer.\n\n## The writer’s notes\n" +
            *script.storyNotes + "\n\n";
    }
    // Set for a plain script too, where the text is empty.
    values["story"] = rules;
    return values;
  }
  if (job == EditorJob::breakdown) {
    const std::optional<Breakdown> b = prep.breakdown();
    std::vector<std::string> task;
    // A breakdown without shots is treated like none at all, so the task is to make one from the
    // start.
    if (b && !b->shots.empty()) {
      // A breakdown made at script revision 4 is out of date at revision 6 and current at 4; one
      // with no revision counts as 0. The sentence starts as a `std::string` because two character
      // pointers can't be added.
      if (b->scriptRevision.value_or(0) < script.revision)
        task.push_back(std::string("The script changed since the breakdown was made. Bring the breakdown up to date: "
                                   "shots for rows that are new or whose picture changed, and out with shots whose "
                                   "rows are gone.") +
                       (b->okAt ? " It’s OK’d, so numbers stay as they are; new shots take the next letter." : ""));
    } else {
      task.push_back("The director OK’d the script: " + std::to_string(script.rows.size()) + " rows, about " +
                     Timecode::duration(script.seconds()) + ". Break it down into shots, grouped by setup.");
    }
    std::vector<PrepNote> turned = b ? b->turnedOver() : std::vector<PrepNote>();
    if (b && !turned.empty())
      task.push_back("The director turned over " + count(int64_t(turned.size()), "note") +
                     " on the breakdown. Answer each one: change the shots it names, then reply.");
    Values values;
    values["task"] = task.empty() ? "Read the breakdown and check every row has a shot." : joinedWith(task, " ");
    // `b` is used unchecked here because without a breakdown `turned` is empty, and `notes` then
    // returns before calling this.
    values["notes"] = notes(turned, [&](const PrepNote& n) {
      std::vector<std::string> codes;
      if (n.shotIDs)
        for (const std::string& id : *n.shotIDs)
          if (const BreakdownShot* shot = b->shot(id)) codes.push_back(shot->code);
      return joinedWith(codes, ", ");
    });
    return values;
  }
  return {};
}

// The job decides which document is searched; the other is ignored even when given. Answers come
// in row or shot order, not in the order they were given.
std::vector<std::string> prepAnswers(EditorJob job, const std::optional<AVScript>& script,
                                     const std::optional<Breakdown>& breakdown, double since) {
  std::vector<std::string> lines;
  // The time must be later than `since`: with 100, an answer at 100 is left out and one at 101 is
  // told. An unanswered question counts as 0, so it stays out for any `since` from 0 up. `said`
  // may use the question directly after this check.
  auto counts = [&](const std::optional<PrepQuestion>& q) { return q && q->answeredAt.value_or(0) > since; };
  if (job == EditorJob::script && script)
    for (size_t i = 0; i < script->rows.size(); ++i)
      if (counts(script->rows[i].question))
        lines.push_back("You asked about row " + std::to_string(i + 1) + ": " + said(*script->rows[i].question));
  if (job == EditorJob::breakdown && breakdown)
    for (const BreakdownShot& shot : breakdown->shots)
      if (counts(shot.question)) lines.push_back("You asked about " + shot.code + ": " + said(*shot.question));
  return lines;
}

}  // namespace korvessan::EditorJobs
