// The style list's rows for a query, its highlight and its keys, on the
// sample styles.
#include "app/models/StyleSamples.hpp"
#include "app/rooms/styles/StyleList.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

// Turns rows into ids that are easy to compare. A row without a style is the "None" row and is
// written "(none)".
std::vector<std::string> ids(const std::vector<std::optional<Style>>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r ? r->id : "(none)");
  return out;
}

TEST(StyleListRowsTable, WordsMatchAsSubstringsInAnyOrder) {
  const auto styles = StyleSamples::styles();
  struct Case {
    std::string query;
    std::vector<std::string> rows;
  };
  // Each word of the query has to be found, in any case and order, so "captions desk" drops
  // desk-screen, which matches "desk" alone. Extra spaces between words don't count. The row
  // without a style is searched like the others and vanishes when it doesn't match.
  const Case cases[] = {
      {"", {"(none)", "desk-screen", "desk-talk", "long-walk"}},
      {"DESK", {"desk-screen", "desk-talk"}},
      {"captions desk", {"desk-talk"}},  // "bold captions" in the summary
      {"transition", {"desk-talk"}},     // the contents line
      {"music  slow", {"long-walk"}},
      {"no style", {"(none)"}},
      {"none", {"(none)"}},
      {"s", {"(none)", "desk-screen", "desk-talk", "long-walk"}},
      {"zebra", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ids(StyleListRows::rows(styles, c.query)), c.rows);
  }
  EXPECT_EQ(StyleListRows::noMatch("  zebra\t"), "No styles match “zebra”.");
}

TEST(StyleListModelKeys, HighlightStartsOnTheChosenAndKeysStayInRange) {
  StyleListModel list;
  list.setStyles(StyleSamples::styles());
  list.setChosen("desk-talk");
  list.start();
  // Row 0 is "None", so the second sample sits at 2.
  EXPECT_EQ(list.selected(), 2);
  const QVariantList rows = list.rows();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].toMap().value("title").toString(), "None");
  EXPECT_FALSE(rows[0].toMap().value("chosen").toBool());
  EXPECT_TRUE(rows[2].toMap().value("chosen").toBool());
  EXPECT_EQ(rows[2].toMap().value("contents").toString(), "3 graphics · 1 transition · 2 sounds · a look");
  EXPECT_EQ(rows[0].toMap().value("accessible").toString(), "None. Your house style, the brief and your notes.");

  QStringList picked;
  QObject::connect(&list, &StyleListModel::picked, [&](const QString& id) { picked << id; });
  list.down();
  // The first step goes from 2 to 3, and this one has nowhere further to go.
  list.down();
  EXPECT_EQ(list.selected(), 3) << "the last row stays";
  list.choose();
  list.setQuery("d");
  EXPECT_EQ(list.selected(), 0) << "typing goes back to the first row";
  list.up();
  EXPECT_EQ(list.selected(), 0);
  // The number counts within the filtered rows: row 0 is now desk-screen and no longer "None".
  list.pick(0);

  list.setQuery("zebra");
  EXPECT_EQ(list.empty(), "No styles match “zebra”.");
  // With no rows the last index is -1, which is where the highlight ends up, and choosing there
  // must emit nothing.
  list.down();
  EXPECT_EQ(list.selected(), -1);
  list.choose();
  list.up();
  EXPECT_EQ(list.selected(), 0);
  EXPECT_EQ(picked, (QStringList{"long-walk", "desk-screen"})) << "Return on no row picks nothing";

  list.setQuery("");
  list.pick(0);
  // An empty id is how "None" is told to whoever listens to picked.
  EXPECT_EQ(picked.back(), "") << "None";

  StyleListModel gone;
  gone.setStyles(StyleSamples::styles());
  gone.setChosen("no-longer-here");
  gone.start();
  // A chosen id that isn't in the list puts the highlight on the first row but marks no row as
  // chosen, not even "None".
  EXPECT_EQ(gone.selected(), 0);
  for (const QVariant& row : gone.rows()) EXPECT_FALSE(row.toMap().value("chosen").toBool());
}

}  // namespace
