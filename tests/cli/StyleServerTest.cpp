// The style tools through the MCP SDK's own client against the real
// `korvessan mcp --project <film>`: a style saved with a rule and a move,
// read back on its own, listed, and names that aren't styles refused.

#include "OneTakeFilm.hpp"
#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Coding.hpp"
#include "core/json/Json.hpp"
#include "core/styles/StyleMoves.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::call;
using sdk::refusal;

// One batch of six calls saves a style, reads it back, lists the styles and tries two requests
// that must be refused, and the checks then go through the answers by index. The order matters:
// the save comes before the calls that read it, and the listing comes before the second save. Some
// checks look at the Styles folder on disk as well, to see what was really copied or left out.
TEST(StyleServer, ASavedStyleReadsBackOnItsOwnWithItsRuleAndMoves) {
  ASSERT_TRUE(fs::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  sdk::OneTakeFilm f;
  const fs::path styles = f.folder / "Styles";
  // The override has to be set before f.call, so that styles are saved in this test's folder,
  // where the checks below look for them.
  ScopedEnv stylesPath("KORVESSAN_STYLES_PATH", styles.string());
  fs::create_directories(f.film / "Editor" / "Effects");
  std::ofstream(f.film / "Editor" / "Effects" / "warm.glsl") << "// korvessan: param amount 0 1 0.5\n";
  std::ofstream(f.folder / "secret.txt") << "not the film's\n";
  // The link sits among the film's effects but points to a file outside the Editor folder, for the
  // last call to try to save.
  fs::create_symlink(f.folder / "secret.txt", f.film / "Editor" / "Effects" / "leak.glsl");
  const JSONValue punchIn = {{"scales", {1.1, 1.25}}, {"keepIn", "face"}};

  JSONValue answers = f.call({
      call("korvessan_save_style",
           {{"name", "Bold Talk"},
            {"summary", "Fast and loud."},
            {"rules", JSONValue::array({JSONValue{{"text", "Cut on the breath."}}})},
            {"tokens", {{"moves", {{"punchIn", punchIn}}}, {"colors", {{"accent", "#FFC800"}}}}},
            {"files", JSONValue::array({JSONValue{{"from", "Effects/warm.glsl"}, {"to", "effects/warm.glsl"}}})}}),
      call("korvessan_style", {{"id", "bold-talk"}}),
      call("korvessan_styles"),
      call("korvessan_style", {{"id", "../x"}}),
      call("korvessan_style", {{"id", "house"}, {"stills", true}}),
      call("korvessan_save_style",
           {{"name", "Leaky"},
            {"files", JSONValue::array({JSONValue{{"from", "Effects/leak.glsl"}, {"to", "effects/leak.glsl"}}})}}),
  });
  ASSERT_EQ(answers.size(), 6u);

  const JSONValue& saved = answers[0]["value"];
  // Stopping here prints the refusal itself, where going on would fail on missing rules.
  ASSERT_FALSE(answers[0]["isError"]) << saved;
  ASSERT_EQ(saved["rules"].size(), 1u);
  const JSONValue& rule = saved["rules"][0];
  // The rule was sent with text alone, so its area was filled in.
  EXPECT_EQ(rule["area"], "general");
  EXPECT_EQ(rule["text"], "Cut on the breath.");
  const std::string id = rule["id"];
  EXPECT_TRUE(id.starts_with("rule-")) << id;
  // The id is the five characters of "rule-" followed by 36, the length of a UUID written with its
  // hyphens.
  EXPECT_EQ(id.size(), 5u + 36u) << id;
  EXPECT_EQ(saved["parts"]["effects"][0]["copyTo"], "Effects/warm.glsl");
  EXPECT_TRUE(fs::exists(styles / "bold-talk" / "effects" / "warm.glsl"));

  const JSONValue& read = answers[1]["value"];
  EXPECT_EQ(read["follows"], "One style on its own.");
  EXPECT_EQ(read["id"], "bold-talk");
  // The style set just punchIn. The expected moves are the standard set with that one entry
  // replaced whole, so moves a style leaves out read back as standard.
  JSONValue expected = encode(StyleMoves::standard());
  expected["punchIn"] = punchIn;
  EXPECT_EQ(read["moves"], expected);
  // Moves were sent inside tokens but come back under their own key, which leaves the colours
  // here.
  EXPECT_EQ(read["values"], (JSONValue{{"colors", {{"accent", "#FFC800"}}}}));
  EXPECT_EQ(read["rules"][0]["from"], "Bold Talk");

  const JSONValue& listed = answers[2]["value"];
  // The built-in "house" isn't listed, though the call below can read it by id.
  ASSERT_EQ(listed["styles"].size(), 1u);
  EXPECT_EQ(listed["styles"][0]["rules"], 1);
  EXPECT_EQ(listed["styles"][0]["holds"], "1 effect");
  EXPECT_EQ(listed["styles"][0]["thisFilm"], false);
  EXPECT_EQ(listed["thisFilm"], JSONValue());

  EXPECT_EQ(answers[3], refusal("style_not_found", "There's no style ../x. korvessan_styles lists them."));
  EXPECT_EQ(answers[4]["value"]["follows"], "One style on its own.");
  EXPECT_EQ(answers[4]["value"]["id"], "house");
  // A link in the working folder doesn't carry a file of the computer into the Styles folder.
  EXPECT_EQ(answers[5],
            refusal("invalid_arguments",
                    "Effects/leak.glsl isn't in your working folder. Give a path like Graphics/lower-third."));
  // The listing ran before this save was tried, so the disk is checked to show that the refusal
  // left no style folder behind.
  EXPECT_FALSE(fs::exists(styles / "leaky"));
}

}  // namespace
}  // namespace korvessan::testing
