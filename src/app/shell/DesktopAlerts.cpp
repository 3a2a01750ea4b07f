/*
 * Queues modal alerts and holds each caller in a nested event loop until its own answer is in. The
 * front of the queue is the alert shown, and the properties the view reads come from it. An answer
 * takes the front off, is stored under the alert's id and wakes the loops, and each caller then
 * collects its own. The typed text is one shared value that belongs to the front alert alone, so
 * it is reloaded whenever the front changes.
 */
#include "app/shell/DesktopAlerts.hpp"

#include <QEventLoop>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace korvessan {

namespace {

QString alertText(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

DesktopAlerts::DesktopAlerts(QObject* parent) : QObject(parent) {}

DesktopAlerts::~DesktopAlerts() = default;

AlertAnswer DesktopAlerts::ask(const AlertRequest& request) {
  AlertRequest shown = request;
  if (shown.buttons.empty()) shown.buttons = {"OK"};
  // With two buttons only 0 and 1 can be destructive; an index of 2 or -1 is dropped, so the view
  // gets none.
  if (shown.destructive && (*shown.destructive < 0 || *shown.destructive >= int(shown.buttons.size())))
    shown.destructive.reset();
  // Worked out before `shown` is moved into the queue. The "OK" added above keeps it at 0 or more.
  const int last = int(shown.buttons.size()) - 1;
  const uint64_t id = next_++;
  const bool first = queue_.empty();
  // The focused window becomes the host only if it was added as one; otherwise the host stays
  // null, which means the main window.
  QPointer<QObject> host;
  if (QWindow* focused = QGuiApplication::focusWindow())
    for (const QPointer<QObject>& h : hosts_)
      if (h == focused) host = focused;
  queue_.push_back({id, std::move(shown), host});
  // Only an alert that goes straight to the front loads its text; a queued one would overwrite
  // what is being typed.
  if (first) {
    fieldText_ = alertText(queue_.front().request.field.value_or(""));
    Q_EMIT fieldTextChanged();
  }
  Q_EMIT changed();

  // Each caller waits for its own answer; one given to an alert asked later
  // ends that caller's loop first, so the stack unwinds in order.
  QEventLoop loop;
  // If alert 2 is asked while alert 1 waits and 1 is answered first, loop 1 is told to quit but
  // can return only after loop 2 ends. The answer for 1 stays in the map until then.
  auto link = connect(this, &DesktopAlerts::answered, &loop, [&loop, this, id] {
    if (answers_.count(id)) loop.quit();
  });
  // A slot run by the signals above may already have answered; entering the loop then would wait
  // for a signal that has passed.
  if (!answers_.count(id)) loop.exec();
  disconnect(link);

  if (auto found = answers_.find(id); found != answers_.end()) {
    AlertAnswer answer = found->second;
    answers_.erase(found);
    return answer;
  }
  // The loop ended with no answer (the application is quitting): the alert
  // goes, and the caller hears the cancel button.
  auto at = std::find_if(queue_.begin(), queue_.end(), [id](const Pending& p) { return p.id == id; });
  if (at != queue_.end()) {
    // Taking away a waiting alert must leave the typed text alone; only a change of front reloads
    // it.
    const bool front = at == queue_.begin();
    queue_.erase(at);
    if (front) {
      fieldText_ = queue_.empty() ? QString() : alertText(queue_.front().request.field.value_or(""));
      Q_EMIT fieldTextChanged();
    }
    Q_EMIT changed();
  }
  return {last, {}};
}

QString DesktopAlerts::title() const {
  return current() ? alertText(current()->message) : QString();
}

QString DesktopAlerts::message() const {
  return current() ? alertText(current()->informative) : QString();
}

QStringList DesktopAlerts::buttons() const {
  QStringList out;
  if (current())
    for (const auto& b : current()->buttons) out << alertText(b);
  return out;
}

int DesktopAlerts::destructive() const {
  return current() && current()->destructive ? *current()->destructive : -1;
}

bool DesktopAlerts::hasField() const {
  return current() && current()->field.has_value();
}

QString DesktopAlerts::fieldText() const {
  return fieldText_;
}

void DesktopAlerts::setFieldText(const QString& value) {
  // Stops a two-way binding with the view from sending the same text round again.
  if (value == fieldText_) return;
  fieldText_ = value;
  Q_EMIT fieldTextChanged();
}

QString DesktopAlerts::fieldPlaceholder() const {
  return current() ? alertText(current()->fieldPlaceholder) : QString();
}

bool DesktopAlerts::timeField() const {
  return current() && current()->field && current()->timeField;
}

bool DesktopAlerts::hasAccessory() const {
  return current() && current()->accessory.has_value();
}

QString DesktopAlerts::accessory() const {
  return current() && current()->accessory ? alertText(*current()->accessory) : QString();
}

void DesktopAlerts::setViewAttached(bool attached) {
  if (attached == viewAttached_) return;
  viewAttached_ = attached;
  Q_EMIT viewAttachedChanged();
  // No one is left to answer what is up.
  if (!attached) cancelAll();
}

QObject* DesktopAlerts::host() const {
  // The QPointer turns null when the window is destroyed, which again means the main window.
  return queue_.empty() ? nullptr : queue_.front().host.data();
}

void DesktopAlerts::addHost(QObject* window) {
  if (!window) return;
  for (const QPointer<QObject>& h : hosts_)
    if (h == window) return;
  hosts_.emplace_back(window);
}

void DesktopAlerts::removeHost(QObject* window) {
  // Also clears out entries whose windows have already been destroyed.
  std::erase_if(hosts_, [window](const QPointer<QObject>& h) { return !h || h == window; });
  // What stood over it is still to be answered: over the main window.
  bool moved = false;
  // Waiting alerts are moved as well as the one shown.
  for (Pending& p : queue_)
    if (p.host == window) {
      p.host = nullptr;
      moved = true;
    }
  if (moved) Q_EMIT changed();
}

void DesktopAlerts::choose(int index) {
  // A late click with nothing shown, or an index beyond the buttons, is ignored and the alert
  // stays up.
  if (!current() || index < 0 || index >= int(current()->buttons.size())) return;
  finishFront(index);
}

void DesktopAlerts::cancel() {
  // The last button is the cancel: with three buttons the answer is 2.
  if (current()) finishFront(int(current()->buttons.size()) - 1);
}

void DesktopAlerts::cancelAll() {
  while (current()) cancel();
}

// Needs a non-empty queue, which `choose` and `cancel` check first. The typed text is saved before
// the next alert's replaces it, and `answered` comes last, when the answer is stored and the
// properties already describe the next alert.
void DesktopAlerts::finishFront(int index) {
  Pending done = std::move(queue_.front());
  queue_.pop_front();
  answers_[done.id] = {index, done.request.field ? fieldText_.toStdString() : std::string()};
  fieldText_ = queue_.empty() ? QString() : alertText(queue_.front().request.field.value_or(""));
  Q_EMIT fieldTextChanged();
  Q_EMIT changed();
  Q_EMIT answered();
}

}  // namespace korvessan
