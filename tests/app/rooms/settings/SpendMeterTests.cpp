/*
 * Feeds hand-made spend entries to SpendMeter::measure and checks the amount, the groups and their
 * widths in the bar. The current time is passed in as a fixed local time, so the month under test
 * doesn't depend on the day the tests run. One list is measured under a cap, with no cap and with
 * a cap of zero; two more cover a month without spend and a total past the cap.
 */
#include "app/rooms/settings/SpendMeter.hpp"
#include "app/fixtures/SampleFilm.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

// The id is made from the time alone, so entries at the same time share an id. Leaving the spend
// empty makes the estimate the figure that counts.
SpendEntry entry(SpendKind kind, double at, std::optional<double> spend, double estimate = 0) {
  SpendEntry e;
  e.id = "spend-" + std::to_string(at);
  e.at = at;
  e.kind = kind;
  e.estimate = estimate;
  e.spend = spend;
  return e;
}

std::vector<std::pair<std::string, std::string>> legend(const SpendMeter::Meter& m) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& g : m.groups) out.emplace_back(g.label, g.money);
  return out;
}

TEST(SpendMeter, ThisMonthsGroupsAgainstTheCapOrTheTotal) {
  const double now = SampleFilm::localTime(2026, 10, 28, 14, 6);
  const double thisMonth = SampleFilm::localTime(2026, 10, 1, 0, 0);
  // Just before the month's first moment, so the 9.00 dated here must stay out of every sum.
  const double lastMonth = thisMonth - 1;
  // The sum is 0.36 + 12.00 + 0.40 + 0.04. The extension has no spend yet, so its estimate of 0.40
  // counts, and it joins the shot to make $12.40 of new shots. The voice entry of 0.0049 comes to
  // less than half a cent and gets no group.
  const std::vector<SpendEntry> preview = {entry(SpendKind::music, thisMonth + 60, 0.36),
                                           entry(SpendKind::shot, thisMonth + 120, 12.0),
                                           entry(SpendKind::extension, thisMonth + 180, std::nullopt, 0.4),
                                           entry(SpendKind::looking, thisMonth + 240, 0.04),
                                           entry(SpendKind::voice, thisMonth + 300, 0.0049),
                                           entry(SpendKind::still, lastMonth, 9.0)};
  {
    SCOPED_TRACE("the preview's three groups under a cap of 50");
    const auto m = SpendMeter::measure(preview, 50.0, 300, now);
    EXPECT_EQ(m.amount, "$12.80 of $50.00");
    EXPECT_EQ(legend(m), (std::vector<std::pair<std::string, std::string>>{
                             {"Music", "$0.36"}, {"New shots", "$12.40"}, {"Looking at footage", "$0.04"}}));
    EXPECT_EQ(m.spoken, "$12.80 of $50.00, Music $0.36, New shots $12.40, Looking at footage $0.04");
    ASSERT_EQ(m.groups.size(), 3u);
    EXPECT_EQ(m.groups[0].ramp, 9);
    EXPECT_EQ(m.groups[2].ramp, 7);
    // 12.4 of 50 on a bar of 300 is 74.4. The next group would get 0.24 by the same sum and is
    // raised to 2.
    EXPECT_DOUBLE_EQ(m.groups[1].width, 12.4 / 50 * 300);
    EXPECT_DOUBLE_EQ(m.groups[2].width, 2.0);  // a tiny group keeps two points
  }
  {
    SCOPED_TRACE("no cap: the groups share the bar");
    // A cap of zero counts as no cap. Taken as a real one it would be the divisor for the widths.
    for (std::optional<double> cap : {std::optional<double>(), std::optional<double>(0.0)}) {
      const auto m = SpendMeter::measure(preview, cap, 300, now);
      EXPECT_EQ(m.amount, "$12.80");
      double filled = 0;
      for (const auto& g : m.groups) filled += g.width;
      // The shares are taken of 12.80, without the voice entry's 0.0049. The smallest group's
      // 0.9375 is raised to 2 and the others aren't narrowed to make room, so the widths add up to
      // 301.0625.
      EXPECT_NEAR(filled, 300 + (2.0 - 0.04 / 12.8 * 300), 1e-9);
    }
  }
  {
    SCOPED_TRACE("nothing this month");
    const auto m = SpendMeter::measure({entry(SpendKind::still, lastMonth, 9.0)}, 50.0, 300, now);
    EXPECT_EQ(m.amount, "$0.00 of $50.00");
    EXPECT_TRUE(m.groups.empty());
    EXPECT_EQ(m.spoken, "$0.00 of $50.00");
  }
  {
    SCOPED_TRACE("seven groups: the last two share a grey");
    std::vector<SpendEntry> all;
    for (SpendKind kind : {SpendKind::music, SpendKind::soundEffect, SpendKind::voice, SpendKind::shot,
                           SpendKind::still, SpendKind::looking, SpendKind::checking})
      all.push_back(entry(kind, thisMonth + 10, 1.0));
    const auto m = SpendMeter::measure(all, 5.0, 100, now);
    std::vector<int> ramps;
    for (const auto& g : m.groups) ramps.push_back(g.ramp);
    // The ramp goes by the group's place in the list: it starts at 9, falls by one for each group
    // and stops at 4.
    EXPECT_EQ(ramps, (std::vector<int>{9, 8, 7, 6, 5, 4, 4}));
    EXPECT_EQ(m.amount, "$7.00 of $5.00");  // past the cap, the total first
  }
}

}  // namespace
}  // namespace korvessan
