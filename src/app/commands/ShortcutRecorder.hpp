#pragma once

// Records a new key for one action of the shortcut registry. While it
// records it watches the application's key presses through an application
// event filter, ahead of the focused field and of every shortcut (menus and
// the palette's keys included), so the key pressed is taken and nothing it
// would otherwise do happens. Three states: idle, recording, and recording
// with a clash waiting for Replace or Cancel.
//
// Main thread only.

#include "app/commands/ShortcutStore.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QKeyEvent;

namespace korvessan {

class ShortcutRecorder : public QObject {
  Q_OBJECT
  // The raw value of the action being recorded; empty while idle.
  Q_PROPERTY(QString action READ actionRaw NOTIFY actionChanged)
  Q_PROPERTY(bool conflictWaiting READ conflictWaiting NOTIFY conflictChanged)
  // "Ctrl+K" of the clashing keys; empty without a clash.
  Q_PROPERTY(QString conflictKeys READ conflictKeys NOTIFY conflictChanged)
  // "Ctrl+K is already Command menu."
  Q_PROPERTY(QString conflictLine READ conflictLine NOTIFY conflictChanged)

public:
  struct Conflict {
    ShortcutAction action;
    KeyCombo combo;
    ShortcutAction other;
    friend bool operator==(const Conflict&, const Conflict&) = default;
  };

  explicit ShortcutRecorder(QObject* parent = nullptr);
  ~ShortcutRecorder() override;

  // Stops first, then records `action` into `store`.
  void start(ShortcutAction action, ShortcutStore& store);
  // Over the shared store; a raw value naming no action stops.
  Q_INVOKABLE void start(const QString& action);
  Q_INVOKABLE void stop();
  // Gives the clashing keys to the recorded action, the other losing its key.
  Q_INVOKABLE void replace();

  std::optional<ShortcutAction> action() const { return action_; }
  const std::optional<Conflict>& conflict() const { return conflict_; }
  bool listening() const { return listening_; }
  QString actionRaw() const;
  bool conflictWaiting() const { return conflict_.has_value(); }
  QString conflictKeys() const;
  QString conflictLine() const;

  // One key press while recording; true when it is taken.
  bool press(const QKeyEvent& event);

Q_SIGNALS:
  void actionChanged();
  void conflictChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void setConflict(std::optional<Conflict> conflict);
  void listen(bool on);

  std::optional<ShortcutAction> action_;
  std::optional<Conflict> conflict_;
  QPointer<ShortcutStore> store_;
  bool listening_ = false;
};

}  // namespace korvessan
