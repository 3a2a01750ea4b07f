/*
 * Packs the panel's properties into a PanelRequest, hands it to PanelLink and turns the answer
 * into picked followed by accepted or rejected.
 */
#include "app/pieces/FilePanel.hpp"

#include "app/models/PanelLink.hpp"

#include <QPointer>
#include <QQmlEngine>

namespace korvessan {

FilePanel::FilePanel(QObject* parent) : QObject(parent) {}

void FilePanel::open() {
  PanelRequest request;
  // Any word other than these two, a misspelt one included, asks for a single file.
  request.mode = mode_ == QLatin1String("openFolder")  ? PanelRequest::Mode::openFolder
                 : mode_ == QLatin1String("openFiles") ? PanelRequest::Mode::openFiles
                                                       : PanelRequest::Mode::openFile;
  request.title = title_.toStdString();
  request.acceptLabel = acceptLabel_.toStdString();
  for (const QString& filter : nameFilters_) request.nameFilters.push_back(filter.toStdString());
  request.kind = kind_.toStdString();
  // An empty or non-local URL leaves the request's folder unset.
  if (currentFolder_.isLocalFile()) request.folder = currentFolder_.toLocalFile().toStdString();
  // The answer can come after this object is gone; the guarded pointer is then null.
  QPointer<FilePanel> self(this);
  const bool shown = PanelLink::open(this, request, [self](std::vector<std::filesystem::path> chosen) {
    if (!self) return;
    self->selected_.clear();
    for (const auto& path : chosen)
      self->selected_.push_back(QUrl::fromLocalFile(QString::fromStdString(path.string())));
    // The new selection is announced before the verdict, and an empty one counts as rejected.
    Q_EMIT self->picked();
    if (self->selected_.isEmpty())
      Q_EMIT self->rejected();
    else
      Q_EMIT self->accepted();
  });
  if (!shown) Q_EMIT rejected();
}

void FilePanel::registerType() {
  qmlRegisterType<FilePanel>("Korvessan.Pieces", 1, 0, "FilePanel");
}

}  // namespace korvessan
