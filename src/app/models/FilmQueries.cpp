/*
 * Turns the film model's raw lists into the answers the rooms ask for, without changing the film.
 * Most of it hangs on which cut is meant: `watchedCut` follows playback and falls back to
 * `latestCut`, and the sequence and the stamp for new notes build on it. Notes take two paths: the
 * sheet, ready, draft and strip lists start from the filtered `sheetNotes`, while the inbox and
 * the answers read all notes, since the sheet leaves some of those out. Lookups by id give an
 * empty result when the id is missing or unknown, so callers must test for that.
 */
#include "app/models/FilmQueries.hpp"

#include "app/models/FilmModel.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>
#include <limits>

namespace korvessan {

namespace {

double mediaSeconds(const MediaTime& t) {
  return t.seconds();
}

// The note number as the sheet sorts it: a note without one after all others.
int64_t sortNumber(const ReviewComment& note) {
  return note.number.value_or(std::numeric_limits<int64_t>::max());
}

}  // namespace

// The last cut in the film's list counts as the latest, so this relies on new cuts being added at
// the end.
std::optional<ReviewCut> FilmQueries::latestCut() const {
  if (film_.cuts().empty()) return std::nullopt;
  return film_.cuts().back();
}

// An id that matches no cut is treated like no id at all. The result is empty when the film has no
// cuts.
std::optional<ReviewCut> FilmQueries::watchedCut() const {
  if (const auto& id = film_.playback().watchedCutID())
    for (const auto& c : film_.cuts())
      if (c.id == *id) return c;
  return latestCut();
}

std::optional<Sequence> FilmQueries::sequence() const {
  // The displayed film goes before the project, so the sequence matches the screen when the two
  // differ.
  const auto& displayed = film_.playback().displayed();
  const auto& source = displayed ? displayed : film_.project();
  if (!source) return std::nullopt;
  auto cut = watchedCut();
  // A sequence that can't be looked up becomes an empty result here, so the strip and the note
  // stamp need no error handling of their own.
  try {
    if (cut) return source->sequence(cut->sequenceID);
    return source->sequence();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<FilmQueries::NoteBasis> FilmQueries::noteBasis() const {
  if (const auto cut = watchedCut()) return NoteBasis{cut->sequenceID, cut->editRevision, cut->id};
  const auto& displayed = film_.playback().displayed();
  const auto& source = displayed ? displayed : film_.project();
  if (!source) return std::nullopt;
  // No cut is watched at this point, so `sequence()` gives the source's default sequence. If that
  // fails, the stamp still carries the revision.
  const auto shown = sequence();
  return NoteBasis{shown ? std::optional(shown->id) : std::nullopt, source->editRevision, std::nullopt};
}

std::string FilmQueries::filmTitle() const {
  if (!film_.project()) return "Film";
  if (film_.project()->name.rfind("Untitled film", 0) == 0) return "New film";
  return film_.project()->name;
}

bool FilmQueries::isUntitled() const {
  if (!film_.project()) return false;
  const std::string& name = film_.project()->name;
  const std::string base = "Untitled film";
  if (name.rfind(base, 0) != 0) return false;
  if (name.size() == base.size()) return true;
  // The name needs a space and at least one more character, because `all_of` on nothing is true
  // and would accept a trailing space alone. "Untitled film" has 13 characters, so "Untitled film
  // 2" with 15 is the shortest numbered name that passes.
  if (name.size() < base.size() + 2 || name[base.size()] != ' ') return false;
  return std::all_of(name.begin() + long(base.size()) + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An id that names no kept cut gets the same name as no id: "Working cut".
std::string FilmQueries::cutName(const std::optional<std::string>& id) const {
  if (id)
    for (const auto& c : film_.cuts())
      if (c.id == *id) return c.name;
  return "Working cut";
}

std::optional<MediaAsset> FilmQueries::asset(const std::optional<std::string>& id) const {
  if (!id || !film_.project()) return std::nullopt;
  for (const auto& a : film_.project()->assets)
    if (a.id == *id) return a;
  return std::nullopt;
}

std::optional<DailiesScene> FilmQueries::scene(const std::optional<std::string>& id) const {
  if (!id) return std::nullopt;
  for (const auto& s : film_.dailies().scenes)
    if (s.id == *id) return s;
  return std::nullopt;
}

std::optional<ReviewComment> FilmQueries::note(const std::optional<std::string>& id) const {
  if (!id) return std::nullopt;
  for (const auto& n : film_.notes())
    if (n.id == *id) return n;
  return std::nullopt;
}

std::vector<MediaAsset> FilmQueries::footage() const {
  if (!film_.project()) return {};
  // Without a runtime there is no store location to pass on, so the project's assets are returned
  // unfiltered.
  if (!film_.runtime()) return film_.project()->assets;
  return film_.project()->footage(film_.runtime()->store().url());
}

namespace {
// Decides which notes the sheet lists. Inbox notes, declined outside notes and the editor's own
// are left out whatever their state; of the rest, accepted ones are hidden and dropped ones show
// on request.
bool keptOnTheSheet(const ReviewComment& n, bool showDropped) {
  if (n.inInbox()) return false;
  if (n.authorRole == "outside" && n.outsideState == "declined") return false;
  if (n.authorRole == "editor") return false;
  const auto state = n.lifecycle();
  if (state == NoteState::dropped && !showDropped) return false;
  return state != NoteState::accepted;
}
}  // namespace

// Kept by the film's state until its notes change, and patched by what
// changed: with notes arriving from agents many times a second, sorting
// them all for every caller at every change held the window up.
const std::vector<ReviewComment>& FilmQueries::sheetNotes() const {
  return film_.state().sheetNotes(film_.writing().showDropped(), keptOnTheSheet);
}

std::vector<ReviewComment> FilmQueries::readyNotes() const {
  std::vector<ReviewComment> ready;
  for (const auto& n : sheetNotes()) {
    const auto state = n.lifecycle();
    // A reopened note is ready again like a newly written one, but either must also be visible to
    // the editor.
    if ((state == NoteState::written || state == NoteState::reopened) && n.visibleToEditor()) ready.push_back(n);
  }
  return ready;
}

std::vector<ReviewComment> FilmQueries::draftNotes() const {
  std::vector<ReviewComment> drafts;
  for (const auto& n : sheetNotes())
    if (n.lifecycle() == NoteState::draft) drafts.push_back(n);
  return drafts;
}

// Reads all notes, since the sheet filters out those in the inbox. The oldest comes first, and the
// stable sort keeps notes of the same time in the film's order.
std::vector<ReviewComment> FilmQueries::inbox() const {
  std::vector<ReviewComment> waiting;
  for (const auto& n : film_.notes())
    if (n.inInbox()) waiting.push_back(n);
  std::stable_sort(waiting.begin(), waiting.end(),
                   [](const ReviewComment& a, const ReviewComment& b) { return a.createdAt < b.createdAt; });
  return waiting;
}

std::vector<StripMark> FilmQueries::noteMarks() const {
  std::vector<StripMark> marks;
  for (const auto& n : sheetNotes()) {
    std::optional<double> at;
    // A range wins over a single time and is marked at its start. A note with neither has no place
    // on the strip and is skipped.
    if (n.range)
      at = mediaSeconds(n.range->start);
    else if (n.time)
      at = mediaSeconds(*n.time);
    if (!at) continue;
    marks.push_back({n.id, *at, n.authorRole == "outside" ? StripMarkKind::outside : StripMarkKind::director,
                     film_.screenings().freshMarkID() && *film_.screenings().freshMarkID() == n.id});
  }
  return marks;
}

std::optional<NoteAnswer> FilmQueries::answer(const ReviewComment& note, const std::optional<ReviewCut>& cut) const {
  if (!cut || !note.answers) return std::nullopt;
  // Searched from the back, so if a note has several answers for the same cut the last one added
  // wins.
  for (auto it = note.answers->rbegin(); it != note.answers->rend(); ++it)
    if (it->cutID == cut->id) return *it;
  return std::nullopt;
}

std::vector<ReviewComment> FilmQueries::answers(const std::optional<ReviewCut>& cut) const {
  if (!cut) return {};
  std::vector<ReviewComment> answered;
  for (const auto& n : film_.notes())
    if (n.answers &&
        std::any_of(n.answers->begin(), n.answers->end(), [&](const NoteAnswer& a) { return a.cutID == cut->id; }))
      answered.push_back(n);
  // Notes without a number share the same sort value, so the sort must be stable to keep them in
  // the film's order at the end.
  std::stable_sort(answered.begin(), answered.end(),
                   [](const ReviewComment& a, const ReviewComment& b) { return sortNumber(a) < sortNumber(b); });
  return answered;
}

// Looks at the latest cut, not the watched one. Both the answer and the note's own state must say
// it is waiting: a note that has since been reopened is left out even if its answer is still
// "unreviewed".
std::vector<ReviewComment> FilmQueries::unreviewedAnswers() const {
  auto cut = latestCut();
  std::vector<ReviewComment> waiting;
  for (const auto& n : answers(cut)) {
    auto a = answer(n, cut);
    if (a && a->state == "unreviewed" && n.lifecycle() == NoteState::answered) waiting.push_back(n);
  }
  return waiting;
}

std::vector<EditorQuestion> FilmQueries::openQuestions() const {
  std::vector<EditorQuestion> open;
  for (const auto& q : film_.questions())
    if (!q.answer) open.push_back(q);
  return open;
}

PrepQuestions FilmQueries::prepQuestions() const {
  const int inScript = film_.script() ? int(film_.script()->openQuestions().size()) : 0;
  int inBreakdown = 0;
  if (film_.breakdown())
    for (const auto& shot : film_.breakdown()->shots)
      if (shot.question && shot.question->isOpen()) ++inBreakdown;
  PrepQuestions result{inScript + inBreakdown, std::nullopt};
  // The script goes first when both have questions: 2 in the script and 1 in the breakdown give a
  // count of 3 and the script room. With no questions the room stays empty.
  if (inScript > 0)
    result.room = Room::script;
  else if (inBreakdown > 0)
    result.room = Room::breakdown;
  return result;
}

std::optional<Turnover> FilmQueries::openTurnover() const {
  // Goes from the back, so the most recently added open turnover is the one returned.
  for (auto it = film_.turnovers().rbegin(); it != film_.turnovers().rend(); ++it)
    if (isOpen(it->state)) return *it;
  return std::nullopt;
}

bool FilmQueries::looksBack() const {
  if (!film_.playback().watchedCutID()) return false;
  // An id naming no kept cut watches the latest.
  const auto watched = watchedCut();
  const auto latest = latestCut();
  return watched && latest && watched->id != latest->id;
}

}  // namespace korvessan
