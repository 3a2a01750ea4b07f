/*
 * Declares the two QML-facing views for locking, both built on FilmFollower, which supplies film()
 * and the changed signal. Their getters work values out from the film on each read; the stage
 * keeps just the hovered tile and the object it listens to. Registering the types has to come
 * before QML that imports Korvessan.Finish is loaded.
 */
#pragma once

// What the lock-picture sheet and the lock stage read, re-read after every
// change of the film, and their actions.

#include "app/pieces/FilmFollower.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace korvessan {

class FilmModel;

class LockSheetView : public FilmFollower {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // Each check: id, status ("ok", "fail", "info"), symbol, title, detail, fix.
  Q_PROPERTY(QVariantList checks READ checks NOTIFY changed)
  Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
  Q_PROPERTY(QString help READ help NOTIFY changed)
public:
  using FilmFollower::FilmFollower;
  QString title() const;
  QVariantList checks() const;
  // True without a film as well, so nothing can look lockable before one is there.
  bool blocked() const;
  QString help() const;
  Q_INVOKABLE void close();
  Q_INVOKABLE void lock();
  // Takes a check's id; an unknown id or a check without a fix does nothing.
  Q_INVOKABLE void fix(const QString& id);
};

class LockStageView : public FilmFollower {
  Q_OBJECT
  // Each tile: id, label, range, seconds, locked, art, thumbnail, tooltip, accessible.
  Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
  Q_PROPERTY(QString help READ help NOTIFY changed)
  Q_PROPERTY(QString hud READ hud NOTIFY changed)
  Q_PROPERTY(QString selected READ selected NOTIFY changed)
  Q_PROPERTY(QString hovered READ hovered WRITE setHovered NOTIFY changed)
  Q_PROPERTY(bool pictureLocked READ pictureLocked NOTIFY changed)
  Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
  Q_PROPERTY(QString unlockTitle READ unlockTitle NOTIFY changed)
  Q_PROPERTY(bool preparing READ preparing NOTIFY changed)
  Q_PROPERTY(double aspect READ aspect NOTIFY changed)
  Q_PROPERTY(QString stillArt READ stillArt NOTIFY changed)
  Q_PROPERTY(bool preview READ preview NOTIFY changed)
public:
  explicit LockStageView(QObject* parent = nullptr);
  QVariantList tiles() const;
  QString help() const;
  QString hud() const;
  QString selected() const;
  QString hovered() const { return hovered_; }
  void setHovered(const QString& id);
  bool pictureLocked() const;
  bool confirming() const;
  QString unlockTitle() const;
  bool preparing() const;
  double aspect() const;
  QString stillArt() const;
  bool preview() const;
  // Returns one width per tile, in the order of tiles(), for a bar of the given width. It is a
  // call and not a property because the width is known to QML alone.
  Q_INVOKABLE QVariantList widths(double barWidth) const;
  Q_INVOKABLE QVariantMap pictureBox(double width, double height) const;
  Q_INVOKABLE void select(const QString& id, bool shift);
  // Locks an open scene at once, but for a locked one only raises the unlock question.
  Q_INVOKABLE void control(const QString& id);
  Q_INVOKABLE void confirmUnlock();
  Q_INVOKABLE void cancelUnlock();
  Q_INVOKABLE void done();
  Q_INVOKABLE void togglePlayback();

private:
  // Id of the tile under the pointer, kept here because it belongs to this view and not to the
  // film.
  QString hovered_;
  // The FilmChanges object now connected, remembered so it can be disconnected when the film
  // changes. It isn't owned, and it turns null by itself if that object is deleted.
  QPointer<QObject> following_;
};

namespace Finish {
void registerTypes();
}

}  // namespace korvessan
