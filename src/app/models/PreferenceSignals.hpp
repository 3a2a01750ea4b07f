#pragma once

// One signal for every write of a preference, so the views, rows and
// controls that show a key follow it without reading on a timer.

#include <QObject>
#include <QString>

namespace korvessan {

class PreferenceSignals : public QObject {
  Q_OBJECT
public:
  // Made on first use; lives on the application's thread when there is one.
  static PreferenceSignals& instance();

Q_SIGNALS:
  void changed(const QString& key);

private:
  PreferenceSignals() = default;
};

}  // namespace korvessan
