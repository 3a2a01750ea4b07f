// The shortcuts overlay's list: groups, search over labels and caps as
// shown, dimming outside the room on screen, and the director's edits.

#include "app/commands/ShortcutsView.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

// The list flattened for plain vector comparison, titles and labels each in list order. Labels of
// all groups run together, so a case does not check which group a row came from.
struct Shown {
  std::vector<std::string> groups;
  std::vector<std::string> labels;
};

Shown shown(const ShortcutStore& store, Room room, const std::string& query) {
  Shown out;
  for (const auto& g : ShortcutsList::groups(store, room, query)) {
    out.groups.push_back(g.title);
    for (const auto& r : g.rows) out.labels.push_back(r.label);
  }
  return out;
}

// Points into the vector passed in, so the result is good only until that vector is reassigned or
// destroyed. The first row with the label wins; no match gives null.
const ShortcutsList::Row* row(const std::vector<ShortcutsList::Group>& groups, const std::string& label) {
  for (const auto& g : groups)
    for (const auto& r : g.rows)
      if (r.label == label) return &r;
  return nullptr;
}

TEST(ShortcutsList, SearchesLabelsAndCapsAsShown) {
  korvessan::testing::TestFolder folder;
  ShortcutStore store(std::make_shared<SettingsStore>(folder / "interface.json"));
  struct Case {
    std::string query;
    std::vector<std::string> groups, labels;
  };
  // The rows expected for alt and SPACE do not hold the query in their labels, so they have to be
  // found by their caps. The padded capitals of SPACE also need trimming and case folding.
  const std::vector<Case> cases = {
      {"", {"Everywhere", "Playback", "Watching and notes", "Script", "Dailies", "Answers"}, {}},
      {"alt", {"Watching and notes", "Script"}, {"Kind: Feeling … Sound", "Move a row"}},
      {"  SPACE ", {"Playback", "Dailies"}, {"Play or pause", "Open take"}},
      {"return", {}, {}},
      {"box", {"Watching and notes"}, {"Draw a box"}},
      {"new film", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto s = shown(store, Room::cut, c.query);
    EXPECT_EQ(s.groups, c.groups);
    // An empty label list means not compared. For return and new film the empty group list is
    // enough, since shown() takes labels only from rows inside groups.
    if (!c.labels.empty()) {
      EXPECT_EQ(s.labels, c.labels);
    }
  }
  EXPECT_EQ(shown(store, Room::cut, "").labels.size(), 33u);
}

TEST(ShortcutsList, DimmingTooltipsAndEdits) {
  korvessan::testing::TestFolder folder;
  ShortcutStore store(std::make_shared<SettingsStore>(folder / "interface.json"));
  auto groups = ShortcutsList::groups(store, Room::dailies, "");
  struct Case {
    std::string label;
    bool dimmed;
    std::string tooltip;
  };
  for (const auto& c : std::vector<Case>{{"Play or pause", true, "Works in Cut, Finish"},
                                         {"Turn over", true, "Works in Cut"},
                                         {"Watch through", false, ""},
                                         {"Full screen", false, ""},
                                         {"Note on rows or shots", true, "Works in Script, Breakdown"},
                                         {"Circle take", false, ""}}) {
    SCOPED_TRACE(c.label);
    const auto* r = row(groups, c.label);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->dimmed, c.dimmed);
    EXPECT_EQ(r->tooltip, c.tooltip);
  }
  EXPECT_EQ(row(groups, "Command menu")->spoken, "Command menu, Ctrl K");

  // mark is cleared and later given plain n, yet its row must end unedited: the flag follows the
  // resulting combo, not the fact that set was called. A cleared region counts as edited.
  store.set(std::nullopt, ShortcutAction::mark);
  store.set(KeyCombo{"k", true, false, false, false}, ShortcutAction::find);
  store.set(KeyCombo{"n", false, false, false, false}, ShortcutAction::mark);
  store.set(std::nullopt, ShortcutAction::region);
  // The groups are a value built before the edits, so they are built again to show them.
  groups = ShortcutsList::groups(store, Room::cut, "");
  EXPECT_FALSE(row(groups, "Mark this moment")->edited);
  EXPECT_TRUE(row(groups, "Draw a box")->edited);
  EXPECT_TRUE(row(groups, "Draw a box")->caps.empty());
}

}  // namespace
