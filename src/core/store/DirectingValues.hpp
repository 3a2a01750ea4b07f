#pragma once

// The director's keyed values (brief, dailies, directing state...): one JSON
// payload under a key, and the one way of changing one together with its
// event. Shared by the domains that keep a keyed value.

#include "core/json/Coding.hpp"
#include "core/store/ProjectStore.hpp"

#include <optional>
#include <string>
#include <utility>

namespace korvessan {

class DirectingValues {
public:
  explicit DirectingValues(ProjectStore& store) : store_(store) {}

  // A directing value stored under `key`, inside a database access.
  template <class T>
  static std::optional<T> value(Database& db, const std::string& key) {
    auto bytes = valueBytes(db, key);
    if (!bytes) return std::nullopt;
    return decodeText<T>(*bytes);
  }
  // Stores a directing value under `key`, without an event.
  template <class T>
  static void setValue(Database& db, const std::string& key, const T& v) {
    setValueBytes(db, key, encodedValue(encode(v)));
  }
  // Loads the value under `key` (or `fallback` when there is none), changes
  // it, stores it and appends one event with the current revision, inside the
  // caller's write transaction. A change that throws leaves everything as it was.
  template <class T, class Change>
  static T mutate(Database& db, const std::string& key, const T& fallback, const std::string& kind,
                  const std::string& summary, Change&& change) {
    T v = value<T>(db, key).value_or(fallback);
    change(v);
    setValue(db, key, v);
    appendEvent(db, kind, currentRevision(db), summary);
    return v;
  }
  // The same in a write transaction of its own.
  template <class T, class Change>
  T mutate(const std::string& key, const T& fallback, const std::string& kind, const std::string& summary,
           Change&& change) {
    return store_.database().write(
        [&](Database& db) { return mutate<T>(db, key, fallback, kind, summary, std::forward<Change>(change)); });
  }

  // The stored text under `key`, undecoded.
  static std::optional<std::string> valueBytes(Database& db, const std::string& key);
  // "SELECT revision FROM state WHERE id = 1", 0 without a row.
  static int64_t currentRevision(Database& db);
  // Appends one row to the event table; returns its id.
  static int64_t appendEvent(Database& db, const std::string& kind, int64_t revision, const std::string& summary);

private:
  static std::string encodedValue(JSONValue value);
  static void setValueBytes(Database& db, const std::string& key, const std::string& bytes);

  ProjectStore& store_;
};

inline DirectingValues ProjectStore::values() {
  return DirectingValues(*this);
}

}  // namespace korvessan
