#pragma once

// The words of a made item's card: its title, what was asked, and the facts
// of where it came from and what it cost. Shared by the made chip's card and
// the dailies' made rows.

#include "core/made/MadeRecord.hpp"

#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

namespace MadeCard {

struct Fact {
  std::string label;
  std::string value;
  std::string help;  // the tooltip; empty for none
  friend bool operator==(const Fact&, const Fact&) = default;
};

// "Made on this computer", or "Made with " and the version's name.
std::string title(const MadeRecord& record);
// The asked words, or empty where the card leaves them out (slow motion and
// sharpening ask nothing in words).
std::string asked(const MadeRecord& record);
std::vector<Fact> facts(const FilmModel& film, const MadeRecord& record);
// The take as the card names it: its code, its asset's name, or "a take".
std::string takeName(const FilmModel& film, const std::string& assetID);
// Dailies' row icon of a made kind.
std::string symbol(MadeKind kind);

}  // namespace MadeCard
}  // namespace korvessan
