// The keyed list a view's delegates live on: a new list moves, inserts,
// removes and changes entries by key, and never resets the view.
#include "app/kit/KeyedRows.hpp"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korvessan::testing::keyedrowstests {

using namespace korvessan;

namespace {

// "a1" is the entry keyed "a" whose value is 1.
QVariantList entries(const std::vector<std::string>& names) {
  QVariantList out;
  for (const auto& n : names)
    out.push_back(QVariantMap{{"id", QString::fromStdString(n.substr(0, 1))}, {"value", QString::fromStdString(n)}});
  return out;
}

std::vector<std::string> shown(const KeyedRows& rows) {
  std::vector<std::string> out;
  for (int i = 0; i < rows.rowCount(); ++i)
    out.push_back(rows.data(rows.index(i), KeyedRows::rowRole).toMap().value("value").toString().toStdString());
  return out;
}

TEST(KeyedRows, ANewListMovesInsertsRemovesAndChangesByKeyWithoutAReset) {
  struct Case {
    const char* what;
    std::vector<std::string> before, after;
    int moved, inserted, removed, changed;
  };
  const std::vector<Case> cases = {
      {"the same list", {"a1", "b1", "c1"}, {"a1", "b1", "c1"}, 0, 0, 0, 0},
      {"one value changes", {"a1", "b1", "c1"}, {"a1", "b2", "c1"}, 0, 0, 0, 1},
      {"a row done moves up and changes", {"a1", "b1", "c1"}, {"c2", "a1", "b1"}, 1, 0, 0, 1},
      {"two swap", {"a1", "b1"}, {"b1", "a1"}, 1, 0, 0, 0},
      {"one comes in the middle", {"a1", "c1"}, {"a1", "b1", "c1"}, 0, 1, 0, 0},
      {"one goes", {"a1", "b1", "c1"}, {"a1", "c1"}, 0, 0, 1, 0},
      {"all go", {"a1", "b1"}, {}, 0, 0, 2, 0},
      {"from none", {}, {"a1", "b1"}, 0, 2, 0, 0},
      {"reversed", {"a1", "b1", "c1", "d1"}, {"d1", "c1", "b1", "a1"}, 3, 0, 0, 0},
      {"one goes, one comes, one moves", {"a1", "b1", "c1"}, {"c1", "d1", "a1"}, 1, 1, 1, 0},
      {"a key listed twice", {"a1"}, {"a1", "a2"}, 0, 1, 0, 0},
      {"a key no longer twice", {"a1", "a2", "b1"}, {"b1", "a1"}, 1, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyedRows rows;
    rows.setSource(entries(c.before));
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset), moved(&rows, &QAbstractItemModel::rowsMoved),
        inserted(&rows, &QAbstractItemModel::rowsInserted), removed(&rows, &QAbstractItemModel::rowsRemoved),
        changed(&rows, &QAbstractItemModel::dataChanged), count(&rows, &KeyedRows::countChanged);
    // Each entry kept is followed to its new place.
    std::map<std::string, QPersistentModelIndex> kept;
    for (int i = 0; i < rows.rowCount(); ++i)
      kept.emplace(rows.data(rows.index(i), KeyedRows::keyRole).toString().toStdString(), rows.index(i));
    rows.setSource(entries(c.after));
    EXPECT_EQ(shown(rows), c.after);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(moved.count(), c.moved);
    int in = 0, out = 0;
    for (const auto& args : inserted) in += args.at(2).toInt() - args.at(1).toInt() + 1;
    for (const auto& args : removed) out += args.at(2).toInt() - args.at(1).toInt() + 1;
    EXPECT_EQ(in, c.inserted);
    EXPECT_EQ(out, c.removed);
    EXPECT_EQ(changed.count(), c.changed);
    EXPECT_EQ(count.count(), c.before.size() == c.after.size() ? 0 : 1);
    for (const auto& [key, index] : kept) {
      if (!index.isValid()) continue;
      EXPECT_EQ(rows.data(index, KeyedRows::keyRole).toString().toStdString(), key);
    }
  }
}

// Kept, an entry no longer listed stays in its place marked leaving, the
// others placed around it, until its view releases it; listed again first,
// it stays.
TEST(KeyedRows, KeptEntriesLeaveOnlyWhenReleased) {
  KeyedRows rows;
  rows.setKeepsLeaving(true);
  QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
  rows.setSource(entries({"a1", "b1", "c1"}));
  const auto leaving = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < rows.rowCount(); ++i)
      if (rows.data(rows.index(i), KeyedRows::leavingRole).toBool())
        out.push_back(rows.data(rows.index(i), KeyedRows::keyRole).toString().toStdString());
    return out;
  };
  QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
  rows.setSource(entries({"c2", "d1"}));
  EXPECT_EQ(shown(rows), (std::vector<std::string>{"a1", "b1", "c2", "d1"}));
  EXPECT_EQ(leaving(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(removed.count(), 0);
  EXPECT_EQ(rows.source().size(), 2);
  // Listed again before it went, b stays where it stood.
  rows.setSource(entries({"b2", "c2", "d1"}));
  EXPECT_EQ(shown(rows), (std::vector<std::string>{"a1", "b2", "c2", "d1"}));
  EXPECT_EQ(leaving(), std::vector<std::string>{"a"});
  rows.release("b");
  EXPECT_EQ(rows.rowCount(), 4) << "a row listed again was released";
  rows.release("a");
  EXPECT_EQ(shown(rows), (std::vector<std::string>{"b2", "c2", "d1"}));
  EXPECT_EQ(removed.count(), 1);
  // All going at once keeps every place until each is let go.
  rows.setSource({});
  EXPECT_EQ(rows.rowCount(), 3);
  for (const char* key : {"d", "b", "c"}) rows.release(key);
  EXPECT_EQ(rows.rowCount(), 0);
  // No longer kept, the leaving go at once.
  rows.setSource(entries({"a1", "b1"}));
  rows.setSource(entries({"b1"}));
  rows.setKeepsLeaving(false);
  EXPECT_EQ(shown(rows), std::vector<std::string>{"b1"});
}

TEST(KeyedRows, AnotherKeyAndEntriesWithoutOne) {
  KeyedRows rows;
  rows.setKey("value");
  rows.setSource(entries({"a1", "a2"}));
  QSignalSpy reset(&rows, &QAbstractItemModel::modelReset), moved(&rows, &QAbstractItemModel::rowsMoved);
  // Keyed by value, the two "a" entries are two rows that swap.
  rows.setSource(entries({"a2", "a1"}));
  EXPECT_EQ(shown(rows), (std::vector<std::string>{"a2", "a1"}));
  EXPECT_EQ(moved.count(), 1);
  // Entries that aren't maps share the empty key and still show in order.
  rows.setSource(QVariantList{1, 2, 3});
  EXPECT_EQ(rows.rowCount(), 3);
  EXPECT_EQ(rows.data(rows.index(2), KeyedRows::rowRole).toInt(), 3);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(rows.roleNames().value(KeyedRows::rowRole), "row");
}

}  // namespace

}  // namespace korvessan::testing::keyedrowstests
