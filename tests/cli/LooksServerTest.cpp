// The looks tools through the MCP SDK's own client against the real
// `korvessan mcp --project <film>`: setting the look is refused, a proposed
// look is saved and listed among the editor's, and the film's look stays.

#include "OneTakeFilm.hpp"
#include "SdkCalls.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"
#include "core/store/LooksStore.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::call;
using sdk::refusal;

// The four calls go in one f.call, and each answer is checked by its index. The listing comes
// third so that it can show the look the second call saved. The first and last are refused, so
// neither may leave a look behind in the film.
TEST(LooksServer, ApplyIsRefusedAndAProposedLookIsSavedAndListed) {
  ASSERT_TRUE(fs::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  sdk::OneTakeFilm f;
  // Stored before the calls are made, because the listing must report this folder back as
  // looksFolder.
  SettingsStore(f.folder / "config" / (std::string(SharedSettings::suiteName) + ".json"))
      .set("looksFolder", (f.folder / "Looks").string());
  // No cut: the look is made without stills.
  f.store->update(f.store->revision(), "clear", "clear", "Cleared the cut",
                  [](Project& project) { project.sequences.front().clips.clear(); });

  JSONValue answers = f.call({
      call("korvessan_make_look", {{"name", "Teal"}, {"apply", true}}),
      call("korvessan_make_look", {{"name", "Faded"}, {"filters", {{{"kind", "fade"}, {"amount", 0.3}}}}}),
      call("korvessan_looks"),
      call("korvessan_make_look", {{"name", "Odd"}, {"filters", {{{"kind", "grain"}, {"option", "huge"}}}}}),
  });
  // Asserted, since the checks below index answers 0 to 3.
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0], refusal("look_is_yours",
                                "The look is the director's. Propose looks with korvessan_make_look and offer them "
                                "as Options or in a question; picking one sets it."));

  const JSONValue& made = answers[1]["value"];
  ASSERT_FALSE(answers[1]["isError"]) << made;
  // The request gives filters as a list of kind and amount, and the answer keys them by kind: kind
  // fade with amount 0.3 comes back as fade: 0.3.
  EXPECT_EQ(made["look"]["filters"], (JSONValue{{"fade", 0.3}}));
  EXPECT_EQ(made["lut"], JSONValue());
  EXPECT_EQ(made["stills"], JSONValue::array());
  const fs::path saved = made["path"].get<std::string>();
  // A proposed look lands inside the film's own folder, not in the looksFolder set above.
  EXPECT_EQ(saved.parent_path(), f.film / "Editor" / "Looks");
  EXPECT_EQ(saved.extension(), ".json");
  EXPECT_TRUE(fs::exists(saved));

  const JSONValue& looks = answers[2]["value"];
  ASSERT_FALSE(answers[2]["isError"]) << looks;
  EXPECT_EQ(looks["current"]["film"]["name"], "None");
  EXPECT_EQ(looks["looksFolder"], (f.folder / "Looks").string());
  ASSERT_FALSE(looks["available"].empty());
  EXPECT_EQ(looks["available"][0]["byEditor"], true);
  // The path must equal the one the second call returned, which ties the listed entry to the saved
  // file.
  EXPECT_EQ(looks["available"][0]["looks"][0]["path"], saved.string());

  EXPECT_EQ(answers[3], refusal("bad_argument", "Grain option is one of fine, medium, coarse."));
  // Read from the store rather than from an answer: no look is set, which the listing words as
  // "None".
  EXPECT_EQ(f.store->looks().filmLook().film, std::nullopt);
}

}  // namespace
}  // namespace korvessan::testing
