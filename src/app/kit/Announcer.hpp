#pragma once

// Accessibility announcements ("Cut 4 is in"), which Qt has no call for: a
// hidden alert item in the window takes the words as its accessible name and
// an alert event is posted for it. The rooms announce through `current()`;
// tests put a recording announcer in its place.

#include <QPointer>
#include <QQuickItem>

#include <memory>
#include <string>

namespace korvessan {

class Announcer {
public:
  virtual ~Announcer() = default;
  virtual void announce(const std::string& words) = 0;

  // The announcer in use; one that only logs until a window gives its item.
  static Announcer& current();
  static void setCurrent(std::shared_ptr<Announcer> announcer);
};

// Announces through a hidden item whose accessible role is an alert.
class ItemAnnouncer : public Announcer {
public:
  explicit ItemAnnouncer(QQuickItem* item) : item_(item) {}
  void announce(const std::string& words) override;

private:
  QPointer<QQuickItem> item_;
};

}  // namespace korvessan
