#pragma once

// The fixed states snapshot scenes give the command menu and the relink
// sheet for the one film they build. Keyed by a serial number each film
// model is given on first use, never by its address: a later model at the
// same address must not inherit another scene's query or missing takes.

#include "app/rooms/system/RelinkSearch.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class QObject;

namespace korvessan::SystemPreview {

// The film's own number, the same for every call on it and never reused.
uint64_t serial(const QObject& film);

void setCommandQuery(const QObject& film, std::string query);
std::optional<std::string> commandQuery(const QObject& film);

void setRelink(const QObject& film, RelinkSearch::Snapshot snapshot);
std::optional<RelinkSearch::Snapshot> relink(const QObject& film);

}  // namespace korvessan::SystemPreview
