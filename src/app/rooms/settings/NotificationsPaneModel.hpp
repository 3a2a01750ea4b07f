#pragma once

// Whether the desktop lets Korvessan's notifications through, for the
// Notifications pane's banner. Checked as the pane is built, whenever the
// application becomes active and whenever the focused window changes, so a
// director coming back from the desktop's settings sees the change at once.
// A preview asks the desktop nothing and shows no banner.

#include <QMetaObject>
#include <QObject>
#include <QString>

namespace korvessan {

class NotificationsPaneModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY changed)
  Q_PROPERTY(bool denied READ denied NOTIFY changed)
  // Always false here: the desktop asks no permission, so "Turn On" never shows.
  Q_PROPERTY(bool notAsked READ notAsked CONSTANT)
  Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY changed)
  Q_PROPERTY(QString bannerText READ bannerText CONSTANT)
  Q_PROPERTY(QString bannerButton READ bannerButton CONSTANT)

public:
  explicit NotificationsPaneModel(QObject* parent = nullptr);
  ~NotificationsPaneModel() override;

  bool preview() const { return preview_; }
  void setPreview(bool preview);
  bool denied() const { return denied_; }
  bool notAsked() const { return false; }
  bool bannerShown() const { return denied_; }
  QString bannerText() const;
  QString bannerButton() const;

  // Reads the desktop's switch again; nothing in a preview.
  Q_INVOKABLE void check();
  // The desktop's notification settings; false when none could be started.
  Q_INVOKABLE bool openSettings();

Q_SIGNALS:
  void changed();

private:
  bool preview_ = false;
  bool denied_ = false;
  QMetaObject::Connection active_;
  QMetaObject::Connection focus_;
};

}  // namespace korvessan
