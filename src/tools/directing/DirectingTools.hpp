#pragma once

// The directing tools as one family: the runtime asks it after the core tools,
// before the later families. Its
// handlers are the free functions of DirectingHandlers; what more than one of
// them reads lives here.

#include "core/index/IndexState.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

struct QuestionChoice;
struct SpendAsk;

class DirectingTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // The eleven directing tools: an answer for one of their names, none for
  // any other.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

  // The stretches of the cut changed under a turnover of notes (up to
  // `revision`, else the current one) that nobody has watched since they
  // changed: sorted by start and merged, in seconds.
  std::vector<std::pair<double, double>> unwatched(const std::string& turnoverID, std::optional<int64_t> revision);
  // "not_watched" while `unwatched` finds any stretch.
  void checkWatched(const std::string& turnoverID, std::optional<int64_t> revision);
  // The money part of a spend question from the question tool's arguments;
  // none for the other kinds.
  std::optional<SpendAsk> madeSpendAsk(const JSONValue& arguments, const std::string& kind,
                                       const std::vector<QuestionChoice>& choices,
                                       const std::optional<std::string>& turnoverID);

  // Starts looking at waiting footage when that is due; never fails.
  void autoIndexIfNeeded();
  // The look state of each footage take (stills aside), by asset id.
  std::map<std::string, IndexState> indexStates();
};

}  // namespace korvessan
