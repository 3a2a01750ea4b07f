#pragma once

// The share sheet's side for its view: which kept cut is shared, the
// screening links shown as unavailable with the link defaults, the screening
// copy exported through the film's own export tool, and the request for
// outside notes put on the clipboard.

#include "app/kit/ShellClock.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace korvessan {

class FilmModel;
struct ReviewCut;

class ShareSheet : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(bool linkNotes READ linkNotes NOTIFY changed)
  Q_PROPERTY(bool linkDownload READ linkDownload NOTIFY changed)
  Q_PROPERTY(bool linkPassword READ linkPassword NOTIFY changed)
  Q_PROPERTY(QString expiryText READ expiryText NOTIFY changed)
  // "idle", "running", "done" or "failed".
  Q_PROPERTY(QString exportState READ exportState NOTIFY changed)
  Q_PROPERTY(QString exportDetail READ exportDetail NOTIFY changed)
  Q_PROPERTY(bool canExport READ canExport NOTIFY changed)
  Q_PROPERTY(bool copiedRequest READ copiedRequest NOTIFY changed)
  Q_PROPERTY(bool canCopyRequest READ canCopyRequest NOTIFY changed)
  // The kept cuts newest first, when there are two or more: id, name.
  Q_PROPERTY(QVariantList otherCuts READ otherCuts NOTIFY changed)
public:
  enum class Phase { idle, running, done, failed };

  explicit ShareSheet(QObject* parent = nullptr);

  void setFilm(FilmModel* film);
  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  void setClock(std::shared_ptr<ShellClock> clock) { clock_ = std::move(clock); }

  std::optional<ReviewCut> cut() const;
  QString cutName() const;
  QString title() const;
  QString subtitle() const;
  bool offline() const;
  bool linkNotes() const;
  bool linkDownload() const;
  bool linkPassword() const;
  QString expiryText() const;
  static QString expiryText(int64_t days, const QDate& today);
  QString exportState() const;
  QString exportDetail() const;
  Phase phase() const { return phase_; }
  const std::optional<std::filesystem::path>& exported() const { return file_; }
  bool canExport() const;
  bool copiedRequest() const { return copied_; }
  bool canCopyRequest() const;
  QVariantList otherCuts() const;
  std::string outsideRequest() const;

  Q_INVOKABLE void startExport();
  Q_INVOKABLE void showInFiles();
  Q_INVOKABLE void copyRequest();
  Q_INVOKABLE void pickCut(const QString& id);
  Q_INVOKABLE void done();

Q_SIGNALS:
  void changed();

private:
  void finish(Phase phase, std::optional<std::filesystem::path> file, std::string message);

  QPointer<FilmModel> film_;
  QMetaObject::Connection link_;
  std::optional<std::string> cutID_;
  Phase phase_ = Phase::idle;
  std::optional<std::filesystem::path> file_;
  std::string message_;
  bool copied_ = false;
  std::shared_ptr<ShellClock> clock_ = ShellClock::system();
};

}  // namespace korvessan
