#pragma once

// The Storage pane's state: the last measurement of the library and caches
// (made on a worker), clearing the render cache, the library folder shown
// with the home folder as a tilde. A preview shows fixed sample figures and
// reads nothing from disk.

#include "app/models/PlatformServices.hpp"
#include "app/rooms/settings/StorageUsage.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <optional>

namespace korvessan {

class AppModel;
class FilmModel;

class StoragePaneModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY changed)
  Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
  Q_PROPERTY(bool measured READ measured NOTIFY changed)
  Q_PROPERTY(bool clearing READ clearing NOTIFY changed)
  // "Using 61.4 GB on this computer", or "Using …" before a measurement.
  Q_PROPERTY(QString usageTitle READ usageTitle NOTIFY changed)
  // {name, bytes, label, steel} per slice, in the measured order.
  Q_PROPERTY(QVariantList slices READ slices NOTIFY changed)
  Q_PROPERTY(double capacity READ capacity NOTIFY changed)
  Q_PROPERTY(bool lowSpace READ lowSpace NOTIFY changed)
  // "Clear 6.6 GB", or "Clear" before a measurement.
  Q_PROPERTY(QString clearTitle READ clearTitle NOTIFY changed)
  Q_PROPERTY(bool canClear READ canClear NOTIFY changed)
  // The open film's editor is cutting: its render cache is in use.
  Q_PROPERTY(bool cutting READ cutting NOTIFY changed)
  Q_PROPERTY(QString cacheDetail READ cacheDetail NOTIFY changed)
  Q_PROPERTY(QString libraryShown READ libraryShown NOTIFY changed)
  Q_PROPERTY(QString libraryPath READ libraryPath NOTIFY changed)

public:
  explicit StoragePaneModel(QObject* parent = nullptr);

  bool preview() const { return preview_; }
  void setPreview(bool preview);
  QObject* app() const;
  void setApp(QObject* app);
  bool measured() const { return usage_.has_value(); }
  bool clearing() const { return clearing_; }
  QString usageTitle() const;
  QVariantList slices() const;
  double capacity() const;
  bool lowSpace() const;
  QString clearTitle() const;
  bool canClear() const;
  bool cutting() const;
  QString cacheDetail() const;
  QString libraryShown() const;
  QString libraryPath() const;

  // Measures on a worker; the result arrives on this thread.
  Q_INVOKABLE void measure();
  // Clears the render cache, keeping what the open film renders with, then measures again.
  Q_INVOKABLE void clearCache();
  // The desktop's folder panel, then its question; only "Use This Folder"
  // stores the chosen folder as "libraryFolder" (films already saved stay
  // where they are), and the new folder is measured. Through the open
  // application's desktop layer; nothing without one.
  Q_INVOKABLE void chooseLibrary();
  // True when a new folder was stored.
  bool chooseLibrary(PlatformServices& platform);

  // The question before a library folder is changed: none when the chosen
  // folder is the current one.
  static std::optional<AlertRequest> libraryQuestion(const std::filesystem::path& chosen,
                                                     const std::filesystem::path& current, const std::string& home);

  // The sample the stills show.
  static StorageUsage sample();
  // A path with the home folder written as a tilde.
  static std::string withTilde(const std::string& path, const std::string& home);

Q_SIGNALS:
  void changed();

private:
  bool preview_ = false;
  bool clearing_ = false;
  QPointer<AppModel> app_;
  QPointer<FilmModel> film_;
  QMetaObject::Connection filmChanged_, derivedChanged_;
  void follow();
  std::optional<StorageUsage> usage_;
  // What a clearing now would remove: the render cache less the open film's
  // own, which is kept.
  std::filesystem::path library() const;
  std::optional<std::filesystem::path> keeping() const;
  void measured(StorageUsage usage);
};

}  // namespace korvessan
