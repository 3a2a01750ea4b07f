#pragma once

// What the Dailies room's views read: the bin it shows, the main area's
// kind, the sidebar's rows and footer, the takes of the scene or bin shown,
// the empty state and the drag picture a preview describes; and what its
// rows, drops and keys do, all through the film model.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

inline constexpr const char* unsortedBin = "dailies:unsorted";
inline constexpr const char* unusableBin = "dailies:unusable";

class DailiesRoomView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY filmChanged)
  // The frozen interface state a snapshot hands in; empty leaves everything live.
  Q_PROPERTY(QVariantMap preview READ preview WRITE setPreview NOTIFY changed)
  Q_PROPERTY(QString currentBin READ currentBin NOTIFY changed)
  Q_PROPERTY(QString sidebarCurrent READ sidebarCurrent NOTIFY changed)
  // "take", "search", "unsorted", "unusable", "scene" or "empty".
  Q_PROPERTY(QString mainKind READ mainKind NOTIFY changed)
  Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
  Q_PROPERTY(QVariantList sceneRows READ sceneRows NOTIFY changed)
  Q_PROPERTY(QVariantList binRows READ binRows NOTIFY changed)
  Q_PROPERTY(QString footerTakes READ footerTakes NOTIFY changed)
  Q_PROPERTY(QString footerCircled READ footerCircled NOTIFY changed)
  Q_PROPERTY(QString footerSuggested READ footerSuggested NOTIFY changed)
  Q_PROPERTY(QString copyingText READ copyingText NOTIFY changed)
  Q_PROPERTY(double copyingFraction READ copyingFraction NOTIFY changed)
  Q_PROPERTY(bool canAddScene READ canAddScene NOTIFY changed)
  Q_PROPERTY(QString shownTitle READ shownTitle NOTIFY changed)
  Q_PROPERTY(QVariantList shownTakes READ shownTakes NOTIFY changed)
  Q_PROPERTY(QVariantMap dragGhost READ dragGhost NOTIFY changed)
  // The editor's open questions about the assembly, oldest first; none once a cut is kept.
  Q_PROPERTY(QStringList assemblyQuestionIDs READ assemblyQuestionIDs NOTIFY changed)
  Q_PROPERTY(QString openTakeLabel READ openTakeLabel NOTIFY changed)
  Q_PROPERTY(QString openTakeArt READ openTakeArt NOTIFY changed)

public:
  using QObject::QObject;

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  void setFilm(FilmModel* film);
  QVariantMap preview() const { return preview_; }
  void setPreview(const QVariantMap& value);

  // A scene id, one of the two bins, or none.
  std::optional<std::string> bin() const;
  QString currentBin() const;
  QString sidebarCurrent() const;
  QString mainKind() const;
  QString emptyMessage() const;
  QVariantList sceneRows() const;
  QVariantList binRows() const;
  QString footerTakes() const;
  QString footerCircled() const;
  QString footerSuggested() const;
  QString copyingText() const;
  double copyingFraction() const;
  bool canAddScene() const;
  QString shownTitle() const;
  QVariantList shownTakes() const;
  QVariantMap dragGhost() const;
  QStringList assemblyQuestionIDs() const;
  QString openTakeLabel() const;
  QString openTakeArt() const;

  // A row clicked: the take viewer closes and the row opens.
  Q_INVOKABLE void open(const QString& id);
  Q_INVOKABLE void openUnsorted();
  Q_INVOKABLE void openTake(const QString& id);
  Q_INVOKABLE void closeTake();
  Q_INVOKABLE void addScene();
  Q_INVOKABLE void bringFootage();
  // Dropped plain text: take ids a line each; answers whether it acted.
  Q_INVOKABLE bool drop(const QStringList& items, const QString& rowID);

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  QPointer<FilmModel> film_;
  QVariantMap preview_;
  QMetaObject::Connection derived_;
};

namespace DailiesViews {
void registerTypes();
}  // namespace DailiesViews

}  // namespace korvessan
