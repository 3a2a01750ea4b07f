// Look values as every part of the program exchanges them: which filters
// apply, what counts as no look, their JSON, and where the looks folder is.

#include "core/assets/Looks.hpp"
#include "core/json/Json.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

LookSettings withFilters(std::map<std::string, double> filters, std::map<std::string, std::string> options = {}) {
  return LookSettings{"Look", std::nullopt, 1, std::move(filters), std::move(options), "you", std::nullopt};
}

TEST(LookSettings, ActiveFiltersFollowTheTableWhateverTheMaps) {
  struct Case {
    const char* what;
    LookSettings look;
    std::vector<ActiveFilter> active;
  };
  const std::vector<Case> cases{
      {"grain without an option takes fine", withFilters({{"grain", 0.5}}), {{LookFilter::grain, 0.5, "fine"}}},
      {"a chosen option wins",
       withFilters({{"grain", 0.5}}, {{"grain", "coarse"}}),
       {{LookFilter::grain, 0.5, "coarse"}}},
      {"amounts cap at 1, zero and negative drop",
       withFilters({{"vignette", 2}, {"fade", 0}, {"bloom", -1}}),
       {{LookFilter::vignette, 1, std::nullopt}}},
      {"letterbox on", withFilters({{"letterbox", 1}}), {{LookFilter::letterbox, 1, "2.39"}}},
      {"letterbox off at 0", withFilters({{"letterbox", 0}}), {}},
      {"an unknown key is ignored", withFilters({{"sepia", 1}}), {}},
      {"table order, not the map's",
       withFilters({{"letterbox", 1}, {"blackAndWhite", 0.25}, {"splitTone", 1}}, {{"letterbox", "1.85"}}),
       {{LookFilter::blackAndWhite, 0.25, std::nullopt},
        {LookFilter::splitTone, 1, "warmTeal"},
        {LookFilter::letterbox, 1, "1.85"}}},
      {"not a number drops", withFilters({{"fade", std::nan("")}}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.look.active(), c.active);
  }
}

TEST(LookSettings, NoneMeansNoLUTAndNothingActive) {
  EXPECT_TRUE(LookSettings::noLook().isNone());
  EXPECT_TRUE(withFilters({{"grain", 0}, {"fade", -1}}).isNone());
  LookSettings withLUT = withFilters({});
  withLUT.lut = "Looks/a.cube";
  withLUT.strength = 0;
  EXPECT_FALSE(withLUT.isNone());
  EXPECT_FALSE(withFilters({{"grain", 0.1}}).isNone());
}

TEST(LookSettings, JSONKeepsEveryFieldAndUnknownFilterKeys) {
  EXPECT_EQ(json::dump(encode(LookSettings::noLook())),
            R"({"by":"you","filters":{},"name":"None","options":{},"strength":1})");
  LookSettings look{"Warm",   "Looks/Warm.cube",     0.5, {{"sepia", 1}, {"grain", 0.5}}, {{"grain", "medium"}},
                    "editor", "for the night scenes"};
  EXPECT_EQ(decodeText<LookSettings>(encodeText(look)), look);
  // Required keys are required; the optional ones may be missing.
  for (const char* missing : {"name", "strength", "filters", "options", "by"}) {
    SCOPED_TRACE(missing);
    JSONValue v = encode(look);
    v.erase(missing);
    EXPECT_THROW(decode<LookSettings>(v), KorvessanError);
  }
  JSONValue bare = encode(look);
  bare.erase("lut");
  bare.erase("note");
  EXPECT_FALSE(decode<LookSettings>(bare).lut);
}

TEST(FilmLook, TheScenesOwnLookWinsEvenWhenNone) {
  FilmLook looks;
  looks.film = withFilters({{"fade", 1}});
  looks.scenes["scene-a"] = LookSettings::noLook();
  EXPECT_EQ(looks.look(std::nullopt), looks.film);
  EXPECT_EQ(looks.look(std::string("scene-b")), looks.film);
  EXPECT_EQ(looks.look(std::string("scene-a")), LookSettings::noLook());

  FilmLook noneFilm{LookSettings::noLook(), {}};
  EXPECT_TRUE(noneFilm.isEmpty());
  FilmLook noneScene{std::nullopt, {{"scene-a", LookSettings::noLook()}}};
  EXPECT_FALSE(noneScene.isEmpty());

  EXPECT_THROW(decodeText<FilmLook>(R"({"film":{"by":"you","filters":{},"name":"N","options":{},"strength":1}})"),
               KorvessanError);
  EXPECT_FALSE(decodeText<FilmLook>(R"({"scenes":{}})").film);
  EXPECT_THROW(decodeText<CameraLUTs>(R"({"detected":{}})"), KorvessanError);
}

TEST(LookContext, TheRenderWorkersCodingRoundTripsAndTheHashNoticesAChange) {
  LookContext context;
  context.look.film = withFilters({{"grain", 0.5}}, {{"grain", "coarse"}});
  context.look.scenes["scene-1"] = LookSettings{"Night", "/f/Looks/Night.cube", 0.75, {}, {}, "you", std::nullopt};
  context.sceneForAsset["asset-1"] = "scene-1";
  context.cameraLUTs["asset-2"] = "/looks/Camera/S-Log3.cube";
  EXPECT_EQ(decodeLookContext(encodeLookContext(context)), context);
  LookContext changed = context;
  changed.look.film->filters["grain"] = 0.6;
  EXPECT_NE(changed.hash(), context.hash());
  EXPECT_EQ(LookContext(context).hash(), context.hash());
}

TEST(LookFilters, LabelsAndOptions) {
  EXPECT_EQ(LookFilters::allCases().size(), 11u);
  EXPECT_EQ(LookFilters::label(LookFilter::chromaticAberration), "Chromatic aberration");
  EXPECT_FALSE(LookFilters::hasAmount(LookFilter::letterbox));
  EXPECT_TRUE(LookFilters::hasAmount(LookFilter::grain));
  EXPECT_EQ(LookFilters::options(LookFilter::letterbox), (std::vector<std::string>{"2.39", "2.00", "1.85"}));
  EXPECT_FALSE(LookFilters::named("Grain"));
  for (auto [option, label] : std::vector<std::pair<std::string, std::string>>{{"warmTeal", "Warm\u00B7Teal"},
                                                                               {"coolAmber", "Cool\u00B7Amber"},
                                                                               {"medium", "Medium"},
                                                                               {"2.00", "2.00"},
                                                                               {"élan", "Élan"},
                                                                               {"ñ", "Ñ"},
                                                                               {"", ""}}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(LookFilters::optionLabel(option), label);
  }
  EXPECT_EQ(LookRules::refuse().code(), "look_is_yours");
}

TEST(LookSetting, TheLooksFolderComesFromTheOverrideThenThePreferenceThenTheDefault) {
  auto settings = SharedSettings::defaults();
  settings->remove(LookSetting::looksFolderKey);
  EXPECT_EQ(LookSetting::looksFolder(), LookSetting::defaultLooksFolder());
  settings->set(LookSetting::looksFolderKey, std::string());
  EXPECT_EQ(LookSetting::looksFolder(), LookSetting::defaultLooksFolder());
  settings->set(LookSetting::looksFolderKey, std::string("~/Grades"));
  EXPECT_EQ(LookSetting::looksFolder(), KorvessanPaths::home() / "Grades");
  LookSetting::setLooksFolderOverride("/tmp/own-looks");
  EXPECT_EQ(LookSetting::looksFolder(), "/tmp/own-looks");
  LookSetting::setLooksFolderOverride(std::nullopt);
  settings->remove(LookSetting::looksFolderKey);

  settings->remove(LookSetting::convertLogKey);
  EXPECT_TRUE(LookSetting::convertLogFootage());
  settings->set(LookSetting::convertLogKey, false);
  EXPECT_FALSE(LookSetting::convertLogFootage());
  settings->remove(LookSetting::convertLogKey);
}

}  // namespace
}  // namespace korvessan
