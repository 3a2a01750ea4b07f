/*
 * Supplies the texts for connecting an outside editor and copies them on a press. A press enters
 * at copy, which gets its words from textFor, writes them to a clipboard and marks the title in
 * copied_; a task given to scheduler_ later clears that mark. The film is held weakly and tested
 * before use, so the configuration and the command can be copied without one.
 */
#include "app/rooms/system/ConnectEditorModel.hpp"

#include "app/models/EditorConnection.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace korvessan {

ConnectEditorModel::ConnectEditorModel(QObject* parent) : QObject(parent) {
  // The model is the timer's context object, so Qt drops a waiting task once the model is
  // destroyed.
  scheduler_ = [this](int milliseconds, std::function<void()> task) {
    QTimer::singleShot(milliseconds, this, std::move(task));
  };
}

QObject* ConnectEditorModel::film() const {
  return film_.data();
}

void ConnectEditorModel::setFilm(QObject* film) {
  // An object of another type casts to null and clears the film, just as null does.
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  film_ = model;
  Q_EMIT changed();
}

QString ConnectEditorModel::mcpConfig() const {
  return QString::fromStdString(EditorConnection::mcpConfig());
}

bool ConnectEditorModel::bundled() const {
  return EditorConnection::isBundled();
}

QString ConnectEditorModel::notBundledNote() const {
  return QString::fromUtf8(EditorConnection::notBundledPageNote);
}

bool ConnectEditorModel::offersRequest() const {
  return film_ && film_->runtime();
}

QString ConnectEditorModel::textFor(const QString& title) const {
  // Read afresh on each press: the companion may have been built meanwhile.
  if (title == copyConfiguration) return mcpConfig();
  if (title == copyClaudeCommand) return QString::fromStdString(EditorConnection::claudeCommand());
  if (title == copyRequest && offersRequest()) return QString::fromStdString(film_->editor().editorRequest());
  return {};
}

void ConnectEditorModel::copy(const QString& title) {
  const QString text = textFor(title);
  if (text.isEmpty()) return;
  // The film's platform goes before the one from setPlatform; with neither, Qt's own clipboard
  // takes the text.
  PlatformServices* platform = film_ && film_->platform ? film_->platform : platform_;
  if (platform)
    platform->setClipboard(text.toStdString());
  else if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    app->clipboard()->setText(text);
  setCopied(title);
  // A later press of another button owns the mark; this wait then changes nothing.
  QPointer<ConnectEditorModel> self(this);
  scheduler_(markMilliseconds, [self, title] {
    if (self && self->copied_ == title) self->setCopied(QString());
  });
}

void ConnectEditorModel::setCopied(const QString& title) {
  if (title == copied_) return;
  copied_ = title;
  Q_EMIT copiedChanged();
}

}  // namespace korvessan
