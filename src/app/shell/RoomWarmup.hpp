#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlIncubator>

#include <memory>

class QQuickItem;

namespace korvessan {

// A room's first showing pays once for what every later one finds made
// (its types' caches, its bindings' first runs, its model's first reading),
// and the costliest room paid about as much again as it costs to show. Such
// a room is made once, unseen and a little at a time, while the window is
// idle after its first frames, and thrown away: the director's first switch
// to it then costs what a later one does.
class RoomWarmup : public QObject {
  Q_OBJECT
  // The room's component, made in its own context as the window makes it.
  Q_PROPERTY(QQmlComponent* room READ room WRITE setRoom NOTIFY changed)
  // Whether the room may be made now (not while the window shows another page).
  Q_PROPERTY(bool armed READ armed WRITE setArmed NOTIFY changed)
  // Once the room has been shown for real it needs no warming.
  Q_PROPERTY(bool roomShown READ roomShown WRITE setRoomShown NOTIFY changed)
  Q_PROPERTY(bool warmed READ warmed NOTIFY changed)
public:
  explicit RoomWarmup(QObject* parent = nullptr);
  ~RoomWarmup() override;

  QQmlComponent* room() const { return room_; }
  void setRoom(QQmlComponent* room);
  bool armed() const { return armed_; }
  void setArmed(bool armed);
  bool roomShown() const { return roomShown_; }
  void setRoomShown(bool shown);
  bool warmed() const { return warmed_; }

  // Off where pictures are drawn: a scene is drawn as it is set, and nothing
  // unseen is made while it settles.
  static void setEnabled(bool enabled);

  static void registerType();

Q_SIGNALS:
  void changed();

private:
  class Making;
  QQuickItem* host() const;
  void consider();
  void begin();
  void finished(bool made);

  QPointer<QQmlComponent> room_;
  bool armed_ = false;
  bool roomShown_ = false;
  bool warmed_ = false;
  bool due_ = false;
  QMetaObject::Connection frameLink_;
  QMetaObject::Connection windowLink_;
  std::unique_ptr<Making> making_;
};

}  // namespace korvessan
