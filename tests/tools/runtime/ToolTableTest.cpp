/*
 * Checks how a tool's name finds the one family that answers it. ToolCatalog supplies the lists of
 * definitions, ToolTable ties each listed name to the handler joined with it, and kFamilies is a
 * hand-kept copy of the expected names that both are held against. Recorded joins those families
 * with handlers that note when they are asked, so a test sees which handlers ran as well as what
 * was answered. The last test joins the real families on a fixture's runtime and compares the
 * table with the catalog in both directions.
 */
#include "FilmFixture.hpp"
#include "core/KorvessanError.hpp"
#include "tools/Families.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/runtime/ToolTable.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

using namespace korvessan;
using korvessan::testing::FilmFixture;

namespace {

// Each later family's own tool names, in the catalog's order.
const std::vector<std::pair<std::string, std::vector<std::string>>> kFamilies = {
    {"index",
     {"korvessan_index", "korvessan_shots", "korvessan_contact_sheet", "korvessan_watch", "korvessan_screen_text",
      "korvessan_search_footage"}},
    {"sync", {"korvessan_sync_takes"}},
    {"timeline", {"korvessan_timeline", "korvessan_edit_catalog"}},
    {"looks", {"korvessan_looks", "korvessan_make_look"}},
    {"graphics", {"korvessan_graphic_examples", "korvessan_graphic"}},
    {"made", {"korvessan_services", "korvessan_estimate", "korvessan_make"}},
    {"style", {"korvessan_styles", "korvessan_style", "korvessan_save_style"}},
    {"technique",
     {"korvessan_techniques", "korvessan_technique", "korvessan_save_technique", "korvessan_study_frames"}},
    {"library", {"korvessan_library"}},
    {"prep", {"korvessan_script", "korvessan_script_update", "korvessan_breakdown", "korvessan_breakdown_update"}},
    {"check", {"korvessan_check"}},
    {"cutPoint", {"korvessan_cut_points"}},
    {"copy", {"korvessan_copy"}},
    {"script", {"korvessan_run"}},
};

// The reference is used after the loop has ended, so it has to point to a list that outlives the
// families() result. An unknown family throws, so a misspelt entry in kFamilies can't pass as an
// empty list.
const std::vector<ToolDefinition>& listOf(const std::string& family) {
  for (const ToolCatalog::Family& listed : ToolCatalog::families())
    if (listed.name == family) return listed.definitions();
  throw std::logic_error("no family " + family);
}

// Only the names matter to the tests that use these; the other fields are filler.
std::vector<ToolDefinition> named(const std::vector<std::string>& names) {
  std::vector<ToolDefinition> out;
  for (const auto& name : names) out.push_back({name, "", JSONValue::object(), true});
  return out;
}

// A table whose every family, joined under its catalog list, answers its own
// names with {"family", "tool", "arguments"} and notes each time it is asked.
struct Recorded {
  ToolTable table;
  std::vector<std::string> asked;

  // The handlers hold on to this, so a Recorded has to stay where it was built: a copied or moved
  // one would still note into the old object's list.
  Recorded() {
    for (const auto& [family, names] : kFamilies) {
      // family and names are copied into the handler because it is called after this loop has
      // ended.
      table.add(listOf(family),
                [this, family = family, names = names](const std::string& name,
                                                       const JSONValue& arguments) -> std::optional<ToolResponse> {
                  // Noted before the names are compared, so a family asked for a name it doesn't
                  // hold shows up too.
                  asked.push_back(family);
                  for (const auto& own : names)
                    if (own == name)
                      return ToolResponse{JSONValue{{"family", family}, {"tool", name}, {"arguments", arguments}}};
                  return std::nullopt;
                });
    }
  }
};

}  // namespace

TEST(ToolTable, EachToolReachesItsOwnFamilyAndNoOther) {
  std::set<std::string> seen;
  for (const auto& [family, names] : kFamilies) {
    for (const auto& name : names) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(seen.insert(name).second) << "no name belongs to two families";
      // A fresh table for each name keeps asked down to this one call.
      Recorded r;
      JSONValue arguments{{"projectPath", "/films/A.korvessan"}, {"n", 1}};
      auto response = r.table.invoke(name, arguments);
      ASSERT_TRUE(response);
      EXPECT_EQ(response->value["family"], family);
      EXPECT_EQ(response->value["arguments"], arguments) << "handed on unchanged";
      EXPECT_EQ(r.asked, std::vector<std::string>{family}) << "only the family that holds the name is asked";
    }
  }
  // The family sizes add up to it: 6+1+2+2+2+3+3+4+1+4+1+1+1+1 = 32.
  EXPECT_EQ(seen.size(), 32u);
}

// Names are matched exactly: other capitals or a trailing space make a different name. The first
// two are real tools, but they belong to none of the families joined here.
TEST(ToolTable, ANameNoFamilyHoldsGivesNoneAndAsksNoFamily) {
  for (const char* name : {"korvessan_inspect", "korvessan_projects", "KORVESSAN_RUN", "korvessan_run ", ""}) {
    SCOPED_TRACE(name);
    Recorded r;
    EXPECT_FALSE(r.table.invoke(name, JSONValue::object()));
    EXPECT_TRUE(r.asked.empty());
  }
  ToolTable empty;
  EXPECT_FALSE(empty.invoke("korvessan_run", JSONValue::object())) << "families not joined are passed over";
}

// An error thrown by a handler has to pass through the table as it is. Turned into an empty
// answer, it would look like a name that no family holds.
TEST(ToolTable, AFamilysFailureReachesTheCaller) {
  ToolTable table;
  table.add(ToolCatalog::copyDefinitions(),
            [&](const std::string& name, const JSONValue&) -> std::optional<ToolResponse> {
              if (name == "korvessan_copy") throw KorvessanError("copy_failed", "The font could not be copied.");
              return std::nullopt;
            });
  try {
    table.invoke("korvessan_copy", JSONValue::object());
    FAIL() << "the family's error reaches the caller";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "copy_failed");
  }
}

// The clash is found while joining, before any call is made. In the first case the shared name
// comes second in its list, behind a new one, so looking at the first name of a list isn't enough.
// In the second case a family clashes with itself.
TEST(ToolTable, ANameTwoFamiliesClaimStopsTheTable) {
  ToolTable table;
  const FamilyHandler none = [](const std::string&, const JSONValue&) { return std::optional<ToolResponse>(); };
  table.add(named({"korvessan_edit"}), none);
  EXPECT_THROW(table.add(named({"korvessan_frame", "korvessan_edit"}), none), std::logic_error);
  ToolTable twice;
  twice.add(ToolCatalog::copyDefinitions(), none);
  EXPECT_THROW(twice.add(ToolCatalog::copyDefinitions(), none), std::logic_error);
}

TEST(ToolTable, TheFamiliesAreListedInTheCatalogsOrder) {
  auto families = ToolCatalog::families();
  // ASSERT stops the test here on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(families.size(), kFamilies.size());
  size_t tools = 0;
  for (size_t i = 0; i < families.size(); ++i) {
    EXPECT_EQ(families[i].name, kFamilies[i].first);
    EXPECT_EQ(families[i].toolCount, kFamilies[i].second.size()) << families[i].name;
    tools += families[i].toolCount;
  }
  EXPECT_EQ(tools, 32u);
}

// Whole vectors are compared, so the order in which the domains are strung together counts as well
// as their names.
TEST(ToolTable, TheCoreDomainsMakeUpTheCoreList) {
  std::vector<std::string> joined;
  // These are pointers to functions, called one after the other in the loop below.
  for (auto list : {&ToolCatalog::routerDefinitions, &ToolCatalog::filmDefinitions, &ToolCatalog::editDefinitions,
                    &ToolCatalog::notesDefinitions, &ToolCatalog::cutsDefinitions, &ToolCatalog::transcriptsDefinitions,
                    &ToolCatalog::mediaDefinitions, &ToolCatalog::jobsDefinitions})
    for (const ToolDefinition& definition : (*list)()) joined.push_back(definition.name);
  std::vector<std::string> core;
  for (const ToolDefinition& definition : ToolCatalog::rawDefinitions()) core.push_back(definition.name);
  EXPECT_EQ(joined, core);
}

using ARuntimesTable = FilmFixture;

// Every tool the catalog serves reaches a family, but the three the film
// router answers itself.
TEST_F(ARuntimesTable, HoldsEveryToolOfTheCatalogButTheRoutersOwn) {
  const ToolTable table = joinFamilies(*runtime);
  const std::set<std::string> routers = {"korvessan_projects", "korvessan_create_project", "korvessan_open_project"};
  size_t held = 0;
  for (const ToolDefinition& definition : ToolCatalog::definitions()) {
    SCOPED_TRACE(definition.name);
    // Checked both ways: a router's name must be missing from the table, and every other listed
    // name must be there.
    EXPECT_EQ(table.holds(definition.name), routers.count(definition.name) == 0);
    held += table.holds(definition.name);
  }
  // The loop can ask only about names the catalog lists. A name held beyond those would show up
  // nowhere but in size(), so the two counts have to agree.
  EXPECT_EQ(table.size(), held) << "the table holds no name the catalog doesn't list";
}
