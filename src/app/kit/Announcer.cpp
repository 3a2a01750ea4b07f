#include "app/kit/Announcer.hpp"

#include "core/support/KorvessanLog.hpp"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QQmlProperty>

namespace korvessan {

namespace {

class LogAnnouncer : public Announcer {
public:
  void announce(const std::string& words) override { KorvessanLog::info("Announced: " + words, "app"); }
};

std::shared_ptr<Announcer>& slot() {
  static std::shared_ptr<Announcer> announcer = std::make_shared<LogAnnouncer>();
  return announcer;
}

}  // namespace

Announcer& Announcer::current() {
  return *slot();
}

void Announcer::setCurrent(std::shared_ptr<Announcer> announcer) {
  slot() = announcer ? std::move(announcer) : std::make_shared<LogAnnouncer>();
}

void ItemAnnouncer::announce(const std::string& words) {
  KorvessanLog::info("Announced: " + words, "app");
  if (!item_) return;
  const QString text = QString::fromStdString(words);
  QQmlProperty(item_.data(), "Accessible.name").write(text);
  item_->setProperty("announcement", text);
  QAccessibleEvent event(item_.data(), QAccessible::Alert);
  QAccessible::updateAccessibility(&event);
}

}  // namespace korvessan
