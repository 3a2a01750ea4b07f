#pragma once

// Slate codes of the breakdown's shots: numbered afresh on every pass until
// the director's OK, then kept, with mentions of codes in the breakdown's own
// texts following the shots they named.

#include "core/prep/PrepDocuments.hpp"

#include <map>
#include <string>
#include <vector>

namespace korvessan::prep {

// A, B, ... Z for 0 to 25, then Z1, Z2, ...
std::string letter(int64_t position);
// Setup numbers, shot codes and slate order.
void number(Breakdown& breakdown, const AVScript& script);
// Rewrites mentions of codes that moved; what can't be kept comes back as
// messages. `before` maps shot ids to the codes they had.
std::vector<std::string> keepNumbers(Breakdown& breakdown, const std::map<std::string, std::string>& before);

}  // namespace korvessan::prep
