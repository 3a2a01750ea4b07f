#pragma once

// Keeps the screen from blanking while a cut plays: the desktop's screen
// saver is asked to hold off ("org.freedesktop.ScreenSaver" on the session
// bus); where none answers, logind's idle inhibitor holds instead. One hold
// at most, however often it is asked for; ended by `set(false)`, and at the
// latest when the object goes. Nothing here waits on the bus: a hold granted
// after its asker went is given back as the answer comes, and a process
// about to end waits for that through the bus's `finish`.

#include "app/kit/DesktopBus.hpp"
#include "editor/runner/IdleInhibitor.hpp"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace korvessan {

class DesktopKeepAwake : public QObject {
  Q_OBJECT
public:
  enum class Holder { none, asking, screenSaver, idleInhibitor };

  // `bus`: where the screen saver is looked for; it outlives this object.
  explicit DesktopKeepAwake(DesktopBus& bus = DesktopBus::shared(), QObject* parent = nullptr);
  // Releases, without waiting.
  ~DesktopKeepAwake() override;

  void set(bool on);
  bool isOn() const { return wanted_; }
  Holder holder() const;
  // Ends the hold now; an Inhibit still unanswered is given back when its
  // answer comes.
  void release();

  static inline const QString reason = QStringLiteral("Playing a cut");
  // What the hold says it is for; the next hold asked for says it.
  void setReason(const QString& why) { reason_ = why; }
  // How long the screen saver may take to answer before logind holds instead.
  static constexpr std::chrono::milliseconds answerLimit{10'000};

Q_SIGNALS:
  // The hold began, changed hands or ended.
  void holderChanged();

private:
  // An Inhibit under way; its answer may come after its asker has gone.
  struct Asked {
    QPointer<DesktopKeepAwake> asker;
  };
  void inhibited(const QDBusMessage& reply);
  void holdIdle();
  void unInhibit();
  static void giveBack(DesktopBus& bus, uint cookie);

  DesktopBus& bus_;
  QString reason_ = reason;
  bool wanted_ = false;
  std::shared_ptr<Asked> asked_;
  std::optional<uint> cookie_;
  std::optional<IdleInhibitor::Activity> idle_;
};

}  // namespace korvessan
