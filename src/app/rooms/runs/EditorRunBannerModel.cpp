/*
 * Turns a film's run state into one banner. kind() picks the case, and icon, title and detail each
 * ask it again instead of keeping a copy, so the single changed signal covers all four.
 */
#include "app/rooms/runs/EditorRunBannerModel.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/FollowEditorRuns.hpp"
#include "app/pieces/EditorStopped.hpp"

namespace korvessan {

namespace {

// The cut room's cutting panel carries the stop of its own turnover.
bool shownInCutRoom(const FilmModel& film, const EditorRun& run) {
  if (film.room() != Room::cut || film.rooms().onboardingStep()) return false;
  const auto open = film.runsLink().openTurnover();
  // A run without a turnover, or one from a turnover other than the open one, doesn't count as
  // shown, so its banner stays.
  return open && run.turnoverID && *run.turnoverID == open->id;
}

}  // namespace

EditorRunBannerModel::EditorRunBannerModel(QObject* parent) : QObject(parent) {}

QObject* EditorRunBannerModel::film() const {
  return film_.data();
}

void EditorRunBannerModel::setFilm(QObject* film) {
  if (!followEditorRuns(film, film_, links_, this, &EditorRunBannerModel::changed)) return;
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

QString EditorRunBannerModel::kind() const {
  if (!film_) return {};
  const EditorRunsModel& runs = film_->runs();
  if (!runs.startsEditor()) return {};
  // Checked before the failure, so a film that is both paused and failed shows "paused".
  if (runs.pausedByQuit()) return QStringLiteral("paused");
  const auto current = runs.current();
  if (current && current->state == EditorRunState::failed && !shownInCutRoom(*film_, *current))
    return QStringLiteral("failed");
  return {};
}

QString EditorRunBannerModel::icon() const {
  const QString k = kind();
  return k == "paused"   ? QStringLiteral("pause.circle")
         : k == "failed" ? QStringLiteral("exclamationmark.triangle")
                         : QString();
}

QString EditorRunBannerModel::title() const {
  const QString k = kind();
  if (k == "paused") return QStringLiteral("The editor was paused when Korvessan quit.");
  // kind() answers "failed" only after finding a current run, so current() can be dereferenced
  // here and in detail().
  if (k == "failed") return QString::fromStdString(EditorStopped::title(*film_->runs().current()));
  return {};
}

QString EditorRunBannerModel::detail() const {
  const QString k = kind();
  if (k == "paused") return QStringLiteral("Resume?");
  if (k == "failed") return QString::fromStdString(film_->runs().stopBody(*film_->runs().current(), film_->runsLink()));
  return {};
}

}  // namespace korvessan
