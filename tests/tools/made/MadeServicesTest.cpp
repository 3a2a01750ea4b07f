// What korvessan_services says on a real film: the routing key, the versions
// Korvessan would use for each kind from a catalogue with no voice version,
// the director's limits and what's left of them.

#include "../runtime/FilmFixture.hpp"

#include "core/made/MadeCatalog.hpp"
#include "core/made/Overrides.hpp"
#include "core/made/SpendLedger.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/made/MadeTools.hpp"

#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
namespace OR = OpenRouter;

// Checks what the tools report before anything is made: the services and kinds on offer, the money
// left, how a version is described and how the tools are defined. SetUp writes a catalogue file,
// `overrides` points the tools at it and at a ledger in the test's folder, and an OverridesScope
// must be open before the ledger is written or the services are asked for. The last two tests need
// no film and read the built-in catalogue and definitions directly.
class MadeServices : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    // Today's catalogue without its speech version, so nothing makes voice.
    MadeCatalog catalog = MadeCatalog::builtIn();
    // Dated now so that the catalogue doesn't look old; fetching a newer one would run into the
    // transport below, which throws.
    catalog.fetchedAt = store::now();
    std::erase_if(catalog.versions, [](const MadeVersion& v) { return v.listing == MadeListing::speech; });
    JSONValue coded;
    toJSON(coded, catalog);
    // The stream is a temporary, so it is closed and its contents written at the end of this
    // statement, before a test can read the file.
    std::ofstream(folder / "catalog.json") << coded.dump();
  }

  OR::Overrides overrides(std::optional<std::string> key, SpendLimits limits) {
    OR::Overrides o;
    // Any request ends in an exception that names its URL, so these answers have to come from
    // local files.
    o.transport = [](const OR::HTTPRequest& r, std::stop_token) -> OR::HTTPResponse {
      throw std::runtime_error("no network in this test: " + r.url);
    };
    o.key = std::move(key);
    o.ledger = folder / "spend.json";
    o.catalog = folder / "catalog.json";
    o.refusals = folder / "refusals.json";
    o.limits = limits;
    return o;
  }

  // The pointer leads into `answer` and is valid only as long as that lives. A kind that isn't
  // listed gives nullptr, so the tests assert on it before they read through it.
  static const JSONValue* kind(const JSONValue& answer, const std::string& name) {
    for (const JSONValue& k : answer["kinds"])
      if (k["kind"] == name) return &k;
    return nullptr;
  }
};

TEST_F(MadeServices, WithoutAKeyOrTurnoverItStillAnswers) {
  OR::OverridesScope scope(overrides(std::nullopt, {5, std::nullopt}));
  const JSONValue answer = MadeTools(*runtime).madeServices();

  EXPECT_EQ(answer["services"][0], JSONValue({{"name", "OpenRouter"}, {"service", "openrouter"}, {"state", "notSet"}}));
  EXPECT_EQ(answer["services"][1], JSONValue({{"name", "This computer"},
                                              {"service", "local"},
                                              {"state", "ready"},
                                              {"kinds", {"slowMotion", "upscale"}},
                                              {"sharpening", "ready"}}));
  // A limit that isn't set is reported as null, and so is what is left of it. Zero would mean that
  // nothing may be spent.
  EXPECT_EQ(answer["limits"], JSONValue({{"askAbovePerTurnover", 5}, {"stopAtPerMonth", nullptr}}));
  EXPECT_EQ(answer["turnover"], nullptr);
  EXPECT_EQ(answer["month"], JSONValue({{"spent", 0}, {"left", nullptr}}));
  EXPECT_EQ(answer["quality"], "balanced");

  // Kinds in their own order, voice left out rather than listed empty.
  std::vector<std::string> kinds;
  for (const JSONValue& k : answer["kinds"]) kinds.push_back(k["kind"]);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "voice"), 0);
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), "music");
  for (size_t i = 1; i < kinds.size(); ++i) {
    auto at = [](const std::string& raw) {
      for (size_t k = 0; k < MadeKind::allCases.size(); ++k)
        if (MadeKind::allCases[k].rawValue() == raw) return k;
      return MadeKind::allCases.size();
    };
    // Strictly less, so a kind listed twice fails as well as one out of order.
    EXPECT_LT(at(kinds[i - 1]), at(kinds[i]));
  }

  const JSONValue* slow = kind(answer, "slowMotion");
  ASSERT_TRUE(slow);
  EXPECT_EQ((*slow)["service"], "local");
  EXPECT_EQ((*slow)["price"], "Nothing, on this computer");
  EXPECT_FALSE(slow->contains("durations") || slow->contains("lastFrame") || slow->contains("takesVideo"));

  const JSONValue* shot = kind(answer, "shot");
  ASSERT_TRUE(shot);
  EXPECT_EQ((*shot)["service"], "openrouter");
  EXPECT_TRUE(shot->contains("lastFrame"));
  EXPECT_EQ((*shot)["price"].get<std::string>().rfind("About $", 0), 0u) << *shot;

  const JSONValue* music = kind(answer, "music");
  ASSERT_TRUE(music);
  EXPECT_FALSE(music->contains("lastFrame") || music->contains("durations") || music->contains("withAPerson"));
}

TEST_F(MadeServices, TheOpenTurnoverAndTheMonthShowWhatIsLeft) {
  NoteFields written;
  written.noteState = NoteState::written;
  const std::string note = store->notes()
                               .addComment("Music under the end.", "Director", std::nullopt, store->revision(),
                                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, written)
                               .id;
  const std::string turnover =
      store->turnovers().turnOver({note}, "notes", Latitude::exact, false, std::nullopt, std::nullopt).id;
  OR::OverridesScope scope(overrides("sk-or-test", {5, 50}));
  // Both entries carry the same turnover id and differ in their film, which is what separates the
  // turnover's sum from the month's.
  auto spent = [&](const std::string& id, std::optional<std::string> filmID, double dollars) {
    SpendEntry e;
    e.id = id;
    e.at = store::now();
    e.service = "openrouter";
    e.version = "google/lyria-3-clip-preview";
    e.estimate = dollars;
    e.spend = dollars;
    e.filmID = std::move(filmID);
    e.turnoverID = turnover;
    SpendLedger::record(e);
  };
  spent("spend-1", store->read().id, 3.8);
  spent("spend-2", "project-other", 48);

  const JSONValue answer = MadeTools(*runtime).madeServices();
  EXPECT_EQ(answer["services"][0]["state"], "ready");
  EXPECT_EQ(answer["limits"], JSONValue({{"askAbovePerTurnover", 5}, {"stopAtPerMonth", 50}}));
  ASSERT_TRUE(answer["turnover"].is_object()) << answer;
  EXPECT_EQ(answer["turnover"]["id"], turnover);
  EXPECT_DOUBLE_EQ(answer["turnover"]["spent"].get<double>(), 3.8);
  // Only this film's 3.8 counts against the turnover's 5, leaving 1.2. The month counts both
  // films, 3.8 + 48 = 51.8.
  EXPECT_NEAR(answer["turnover"]["left"].get<double>(), 1.2, 1e-9);
  EXPECT_DOUBLE_EQ(answer["month"]["spent"].get<double>(), 51.8);
  // The month is past its 50 by 1.8, and what is left stops at 0 rather than going negative.
  EXPECT_EQ(answer["month"]["left"], 0);
}

// Tries each version with every kind, including pairs a router would not choose, so what is shown
// must follow from the version's listing and not from a sensible pairing.
TEST(MadeDescribe, EachListingShowsOnlyWhatItHas) {
  const MadeCatalog& catalog = MadeCatalog::builtIn();
  for (const MadeVersion& v : catalog.versions) {
    SCOPED_TRACE(v.id);
    for (MadeKind kind : MadeKind::allCases) {
      const JSONValue entry = MadeTools::describe(kind, v, FilmQuality::balanced, true);
      EXPECT_EQ(entry["id"], v.id);
      EXPECT_EQ(entry["name"], v.name);
      const bool video = v.listing == MadeListing::video && !v.isLocal();
      EXPECT_EQ(entry.contains("lastFrame"), video);
      if (!video) {
        EXPECT_FALSE(entry.contains("durations") || entry.contains("takesVideo"));
      }
      // The member is there only when it is true; a version that takes no video leaves it out
      // rather than saying false.
      if (entry.contains("takesVideo")) {
        EXPECT_EQ(entry["takesVideo"], true);
      }
      if (kind == MadeKind::voice || kind == MadeKind::still) {
        EXPECT_FALSE(entry.contains("price"));
      }
    }
  }
}

TEST(MadeDefinitions, TheThreeToolsTakeTheFifteenMakeArguments) {
  const auto& list = ToolCatalog::madeDefinitions();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "korvessan_services");
  EXPECT_EQ(list[1].name, "korvessan_estimate");
  EXPECT_EQ(list[2].name, "korvessan_make");
  EXPECT_TRUE(list[0].readOnly && list[1].readOnly);
  EXPECT_FALSE(list[2].readOnly);
  EXPECT_EQ(list[2].inputSchema["required"], JSONValue({"kind", "note", "turnover"}));
  EXPECT_EQ(list[2].inputSchema["properties"].size(), 15u);
  // A step of an estimate takes the same arguments as a make but requires none of them, so a plan
  // can be priced before its note and turnover exist.
  EXPECT_EQ(list[1].inputSchema["properties"]["steps"]["items"]["properties"], list[2].inputSchema["properties"]);
  EXPECT_EQ(list[1].inputSchema["properties"]["steps"]["items"]["required"], JSONValue::array());
  JSONValue kinds = list[2].inputSchema["properties"]["kind"]["enum"];
  ASSERT_EQ(kinds.size(), MadeKind::allCases.size());
  // Compares position by position, so the schema must list the kinds in the order of `allCases`,
  // not merely the same set.
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], MadeKind::allCases[i].rawValue());
  // This is a case-sensitive search for part of a word, so a longer word that begins with these
  // letters would fail too.
  for (const auto& d : list) EXPECT_EQ(d.description.find("Mac"), std::string::npos) << d.name;
}

}  // namespace
}  // namespace korvessan::testing
