/*
 * Joins the application's error and its current film's error into one alert. `follow` moves the
 * alert to whichever film the application now holds, and both error signals are passed on as the
 * one `changed`, on which the views read `shown` and `text` again.
 */
#include "app/shell/MainAlert.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/FilmModel.hpp"

namespace korvessan {

QObject* MainAlert::appObject() const {
  return app_.data();
}

void MainAlert::setAppObject(QObject* app) {
  auto* a = qobject_cast<AppModel*>(app);
  if (a == app_) return;
  if (app_) disconnect(app_, nullptr, this, nullptr);
  app_ = a;
  if (app_) {
    connect(app_, &AppModel::errorChanged, this, &MainAlert::changed);
    connect(app_, &AppModel::filmChanged, this, &MainAlert::follow);
  }
  follow();
}

void MainAlert::follow() {
  FilmModel* f = app_ ? app_->film() : nullptr;
  if (f != film_) {
    // Cut by its handle: a film that was left but still lives would otherwise go on raising
    // `changed` here.
    QObject::disconnect(filmError_);
    film_ = f;
    if (film_) filmError_ = connect(&film_->state(), &FilmState::errorChanged, this, &MainAlert::changed);
  }
  // Told even when the film is the same, as another application may bring another error.
  Q_EMIT changed();
}

QObject* MainAlert::filmObject() const {
  return film_.data();
}

bool MainAlert::shown() const {
  return (app_ && app_->error()) || (film_ && film_->error());
}

QString MainAlert::text() const {
  if (app_ && app_->error()) return q(*app_->error());
  if (film_ && film_->error()) return q(*film_->error());
  return {};
}

void MainAlert::dismiss() {
  if (app_) app_->setError(std::nullopt);
  if (film_) film_->state().setError(std::nullopt);
}

}  // namespace korvessan
