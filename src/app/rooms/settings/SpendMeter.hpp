#pragma once

// This calendar month's spending across all films as the services settings
// show it: the total against the monthly cap, one bar segment a spending
// group, and the legend.

#include "core/made/SpendLedger.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan::SpendMeter {

struct Group {
  std::string label;
  double spent = 0;
  int ramp = 9;       // the grey ramp's entry it is drawn in
  double width = 0;   // of the bar, in points
  std::string money;  // "$0.36"
  friend bool operator==(const Group&, const Group&) = default;
};

struct Meter {
  double total = 0;
  std::string amount;  // "$12.80", or "$12.80 of $50.00" with a cap
  std::vector<Group> groups;
  std::string spoken;  // the amount, then each group's label and amount
};

// `cap` counts only above 0; `now` and the entries' times are seconds since 1970.
Meter measure(const std::vector<SpendEntry>& entries, std::optional<double> cap, double barWidth, double now);

}  // namespace korvessan::SpendMeter
