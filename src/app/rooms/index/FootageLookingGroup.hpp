#pragma once

// The "Looking at footage" settings group: who describes new footage's shots
// (the local vision model or a model through OpenRouter), which tier or
// model, whether new footage is looked at by itself, and whether the local
// model can run here: installed, memory, disk, downloaded. The choices are
// the shared settings the indexer reads; the checks run off the main thread.

#include "core/store/SharedSettings.hpp"
#include "media/index/VisionHelper.hpp"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

class FootageLookingGroup : public QObject {
  Q_OBJECT
  // Fixed sample content for snapshots; nothing is written.
  Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY changed)
  // For the desktop: the clipboard.
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  Q_PROPERTY(QString engine READ engine WRITE setEngine NOTIFY changed)
  Q_PROPERTY(QString detail READ detail WRITE setDetail NOTIFY changed)
  Q_PROPERTY(QString version READ version WRITE setVersion NOTIFY changed)
  Q_PROPERTY(bool automatic READ automatic WRITE setAutomatic NOTIFY changed)
  // "checking", "noMLX" or "ready".
  Q_PROPERTY(QString setup READ setupName NOTIFY changed)
  Q_PROPERTY(QString engineDetail READ engineDetail NOTIFY changed)
  Q_PROPERTY(bool routed READ routed NOTIFY changed)
  Q_PROPERTY(QString localDetail READ localDetail NOTIFY changed)
  Q_PROPERTY(bool showsDownload READ showsDownload NOTIFY changed)
  Q_PROPERTY(QString downloadHelp READ downloadHelp NOTIFY changed)
  Q_PROPERTY(bool showsUseQuick READ showsUseQuick NOTIFY changed)
  Q_PROPERTY(bool canCancel READ canCancel NOTIFY changed)
  Q_PROPERTY(QString routedDetail READ routedDetail NOTIFY changed)
  Q_PROPERTY(QVariantList detailOptions READ detailOptions CONSTANT)
  Q_PROPERTY(QVariantList versionOptions READ versionOptions CONSTANT)
  Q_PROPERTY(QVariantList engineOptions READ engineOptions CONSTANT)

public:
  enum class Setup { checking, noMLX, ready };
  struct LocalState {
    enum class Case { downloaded, downloading, pending, memoryShort, willDownload, noRoom };
    Case kind = Case::pending;
    double fraction = 0;
    friend bool operator==(const LocalState&, const LocalState&) = default;
  };

  explicit FootageLookingGroup(QObject* parent = nullptr);

  bool preview() const { return preview_; }
  void setPreview(bool on);
  QObject* filmObject() const;
  void setFilmObject(QObject* film);

  QString engine() const;
  void setEngine(const QString& value);
  QString detail() const;
  void setDetail(const QString& value);
  QString version() const;
  void setVersion(const QString& value);
  bool automatic() const;
  void setAutomatic(bool on);

  Setup setup() const { return setup_; }
  QString setupName() const;
  QString engineDetail() const;
  bool routed() const { return engine() != "thisMac"; }
  LocalState localState() const;
  QString localDetail() const;
  bool showsDownload() const;
  QString downloadHelp() const;
  bool showsUseQuick() const;
  bool canCancel() const;
  QString routedDetail() const;
  QVariantList detailOptions() const;
  QVariantList versionOptions() const;
  QVariantList engineOptions() const;
  // The tier stored, else the standard one.
  SharedSettings::LookDetail chosen() const;

  Q_INVOKABLE void download();
  Q_INVOKABLE void useQuick();
  Q_INVOKABLE void cancelDownload();
  Q_INVOKABLE void copyCommand();
  // Looks again off the main thread; the last check to end wins.
  Q_INVOKABLE void check();
  // A check is under way.
  bool checking() const { return pendingChecks_ > 0; }

  static LocalState localState(bool preview, std::optional<double> downloading,
                               std::optional<VisionHelper::Status> status, bool room);
  // The text the local row reads in a state; `free` and `volume` only for no room.
  static std::string localText(const LocalState& state, const SharedSettings::LookDetail& tier, int64_t free,
                               const std::string& volume);

Q_SIGNALS:
  void changed();

private:
  std::string stored(std::string_view key, const std::string& fallback) const;
  void store(std::string_view key, const std::string& value);
  // The check's key: a change of it asks for a check.
  std::string checkKey() const;
  void recheckWhenKeyChanges();
  // Once the chosen tier's download has ended, its files alone are read
  // again, off the main thread: the row says "Downloaded." at once rather
  // than the old state while the whole check, slower, looks again.
  void lookAtTheFiles();

  bool preview_ = false;
  QPointer<FilmModel> film_;
  Setup setup_ = Setup::checking;
  std::optional<VisionHelper::Status> status_;
  bool room_ = true;
  bool hasKey_ = false;
  int pendingChecks_ = 0;
  std::string lastKey_;
  bool downloadingChosen_ = false;
};

}  // namespace korvessan
