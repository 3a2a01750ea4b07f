/*
 * Keeps no text of its own: each getter reads the shared settings or the followed film when
 * called, and the single changed signal tells the view to read them all again. Two connections
 * feed that signal besides the preferences. The application's film change runs follow(), and
 * follow() aims the second connection at the new film's derived data.
 */
#include "app/rooms/settings/CuttingPaneModel.hpp"

#include "app/kit/KitValues.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/FilmChanges.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PreferenceSignals.hpp"
#include "core/store/SharedSettings.hpp"

namespace korvessan {

CuttingPaneModel::CuttingPaneModel(QObject* parent) : QObject(parent) {
  connect(&PreferenceSignals::instance(), &PreferenceSignals::changed, this, [this](const QString& key) {
    const std::string name = key.toStdString();
    // The handles widen the reel the handles row names.
    if (name == SharedSettings::Key::loudnessTarget || name == SharedSettings::Key::transitions ||
        name == "handleSeconds")
      Q_EMIT changed();
  });
}

double CuttingPaneModel::loudnessTarget() const {
  return SharedSettings::loudnessTarget();
}

QString CuttingPaneModel::transitions() const {
  return QString::fromStdString(SharedSettings::transitions());
}

QObject* CuttingPaneModel::app() const {
  return app_.data();
}

void CuttingPaneModel::setApp(QObject* app) {
  // Setting the same application again neither reconnects nor signals.
  if (app == app_.data()) return;
  QObject::disconnect(filmChanged_);
  // An object of another type casts to null, which follow() then treats as no open film.
  app_ = qobject_cast<AppModel*>(app);
  if (app_) filmChanged_ = connect(app_.data(), &AppModel::filmChanged, this, &CuttingPaneModel::follow);
  follow();
}

void CuttingPaneModel::follow() {
  // Dropped before film_ moves on, or a film no longer shown would keep signalling for this pane.
  QObject::disconnect(derivedChanged_);
  film_ = app_ ? app_->film() : nullptr;
  if (film_) derivedChanged_ = connect(film_.data(), &FilmModel::derivedChanged, this, &CuttingPaneModel::changed);
  Q_EMIT changed();
}

QString CuttingPaneModel::handlesDetailText() const {
  return QString::fromStdString(handlesDetail(film_.data()));
}

bool CuttingPaneModel::assemblyExists() const {
  return film_ && !film_->cuts().empty();
}

std::string CuttingPaneModel::handlesDetail(const FilmModel* film) {
  // The empty test has to come before back(), which is undefined on an empty list.
  if (!film || film->cuts().empty()) return handlesDetail(std::nullopt);
  const std::optional<ReviewCut> last = film->cuts().back();
  // A cut that changed nothing gets the short sentence, not a running time of zero.
  if (film->changes().changedRanges(last).empty()) return handlesDetail(std::nullopt);
  return handlesDetail(film->changes().changesDuration(last));
}

std::string CuttingPaneModel::handlesDetail(std::optional<double> changesSeconds) {
  const std::string sentence = "Untouched picture shown before and after each change.";
  if (!changesSeconds) return sentence;
  return sentence + " Play changes runs " + Timecode::duration(*changesSeconds) + ".";
}

}  // namespace korvessan
