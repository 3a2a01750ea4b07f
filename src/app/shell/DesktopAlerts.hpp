#pragma once

// The application's modal alerts: one shown at a time, in the order they
// were asked, drawn by the window's alert view from the properties here. A
// caller waits for its answer in a nested event loop, so the window stays
// live; an alert asked while another is up waits its turn.

#include "app/models/PlatformServices.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace korvessan {

class DesktopAlerts : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QStringList buttons READ buttons NOTIFY changed)
  Q_PROPERTY(int destructive READ destructive NOTIFY changed)
  Q_PROPERTY(bool hasField READ hasField NOTIFY changed)
  Q_PROPERTY(QString fieldText READ fieldText WRITE setFieldText NOTIFY fieldTextChanged)
  Q_PROPERTY(QString fieldPlaceholder READ fieldPlaceholder NOTIFY changed)
  Q_PROPERTY(bool timeField READ timeField NOTIFY changed)
  Q_PROPERTY(bool hasAccessory READ hasAccessory NOTIFY changed)
  Q_PROPERTY(QString accessory READ accessory NOTIFY changed)
  // How many wait behind the one shown.
  Q_PROPERTY(int waiting READ waiting NOTIFY changed)
  // Set by the main window's view that draws the alerts; without one
  // nothing is asked.
  Q_PROPERTY(bool viewAttached READ viewAttached WRITE setViewAttached NOTIFY viewAttachedChanged)
  // The window the shown alert stands over: one with a view of its own that
  // had the keyboard when it was asked; none means the main window.
  Q_PROPERTY(QObject* host READ host NOTIFY changed)
public:
  explicit DesktopAlerts(QObject* parent = nullptr);
  ~DesktopAlerts() override;

  // Shows the alert (or queues it behind the one shown) and waits. It stands
  // over the window that has the keyboard when that window draws alerts,
  // else over the main window. An alert
  // without buttons gets "OK". Ended without an answer (the application
  // quitting, `cancelAll`), it answers the last button.
  AlertAnswer ask(const AlertRequest& request);

  bool shown() const { return !queue_.empty(); }
  QString title() const;
  QString message() const;
  QStringList buttons() const;
  // -1 for none.
  int destructive() const;
  bool hasField() const;
  QString fieldText() const;
  void setFieldText(const QString& text);
  QString fieldPlaceholder() const;
  bool timeField() const;
  bool hasAccessory() const;
  QString accessory() const;
  int waiting() const { return queue_.empty() ? 0 : int(queue_.size()) - 1; }
  bool viewAttached() const { return viewAttached_; }
  void setViewAttached(bool attached);
  QObject* host() const;

  // A window other than the main one that draws alerts over itself, while
  // it is shown; its alerts go to the main window once it no longer is.
  Q_INVOKABLE void addHost(QObject* window);
  Q_INVOKABLE void removeHost(QObject* window);

  // The view's answers for the alert shown: a button, Return (the first),
  // Escape (the last).
  Q_INVOKABLE void choose(int index);
  Q_INVOKABLE void confirm() { choose(0); }
  Q_INVOKABLE void cancel();
  // Every alert shown or waiting answers its last button.
  void cancelAll();

Q_SIGNALS:
  void changed();
  void fieldTextChanged();
  void viewAttachedChanged();
  // One alert was answered; its callers' loops look for their own.
  void answered();

private:
  struct Pending {
    uint64_t id;
    AlertRequest request;
    QPointer<QObject> host;
  };
  const AlertRequest* current() const { return queue_.empty() ? nullptr : &queue_.front().request; }
  void finishFront(int index);

  std::deque<Pending> queue_;
  std::map<uint64_t, AlertAnswer> answers_;
  uint64_t next_ = 1;
  QString fieldText_;
  bool viewAttached_ = false;
  std::vector<QPointer<QObject>> hosts_;
};

}  // namespace korvessan
