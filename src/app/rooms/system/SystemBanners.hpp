#pragma once

// The strip of system banners under the film window's titlebar: the offline
// banner while the network is away and the missing-footage banner while some
// takes' files can't be reached. While shown it copies the network into the
// film, keeps the missing list current (on the assets' ids and paths, on
// mount-table changes and when the application comes back to the front) and
// holds the window's keys and scene tracker. A preview film shows fixed
// values and touches nothing.

#include "app/rooms/system/NetworkMonitor.hpp"
#include "app/rooms/system/SceneTracker.hpp"
#include "app/rooms/system/WindowKeys.hpp"
#include "core/model/MediaAsset.hpp"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace korvessan {

class FilmModel;

class SystemBanners : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY changed)
  Q_PROPERTY(QString lastConnectedText READ lastConnectedText NOTIFY changed)
  Q_PROPERTY(int missingCount READ missingCount NOTIFY changed)
  Q_PROPERTY(QString missingTitle READ missingTitle NOTIFY changed)
  Q_PROPERTY(QString missingDetail READ missingDetail NOTIFY changed)
  Q_PROPERTY(QString missingAccessible READ missingAccessible NOTIFY changed)
public:
  explicit SystemBanners(QObject* parent = nullptr);
  ~SystemBanners() override;

  void setFilm(FilmModel* film);
  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  // The monitor read; the process's own unless a test gives one.
  void setMonitor(NetworkMonitor* monitor);

  bool offline() const;
  bool reconnecting() const;
  QString lastConnectedText() const;
  int missingCount() const { return int(shownMissing().size()); }
  QString missingTitle() const;
  QString missingDetail() const;
  QString missingAccessible() const;
  const SceneTracker& scenes() const { return scenes_; }
  WindowKeys& keys() { return keys_; }

  // The window's content came on screen or left it; `item` is any item of
  // the film window, whose window the keys are taken in.
  Q_INVOKABLE void appear(QQuickItem* item);
  Q_INVOKABLE void disappear();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void findFootage();
  // Reads the files again.
  void refreshMissing();
  // Each asset's id and path: what changes when takes come, go or are relinked.
  static std::string assetSignature(const FilmModel& film);

Q_SIGNALS:
  void changed();

private:
  std::vector<MediaAsset> shownMissing() const;
  void syncOffline();
  void filmChanged();
  void watchMounts();

  QPointer<FilmModel> film_;
  QMetaObject::Connection link_;
  QPointer<NetworkMonitor> monitor_;
  QMetaObject::Connection networkLink_;
  std::vector<MediaAsset> missing_;
  std::string signature_;
  bool shown_ = false;
  QPointer<QQuickItem> item_;
  bool announcedMissing_ = false;
  WindowKeys keys_;
  SceneTracker scenes_;
  int mountsFd_ = -1;
  std::unique_ptr<QSocketNotifier> mounts_;
  QMetaObject::Connection activeLink_;
};

}  // namespace korvessan
