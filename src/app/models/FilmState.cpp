/*
 * Holds the film's observed fields and tells their changes. A setter stores the value first, then
 * emits the field's signal, then informs the film model, so listeners read the new value. The
 * notes also have a second, sorted copy in `sheetOrder_`: `sheetNotes` builds it on demand,
 * `setNotes` discards it and `mergeNotes` patches it. New code that changes `notes_` must do one
 * of the last two before it tells.
 */
#include "app/models/FilmState.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/Observed.hpp"
#include "core/support/KorvessanLog.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace korvessan {

template <class T>
void FilmState::assign(T& field, T value, void (FilmState::*signal)()) {
  if (observed::same(field, value)) {
    field = std::move(value);
    return;
  }
  field = std::move(value);
  told(signal);
}

void FilmState::told(void (FilmState::*signal)()) {
  Q_EMIT(this->*signal)();
  film_.partChanged();
}

void FilmState::setError(std::optional<std::string> text) {
  // The old text is copied first, since `assign` overwrites it and the log has to compare the two.
  // "Disk full" set twice in a row is logged once; cleared in between, it is logged twice.
  const auto old = error_;
  assign(error_, std::move(text), &FilmState::errorChanged);
  if (!error_) return;
  if (old && observed::same(old, error_)) return;
  if (film_.isPreview()) return;
  KorvessanLog::error("Alert in " + (project_ ? project_->name : std::string("Film")) + ": " + *error_, "app");
}

// Each observed field's setter: the value is stored, and its signal told
// only when it really changed.
#define KORVESSAN_OBSERVED_SETTER(Name, field)                      \
  void FilmState::set##Name(decltype(FilmState::field##_) value) {  \
    assign(field##_, std::move(value), &FilmState::field##Changed); \
  }

KORVESSAN_OBSERVED_SETTER(Project, project)
KORVESSAN_OBSERVED_SETTER(Brief, brief)
KORVESSAN_OBSERVED_SETTER(Dailies, dailies)
KORVESSAN_OBSERVED_SETTER(Script, script)
KORVESSAN_OBSERVED_SETTER(Breakdown, breakdown)
KORVESSAN_OBSERVED_SETTER(Cuts, cuts)
KORVESSAN_OBSERVED_SETTER(Turnovers, turnovers)
KORVESSAN_OBSERVED_SETTER(Questions, questions)
KORVESSAN_OBSERVED_SETTER(Directing, directing)
KORVESSAN_OBSERVED_SETTER(EditorStatus, editorStatus)
KORVESSAN_OBSERVED_SETTER(Transcripts, transcripts)
KORVESSAN_OBSERVED_SETTER(Jobs, jobs)
KORVESSAN_OBSERVED_SETTER(Room, room)
KORVESSAN_OBSERVED_SETTER(Sheet, sheet)

#undef KORVESSAN_OBSERVED_SETTER

void FilmState::setNotes(std::vector<ReviewComment> value) {
  // Written out instead of using the macro because the sorted copy has to go before the signal: a
  // listener calling `sheetNotes` would otherwise get the old list.
  if (observed::same(notes_, value)) {
    notes_ = std::move(value);
    return;
  }
  notes_ = std::move(value);
  sheetOrder_.reset();
  told(&FilmState::notesChanged);
}

namespace {
// The sheet's order: by number, a note without one after all others, then
// by when it was written.
bool sheetBefore(const ReviewComment& a, const ReviewComment& b) {
  // Notes numbered 2, none and 1 come out as 1, 2, none.
  const auto number = [](const ReviewComment& n) { return n.number.value_or(std::numeric_limits<int64_t>::max()); };
  if (number(a) != number(b)) return number(a) < number(b);
  return a.createdAt < b.createdAt;
}
}  // namespace

void FilmState::mergeNotes(std::vector<ReviewComment> changed) {
  std::unordered_map<std::string, size_t> latest;
  // The last entry for an id wins. Given a, b and a newer a, the first is skipped and b, a remain,
  // in that order.
  for (size_t i = 0; i < changed.size(); ++i) latest[changed[i].id] = i;
  std::vector<ReviewComment> news;
  bool differs = false;
  for (size_t i = 0; i < changed.size(); ++i) {
    if (latest[changed[i].id] != i) continue;
    auto held =
        std::find_if(notes_.begin(), notes_.end(), [&](const ReviewComment& n) { return n.id == changed[i].id; });
    // A note also counts as changed when it is equal but not last in `notes_`, because the merge
    // moves it to the end.
    differs = differs || held == notes_.end() || !observed::same(*held, changed[i]) || held + 1 != notes_.end();
    news.push_back(std::move(changed[i]));
  }
  if (!differs) return;
  std::unordered_set<std::string> ids;
  for (const auto& n : news) ids.insert(n.id);
  std::erase_if(notes_, [&](const ReviewComment& n) { return ids.count(n.id) > 0; });
  if (sheetOrder_) {
    auto& sheet = sheetOrder_->notes;
    std::erase_if(sheet, [&](const ReviewComment& n) { return ids.count(n.id) > 0; });
    // The old versions are out, so a note the filter no longer keeps simply isn't put back. The
    // binary search relies on the list being sorted by `sheetBefore`; ties go after those already
    // there.
    for (const auto& n : news)
      if (sheetOrder_->keeps(n, sheetOrder_->showDropped))
        sheet.insert(std::upper_bound(sheet.begin(), sheet.end(), n, sheetBefore), n);
  }
  // Moves the notes away, so it has to follow the sheet's copies.
  for (auto& n : news) notes_.push_back(std::move(n));
  told(&FilmState::notesChanged);
}

const std::vector<ReviewComment>& FilmState::sheetNotes(bool showDropped, SheetFilter keeps) const {
  // One order is kept at a time, for one pair of arguments. The returned reference holds until the
  // notes change or a call with another pair rebuilds it.
  if (!sheetOrder_ || sheetOrder_->showDropped != showDropped || sheetOrder_->keeps != keeps) {
    SheetOrder order{showDropped, keeps, {}};
    for (const auto& n : notes_)
      if (keeps(n, showDropped)) order.notes.push_back(n);
    // Stable, so ties keep the order of `notes_`, where merged notes stand last, just as the patch
    // places them.
    std::stable_sort(order.notes.begin(), order.notes.end(), sheetBefore);
    sheetOrder_ = std::move(order);
  }
  return sheetOrder_->notes;
}

void FilmState::setEvents(std::vector<ProjectEvent> value) {
  events_ = std::move(value);
  told(&FilmState::eventsChanged);
}

}  // namespace korvessan
