#include "app/rooms/settings/SpendMeter.hpp"

#include "core/made/MadeEstimator.hpp"

#include <algorithm>

namespace korvessan::SpendMeter {

Meter measure(const std::vector<SpendEntry>& entries, std::optional<double> cap, double barWidth, double now) {
  // A cap of nothing or less is no cap; a plain number keeps the compiler
  // from seeing an optional read after its reset.
  const double limit = cap.value_or(0);
  const bool capped = limit > 0;
  Meter meter;
  const auto groups = SpendLedger::byGroup(entries, now);
  for (const auto& [label, spent] : groups) meter.total += spent;
  meter.amount = MadeFormat::money(meter.total);
  if (capped) meter.amount += " of " + MadeFormat::money(limit);
  meter.spoken = meter.amount;
  // Against the cap the filled part shows how much of it is used; without
  // one the groups share the bar.
  const double whole = std::max(capped ? limit : meter.total, 0.01);
  for (size_t i = 0; i < groups.size(); ++i) {
    Group g;
    g.label = groups[i].first;
    g.spent = groups[i].second;
    g.ramp = std::max(9 - int(i), 4);
    g.width = std::max(g.spent / whole * barWidth, 2.0);
    g.money = MadeFormat::money(g.spent);
    meter.spoken += ", " + g.label + " " + g.money;
    meter.groups.push_back(std::move(g));
  }
  return meter;
}

}  // namespace korvessan::SpendMeter
