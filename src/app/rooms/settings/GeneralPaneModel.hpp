#pragma once

// What the General pane asks of the services behind it: the update switch
// (only with an update feed), crash reports, the audio outputs and the
// version line.

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// One audio output as the system lists it.
struct AudioOutputDevice {
  std::string uid;
  std::string name;
  bool operator==(const AudioOutputDevice&) const = default;
  // The system's outputs in its own order.
  static std::vector<AudioOutputDevice> all();
  // Where `all` reads them: the desktop's sound system unless a test puts
  // a list of its own.
  static std::function<std::vector<AudioOutputDevice>()>& source();
};

class GeneralPaneModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY changed)
  Q_PROPERTY(bool updatesShown READ updatesShown CONSTANT)
  Q_PROPERTY(bool checksForUpdates READ checksForUpdates NOTIFY changed)
  Q_PROPERTY(bool reportsShown READ reportsShown NOTIFY changed)
  Q_PROPERTY(bool sendsReports READ sendsReports NOTIFY changed)
  // {value, title}: "System default" first, then each output.
  Q_PROPERTY(QVariantList outputs READ outputs NOTIFY changed)
  Q_PROPERTY(QString versionLine READ versionLine NOTIFY changed)

public:
  explicit GeneralPaneModel(QObject* parent = nullptr);

  bool preview() const { return preview_; }
  void setPreview(bool preview);
  bool updatesShown() const;
  bool checksForUpdates() const { return checks_; }
  bool reportsShown() const;
  bool sendsReports() const { return sends_; }
  QVariantList outputs() const;
  QString versionLine() const;

  Q_INVOKABLE void setChecksForUpdates(bool on);
  Q_INVOKABLE void setSendsReports(bool on);
  // Reads the outputs again (each time the pane comes on screen).
  Q_INVOKABLE void listOutputs();

  // "Korvessan 0.1.0 (r)", "(–)" without a release, "Korvessan · development
  // build" without a version.
  static std::string versionLine(const std::string& version, const std::optional<std::string>& release);
  // Whether this build offers updates at all (it has an update feed); the
  // shell, which owns the updater, sets it. None: no update row.
  static std::function<bool()>& updatesOffered();

Q_SIGNALS:
  void changed();

private:
  bool preview_ = false;
  bool checks_ = false;
  bool sends_ = false;
  std::vector<AudioOutputDevice> outputs_;
};

}  // namespace korvessan
