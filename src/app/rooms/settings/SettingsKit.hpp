#pragma once

// The settings kit's own types: the "Open Settings…" buttons, and making the
// kit known to QML (with the page stack and the values its views hand down).

#include <QObject>
#include <QString>

namespace korvessan {

// "Open Settings…" buttons: the settings window at a tab, a row to flash.
class SettingsOpening : public QObject {
  Q_OBJECT
public:
  explicit SettingsOpening(QObject* parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE void open(QObject* film, const QString& tab, const QString& flash);
};

namespace SettingsKit {
// Makes the kit's types known to QML as "Korvessan.Settings"; once per process.
void registerTypes();
}  // namespace SettingsKit

}  // namespace korvessan
