// Every type the catalog renders for scripts parses as TypeScript, checked by
// the TypeScript compiler itself (tests/js/typescript-check.mjs).
#include "cli/Subprocess.hpp"
#include "core/json/Json.hpp"
#include "support/TestFolder.hpp"
#include "tools/catalog/JobToolSets.hpp"
#include "tools/catalog/ToolCatalog.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace korvessan;

TEST(TypeScriptAgreement, EveryRenderedTypeParses) {
  JSONValue types = JSONValue::array();
  for (const auto& definition : ToolCatalog::definitions()) {
    // Both forms of a call are rendered, because leaving out projectPath can change the type, down
    // to an empty object.
    for (bool film : {false, true}) {
      std::string call = ToolCatalog::call(definition, film);
      // The first parenthesis is the call's own, as it follows the tool's name, and the last
      // character closes it. From "korvessan.timeline({})" this leaves "{}", while parentheses
      // inside a type stay.
      std::string type = call.substr(call.find('(') + 1);
      type.pop_back();
      types.push_back({{"name", definition.name}, {"type", type}});
    }
  }
  // The two forms at their border, nested objects, records, enums and unions.
  for (size_t total : {110u, 111u}) {
    std::string name(total - std::string("{: string}").size(), 'x');
    types.push_back(
        {{"name", "border"}, {"type", ToolCatalog::typeScript({{"properties", {{name, {{"type", "string"}}}}}}, 0)}});
  }
  for (const char* schema :
       {R"({"enum":[0.5,2,"a b",true]})", R"({"type":"array","items":{"anyOf":[{"type":"string"},{"type":"number"}]}})",
        R"({"type":["string","null"]})", R"({"type":"object","additionalProperties":{"type":"integer"}})",
        R"({"properties":{"a":{"description":"A.\nTwo.","properties":{"b":{"type":"string","description":"B."}}}}})"})
    types.push_back({{"name", schema}, {"type", ToolCatalog::typeScript(json::parse(schema), 0)}});

  korvessan::testing::TestFolder folder;
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before node reads it.
  std::ofstream(folder / "types.json") << json::dump(types);
  auto run = subprocess::runProgram(
      {"node", std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/typescript-check.mjs", (folder / "types.json").string()},
      "");
  // The status comes first, since the output is worth parsing only if the checker ran through.
  ASSERT_EQ(run.status, 0) << run.err;
  // An empty list is the passing answer; anything else is printed with the failure.
  EXPECT_EQ(json::parse(run.out), JSONValue::array()) << run.out;
}
