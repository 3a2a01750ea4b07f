#pragma once

// The interface's preferences: the program's own settings file, read afresh
// on every access, over the factory values registered in memory
// (`SettingsKey::defaults()`). Those are never written, so a later change of
// a factory value reaches every director who never chose.

#include "core/store/InterfaceDefaults.hpp"
#include "core/store/SharedSettings.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::AppPreferences {

namespace Key {
inline constexpr std::string_view whenOpening = "whenOpening";
inline constexpr std::string_view lastFilm = "lastFilm";
inline constexpr std::string_view trashedFilms = "trashedFilms";
inline constexpr std::string_view libraryFolder = "libraryFolder";
inline constexpr std::string_view settingsTab = "settingsTab";
inline constexpr std::string_view handleSeconds = "handleSeconds";
inline constexpr std::string_view defaultLatitude = "defaultLatitude";
inline constexpr std::string_view waitForReadBack = "waitForReadBack";
inline constexpr std::string_view audioOutput = "audioOutput";
inline constexpr std::string_view footageImport = "footageImport";
inline constexpr std::string_view frameRateForNewFilms = "frameRateForNewFilms";
}  // namespace Key

// The stored value, else the registered default, else nothing.
std::optional<SettingsStore::Value> value(std::string_view key);
// The stored value when it is of the kind asked (a whole number reads as a
// real too), else the registered default when that is, else nothing.
std::optional<std::string> text(std::string_view key);
std::optional<double> number(std::string_view key);
std::optional<bool> boolean(std::string_view key);
std::optional<std::int64_t> integer(std::string_view key);
// The same reads for registered keys, which always answer.
using InterfaceDefaults::flag;
using InterfaceDefaults::real;
using InterfaceDefaults::string;
using InterfaceDefaults::whole;
// Each write, removal included, is announced once through
// `PreferenceSignals::changed(key)`.
void set(std::string_view key, SettingsStore::Value v);
// Forgets the stored value; the registered default shows again.
void remove(std::string_view key);
// A preference the tool server reads too ("loudnessTarget", "transitions"),
// written in the shared file.
void setShared(std::string_view key, SettingsStore::Value v);

// "trashedFilms" as paths; a missing or malformed value is empty.
std::vector<std::string> trashedFilms();
// Takes a shown film's path out of "trashedFilms".
void noteRestored(const std::filesystem::path& film);
// Adds a trashed film's path to "trashedFilms".
void noteTrashed(const std::filesystem::path& film);

// The settings tab shown first: retired "footage" and "services" open
// "engines"; anything that is no tab opens "general".
std::string settingsTab(const std::optional<std::string>& stored);
// The settings page stack's root: the tab with its first letter capitalised.
std::string settingsRoot(std::string_view tab);

}  // namespace korvessan::AppPreferences
