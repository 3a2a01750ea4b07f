/*
 * Keeps two process-wide tables from a film's serial number to its fixed menu query and relink
 * state. The setters replace an earlier entry and the getters return a copy, or nullopt when none
 * was set; entries stay until the process ends. Even a lookup gives a film its serial if it had
 * none.
 */
#include "app/rooms/system/SystemPreview.hpp"

#include <QObject>
#include <QVariant>

#include <atomic>

namespace korvessan::SystemPreview {

namespace {

constexpr const char* serialProperty = "korvessanPreviewSerial";

std::map<uint64_t, std::string>& queries() {
  static std::map<uint64_t, std::string> table;
  return table;
}

std::map<uint64_t, RelinkSearch::Snapshot>& relinks() {
  static std::map<uint64_t, RelinkSearch::Snapshot> table;
  return table;
}

}  // namespace

uint64_t serial(const QObject& film) {
  // A dynamic property goes with its object, so a model made later at the
  // same address starts without one.
  static std::atomic<uint64_t> next{1};
  // Setting a property needs a non-const object; only this bookkeeping property is written.
  auto& object = const_cast<QObject&>(film);
  QVariant held = object.property(serialProperty);
  if (held.isValid()) return held.toULongLong();
  const uint64_t number = next++;
  object.setProperty(serialProperty, QVariant::fromValue<qulonglong>(number));
  return number;
}

void setCommandQuery(const QObject& film, std::string query) {
  queries()[serial(film)] = std::move(query);
}

std::optional<std::string> commandQuery(const QObject& film) {
  // find adds no entry, so an unset film stays distinct from one set to an empty query.
  auto it = queries().find(serial(film));
  if (it == queries().end()) return std::nullopt;
  return it->second;
}

void setRelink(const QObject& film, RelinkSearch::Snapshot snapshot) {
  relinks()[serial(film)] = std::move(snapshot);
}

std::optional<RelinkSearch::Snapshot> relink(const QObject& film) {
  auto it = relinks().find(serial(film));
  if (it == relinks().end()) return std::nullopt;
  return it->second;
}

}  // namespace korvessan::SystemPreview
