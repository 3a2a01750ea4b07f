/*
 * Puts the state of a notes turnover into words, rows and numbers for display, and keeps a small
 * record of what has been seen and spoken. The pure rules work only from their arguments, mostly
 * through progressOf and doneCount, so they agree on what counts as queued or done. trackCutting
 * and announceProgress are the two that write, both to the film's NotesUI: the first records when
 * cutting began and in which order notes were done, then calls the second, which speaks the
 * difference from the progress last heard. cuttingRows takes such a done order and
 * remainingSeconds such a start. conflictCard expects a line that carries a conflict, as
 * activeConflict returns.
 */
#include "app/rooms/notes/CuttingRules.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/NoteTexts.hpp"
#include "app/models/NotesUI.hpp"
#include "app/rooms/notes/NotesSheetRules.hpp"
#include "app/rooms/notes/ReadBack.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QStorageInfo>
#include <QString>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory_resource>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace korvessan {

namespace {

std::string noteCount(std::size_t n) {
  return n == 1 ? "1 note" : std::to_string(n) + " notes";
}

// A missing note and a note without a number both read as a dash, so the sentences built from this
// need no case of their own for either.
std::string numberOf(const FilmModel& model, const std::string& id) {
  const auto note = model.queries().note(id);
  return note && note->number ? std::to_string(*note->number) : "–";
}

// Empty for a missing note as well as for one without a kind; conflictCard chooses its wording by
// that.
std::optional<std::string> kindOf(const FilmModel& model, const std::string& id) {
  const auto note = model.queries().note(id);
  if (!note || !note->kind) return std::nullopt;
  return label(*note->kind);
}

// Seconds since the epoch, unless the UI state carries its own clock. Recorded starts and the
// pause between announcements both use this time, so their differences stay meaningful.
double currentMoment(const NotesUI& ui) {
  return ui.clock().value_or(
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// The separators come as one list parted by "|", so "|" itself cannot be a separator. Empty pieces
// are dropped: "1::30" split at ":" gives "1" and "30".
std::vector<std::string> splitAt(std::string_view text, std::string_view separators) {
  std::vector<std::string> out;
  std::string piece;
  // The en dash is three bytes: each separator is matched as a whole.
  for (size_t i = 0; i < text.size();) {
    bool parted = false;
    for (size_t a = 0, b; a < separators.size(); a = b + 1) {
      b = separators.find('|', a);
      if (b == std::string_view::npos) b = separators.size();
      const auto sep = separators.substr(a, b - a);
      // An empty separator would match at every position without moving i forward, and the outer
      // loop would never end.
      if (!sep.empty() && text.substr(i, sep.size()) == sep) {
        if (!piece.empty()) out.push_back(piece);
        piece.clear();
        i += sep.size();
        parted = true;
        break;
      }
    }
    if (!parted) piece += text[i++];
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

}  // namespace

// Only sorts: answered questions are not filtered out here, so the caller passes open ones.
std::vector<EditorQuestion> cuttingBlockers(std::vector<EditorQuestion> open) {
  // The order is found on indexes, so each question moves once, and not at
  // all when they already stand newest first.
  std::vector<std::size_t> order(open.size());
  std::iota(order.begin(), order.end(), std::size_t(0));
  // With creation times 5, 9, 9 the order becomes 1, 2, 0: newest first, and the two equal ones
  // stay as they came.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return open[a].createdAt > open[b].createdAt; });
  bool inPlace = true;
  for (std::size_t i = 0; i < order.size() && inPlace; ++i) inPlace = order[i] == i;
  if (inPlace) return open;
  std::vector<EditorQuestion> sorted;
  sorted.reserve(open.size());
  // order holds each index exactly once, so no question is moved from twice.
  for (const std::size_t i : order) sorted.push_back(std::move(open[i]));
  return sorted;
}

// A note without an entry counts as queued, so a turnover with no progress reported yet needs no
// special handling.
NoteProgress progressOf(const Turnover& turnover, const std::string& noteID) {
  const auto found = turnover.progress.find(noteID);
  return found == turnover.progress.end() ? NoteProgress::queued : found->second;
}

int doneCount(const Turnover& turnover) {
  return int(std::count_if(turnover.progress.begin(), turnover.progress.end(),
                           [](const auto& p) { return p.second == NoteProgress::done; }));
}

// The line returned always has its conflict set, which conflictCard relies on when it dereferences
// it.
std::optional<ReadBackLine> activeConflict(const Turnover& turnover, bool blocked,
                                           const std::set<std::string>& dismissed) {
  if (turnover.state == TurnoverState::failed || blocked) return std::nullopt;
  for (const auto& line : turnover.readBack) {
    // A dismissal is looked up by the line's own note, not by the other note of the conflict.
    if (!line.conflict || dismissed.count(line.noteID)) continue;
    if (progressOf(turnover, line.noteID) == NoteProgress::working ||
        progressOf(turnover, line.conflict->withNoteID) == NoteProgress::working)
      return line;
  }
  return std::nullopt;
}

std::vector<std::pair<const ReviewComment*, NoteProgress>> cuttingRows(const Turnover& turnover,
                                                                       const std::vector<ReviewComment>& notes,
                                                                       const std::vector<std::string>& doneOrder) {
  // Indexes first: a turnover may hold thousands of notes.
  struct Found {
    const ReviewComment* note;
    NoteProgress progress = NoteProgress::queued;
  };
  // Both indexes live in one block: a node allocation per note cost more
  // than the lookups.
  std::pmr::monotonic_buffer_resource arena((notes.size() + doneOrder.size()) * 96 + 1024);
  // The keys are views into the ids of notes and doneOrder, so neither may change while the maps
  // live. The arena is declared before both maps and therefore outlives them.
  std::pmr::unordered_map<std::string_view, Found> byID(&arena);
  byID.reserve(notes.size());
  // Should an id occur twice, emplace keeps the first note.
  for (const auto& n : notes) byID.emplace(n.id, Found{&n});
  // One hashed lookup per progress entry in place of a tree search per note.
  for (const auto& [id, p] : turnover.progress)
    if (const auto found = byID.find(id); found != byID.end()) found->second.progress = p;
  std::pmr::unordered_map<std::string_view, std::ptrdiff_t> seen(&arena);
  seen.reserve(doneOrder.size());
  // The first sighting of an id fixes its place; a repeat further on is ignored.
  for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(doneOrder.size()); ++i) seen.emplace(doneOrder[size_t(i)], i);
  struct Placed {
    const ReviewComment* note;
    NoteProgress progress;
    std::ptrdiff_t position;
  };
  std::vector<Placed> done, stuck, working, queued;
  // Walking the turnover's own list gives the stuck, working and queued groups their order; only
  // the done group is sorted afterwards.
  for (const auto& id : turnover.noteIDs) {
    const auto found = byID.find(id);
    if (found == byID.end()) continue;
    const NoteProgress p = found->second.progress;
    auto& group = p == NoteProgress::done                                 ? done
                  : p == NoteProgress::cant || p == NoteProgress::stopped ? stuck
                  : p == NoteProgress::working                            ? working
                                                                          : queued;
    // Only the done rows are ordered by when they were seen.
    std::ptrdiff_t position = std::numeric_limits<std::ptrdiff_t>::max();
    // A done note not yet in doneOrder keeps the largest position and so falls behind those
    // already seen.
    if (p == NoteProgress::done)
      if (const auto at = seen.find(id); at != seen.end()) position = at->second;
    group.push_back({found->second.note, p, position});
  }
  const auto number = [](const ReviewComment& n) { return n.number.value_or(std::numeric_limits<int64_t>::max()); };
  // If b then a were seen done and c is done but unseen, the rows run b, a, c. Numbers decide only
  // between equal positions, which in practice means the unseen ones, and notes without a number
  // come last.
  std::stable_sort(done.begin(), done.end(), [&](const Placed& a, const Placed& b) {
    if (a.position != b.position) return a.position < b.position;
    return number(*a.note) < number(*b.note);
  });
  std::vector<std::pair<const ReviewComment*, NoteProgress>> out;
  out.reserve(done.size() + stuck.size() + working.size() + queued.size());
  for (const auto* group : {&done, &stuck, &working, &queued})
    for (const auto& row : *group) out.emplace_back(row.note, row.progress);
  return out;
}

std::optional<double> remainingSeconds(const Turnover& turnover, std::optional<double> started, double now) {
  const auto n = double(turnover.noteIDs.size());
  const auto d = double(doneCount(turnover));
  // No done note would mean dividing by zero, and with all notes done nothing is left to estimate.
  if (d == 0 || d >= n || !started) return std::nullopt;
  const double elapsed = now - *started;
  // Written as a negation so that a NaN is turned away too, along with a start that lies after
  // now.
  if (!(elapsed > 1)) return std::nullopt;
  // With 3 of 12 notes done after 90 seconds, each took 30, so the 9 others need 270 seconds,
  // which minutesLeft words as "about 5 min".
  return elapsed / d * (n - d);
}

std::string minutesLeft(double seconds, bool suffix) {
  std::string out;
  // 59 seconds read "less than a minute", 60 to 89 "about 1 min", and 90 already "about 2 min".
  if (seconds < 60)
    out = "less than a minute";
  else
    out = "about " + std::to_string(std::max<long long>(1, std::llround(seconds / 60))) + " min";
  return suffix ? out + " left" : out;
}

// The first case that fits wins: failed, questions about notes, questions about none, not yet
// started, then the running line. in.turnover must be set, and in.number must be callable when a
// failed turnover has a stopped note.
std::string cuttingSubline(const SublineInputs& in) {
  const Turnover& t = *in.turnover;
  const std::size_t n = t.noteIDs.size();
  const int d = doneCount(t);
  if (t.state == TurnoverState::failed) {
    std::string head = "Stopped";
    // The first stopped note in turnover order is named; cuttingFoot picks by the same rule, so
    // the two lines point to the same note.
    for (const auto& id : t.noteIDs)
      if (progressOf(t, id) == NoteProgress::stopped) {
        head = "Stopped at note " + in.number(id);
        break;
      }
    return head + " · " + std::to_string(d) + " of " + std::to_string(n) + " done";
  }
  // The note in hand is one past those done, capped at the total: 2 of 5 done reads "Cutting 3 of
  // 5", and 5 of 5 stays at 5.
  const std::size_t c = std::min<std::size_t>(std::size_t(d) + 1, n);
  const std::string cutting = "Cutting " + std::to_string(c) + " of " + std::to_string(n);
  // Only counted, so views of the blockers' ids do.
  std::pmr::monotonic_buffer_resource arena(in.blockers.size() * 64 + 1024);
  std::pmr::unordered_set<std::string_view> waiting(&arena);
  // Notes are counted, not questions: one question on notes 3 and 4 and another on 4 make "2 notes
  // waiting on you".
  for (const auto& q : in.blockers) waiting.insert(q.noteIDs.begin(), q.noteIDs.end());
  if (!waiting.empty())
    return cutting + " · " + (waiting.size() == 1 ? std::string("1 note") : std::to_string(waiting.size()) + " notes") +
           " waiting on you";
  if (!in.blockers.empty()) return cutting + " · waiting for you";
  // Also true for an empty progress map, so a turnover nothing has been reported on reads as
  // starting.
  const bool allQueued =
      std::all_of(t.progress.begin(), t.progress.end(), [](const auto& p) { return p.second == NoteProgress::queued; });
  const std::string turned = "Turned over " + noteCount(n) + " at " + clockTime(t.createdAt);
  if (allQueued || t.state == TurnoverState::readBack) return turned + " · starting";
  std::vector<std::string> parts;
  // During a conflict the count of notes replaces the turnover and start times; the time left
  // follows in both cases.
  if (!in.conflict) {
    parts.push_back(turned);
    if (in.started) parts.push_back("started " + clockTime(*in.started));
  } else {
    parts.push_back(cutting);
  }
  if (in.remaining) parts.push_back(minutesLeft(*in.remaining, true));
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " · ") + p;
  return out;
}

std::string cuttingFoot(const Turnover& turnover, bool startsEditor,
                        const std::function<std::string(const std::string&)>& number,
                        const std::optional<std::string>& watchedCut) {
  if (turnover.state != TurnoverState::failed)
    return "You can keep watching " + watchedCut.value_or("this cut") + ". Nothing changes in it.";
  const std::string verb = startsEditor ? "Try again" : "Retry";
  for (const auto& id : turnover.noteIDs)
    if (progressOf(turnover, id) == NoteProgress::stopped) return verb + " picks up at note " + number(id) + ".";
  return verb + " picks up where it stopped.";
}

// Questions that name a note do not count here, so cuttingStatus goes on showing progress while
// only those are open.
bool waitsForDirector(const std::vector<EditorQuestion>& open) {
  return std::any_of(open.begin(), open.end(), [](const EditorQuestion& q) { return q.noteIDs.empty(); });
}

std::string cuttingStatus(const Turnover& turnover, std::size_t keptCuts, const std::vector<EditorQuestion>& open) {
  if (waitsForDirector(open)) return "Waiting for you";
  // An empty turnover reads "0 of 1 notes", the same floor cuttingFraction uses.
  const std::size_t n = std::max<std::size_t>(1, turnover.noteIDs.size());
  // The cut being made comes after the kept ones: with 2 kept it is Cut 3.
  return "Cutting Cut " + std::to_string(keptCuts + 1) + " · " + std::to_string(doneCount(turnover)) + " of " +
         std::to_string(n) + " notes";
}

double cuttingFraction(const Turnover& turnover) {
  // Despite its name, percent is on a scale of 0 to 1. The finite check comes first because clamp
  // would pass a NaN straight through to the bar.
  if (turnover.percent) return std::isfinite(*turnover.percent) ? std::clamp(*turnover.percent, 0.0, 1.0) : 0.0;
  // The floor of 1 keeps an empty turnover from dividing by zero.
  const double n = double(std::max<std::size_t>(1, turnover.noteIDs.size()));
  return doneCount(turnover) / n;
}

void trackCutting(FilmModel& film, const Turnover& turnover) {
  NotesUI& ui = film.writing().notesUI();
  // The start is recorded once per turnover, and only while no note is done. Taken later, it would
  // make the elapsed time too short for the notes already finished, and the estimate of the time
  // left too low.
  if (!ui.cuttingStarted().count(turnover.id) && turnover.state == TurnoverState::cutting && doneCount(turnover) == 0) {
    auto started = ui.cuttingStarted();
    started[turnover.id] = currentMoment(ui);
    ui.setCuttingStarted(std::move(started));
  }
  std::pmr::monotonic_buffer_resource arena(ui.doneOrder().size() * 64 + 1024);
  // These are views into the stored done order, so known must not be read once setDoneOrder has
  // replaced it.
  std::pmr::unordered_set<std::string_view> known(ui.doneOrder().begin(), ui.doneOrder().end(), 0, {}, {}, &arena);
  // Newly done notes are found in the progress itself; the turnover's order
  // is walked only when there are some.
  std::pmr::unordered_set<std::string_view> fresh(&arena);
  for (const auto& [id, p] : turnover.progress)
    if (p == NoteProgress::done && !known.count(id)) fresh.insert(id);
  std::vector<std::string> added;
  // Notes that became done in the same pass are added in turnover order. Erasing each from fresh
  // as it is added keeps an id listed twice from going in twice.
  if (!fresh.empty())
    for (const auto& id : turnover.noteIDs)
      if (fresh.erase(id)) added.push_back(id);
  if (!added.empty()) {
    auto order = ui.doneOrder();
    order.insert(order.end(), added.begin(), added.end());
    ui.setDoneOrder(std::move(order));
  }
  announceProgress(film, turnover);
}

void announceProgress(FilmModel& film, const Turnover& turnover) {
  NotesUI& ui = film.writing().notesUI();
  // The open questions read in place: copying them on every pass cost more than the rest.
  std::vector<const EditorQuestion*> open;
  // open points into the film's own list, so nothing may change that list before open is last used
  // below.
  for (const auto& q : film.questions())
    if (!q.answer) open.push_back(&q);
  // Before anything was heard this is true for any progress, so the first call stores a starting
  // point for later ones to compare with.
  const bool progressChanged = ui.heardProgress() != turnover.progress;
  // A preview stays silent, but what it would have spoken is still recorded below as heard.
  if (ui.heardProgress() && !film.isPreview()) {
    for (const auto* question : open) {
      const auto& q = *question;
      if (ui.heardQuestions().count(q.id)) continue;
      std::string numbers;
      // Notes numbered 3 and 5 read "3 and 5".
      for (const auto& id : q.noteIDs) numbers += (numbers.empty() ? "" : " and ") + numberOf(film, id);
      // A note the editor can't do is spoken with its full text and at high priority; for other
      // questions only their arrival is spoken.
      if (q.kind == "cant")
        announce(film, "The editor can’t do note " + numbers + ": " + q.text, AnnouncementPriority::high);
      else
        announce(film,
                 numbers.empty() ? std::string("The editor has a question.")
                                 : "The editor has a question about note " + numbers + ".",
                 AnnouncementPriority::medium);
    }
    // However many notes were finished since the last pass, only the last of them in turnover
    // order is named; the total in the sentence covers the others.
    std::optional<std::string> last;
    // Nothing is newly done while the progress is as last heard.
    if (progressChanged)
      for (const auto& id : turnover.noteIDs) {
        if (progressOf(turnover, id) != NoteProgress::done) continue;
        const auto heard = ui.heardProgress()->find(id);
        if (heard == ui.heardProgress()->end() || heard->second != NoteProgress::done) last = id;
      }
    const double now = currentMoment(ui);
    // At least ten seconds lie between progress announcements. A note done within that pause is
    // still stored as heard, so it is not named later, but it counts in the next total: after one
    // spoken at 100 seconds, one done at 105 is passed over and one at 112 is spoken.
    if (last && now - ui.lastProgressAnnouncement() >= 10) {
      ui.setLastProgressAnnouncement(now);
      announce(film,
               "Note " + numberOf(film, *last) + " done. " + std::to_string(doneCount(turnover)) + " of " +
                   std::to_string(turnover.noteIDs.size()) + " notes cut.",
               AnnouncementPriority::low);
    }
  }
  // Must come after the comparison above; stored earlier, no note would ever look newly done.
  if (progressChanged) ui.setHeardProgress(turnover.progress);
  // The set is copied and written back only when a question is new, so a pass without news leaves
  // it alone.
  if (std::any_of(open.begin(), open.end(),
                  [&](const EditorQuestion* q) { return !ui.heardQuestions().count(q->id); })) {
    auto heard = ui.heardQuestions();
    for (const auto* q : open) heard.insert(q->id);
    ui.setHeardQuestions(std::move(heard));
  }
}

std::optional<double> timecodeSeconds(std::string_view text) {
  std::vector<double> numbers;
  // Pieces that do not read as numbers are left out before counting, and the count alone decides
  // the format.
  for (const auto& piece : splitAt(text, ":"))
    if (const auto n = decimalNumber(piece)) numbers.push_back(*n);
  switch (numbers.size()) {
    case 2:
      return numbers[0] * 60 + numbers[1];
    case 3:
      // Three numbers end in frames, not seconds: "1:02:12" is 60 + 2 + 12/24, or 62.5 seconds.
      return numbers[0] * 60 + numbers[1] + numbers[2] / 24;
    case 4:
      return numbers[0] * 3600 + numbers[1] * 60 + numbers[2] + numbers[3] / 24;
    default:
      return std::nullopt;
  }
}

std::optional<std::pair<double, double>> parseRange(std::string_view text) {
  std::vector<std::string> pieces;
  // Trimming lets "1:10 – 1:25" read like "1:10–1:25"; both give 70 and 85.
  for (const auto& piece : splitAt(text, "–|-")) pieces.push_back(text::trimmedOfSpaces(piece));
  if (pieces.size() != 2) return std::nullopt;
  const auto a = timecodeSeconds(pieces[0]), b = timecodeSeconds(pieces[1]);
  // An empty range, with equal ends, is refused as well as a reversed one.
  if (!a || !b || !(*a < *b)) return std::nullopt;
  return std::pair{*a, *b};
}

// line.conflict must be set. The card's winner is the note followed now, while c.following remains
// the editor's own choice.
ConflictCard conflictCard(const FilmModel& model, const Turnover& turnover, const ReadBackLine& line) {
  ConflictCard card;
  const Conflict& c = *line.conflict;
  const bool flipped =
      std::find(turnover.flipped.begin(), turnover.flipped.end(), line.noteID) != turnover.flipped.end();
  // A flip is stored under the line's note and turns the editor's choice around: if it follows the
  // line's own note, a flip makes the other one win.
  card.winner = flipped ? (c.following == line.noteID ? c.withNoteID : line.noteID) : c.following;
  card.loser = card.winner == line.noteID ? c.withNoteID : line.noteID;
  const std::string wn = numberOf(model, card.winner), ln = numberOf(model, card.loser);
  std::string place = "Here";
  if (c.range) {
    place = "Between " + *c.range;
    // "1:10–1:25" becomes "Between 1:10 and 1:25". The search goes on 5 characters further, past
    // the " and " just put in.
    for (size_t at = place.find("–"); at != std::string::npos; at = place.find("–", at + 5))
      place.replace(at, std::string("–").size(), " and ");
  }
  // A detail that opens with "Following" gives way to the standard sentence, since the second
  // sentence already says which note is followed.
  const std::string first = c.detail && c.detail->rfind("Following", 0) != 0
                                ? *c.detail
                                : place + ", notes " + wn + " and " + ln + " pull different ways.";
  const auto wk = kindOf(model, card.winner), lk = kindOf(model, card.loser);
  std::string second;
  // The director's own switch is given as the reason before kinds are compared. With either kind
  // unknown, the winner is named without a reason.
  if (flipped)
    second = "I’m following " + wn + ", as you asked.";
  else if (wk && lk && *wk != *lk)
    second = "I’m following " + wn + ", because " + *wk + " comes before " + *lk + ".";
  else if (wk && lk)
    second = "Both are " + *wk + " notes. I’m following the later one, note " + wn + ".";
  else
    second = "I’m following " + wn + ".";
  card.words = first + " " + second;
  if (const auto other = model.writing().readBackLine(card.loser, turnover))
    card.small = "Note " + ln + " still lands: " + other->plan;
  card.title =
      "Notes " + numberOf(model, line.noteID) + " and " + numberOf(model, c.withNoteID) + " pull against each other";
  // Stays in place when there is no range, it cannot be parsed, or no scene is found there. The
  // scene is looked up 0.01 seconds past the range's start, not on its very edge.
  std::string passage = "that passage";
  if (c.range)
    if (const auto range = parseRange(*c.range))
      if (const auto scene = model.queries().stripScene(range->first + 0.01))
        passage = "scene " + std::to_string(scene->number);
  card.help = "Switching re-cuts " + passage + " only. You can also change it in the read-back next time.";
  card.choiceLabel = "Which note wins" + (c.range ? " between " + *c.range : std::string());
  // Taken from the editor's choice and not from the winner, so the two halves keep their places
  // when the director switches and only the selection moves.
  const std::string other = c.following == line.noteID ? c.withNoteID : line.noteID;
  for (const auto& id : {c.following, other}) {
    ConflictCard::Segment s;
    s.noteID = id;
    s.number = numberOf(model, id);
    const auto kind = kindOf(model, id);
    // Without a kind the label falls back to the number, as in "Follow note 4".
    s.label = "Follow " + (kind ? *kind : "note " + s.number);
    s.selected = id == card.winner;
    card.segments.push_back(s);
  }
  return card;
}

std::string failureMessage(const Turnover& turnover, std::size_t keptCuts,
                           const std::optional<std::string>& watchedCut) {
  if (turnover.message) return *turnover.message;
  return "Something went wrong while I was cutting Cut " + std::to_string(keptCuts + 1) + ". " +
         watchedCut.value_or("this cut") + " and your notes are safe.";
}

bool aboutSpace(std::string_view message) {
  const std::string folded = text::folded(message);
  // Both sides are folded alike before comparing. The match may lie inside a longer word, so
  // "workspace" counts for "space".
  for (const char* word : {"disk", "space", "room"})
    if (folded.find(text::folded(word)) != std::string::npos) return true;
  return false;
}

std::string freeSpaceSentence(const std::string& name, double bytes) {
  // A GB is a billion bytes here: 1,234,000,000 bytes read "1.2 GB".
  return (name.empty() ? std::string("This disk") : name) + " has " + fmt::format("{:.1f}", bytes / 1e9) + " GB free.";
}

std::optional<std::string> freeSpaceLine(const FilmModel& model) {
  // A preview disk wins over the real volume and needs no runtime.
  if (const auto& disk = model.writing().notesUI().previewDisk()) return freeSpaceSentence(disk->name, disk->free);
  if (!model.runtime()) return std::nullopt;
  const QStorageInfo volume(QString::fromStdString(model.runtime()->store().url().string()));
  // Qt reports -1 bytes for a volume it cannot read; with these checks the line is left out
  // instead of showing a negative size.
  if (!volume.isValid() || !volume.isReady() || volume.bytesAvailable() < 0) return std::nullopt;
  return freeSpaceSentence(volume.name().toStdString(), double(volume.bytesAvailable()));
}

std::string failureReport(const Turnover& turnover, const std::string& message,
                          const std::function<std::string(const std::string&)>& number) {
  std::string progress;
  // Every note of the turnover is listed in its order, those without a progress entry as queued.
  for (const auto& id : turnover.noteIDs)
    progress += (progress.empty() ? "" : ", ") + std::string("note ") + number(id) + ": " +
                std::string(enumName(progressOf(turnover, id)));
  return "Turnover " + std::to_string(turnover.number) + " (" + turnover.id + ") stopped at " +
         clockTime(turnover.updatedAt) + ".\n" + message + "\nProgress: " + progress +
         "\nPhase: " + turnover.phase.value_or("–");
}

}  // namespace korvessan
