#pragma once

// A room's file or folder panel, declared as Qt's dialogs are: `open()` asks
// the panel view of the window it is declared in for it, and `accepted` or `rejected` follows
// with the pick. A panel given no folder opens in the standard folder of its
// `kind`.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace korvessan {

class FilePanel : public QObject {
  Q_OBJECT
  // "openFile", "openFiles" or "openFolder".
  Q_PROPERTY(QString mode MEMBER mode_ NOTIFY requestChanged)
  Q_PROPERTY(QString title MEMBER title_ NOTIFY requestChanged)
  Q_PROPERTY(QString acceptLabel MEMBER acceptLabel_ NOTIFY requestChanged)
  Q_PROPERTY(QStringList nameFilters MEMBER nameFilters_ NOTIFY requestChanged)
  // What the panel picks ("footage", "look"): where the last such pick was
  // made is where the next opens.
  Q_PROPERTY(QString kind MEMBER kind_ NOTIFY requestChanged)
  // Where it opens; empty: the standard folder of its kind.
  Q_PROPERTY(QUrl currentFolder MEMBER currentFolder_ NOTIFY requestChanged)
  Q_PROPERTY(QUrl selectedFile READ selectedFile NOTIFY picked)
  Q_PROPERTY(QList<QUrl> selectedFiles READ selectedFiles NOTIFY picked)
  Q_PROPERTY(QUrl selectedFolder READ selectedFile NOTIFY picked)
public:
  explicit FilePanel(QObject* parent = nullptr);

  Q_INVOKABLE void open();

  QUrl selectedFile() const { return selected_.isEmpty() ? QUrl() : selected_.front(); }
  QList<QUrl> selectedFiles() const { return selected_; }

  static void registerType();

Q_SIGNALS:
  void requestChanged();
  void picked();
  void accepted();
  void rejected();

private:
  QString mode_ = QStringLiteral("openFile");
  QString title_;
  QString acceptLabel_;
  QStringList nameFilters_;
  QString kind_;
  QUrl currentFolder_;
  QList<QUrl> selected_;
};

}  // namespace korvessan
