#pragma once

// Final Draft (.fdx) screenplays as Fountain text, so one reader reads both.

#include <string>
#include <string_view>

namespace korvessan::FinalDraft {

// Fails "script_unreadable" when the XML doesn't parse. The parser loads no
// DTD, expands no entity and reaches nothing outside the bytes it is given.
std::string fountain(std::string_view bytes);

}  // namespace korvessan::FinalDraft
