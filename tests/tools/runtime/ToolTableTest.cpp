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
const std::vector<std::pair<ToolFamily, std::vector<std::string>>> kFamilies = {
    {ToolFamily::index,
     {"korvessan_index", "korvessan_shots", "korvessan_contact_sheet", "korvessan_watch", "korvessan_screen_text",
      "korvessan_search_footage"}},
    {ToolFamily::sync, {"korvessan_sync_takes"}},
    {ToolFamily::timeline, {"korvessan_timeline", "korvessan_edit_catalog"}},
    {ToolFamily::looks, {"korvessan_looks", "korvessan_make_look"}},
    {ToolFamily::graphics, {"korvessan_graphic_examples", "korvessan_graphic"}},
    {ToolFamily::made, {"korvessan_services", "korvessan_estimate", "korvessan_make"}},
    {ToolFamily::style, {"korvessan_styles", "korvessan_style", "korvessan_save_style"}},
    {ToolFamily::technique,
     {"korvessan_techniques", "korvessan_technique", "korvessan_save_technique", "korvessan_study_frames"}},
    {ToolFamily::library, {"korvessan_library"}},
    {ToolFamily::prep,
     {"korvessan_script", "korvessan_script_update", "korvessan_breakdown", "korvessan_breakdown_update"}},
    {ToolFamily::check, {"korvessan_check"}},
    {ToolFamily::cutPoint, {"korvessan_cut_points"}},
    {ToolFamily::copy, {"korvessan_copy"}},
    {ToolFamily::script, {"korvessan_run"}},
};

// A table whose every family answers its own names with {"family", "tool",
// "arguments"} and notes each time it is asked.
struct Recorded {
  ToolTable table;
  std::vector<ToolFamily> asked;
  JSONValue looksArguments = "not called";

  Recorded() {
    for (const auto& [family, names] : kFamilies) {
      if (family == ToolFamily::looks) {
        table.add(family, ToolTable::looks(
                              [this] {
                                asked.push_back(ToolFamily::looks);
                                return ToolResponse{JSONValue{{"family", "looks"}, {"tool", "korvessan_looks"}}};
                              },
                              [this](const JSONValue& arguments) {
                                asked.push_back(ToolFamily::looks);
                                looksArguments = arguments;
                                return ToolResponse{JSONValue{{"family", "looks"}, {"tool", "korvessan_make_look"}}};
                              }));
        continue;
      }
      table.add(family,
                [this, family = family, names = names](const std::string& name,
                                                       const JSONValue& arguments) -> std::optional<ToolResponse> {
                  asked.push_back(family);
                  for (const auto& own : names)
                    if (own == name)
                      return ToolResponse{JSONValue{
                          {"family", std::string(ToolTable::name(family))}, {"tool", name}, {"arguments", arguments}}};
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
      Recorded r;
      JSONValue arguments{{"projectPath", "/films/A.korvessan"}, {"n", 1}};
      auto response = r.table.invoke(name, arguments);
      ASSERT_TRUE(response);
      EXPECT_EQ(response->value["family"], std::string(ToolTable::name(family)));
      if (family != ToolFamily::looks) {
        EXPECT_EQ(response->value["arguments"], arguments) << "handed on unchanged";
      }
      EXPECT_EQ(r.asked, std::vector<ToolFamily>{family}) << "only the family that holds the name is asked";
    }
  }
  EXPECT_EQ(seen.size(), 32u);
}

TEST(ToolTable, TheLooksPlaceAnswersByName) {
  Recorded r;
  JSONValue arguments{{"name", "Dusk"}};
  EXPECT_EQ(r.table.invoke("korvessan_make_look", arguments)->value["tool"], "korvessan_make_look");
  EXPECT_EQ(r.looksArguments, arguments);
  r.looksArguments = "not called";
  EXPECT_EQ(r.table.invoke("korvessan_looks", arguments)->value["tool"], "korvessan_looks");
  EXPECT_EQ(r.looksArguments, "not called") << "korvessan_looks takes no arguments";
}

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

TEST(ToolTable, AFamilysFailureReachesTheCaller) {
  ToolTable table;
  table.add(ToolFamily::copy, [&](const std::string& name, const JSONValue&) -> std::optional<ToolResponse> {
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

TEST(ToolTable, ANameTwoFamiliesClaimStopsTheTable) {
  ToolTable table;
  const FamilyHandler none = [](const std::string&, const JSONValue&) { return std::optional<ToolResponse>(); };
  table.add({"korvessan_edit"}, none);
  EXPECT_THROW(table.add(std::vector<std::string_view>{"korvessan_frame", "korvessan_edit"}, none), std::logic_error);
  ToolTable twice;
  twice.add(ToolFamily::copy, none);
  EXPECT_THROW(twice.add(ToolFamily::copy, none), std::logic_error);
}

TEST(ToolTable, TheFamiliesAreListedInTheCatalogsOrder) {
  auto families = ToolCatalog::families();
  ASSERT_EQ(families.size(), ToolTable::order.size());
  size_t tools = 0;
  for (size_t i = 0; i < families.size(); ++i) {
    EXPECT_EQ(families[i].name, ToolTable::name(ToolTable::order[i]));
    EXPECT_EQ(families[i].toolCount, kFamilies[i].second.size()) << families[i].name;
    tools += families[i].toolCount;
  }
  EXPECT_EQ(tools, 32u);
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
    EXPECT_EQ(table.holds(definition.name), routers.count(definition.name) == 0);
    held += table.holds(definition.name);
  }
  EXPECT_EQ(table.size(), held) << "the table holds no name the catalog doesn't list";
}
