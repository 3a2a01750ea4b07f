#pragma once

// The factory values of the interface's preferences: one table, held in
// memory and never written, under every reader of these keys. A key the
// director never chose reads as its value here, so a later change of a
// factory value reaches everyone who kept the factory one.

#include "core/store/SharedSettings.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan::InterfaceDefaults {

using Table = std::map<std::string, SettingsStore::Value, std::less<>>;

// The whole table, built anew at each call, each value of the kind it is
// kept as ("linkExpiryDays" a whole number, "hideControlsAfter" a real).
Table table();

// One key's factory value; none for a key outside the table.
std::optional<SettingsStore::Value> of(std::string_view key);

// The five note kinds in their natural order, joined by commas; made once.
const std::string& conflictOrder();

// The program's own store, read afresh: the stored value, else the factory one.
std::optional<SettingsStore::Value> value(std::string_view key);

// Typed reads of the program's own store: the stored value when it is of the
// kind asked, else the factory value when that is; none otherwise. A whole
// number reads as a real too.
std::optional<std::string> text(std::string_view key);
std::optional<bool> boolean(std::string_view key);
std::optional<double> number(std::string_view key);
std::optional<std::int64_t> integer(std::string_view key);

// The same reads for keys of the table, which always answer; a key outside
// it with nothing stored of the kind reads as false, 0 or empty.
bool flag(std::string_view key);
double real(std::string_view key);
std::int64_t whole(std::string_view key);
std::string string(std::string_view key);

}  // namespace korvessan::InterfaceDefaults
