// The editor's side of a turnover: reading what was handed over, posting the
// read-back and progress, and delivering the new cut once every changed
// passage has been watched.

#include "tools/directing/DirectingHandlers.hpp"

#include "core/directing/FootageNames.hpp"
#include "core/model/Project.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/EditStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/styles/LibraryCatalog.hpp"
#include "tools/directing/DirectingArguments.hpp"
#include "tools/directing/DirectingTools.hpp"
#include "tools/directing/FootageLooks.hpp"
#include "tools/edit/TimelineTools.hpp"
#include "tools/notes/EditorNoteForm.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// One read-back line as the editor sends it; `range` may be {start, end} or words.
struct ReadBackInput {
  // The note this line answers; also the fallback for `following`.
  std::string noteID;
  std::string plan;
  std::optional<std::string> delta;
  // Absent reads as false in readBackLine.
  std::optional<bool> twoWays;
  std::optional<std::string> conflictWithNoteID;
  std::optional<std::string> following;
  // Held as raw JSON because it has two accepted shapes; conflictRange turns either into text.
  std::optional<JSONValue> range;
  std::optional<std::string> detail;
  std::optional<std::string> cantYet;
};

// Only noteID and plan are required; the other fields stay empty when the editor leaves them out.
void fromJSON(const JsonIn& in, ReadBackInput& v) {
  in.req("noteID", v.noteID);
  in.req("plan", v.plan);
  in.opt("delta", v.delta);
  in.opt("twoWays", v.twoWays);
  in.opt("conflictWithNoteID", v.conflictWithNoteID);
  in.opt("following", v.following);
  in.opt("range", v.range);
  in.opt("detail", v.detail);
  in.opt("cantYet", v.cantYet);
}

// "1:05.5": whole minutes, then the seconds past them with one decimal.
// Seconds too large for whole minutes give nothing.
std::optional<std::string> minutesAndSeconds(double seconds) {
  // The bounds are plus and minus 2^63: converting a double outside int64_t is undefined, so the
  // test must come before the cast. The lower bound itself fits, hence the strict comparison
  // there.
  if (!std::isfinite(seconds) || seconds >= 9223372036854775808.0 || seconds < -9223372036854775808.0)
    return std::nullopt;
  // 65.5 truncates to 65, and 65 / 60 gives 1 minute; fmod leaves 5.5, which the width of 4 pads
  // to "05.5".
  const int64_t minutes = static_cast<int64_t>(std::trunc(seconds)) / 60;
  return fmt::format("{}:{:04.1f}", minutes, std::fmod(seconds, 60.0));
}

// Words pass through unchanged. An object needs a number at both ends, so {65.5, 70} becomes
// "1:05.5–1:10.0"; with either end missing or too large there is no range, and the conflict is
// still reported without one.
std::optional<std::string> conflictRange(const std::optional<JSONValue>& range) {
  if (!range) return std::nullopt;
  if (range->is_string()) return range->get<std::string>();
  const JSONValue& start = json::member(*range, "start");
  const JSONValue& end = json::member(*range, "end");
  if (!start.is_number() || !end.is_number()) return std::nullopt;
  auto from = minutesAndSeconds(*json::asDouble(start));
  auto to = minutesAndSeconds(*json::asDouble(end));
  if (!from || !to) return std::nullopt;
  return *from + "\u2013" + *to;
}

// A conflict exists only when conflictWithNoteID is given: following, range and detail sent
// without it are dropped. When the editor doesn't say which note it follows, the line's own note
// is taken.
ReadBackLine readBackLine(const ReadBackInput& input) {
  ReadBackLine line;
  line.noteID = input.noteID;
  line.plan = input.plan;
  line.delta = input.delta;
  line.twoWays = input.twoWays.value_or(false);
  line.cantYet = input.cantYet;
  if (input.conflictWithNoteID)
    line.conflict = Conflict{*input.conflictWithNoteID, input.following.value_or(input.noteID),
                             conflictRange(input.range), input.detail};
  return line;
}

// `free` breaks out of the switch to the return below it, which also gives the function a result
// for a value outside the enum. Leaving out a default lets a compiler warn when a new latitude has
// no case.
std::string latitudeMeaning(Latitude latitude) {
  switch (latitude) {
    case Latitude::exact:
      return "Change only what each note names. No options.";
    case Latitude::faithful:
      return "Interpret the intent. Try Feeling notes two ways.";
    case Latitude::free:
      break;
  }
  return "Also suggest changes you didn't ask for, marked Unasked.";
}

}  // namespace

namespace DirectingHandlers {

// Reads the notes, questions, dailies and film once, then builds one entry per listed turnover by
// joining them on ids. Nothing is written here, so it has no beginCommit, unlike the two handlers
// below.
ToolResponse turnovers(ToolRuntime& runtime, const JSONValue& arguments) {
  ProjectStore& store = runtime.store();
  std::vector<Turnover> all = store.turnovers().turnovers();
  std::vector<ReviewComment> notes = store.notes().notes();
  std::vector<EditorQuestion> questions = store.turnovers().questions();
  const bool includeClosed = DirectingArguments::flag(arguments, "includeClosed").value_or(false);

  // Cards and footage names are gathered before the loop because every note's text is matched
  // against the same lists.
  std::vector<LibraryEntry> cards = LibraryCatalog::all();
  Project film = store.read();
  Dailies dailies = store.dailies().dailies();
  std::vector<FootageName> names = FootageNames::all(dailies, film.assets);
  // Stays empty when sequence() throws; the footage explanations take it as an optional, and
  // "locks" below becomes null.
  std::optional<Sequence> cut;
  try {
    cut = film.sequence();
  } catch (const KorvessanError&) {
    // A film without a cut still lists its turnovers; footage is explained without places in the cut.
  }

  JSONValue listed = JSONValue::array();
  for (const Turnover& turnover : all) {
    if (!includeClosed && !isOpen(turnover.state)) continue;
    JSONValue turnoverNotes = JSONValue::array();
    JSONValue libraryNamed = JSONValue::array();
    JSONValue footageNamed = JSONValue::array();
    // Follows the turnover's own order of notes. An id with no stored note is skipped, so "notes"
    // can be shorter than the turnover's noteIDs.
    for (const std::string& id : turnover.noteIDs) {
      auto note = std::find_if(notes.begin(), notes.end(), [&](const ReviewComment& n) { return n.id == id; });
      if (note == notes.end()) continue;
      turnoverNotes.push_back(EditorNoteForm::forEditor(*note));
      // Library cards and footage named in the note's words are explained beside it, keyed by
      // noteID. A note that names none adds no entry, so these lists don't run parallel to
      // "notes".
      auto namedCards = LibraryCatalog::mentions(note->text, cards);
      if (!namedCards.empty())
        libraryNamed.push_back({{"noteID", note->id}, {"names", LibraryCatalog::explain(namedCards)}});
      auto namedFootage = FootageNames::mentions(note->text, names);
      if (!namedFootage.empty())
        footageNamed.push_back(
            {{"noteID", note->id}, {"names", FootageNames::explain(namedFootage, dailies, film.assets, cut)}});
    }
    JSONValue asked = JSONValue::array();
    for (const EditorQuestion& question : questions)
      if (question.turnoverID == turnover.id) asked.push_back(encode(question));
    // Cutting waits only when the turnover asks for an OK, its read-back isn't approved yet, and
    // it isn't an assembly. A turnover with waitForOK false may start at once.
    const bool mayStartCutting = !turnover.waitForOK || turnover.readBackApproved || turnover.kind == "assembly";
    listed.push_back({{"turnover", encode(turnover)},
                      {"notes", std::move(turnoverNotes)},
                      {"libraryNamed", std::move(libraryNamed)},
                      {"footageNamed", std::move(footageNamed)},
                      {"questions", std::move(asked)},
                      {"latitudeMeaning", latitudeMeaning(turnover.latitude)},
                      {"mayStartCutting", mayStartCutting}});
  }

  Brief brief = store.brief().brief();
  DirectingState state = store.directing().directingState();
  // Preferences never set are sent as the defaults of EditorPreferences, so that key is present
  // either way.
  JSONValue value{{"turnovers", std::move(listed)},
                  {"brief", encode(brief)},
                  {"preferences", encode(state.preferences.value_or(EditorPreferences{}))},
                  {"locks", cut ? TimelineTools(runtime).lockValue(*cut) : JSONValue(nullptr)}};
  return ToolResponse{std::move(value), {}, {}};
}

// Reads and checks its arguments before beginCommit, so a missing turnoverID or a bad progress
// word throws before the store is asked to change anything. What the editor left out goes to
// reportTurnover as an empty optional.
ToolResponse turnoverUpdate(ToolRuntime& runtime, const JSONValue& arguments) {
  namespace args = DirectingArguments;
  std::optional<std::vector<ReadBackLine>> readBack;
  // No array leaves readBack empty, while an empty array gives a list with no lines; the store
  // receives these as two different values.
  if (json::member(arguments, "readBack").is_array()) {
    readBack.emplace();
    for (const JSONValue& element : args::list(arguments, "readBack"))
      readBack->push_back(readBackLine(args::element<ReadBackInput>(element)));
  }

  std::optional<std::map<std::string, NoteProgress>> progress;
  const JSONValue& progressArgument = json::member(arguments, "progress");
  if (progressArgument.is_object()) {
    progress.emplace();
    // Keys are note ids and values are progress words. One bad word refuses the whole call, so no
    // part of the progress is reported without the rest.
    for (const auto& [noteID, word] : progressArgument.items()) {
      std::optional<NoteProgress> value;
      // A value that isn't text and a word that names no progress both leave `value` empty and end
      // in the same error.
      if (word.is_string()) value = enumFromName<NoteProgress>(word.get<std::string>());
      if (!value)
        throw KorvessanError("invalid_arguments", "progress values are queued, working, done, cant or stopped.");
      (*progress)[noteID] = *value;
    }
  }

  std::optional<TurnoverState> state;
  if (auto word = args::text(arguments, "state")) state = enumFromName<TurnoverState>(*word);

  std::string turnoverID = json::requiredString(arguments, "turnoverID");
  std::optional<std::string> phase = args::text(arguments, "phase");
  std::optional<double> percent = args::number(arguments, "percent");
  std::optional<std::string> message = args::text(arguments, "message");

  ToolRuntime::beginCommit();
  Turnover turnover =
      runtime.store().turnovers().reportTurnover(turnoverID, state, readBack, progress, phase, percent, message);
  return ToolResponse{encode(turnover), {}, {}};
}

// The watched check comes first and throws, so a cut with unwatched changes never reaches
// completeTurnover. The answers are parsed before beginCommit for the same reason: a malformed one
// stops the call while nothing is delivered.
ToolResponse turnoverComplete(ToolRuntime& runtime, const JSONValue& arguments) {
  namespace args = DirectingArguments;
  std::string turnoverID = json::requiredString(arguments, "turnoverID");
  std::optional<int64_t> revision = args::whole(arguments, "revision");
  // The check and the delivery below are given the same revision, so changing it for one means
  // changing it for both.
  DirectingTools(runtime).checkWatched(turnoverID, revision);

  std::vector<AnswerInput> answers;
  for (const JSONValue& element : args::list(arguments, "answers"))
    answers.push_back(args::element<AnswerInput>(element));
  std::optional<std::string> sequenceID = args::text(arguments, "sequenceID");

  ToolRuntime::beginCommit();
  TurnoverStore::Delivery delivery =
      runtime.store().turnovers().completeTurnover(turnoverID, revision, sequenceID, answers);
  return ToolResponse{JSONValue{{"turnover", encode(delivery.turnover)}, {"cut", encode(delivery.cut)}}, {}, {}};
}

}  // namespace DirectingHandlers

// Collects the places changed by committed edits since the turnover's base revision, drops those a
// later watch overlaps, and joins the rest into passages sorted by start. An unknown turnover id
// gives an empty list rather than an error.
std::vector<std::pair<double, double>> DirectingTools::unwatched(const std::string& turnoverID,
                                                                 std::optional<int64_t> revision) {
  std::vector<Turnover> all = store_->turnovers().turnovers();
  auto turnover = std::find_if(all.begin(), all.end(), [&](const Turnover& t) { return t.id == turnoverID; });
  // Only a turnover of notes asks for its changes to be watched.
  if (turnover == all.end() || turnover->kind != "notes") return {};

  // Without a revision, edits are judged up to the store's current one.
  const int64_t through = revision ? *revision : store_->revision();
  std::vector<WatchedRange> watched = FootageLooks::watchedRanges(*store_, turnover->createdAt);
  std::vector<EditResult> edits = store_->edits().editRecords(turnover->baseRevision, through);

  std::vector<std::pair<double, double>> passages;
  for (const EditResult& edit : edits) {
    // An edit that wasn't committed asks for no watching.
    if (!edit.committed) continue;
    for (const OperationResult& operation : edit.operations)
      for (const EditChange& change : operation.changes) {
        // newRange is where the change lies after its edit.
        const double start = change.newRange.start, end = change.newRange.end;
        // Watched at this edit's revision or later, overlapping it give or take half a second.
        bool seen = std::any_of(watched.begin(), watched.end(), [&](const WatchedRange& w) {
          // For a change at 10–12 s made in revision 7, a watch of 12.3–15 s at revision 7 counts,
          // since 12.3 < 12.5 and 9.5 < 15. A watch starting at 12.5 doesn't, and neither does one
          // of revision 6, which came before the change.
          return w.revision >= edit.editRevision && w.start < end + 0.5 && start - 0.5 < w.end;
        });
        if (!seen) passages.emplace_back(start, end);
      }
  }
  // Sorting by start lets the merge below compare each passage with only the last merged one.
  std::stable_sort(passages.begin(), passages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<std::pair<double, double>> merged;
  for (const auto& passage : passages) {
    // Passages a second or less apart become one: 4–6 and 6.8–9 merge into 4–9, while one starting
    // at 10.5 stays apart. The max keeps a longer passage from being shortened by one that lies
    // inside it.
    if (!merged.empty() && passage.first <= merged.back().second + 1)
      merged.back().second = std::max(merged.back().second, passage.second);
    else
      merged.push_back(passage);
  }
  return merged;
}

// Returns quietly when nothing is left to watch; otherwise throws not_watched with a message that
// tells the editor which call clears it.
void DirectingTools::checkWatched(const std::string& turnoverID, std::optional<int64_t> revision) {
  auto passages = unwatched(turnoverID, revision);
  if (passages.empty()) return;
  std::string listed;
  // Names at most eight passages to keep the message short; the count in the message is still the
  // full one.
  for (size_t i = 0; i < passages.size() && i < 8; ++i)
    listed += fmt::format("{}{:.1f}\u2013{:.1f} s", i ? ", " : "", passages[i].first, passages[i].second);
  if (passages.size() > 8) listed += ", \u2026";
  throw KorvessanError("not_watched",
                       "Watch every passage you changed before delivering: korvessan_watch with "
                       "changed: true watches the " +
                           std::to_string(passages.size()) + " not watched yet (" + listed +
                           ") in one call. Then deliver.");
}

}  // namespace korvessan
