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
  // Repair keeps each known name at its first appearance, skips the rest, and appends the missing
  // kinds in default order. "story,story,tempo" keeps one Story and then gains Feeling, Pace,
  // Picture and Sound. Names match exactly: in " story,Pace,picture" the leading space and the
  // capital rule out two of them, so Picture alone leads.
  for (const auto& [text, summary] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(SettingsKey::conflictSummary(text), summary);
    EXPECT_EQ(SettingsKey::conflictKinds(text).size(), 5u);
  }
  // Text to kinds and back again gives the repaired order in its stored form, with all five names
  // written out.
  EXPECT_EQ(SettingsKey::conflictOrderText(SettingsKey::conflictKinds("pace")), "pace,feeling,story,picture,sound");
}

// Moves and drops over the stored text; nothing means nothing is stored.
TEST(SettingsKey, MovesAndDropsOfTheConflictOrder) {
  using K = NoteKind;
  const std::string plain = "feeling,story,pace,picture,sound";
  // A move swaps two places and does not shift those between. The step is clamped to the list:
  // story at index 1 moved by +9 trades with sound at index 4, giving
  // feeling,sound,pace,picture,story. A move that ends where it began stores nothing.
  struct Move {
    std::string order;
    K kind;
    int step;
    std::optional<std::string> stored;
  } moves[] = {
      {plain, K::story, -1, "story,feeling,pace,picture,sound"},
      {plain, K::story, +1, "feeling,pace,story,picture,sound"},
      {plain, K::feeling, -1, std::nullopt},
      {plain, K::sound, +1, std::nullopt},
      {plain, K::pace, -9, "pace,story,feeling,picture,sound"},
      {plain, K::story, +9, "feeling,sound,pace,picture,story"},
      {plain, K::pace, 0, std::nullopt},
      // Shown repaired (Sound, Pace, Feeling, Story, Picture); any change stores all five.
      {"sound,sound,pace", K::pace, -1, "pace,sound,feeling,story,picture"},
      {"sound,sound,pace", K::picture, +1, std::nullopt},
      {"", K::feeling, +1, "story,feeling,pace,picture,sound"},
  };
  for (const auto& c : moves) {
    SCOPED_TRACE(c.order + " " + std::string(enumName(c.kind)) + " " + std::to_string(c.step));
    EXPECT_EQ(SettingsKey::movedConflictOrder(c.order, c.kind, c.step), c.stored);
  }
  // Unlike a move, a drop takes the target's index and shifts the others. Feeling dropped on pace
  // goes from 0 to 2 and lands after it; sound dropped on story goes from 4 to 1 and lands before
  // it. Dropped text must be exactly one kind's name.
  struct Drop {
    std::string order;
    std::string dropped;
    K target;
    std::optional<std::string> stored;
  } drops[] = {
      {plain, "feeling", K::pace, "story,pace,feeling,picture,sound"},
      {plain, "sound", K::story, "feeling,sound,story,pace,picture"},
      {plain, "pace", K::pace, std::nullopt},
      {plain, "Pace", K::story, std::nullopt},
      {plain, "", K::story, std::nullopt},
      {plain, "feeling,story", K::sound, std::nullopt},
      {plain, "story", K::sound, "feeling,pace,picture,sound,story"},
      {"sound,sound,pace", "feeling", K::sound, "feeling,sound,pace,story,picture"},
  };
  for (const auto& c : drops) {
    SCOPED_TRACE(c.order + " " + c.dropped + " onto " + std::string(enumName(c.target)));
    EXPECT_EQ(SettingsKey::droppedConflictOrder(c.order, c.dropped, c.target), c.stored);
  }
  EXPECT_EQ(SettingsKey::conflictDescription(K::picture), "Framing, crop, look");
}
