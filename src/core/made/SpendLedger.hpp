#pragma once

// The one record of money spent, or set aside, on outside models: a JSON
// file shared by every film and every process. Each operation is one locked
// read-modify-write of the whole file under an exclusive flock on a sibling
// lock file, so a reservation is decided on sums no other process can change
// before its entry is written. Every call opens its own descriptor: two
// threads exclude each other as two processes do. A body run inside
// `transaction` must not call the ledger again (it would wait on itself).

#include "core/json/Coding.hpp"
#include "core/made/Overrides.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan {

// The first ten share their names with the made kinds.
enum class SpendKind {
  music,
  soundEffect,
  voice,
  still,
  shot,
  extension,
  bridge,
  changedShot,
  slowMotion,
  upscale,
  looking,
  checking
};

template <>
struct EnumNames<SpendKind> {
  static constexpr std::pair<SpendKind, std::string_view> names[] = {{SpendKind::music, "music"},
                                                                     {SpendKind::soundEffect, "soundEffect"},
                                                                     {SpendKind::voice, "voice"},
                                                                     {SpendKind::still, "still"},
                                                                     {SpendKind::shot, "shot"},
                                                                     {SpendKind::extension, "extension"},
                                                                     {SpendKind::bridge, "bridge"},
                                                                     {SpendKind::changedShot, "changedShot"},
                                                                     {SpendKind::slowMotion, "slowMotion"},
                                                                     {SpendKind::upscale, "upscale"},
                                                                     {SpendKind::looking, "looking"},
                                                                     {SpendKind::checking, "checking"}};
};

std::string_view spendGroup(SpendKind kind);
// The group labels in the order they are shown ("New shots" before "Stills").
inline constexpr std::array<std::string_view, 7> spendGroups = {"Music",  "Sound effects",      "Voice",   "New shots",
                                                                "Stills", "Looking at footage", "Checking"};

// One line of the ledger; amounts in US dollars, times in seconds since 1970.
struct SpendEntry {
  std::string id;
  double at = 0;
  SpendKind kind = SpendKind::music;
  std::string service;
  std::string version;
  double estimate = 0;
  std::optional<double> spend;  // absent while pending
  std::optional<std::string> filmID;
  std::optional<std::string> turnoverID;
  std::optional<std::vector<std::string>> assetIDs;
  std::optional<std::string> questionID;
  // The process holding a pending reservation, and when it started (clock
  // ticks since boot, so a process that took a gone one's id is told
  // apart): a reservation whose process has gone is settled at its estimate.
  std::optional<int32_t> ownerPID;
  std::optional<int64_t> ownerStarted;

  // What every sum adds: the charge once known, else the estimate.
  double amount() const { return spend ? *spend : estimate; }
  bool pending() const { return !spend; }
  bool operator==(const SpendEntry&) const = default;
};

void toJSON(JSONValue& out, const SpendEntry& e);
void fromJSON(const JsonIn& in, SpendEntry& e);

// The verdict on a planned spend. `limit` is the per-turnover amount for
// `overLimit` and the monthly cap for `cap`; `spent` the turnover's or the
// month's spend so far.
struct SpendCheck {
  enum class Verdict { ok, overLimit, cap };
  Verdict verdict = Verdict::ok;
  double estimate = 0;
  double spent = 0;
  double limit = 0;

  static SpendCheck ok() { return {}; }
  static SpendCheck overLimit(double estimate, double spent, double limit) {
    return {Verdict::overLimit, estimate, spent, limit};
  }
  static SpendCheck cap(double estimate, double spent, double cap) { return {Verdict::cap, estimate, spent, cap}; }
  bool operator==(const SpendCheck&) const = default;

  // The cap first (an agreement never lifts it), then the agreement, then
  // the per-turnover amount; half a cent of slack in each comparison. An
  // unpriced spend always needs asking, and never starts at the cap.
  static SpendCheck of(double estimate, double turnoverSpent, double monthSpent, double askAbove,
                       std::optional<double> stopAt, bool approved, bool priced);
};

namespace SpendLedger {

// The decoded file: entries, and the elements that don't decode, kept raw
// (another version's entries) and written back after the entries.
struct File {
  std::vector<SpendEntry> entries;
  std::vector<JSONValue> unread;
  // Dollars of the raw elements dated at or after `since` (a fair "spend",
  // else the "estimate"); one without a numeric "at" counts whatever
  // `since` is. Throws "ledger_unavailable" for an element with no fair
  // amount at all: it never counts as nothing.
  double unreadSpent(double since) const;
};

// $XDG_DATA_HOME/Korvessan, and spend.json in it unless this thread's
// overrides name another ledger.
std::filesystem::path supportDirectory();
std::filesystem::path url();

// One locked read-modify-write; the file is rewritten only when the entries
// changed. Pending reservations of processes that have gone are settled at
// their estimate first: money may have been charged for them. Throws "ledger_unavailable" when the record can't be
// opened, locked or read, and passes on folder and write failures; the file then keeps what it held.
void lockedFile(const std::function<void(File&)>& body);

template <class F>
auto transaction(F&& body) {
  using Result = decltype(body(std::declval<std::vector<SpendEntry>&>()));
  if constexpr (std::is_void_v<Result>) {
    lockedFile([&](File& file) { body(file.entries); });
  } else {
    std::optional<Result> result;
    lockedFile([&](File& file) { result.emplace(body(file.entries)); });
    return std::move(*result);
  }
}

void record(const SpendEntry& entry);
// Never fails: any failure reads as no entries.
std::vector<SpendEntry> entries();

// Sums over given entries. `now` and the results are seconds since 1970; a
// month is the calendar month in local time.
double monthStart(double now);
std::vector<SpendEntry> month(const std::vector<SpendEntry>& entries, double now);
double monthSpent(const std::vector<SpendEntry>& entries, double now);
double turnoverSpent(const std::vector<SpendEntry>& entries, const std::optional<std::string>& filmID,
                     const std::optional<std::string>& turnoverID);
// Groups with more than half a cent, in `spendGroups` order.
std::vector<std::pair<std::string, double>> byGroup(const std::vector<SpendEntry>& entries, double now);
// Ten percent above the estimate, in whole cents.
double budget(double estimate);

// Refuses an amount that isn't a finite number of dollars, zero or more.
void checkAmount(double dollars);

// Applies the spend rule to the ledger as it stands and, only on `ok`,
// appends the entry pending (its `questionID` becomes `approvedBy`). Throws
// "spend_over_question" when the agreement's budget would be passed.
SpendCheck reserve(const SpendEntry& entry, const std::optional<std::string>& approvedBy, std::optional<double> budget,
                   bool priced, double askAbove, std::optional<double> stopAt, double now);
// A new version and estimate for a reserved entry, by the same rule over the
// other entries; kept only on `ok`. Throws "ledger_unavailable" for an id
// the ledger doesn't hold.
SpendCheck adjust(const std::string& id, const std::string& version, double estimate, bool priced,
                  const std::optional<std::string>& approvedBy, std::optional<double> budget, double askAbove,
                  std::optional<double> stopAt, double now);
// The charge (the estimate when unknown) and the assets made.
void settle(const std::string& id, std::optional<double> spend, const std::vector<std::string>& assetIDs);
// Nothing made: the entry goes, unless something was charged anyway.
void release(const std::string& id, std::optional<double> charged);

}  // namespace SpendLedger
}  // namespace korvessan
