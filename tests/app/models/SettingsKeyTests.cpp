// The stored conflict order, repaired however it was written.

#include "app/models/SettingsKey.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

TEST(SettingsKey, TheConflictOrderIsAlwaysAllFiveKinds) {
  EXPECT_EQ(SettingsKey::defaultConflictOrder(), "feeling,story,pace,picture,sound");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"feeling,story,pace,picture,sound", "Feeling › Story › Pace › Picture › Sound"},
      {"story,story,tempo", "Story › Feeling › Pace › Picture › Sound"},
      {"", "Feeling › Story › Pace › Picture › Sound"},
      {",,sound,,", "Sound › Feeling › Story › Pace › Picture"},
      {" story,Pace,picture", "Picture › Feeling › Story › Pace › Sound"},
      {"sound,picture,pace,story,feeling", "Sound › Picture › Pace › Story › Feeling"},
  };
  for (const auto& [text, summary] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(SettingsKey::conflictSummary(text), summary);
    EXPECT_EQ(SettingsKey::conflictKinds(text).size(), 5u);
  }
  EXPECT_EQ(SettingsKey::conflictOrderText(SettingsKey::conflictKinds("pace")), "pace,feeling,story,picture,sound");
}
