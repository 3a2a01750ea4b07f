/*
 * Holds two pairs of lists against each other: the operations that have a description against
 * those EditWork can perform, then the descriptions with a group against the editor's catalogue.
 */
#include "core/edit/EditOperations.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/catalogue/EditCatalog.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace korvessan;

TEST(EditOperations, EveryOperationTheWorkKnowsIsDescribedOnceAndNoOther) {
  std::set<std::string> described;
  // insert reports false for a name already in the set, so a repeated description fails here; the
  // set comparison below couldn't show it.
  for (const EditOperations::Operation& o : EditOperations::all())
    EXPECT_TRUE(described.insert(std::string(o.op)).second) << o.op << " is described twice";
  const std::set<std::string> worked = EditWork::operations();
  for (const std::string& name : worked) EXPECT_TRUE(described.count(name)) << name << " has no description";
  for (const std::string& name : described) EXPECT_TRUE(worked.count(name)) << name << " has no work";
  // The editor is told of the catalogued ones, in the table's order.
  std::vector<std::string> catalogued, listed;
  for (const EditOperations::Operation& o : EditOperations::all())
    if (!o.group.empty()) catalogued.emplace_back(o.op);
  for (const EditCatalog::Operation& o : EditCatalog::operations()) listed.push_back(o.op);
  EXPECT_EQ(listed, catalogued);
  // These four have both work and a description, but no group, which keeps them out of the
  // catalogue compared above.
  for (const char* own : {"color", "frame", "rename", "title"}) {
    ASSERT_NE(EditOperations::find(own), nullptr) << own;
    EXPECT_TRUE(EditOperations::find(own)->group.empty()) << own;
  }
  EXPECT_EQ(EditOperations::find("look"), nullptr);
}
