#include "core/KorvessanError.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/runtime/ToolFamilyChain.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

using namespace korvessan;

namespace {

// Each family's own tool names, in chain order.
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

// A chain whose every family answers its own names with {"family", "tool",
// "arguments"} and notes each time it is asked.
struct Recorded {
  ToolFamilyChain chain;
  std::vector<ToolFamily> asked;
  JSONValue looksArguments = "not called";

  Recorded() {
    for (const auto& [family, names] : kFamilies) {
      if (family == ToolFamily::looks) {
        chain.set(family, ToolFamilyChain::looks(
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
      chain.set(
          family,
          [this, family = family, names = names](const std::string& name,
                                                 const JSONValue& arguments) -> std::optional<ToolResponse> {
            asked.push_back(family);
            for (const auto& own : names)
              if (own == name)
                return ToolResponse{JSONValue{
                    {"family", std::string(ToolFamilyChain::name(family))}, {"tool", name}, {"arguments", arguments}}};
            return std::nullopt;
          });
    }
  }
};

}  // namespace

TEST(ToolFamilyChain, EachToolReachesItsOwnFamilyAfterTheEarlierOnesDeclined) {
  std::set<std::string> seen;
  size_t position = 0;
  for (const auto& [family, names] : kFamilies) {
    for (const auto& name : names) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(seen.insert(name).second) << "no name belongs to two families";
      Recorded r;
      JSONValue arguments{{"projectPath", "/films/A.korvessan"}, {"n", 1}};
      auto response = r.chain.invoke(name, arguments);
      ASSERT_TRUE(response);
      EXPECT_EQ(response->value["family"], std::string(ToolFamilyChain::name(family)));
      if (family != ToolFamily::looks) {
        EXPECT_EQ(response->value["arguments"], arguments) << "handed on unchanged";
      }
      // Every family before this one was asked, in order, and none after it
      // (the looks place leaves no trace when its names do not match).
      std::vector<ToolFamily> expected;
      for (size_t i = 0; i <= position; ++i)
        if (ToolFamilyChain::order[i] != ToolFamily::looks || i == position)
          expected.push_back(ToolFamilyChain::order[i]);
      EXPECT_EQ(r.asked, expected);
    }
    ++position;
  }
  EXPECT_EQ(seen.size(), 32u);
}

TEST(ToolFamilyChain, TheLooksPlaceAnswersByName) {
  Recorded r;
  JSONValue arguments{{"name", "Dusk"}};
  EXPECT_EQ(r.chain.invoke("korvessan_make_look", arguments)->value["tool"], "korvessan_make_look");
  EXPECT_EQ(r.looksArguments, arguments);
  r.looksArguments = "not called";
  EXPECT_EQ(r.chain.invoke("korvessan_looks", arguments)->value["tool"], "korvessan_looks");
  EXPECT_EQ(r.looksArguments, "not called") << "korvessan_looks takes no arguments";
}

TEST(ToolFamilyChain, ANameNobodyClaimsGivesNoneAfterAskingEveryFamily) {
  for (const char* name : {"korvessan_inspect", "korvessan_projects", "KORVESSAN_RUN", "korvessan_run ", ""}) {
    SCOPED_TRACE(name);
    Recorded r;
    EXPECT_FALSE(r.chain.invoke(name, JSONValue::object()));
    EXPECT_EQ(r.asked.size(), 13u) << "every family with a handler, none twice (looks matches in place)";
  }
  ToolFamilyChain empty;
  EXPECT_FALSE(empty.invoke("korvessan_run", JSONValue::object())) << "families not built yet are passed over";
}

TEST(ToolFamilyChain, AFamilysFailureEndsTheChain) {
  Recorded r;
  r.chain.set(ToolFamily::copy, [&](const std::string& name, const JSONValue&) -> std::optional<ToolResponse> {
    r.asked.push_back(ToolFamily::copy);
    if (name == "korvessan_copy") throw KorvessanError("copy_failed", "The font could not be copied.");
    return std::nullopt;
  });
  try {
    r.chain.invoke("korvessan_copy", JSONValue::object());
    FAIL() << "the family's error reaches the caller";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "copy_failed");
  }
  EXPECT_EQ(r.asked.back(), ToolFamily::copy) << "the script family is not asked";
}

TEST(ToolFamilyChain, OffersCallsInTheOrderTheCatalogListsTheFamilies) {
  auto families = ToolCatalog::families();
  ASSERT_EQ(families.size(), ToolFamilyChain::order.size());
  size_t tools = 0;
  for (size_t i = 0; i < families.size(); ++i) {
    EXPECT_EQ(families[i].name, ToolFamilyChain::name(ToolFamilyChain::order[i]));
    EXPECT_EQ(families[i].toolCount, kFamilies[i].second.size()) << families[i].name;
    tools += families[i].toolCount;
  }
  EXPECT_EQ(tools, 32u);
}
