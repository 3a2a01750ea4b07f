#pragma once

// What the Dailies room's views read: the bin it shows, the main area's
// kind, the sidebar's rows and footer, the takes of the scene or bin shown,
// the empty state and the drag picture a preview describes; and what its
// rows, drops and keys do, all through the film model.

#include "app/models/DailiesPreview.hpp"
#include "app/models/PlatformServices.hpp"
#include "core/directing/Dailies.hpp"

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
  // The rows' ids alone, notified only when they change, so a reload of the
  // film keeps the rows (and a title being edited) in place.
  Q_PROPERTY(QStringList sceneIDs READ sceneIDs NOTIFY sceneIDsChanged)
  Q_PROPERTY(QVariantList binRows READ binRows NOTIFY changed)
  Q_PROPERTY(QString footerTakes READ footerTakes NOTIFY changed)
  Q_PROPERTY(QString footerCircled READ footerCircled NOTIFY changed)
  Q_PROPERTY(QString footerSuggested READ footerSuggested NOTIFY changed)
  Q_PROPERTY(QString copyingText READ copyingText NOTIFY changed)
  Q_PROPERTY(double copyingFraction READ copyingFraction NOTIFY changed)
  Q_PROPERTY(QString copyingLabel READ copyingLabel NOTIFY changed)
  Q_PROPERTY(bool canAddScene READ canAddScene NOTIFY changed)
  Q_PROPERTY(QString shownTitle READ shownTitle NOTIFY changed)
  Q_PROPERTY(QVariantMap dragGhost READ dragGhost NOTIFY changed)
  // The editor's open questions about the assembly, oldest first; none once a cut is kept.
  Q_PROPERTY(QStringList assemblyQuestionIDs READ assemblyQuestionIDs NOTIFY changed)
  Q_PROPERTY(QString openTakeID READ openTakeID NOTIFY changed)
  // The scene whose title is being edited in its row, or empty; the field's
  // text; whether the field holds the keyboard (its loss commits the edit).
  Q_PROPERTY(QString renaming READ renaming NOTIFY renameChanged)
  Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY renameChanged)
  Q_PROPERTY(bool renameFocused READ renameFocused WRITE setRenameFocused NOTIFY renameChanged)
  // The scene a delete confirmation is up for, or empty.
  Q_PROPERTY(QString deleting READ deleting NOTIFY renameChanged)

public:
  using QObject::QObject;

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  void setFilm(FilmModel* film);
  QVariantMap preview() const { return preview_.toVariant(); }
  const DailiesPreview& frozen() const { return preview_; }
  void setPreview(const QVariantMap& value);

  // A scene id, one of the two bins, or none.
  std::optional<std::string> bin() const;
  QString currentBin() const;
  QString sidebarCurrent() const;
  QString mainKind() const;
  QString emptyMessage() const;
  QVariantList sceneRows() const;
  QStringList sceneIDs() const;
  QVariantList binRows() const;
  QString footerTakes() const;
  QString footerCircled() const;
  QString footerSuggested() const;
  QString copyingText() const;
  double copyingFraction() const;
  // The copy line as it is read aloud: "Copying 2 of 5 into the film, 30 percent".
  QString copyingLabel() const;
  bool canAddScene() const;
  QString shownTitle() const;
  QVariantMap dragGhost() const;
  QStringList assemblyQuestionIDs() const;
  QString openTakeID() const;

  // A row clicked: the take viewer closes and the row opens.
  Q_INVOKABLE void open(const QString& id);
  Q_INVOKABLE void openUnsorted();
  Q_INVOKABLE void openTake(const QString& id);
  // The circle key on picked takes: circles the uncircled, or uncircles all.
  Q_INVOKABLE void toggleCircles(const QStringList& ids);
  Q_INVOKABLE void addScene();
  Q_INVOKABLE void bringFootage();
  Q_INVOKABLE void bringFootageFolder();
  // Dropped plain text: take ids a line each; answers whether it acted.
  Q_INVOKABLE bool drop(const QStringList& items, const QString& rowID);

  QString renaming() const { return renaming_; }
  QString renameText() const { return renameText_; }
  void setRenameText(const QString& text);
  bool renameFocused() const { return renameFocused_; }
  // Losing the keyboard commits the edit.
  void setRenameFocused(bool focused);
  QString deleting() const { return deleting_; }
  Q_INVOKABLE void startRename(const QString& id, const QString& text);
  Q_INVOKABLE void commitRename();
  Q_INVOKABLE void cancelRename();

  // A scene row's context menu: {title, enabled, separatorBefore, destructive}
  // per entry, and the entry chosen by its index.
  Q_INVOKABLE QVariantList sceneMenu(const QString& id) const;
  Q_INVOKABLE void pickSceneMenu(const QString& id, int index);
  // Asks through the desktop's alert whether to delete the scene, and deletes on yes.
  Q_INVOKABLE void confirmDelete(const QString& id);
  // The confirmation's title and sentence for a scene.
  static AlertRequest deleteAlert(const DailiesScene& scene, size_t takes);

Q_SIGNALS:
  void filmChanged();
  void changed();
  void renameChanged();
  void sceneIDsChanged();

private:
  QPointer<FilmModel> film_;
  DailiesPreview preview_;
  QString renaming_, renameText_, deleting_;
  QStringList sceneIDs_;
  void updateSceneIDs();
  bool renameFocused_ = false;
  QMetaObject::Connection derived_;
};

namespace DailiesViews {
void registerTypes();
}  // namespace DailiesViews

}  // namespace korvessan
