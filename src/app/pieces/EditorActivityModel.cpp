/*
 * Turns the film's current run into strings and row maps that QML can show directly. Nothing is
 * cached: the getters that describe the run ask run() again on each read and return empty values
 * when there is none to show. One signal, changed, covers them all; the one-second timer, the
 * links to the film and the setters emit it, and QML then rereads everything. Ages and hints take
 * their time from moment(), which is either the pinned value or the system clock.
 */
#include "app/pieces/EditorActivityModel.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FollowEditorRuns.hpp"
#include "app/models/SettingsLink.hpp"
#include "editor/runs/EditorActivityText.hpp"

#include <chrono>

namespace korvessan {

EditorActivityModel::EditorActivityModel(QObject* parent) : QObject(parent) {
  clock_.setInterval(1000);
  connect(&clock_, &QTimer::timeout, this, &EditorActivityModel::changed);
  clock_.start();
}

QObject* EditorActivityModel::film() const {
  return film_.data();
}

void EditorActivityModel::setFilm(QObject* film) {
  // A false result ends the call with no signal sent. The helper receives film_ and links_
  // themselves, so both are its to update.
  if (!followEditorRuns(film, film_, links_, this, &EditorActivityModel::changed)) return;
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

QVariant EditorActivityModel::now() const {
  return now_ ? QVariant(*now_) : QVariant();
}

void EditorActivityModel::setNow(const QVariant& now) {
  std::optional<double> value;
  // QML's undefined and null both unpin the clock. Zero is a real value and pins it to the start
  // of 1970.
  if (now.isValid() && !now.isNull()) value = now.toDouble();
  if (value == now_) return;
  now_ = value;
  // A pinned clock never ticks.
  if (now_)
    clock_.stop();
  else
    clock_.start();
  Q_EMIT nowChanged();
  Q_EMIT changed();
}

// Seconds since 1970 as a double, the same scale as the pinned value, so callers need not know
// which one they got.
double EditorActivityModel::moment() const {
  if (now_) return *now_;
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<EditorRun> EditorActivityModel::shownRun(const FilmModel& film) {
  auto run = film.runs().current();
  if (!run) return std::nullopt;
  const auto s = run->state;
  // A run in another state, such as failed, counts as no run here; EditorStopModel is what shows
  // failed ones.
  if (s != EditorRunState::starting && s != EditorRunState::working && s != EditorRunState::paused) return std::nullopt;
  return run;
}

std::optional<EditorRun> EditorActivityModel::run() const {
  return film_ ? shownRun(*film_) : std::nullopt;
}

QString EditorActivityModel::title() const {
  const auto r = run();
  if (!r) return {};
  // film_ needs no check of its own here: run() gives a value just when film_ is set. The other
  // getters rely on the same rule.
  const auto& project = film_->project();
  return q(
      EditorActivityText::title(r->job, film_->cuts().size(), project ? std::optional(project->name) : std::nullopt));
}

QString EditorActivityModel::programLine() const {
  const auto r = run();
  return r ? q(film_->runs().programLine(*r, moment())) : QString();
}

bool EditorActivityModel::paused() const {
  const auto r = run();
  return r && r->state == EditorRunState::paused;
}

QVariantList EditorActivityModel::rows() const {
  QVariantList out;
  const auto r = run();
  if (!r) return out;
  const auto all = film_->runs().activityOf(r);
  // The loop indexes the list up to this count, so it must not exceed the size passed in.
  const std::size_t shown = EditorActivityText::shownCount(all.size(), film_->runs().showsAllActivity());
  const bool active = r->state == EditorRunState::starting || r->state == EditorRunState::working;
  // Read once so that all rows are aged against the same instant.
  const double now = moment();
  for (std::size_t i = 0; i < shown; ++i) {
    const EditorActivity& a = all[i];
    // The list is newest first, so just the first row can be under way, and a paused run has none.
    const bool inProgress = i == 0 && active;
    const std::string age = EditorActivityText::ago(a.at, now);
    const auto suffix = EditorActivityText::suffix(a, r->turnoverID, film_->turnovers());
    const auto words = EditorActivityText::row(a, inProgress, age, suffix);
    QVariantMap m;
    m["id"] = QString::number(a.id);
    m["now"] = inProgress;
    m["ago"] = q(age);
    m["verb"] = q(words.verb);
    m["object"] = q(a.object);
    m["mono"] = a.mono;
    m["extras"] = q(words.extras);
    m["label"] = q(words.label);
    out.push_back(m);
  }
  return out;
}

// Does not look at the rows: the text is given for a shown run even when steps exist, and the view
// decides when to use it.
QString EditorActivityModel::emptyText() const {
  if (!run()) return {};
  return paused() ? QStringLiteral("Nothing yet. Resume to pick up where it stopped.") : QStringLiteral("Starting…");
}

QString EditorActivityModel::stuckHint() const {
  const auto r = run();
  if (!r) return {};
  const auto all = film_->runs().activityOf(r);
  // The hint is judged from the newest step's time, or from no time at all when the run has no
  // steps yet.
  const auto hint =
      EditorActivityText::stuckHint(r->state, all.empty() ? std::nullopt : std::optional(all.front().at), moment());
  return hint ? q(*hint) : QString();
}

bool EditorActivityModel::offersShowAll() const {
  const auto r = run();
  return r && EditorActivityText::offersShowAll(film_->runs().activityOf(r).size(), film_->runs().showsAllActivity());
}

bool EditorActivityModel::showsAll() const {
  return film_ && film_->runs().showsAllActivity();
}

QString EditorActivityModel::spend() const {
  const auto r = run();
  const auto text = r ? EditorActivityText::spend(r->spend) : std::nullopt;
  return text ? q(*text) : QString();
}

void EditorActivityModel::showAll() {
  if (film_) film_->runs().setShowsAllActivity(true);
}

// paused() reads the run's state and not this argument, so the property changes when the run does.
void EditorActivityModel::setPaused(bool paused) {
  if (film_) film_->editor().setEditorPaused(paused);
}

void EditorActivityModel::stop() {
  if (!film_) return;
  film_->layers().setShowEditorPopover(false);
  film_->runs().confirmStop(film_->runsLink());
}

void EditorActivityModel::openSettings() {
  if (!film_) return;
  SettingsLink::open(*film_, "engines", std::nullopt);
  film_->layers().setShowEditorPopover(false);
}

}  // namespace korvessan
