#pragma once

// What the breakdown room derives from the film: whether it shows its empty,
// waiting or page state, the values every row and the inspector look up
// (coverage, row numbers, where rows play, each setup's shots), the first
// selection, the width class of the list, and the nav's rows and actions.

#include "app/rooms/breakdown/PlaysAt.hpp"
#include "core/directing/Dailies.hpp"
#include "core/prep/PrepDocuments.hpp"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvessan {

enum class BreakdownOrder { setup, script };
enum class PageWidth { narrow, medium, wide };

namespace BreakdownPage {

// The list column's measured width less its 64 points of padding.
PageWidth widthClass(double available);

struct RoomState {
  enum class Shows { empty, waiting, page };
  Shows shows = Shows::empty;
  std::string title;
  std::string message;
};
RoomState roomState(const std::optional<Breakdown>& breakdown, bool breakdownRunActive);

// Built once per reload so each row finds its values by one lookup.
struct Values {
  std::map<std::string, ShotCoverage> coverage;
  AVScript script;
  std::unordered_map<std::string, int64_t> rowNumber;  // 1-based; a repeated id keeps its first
  PlaysAt plays;
  std::map<std::string, std::vector<BreakdownShot>> shotsIn;  // by setup id, in slate-code order

  static Values make(const Breakdown& breakdown, const std::optional<AVScript>& script, const Dailies& dailies);
  // `planned` for a shot without an entry.
  ShotCoverage coverageOf(const std::string& shotID) const;
};

// By number; equal numbers keep their stored order.
std::vector<BreakdownSetup> setups(const Breakdown& breakdown);
// The preview's code in any case, else the first open question, else the first.
std::optional<std::string> initialSelection(const Breakdown& breakdown, const std::optional<std::string>& previewShot);

struct SetupRow {
  std::string setupID;
  std::string title;  // "2  Desk at night"
  std::string count;  // "2 of 5" once OK'd with footage, else the shots
  bool on = false;
};
struct Nav {
  std::vector<SetupRow> toShoot;
  std::vector<SetupRow> noCamera;
  bool nextShoot = false;  // OK'd and the film has footage
  int64_t pickups = 0;
  bool print = false;  // OK'd
  std::string help;
};
Nav nav(const Breakdown& breakdown, const Values& values, bool hasFootage, const std::optional<std::string>& selected);

// What a nav click leaves: the order, the selection and where the list jumps.
struct Move {
  BreakdownOrder order;
  std::optional<std::string> selected;
  std::optional<std::string> jump;
};
Move chooseSetup(const Values& values, const std::string& setupID, BreakdownOrder order,
                 const std::optional<std::string>& selected);
Move choosePickups(const Breakdown& breakdown, BreakdownOrder order, const std::optional<std::string>& selected);

}  // namespace BreakdownPage

}  // namespace korvessan
