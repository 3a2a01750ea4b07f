/*
 * Holds a new film's draft apart from the film itself until `continueBrief` writes it there.
 * Footage goes through `add` into a queue, and `importPending` empties that queue into the film's
 * import, either directly, after the timer, or at the end of `continueBrief`. An incomplete saved
 * brief leaves the queue as it is. Sessions live in a registry keyed by model address, and each
 * watches its film through a pointer that turns null when the film goes.
 */
#include "app/models/OnboardingSession.hpp"

#include "app/models/FilmModel.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// Keyed by the film model's identity; only the main thread reads or writes it.
std::map<const FilmModel*, std::unique_ptr<OnboardingSession>>& registry() {
  static std::map<const FilmModel*, std::unique_ptr<OnboardingSession>> sessions;
  return sessions;
}

bool blank(const std::string& s) {
  return text::trimmed(s).empty();
}

}  // namespace

OnboardingSession::OnboardingSession(FilmModel& film) : owner_(&film) {
  // An untitled film leaves the draft title empty, so the user has to give one before going on.
  if (!film.queries().isUntitled()) title_ = film.project() ? film.project()->name : "Film";
  brief_ = film.brief();
}

OnboardingSession& OnboardingSession::of(FilmModel& film) {
  auto& sessions = registry();
  auto found = sessions.find(&film);
  // The address alone isn't proof: a destroyed film's pointer is null, so its entry fails this
  // test even if a new model sits there.
  if (found != sessions.end() && found->second->owner_.data() == &film) return *found->second;
  // A closed film's session goes; a new model at a reused address starts afresh.
  std::erase_if(sessions, [](const auto& entry) { return entry.second->owner_.isNull(); });
  sessions.erase(&film);
  // The constructor is private, so `make_unique` can't reach it.
  auto made = std::unique_ptr<OnboardingSession>(new OnboardingSession(film));
  OnboardingSession& session = *made;
  sessions.emplace(&film, std::move(made));
  return session;
}

void OnboardingSession::setTitle(std::string value) {
  if (value == title_) return;
  title_ = std::move(value);
  Q_EMIT titleChanged();
}

void OnboardingSession::setBrief(Brief value) {
  if (value == brief_) return;
  brief_ = std::move(value);
  Q_EMIT briefChanged();
}

void OnboardingSession::add(const std::vector<std::filesystem::path>& footage,
                            const std::map<std::string, FootagePlace>& places, bool wait) {
  bool grew = false;
  for (const auto& url : footage)
    if (std::find(pending_.begin(), pending_.end(), url) == pending_.end()) {
      pending_.push_back(url);
      grew = true;
    }
  for (const auto& [path, place] : places) pendingPlaces_[path] = place;
  // Places alone don't signal; only a path new to the queue does.
  if (grew) Q_EMIT pendingChanged();
  // Stopping the running timer first is what makes each further `add` start the full second again.
  cancelWait();
  if (!wait) {
    importPending();
    return;
  }
  wait_ = std::make_unique<QTimer>();
  wait_->setSingleShot(true);
  wait_->setInterval(waitMilliseconds);
  // The timer belongs to the session: a session that is gone never imports.
  connect(wait_.get(), &QTimer::timeout, this, [this] { importPending(); });
  wait_->start();
}

void OnboardingSession::cancelWait() {
  if (!wait_) return;
  wait_->stop();
  // Deleting a timer from inside its own timeout is unsafe.
  wait_.release()->deleteLater();
}

void OnboardingSession::importPending() {
  cancelWait();
  FilmModel* film = owner_.data();
  if (!film) return;
  // Only what the film saved counts, never the draft.
  if (pending_.empty() || !film->brief().isComplete()) return;
  // The queue is emptied before the signal and the import, so a slot that calls back in can't
  // import the same footage twice.
  std::vector<std::filesystem::path> urls = std::move(pending_);
  std::map<std::string, FootagePlace> places = std::move(pendingPlaces_);
  pending_.clear();
  pendingPlaces_.clear();
  Q_EMIT pendingChanged();
  film->imports().importFootage(urls, places, false);
}

bool OnboardingSession::canContinue() const {
  return !blank(title_) && !blank(brief_.logline) && !blank(brief_.feeling);
}

void OnboardingSession::continueBrief() {
  FilmModel* film = owner_.data();
  if (!film) return;
  std::set<Field> empty;
  if (blank(title_)) empty.insert(Field::title);
  if (blank(brief_.logline)) empty.insert(Field::logline);
  if (blank(brief_.feeling)) empty.insert(Field::feeling);
  if (empty != missing_) {
    missing_ = empty;
    Q_EMIT missingChanged();
  }
  if (!empty.empty()) return;
  film->director().renameFilm(title_);
  // Must come before the import, which checks the film's saved brief.
  film->director().saveBrief(brief_, false);
  if (!pending_.empty()) importPending();
}

}  // namespace korvessan
