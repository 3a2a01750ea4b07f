#pragma once

// Which takes the next logging run logs: a pure choice from the takes not
// logged yet, those ready to be logged, how often each was already handed
// to the editor and the takes recorded in sync with each.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

struct LogBatch {
  enum class Kind { none, batch, giveUp };
  Kind kind = Kind::none;
  // The takes to log now (batch), or those the editor had two chances at (giveUp).
  std::vector<std::string> assetIDs;

  bool operator==(const LogBatch&) const = default;
};

namespace LogBatching {

// Enough ready takes go out at once; a first run starts with fewer.
inline constexpr size_t batchSize = 20;
inline constexpr size_t firstRunSize = 5;
// A take handed to the editor this often and still not logged is given up.
inline constexpr int triesAllowed = 2;

// `unlogged` in the film's order; `partners(id)` the takes of its sync group.
LogBatch logBatch(const std::vector<std::string>& unlogged, const std::set<std::string>& ready,
                  const std::map<std::string, int>& tries, bool firstRun,
                  const std::function<std::vector<std::string>(const std::string&)>& partners);

}  // namespace LogBatching

}  // namespace korvessan
