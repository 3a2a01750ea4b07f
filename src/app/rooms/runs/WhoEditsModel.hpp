#pragma once

// The settings' "Who edits" group and "When notes conflict" row for QML.
// Who edits is the open film's own choice when a film is open, else the
// application's; the conflict order is the interface preference
// "conflictOrder".

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <vector>

namespace korvessan {

class FilmModel;

class WhoEditsModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  // A still rendering: no discovery starts.
  Q_PROPERTY(bool preview MEMBER preview_ NOTIFY changed)
  Q_PROPERTY(QString runsOn READ runsOn NOTIFY changed)
  // [{value, title}]
  Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
  // {kind, text, alert, tooltip, spinner, checkAgain}
  Q_PROPERTY(QVariantMap status READ status NOTIFY changed)
  Q_PROPERTY(bool asksFirst READ asksFirst WRITE setAsksFirst NOTIFY changed)
  Q_PROPERTY(QString conflictOrder READ conflictOrder WRITE setConflictOrder NOTIFY changed)
  Q_PROPERTY(QString conflictSummary READ conflictSummary NOTIFY changed)
  // [{kind, title, description}] in the repaired order.
  Q_PROPERTY(QVariantList conflictKinds READ conflictKinds NOTIFY changed)
  Q_PROPERTY(bool conflictIsDefault READ conflictIsDefault NOTIFY changed)

public:
  explicit WhoEditsModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  QString runsOn() const;
  QVariantList choices() const;
  QVariantMap status() const;
  bool asksFirst() const;
  void setAsksFirst(bool value);
  QString conflictOrder() const;
  void setConflictOrder(const QString& order);
  QString conflictSummary() const;
  QVariantList conflictKinds() const;
  bool conflictIsDefault() const;

  // Starts discovery once when shown, unless a preview.
  Q_INVOKABLE void shown();
  Q_INVOKABLE void choose(const QString& runsOn);
  Q_INVOKABLE void checkAgain();
  Q_INVOKABLE void copyInstallCommand();
  // "How to connect": the alert that tells how to connect an agent of the
  // director's own, asked on the film's desktop, else the application's.
  Q_INVOKABLE void howToConnect();
  // Moves a kind of the conflict order to another place.
  Q_INVOKABLE void moveConflictKind(int from, int to);
  Q_INVOKABLE void restoreConflictOrder();
  // A kind one place up (-1) or down (+1); false when it can't move and
  // nothing was stored.
  Q_INVOKABLE bool moveConflict(const QString& kind, int step);
  // A dragged kind's raw value dropped on a row; false when refused.
  Q_INVOKABLE bool dropConflict(const QString& dropped, const QString& target);

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  QPointer<FilmModel> film_;
  bool preview_ = false;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
