// A script cell's edit: what each way of ending it stores.
#include "app/rooms/script/ScriptCellEdit.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace korvessan {
namespace {

TEST(ScriptCellEdit, StoresOnlyWhatDiffersBeyondWhiteSpaceAtItsEnds) {
  struct Case {
    std::string buffer, stored;
    std::optional<std::string> commit;
  };
  // In the last column nullopt means that nothing is stored, while an empty string is a real
  // commit that clears the cell. The third pair from the end shows that only the ends are trimmed
  // for comparing: "Wide, then close." still differs from "Wide.\n" in its words.
  const std::vector<Case> cases{
      {"  Wide on the door \n", "Close.", "Wide on the door"},
      {"", "Close.", ""},
      {"Close.", "Close.", std::nullopt},
      {"Close.  \n", "Close.", std::nullopt},
      // The editor's text with a line break at its end stays the editor's.
      {"Wide.\n", "Wide.\n", std::nullopt},
      {"Wide.", "Wide.\n", std::nullopt},
      {"Wide, then close.", "Wide.\n", "Wide, then close."},
      {"\xC2\xA0Lamp\xC2\xA0", "Door", "Lamp"},
      {"Two\n\nlines", "Two lines", "Two\n\nlines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer + " over " + c.stored);
    // Both sides are compared without white space at their ends, and what is returned is the
    // trimmed buffer. A no-break space, C2 A0 in UTF-8, counts as white space; line breaks between
    // words are kept.
    EXPECT_EQ(ScriptCellEdit::toCommit(c.buffer, c.stored), c.commit);
  }
}

class CellTest : public ::testing::Test {
protected:
  std::vector<std::string> commits;
  std::string stored = "Wide.";
  // The page stores and reloads before the focus change that follows.
  ScriptCellEdit cell{[this](const std::string& text) {
    commits.push_back(text);
    stored = text;
    cell.storedChanged(stored);
  }};
};

TEST_F(CellTest, ReturnSavesOnceAndEscapeDropsTheTyping) {
  cell.appear(stored);
  cell.focusIn();
  cell.type("  Close on the lamp. ");
  cell.submit();
  EXPECT_EQ(commits, std::vector<std::string>{"Close on the lamp."});
  EXPECT_FALSE(cell.editing());
  // Return has already ended the edit, so the focus leaving finds nothing to commit.
  cell.focusOut();
  EXPECT_EQ(commits.size(), 1u);

  cell.focusIn();
  cell.type("Something else");
  cell.escape();
  EXPECT_EQ(commits.size(), 1u);
  // Escape goes back to the text stored last, the one the first edit committed, not to the "Wide."
  // the cell appeared with.
  EXPECT_EQ(cell.draft(), "Close on the lamp.");
}

TEST_F(CellTest, EnteringAndLeavingTheEditorsTextTakesNothingAway) {
  stored = "Wide.\n";
  cell.appear(stored);
  cell.focusIn();
  cell.focusOut();
  cell.focusIn();
  cell.escape();
  EXPECT_TRUE(commits.empty());
}

TEST_F(CellTest, AReloadMidEditKeepsTheTypingAndComparesWithTheNewText) {
  cell.appear(stored);
  cell.focusIn();
  cell.type("Medium.");
  // The reload brings the very words being typed. submit() compares with this newer text, not with
  // the "Wide." the edit began on, and so stores nothing.
  cell.storedChanged("Medium.");
  EXPECT_EQ(cell.draft(), "Medium.");
  cell.submit();
  EXPECT_TRUE(commits.empty());

  cell.focusIn();
  cell.type("Close.");
  // Here the reload brings other words. The typing stays in the buffer and, as "Close." differs
  // from "Detail.", leaving the cell commits it over the reloaded text.
  cell.storedChanged("Detail.");
  EXPECT_EQ(cell.draft(), "Close.");
  cell.focusOut();
  EXPECT_EQ(commits, std::vector<std::string>{"Close."});
  // Out of the edit, the buffer follows the stored text.
  cell.storedChanged("Wide again.");
  EXPECT_EQ(cell.draft(), "Wide again.");
}

TEST_F(CellTest, APreviewStartsTheBufferAndSavesNothingUntilAnEdit) {
  cell.appear(stored, std::string("Preview text"));
  EXPECT_EQ(cell.draft(), "Preview text");
  // A second appear() doesn't refill a buffer that has been started, so the preview text survives
  // it.
  cell.appear("Other");
  EXPECT_EQ(cell.draft(), "Preview text");
  EXPECT_TRUE(commits.empty());
}

}  // namespace
}  // namespace korvessan
