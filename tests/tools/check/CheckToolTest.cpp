// korvessan_check through the MCP SDK's own client against the real
// `korvessan mcp`, on takes ffmpeg makes: the answer's members for each set
// of checks, a quiet mix judged off with its remedy, a cut without sound; and
// the punch ratio the cut check is given, from the style's moves.

#include "cli/SdkCalls.hpp"
#include "support/TestFolder.hpp"

#include "core/edit/EditOperation.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/check/CheckTools.hpp"

#include <gtest/gtest.h>

#include <set>

namespace korvessan::testing::sdk {
namespace {

namespace fs = std::filesystem;

// A value that isn't an object gives an empty set, so the comparison fails and shows the missing
// names.
std::set<std::string> keysOf(const JSONValue& object) {
  std::set<std::string> keys;
  if (object.is_object())
    for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

// A film whose cut is one 4-second take of a test picture, with a 1 kHz tone
// at `gain` (none: no sound at all), served through the SDK's client.
struct ToneFilm {
  // Comes first because the members below build their paths from it, and members are initialised
  // in the order they are declared.
  TestFolder folder;
  // The three variables point caches, library and settings into the test's folder, and they are
  // set before the constructor's body creates the store.
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv config{"KORVESSAN_CONFIG_DIR", (folder / "config").string()};
  fs::path film = folder / "Checked.korvessan";
  std::shared_ptr<ProjectStore> store;

  explicit ToneFilm(std::optional<double> gain) {
    fs::create_directories(folder / "config");
    // Written under the folder that KORVESSAN_CONFIG_DIR names, and before a test makes its first
    // call.
    SettingsStore(folder / "config" / (std::string(SharedSettings::suiteName) + ".json"))
        .set("lookAutomatically", false);
    const fs::path take = folder / "take.mov";
    std::vector<std::string> args{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x180:r=30:d=4"};
    // Without a gain the second input is left out altogether, so the take has no audio stream
    // instead of a silent one. The tone has to be added before the codec options, since ffmpeg
    // applies options to the file that follows them.
    if (gain) {
      for (const char* a : {"-f", "lavfi", "-i"}) args.push_back(a);
      // The gain multiplies a tone that starts at an eighth of full scale, so 0.4 peaks at 0.05,
      // about −26 dB.
      args.push_back("sine=f=1000:r=48000:d=4,volume=" + std::to_string(*gain));
      for (const char* a : {"-c:a", "pcm_s16le"}) args.push_back(a);
    }
    for (const char* a : {"-c:v", "mpeg4", "-q:v", "5", "-pix_fmt", "yuv420p"}) args.push_back(a);
    args.push_back(take.string());
    auto made = subprocess::runProgram(args, "");
    // An ASSERT can't be used in a constructor, so a failed ffmpeg run is reported here and the
    // code goes on.
    EXPECT_EQ(made.status, 0) << made.err;
    store = ProjectStore::create(film, "Checked");
    MediaAsset asset = MediaInspector::inspect(take, folder / "thumbs");
    store->update(store->revision(), "take", "take", "Imported take", [&](Project& project) {
      project.assets.push_back(asset);
      // Relies on a new project already having a sequence; it is set to the size of the test
      // picture.
      Sequence& cut = project.sequences.front();
      cut.width = 320;
      cut.height = 180;
      // The clip refers to the asset by its id and uses all 4 seconds of the take, from the start
      // of the cut.
      cut.clips.push_back(Clip("clip-take", asset.id, "take.mov", ClipKind::video, 0, MediaTime::fromSeconds(0),
                               MediaRange::fromSeconds(0, 4), 1));
    });
  }

  // Sends the calls as one list; the answers come back in the same order, which is how the tests
  // index them.
  JSONValue call(const JSONValue& calls) { return callTools(folder.path(), film, calls); }
};

// Only describes a call. Nothing runs until the list it is put in goes to the film.
JSONValue check(JSONValue arguments) {
  return sdk::call("korvessan_check", std::move(arguments));
}

TEST(CheckTool, AQuietMixIsOffWithItsRemedyAndNoChecksIsRefused) {
  ToneFilm film(0.4);  // ffmpeg's tone at an eighth of full scale: about −26 LUFS, twelve under the target
  // Read before the call, so the answer must name the revision that was there when the check was
  // asked for.
  const int64_t revision = film.store->revision();
  JSONValue answers = film.call(
      JSONValue::array({check({{"checks", JSONValue::array()}}), check({{"checks", JSONValue::array({"sound"})}})}));
  ASSERT_EQ(answers.size(), 2u);
  // An empty list is refused, unlike a missing one, which stands for sound and framing.
  EXPECT_EQ(answers[0], refusal("bad_argument", "checks names at least one of sound, framing and cuts."));

  ASSERT_EQ(answers[1]["isError"], false) << json::dump(answers[1]);
  const JSONValue& answer = answers[1]["value"];
  // The set is exact: asking for sound alone must not bring members of framing or cuts.
  EXPECT_EQ(keysOf(answer), (std::set<std::string>{"editRevision", "ready", "loudness"}));
  EXPECT_EQ(answer["editRevision"], revision);
  EXPECT_EQ(answer["ready"], false);
  const JSONValue& loudness = answer["loudness"];
  EXPECT_EQ(keysOf(loudness),
            (std::set<std::string>{"integratedLUFS", "truePeakDBTP", "target", "ceiling", "ready", "says", "fix"}));
  ASSERT_TRUE(loudness["integratedLUFS"].is_number()) << json::dump(loudness);
  EXPECT_NEAR(loudness["integratedLUFS"].get<double>(), -26, 2);
  EXPECT_TRUE(loudness["truePeakDBTP"].is_number());
  EXPECT_EQ(loudness["target"], -14);
  EXPECT_EQ(loudness["ceiling"], -1);
  EXPECT_EQ(loudness["ready"], false);
  EXPECT_EQ(loudness["fix"], "korvessan_edit with {op: \"loudness\"}");
  ASSERT_TRUE(loudness["says"].is_string());
  EXPECT_NE(loudness["says"].get<std::string>().find("LUFS"), std::string::npos) << loudness["says"];
}

TEST(CheckTool, ACutWithoutSoundIsReadyAndSaysSo) {
  ToneFilm film(std::nullopt);
  JSONValue answers = film.call(JSONValue::array({check({{"checks", JSONValue::array({"sound"})}})}));
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_EQ(answers[0]["isError"], false) << json::dump(answers[0]);
  const JSONValue& answer = answers[0]["value"];
  // Nothing could be measured, yet the cut counts as ready: the readings are null and there is
  // nothing to fix, while target and ceiling are still given.
  EXPECT_EQ(answer["ready"], true);
  EXPECT_EQ(answer["loudness"], (JSONValue{{"integratedLUFS", nullptr},
                                           {"truePeakDBTP", nullptr},
                                           {"target", -14},
                                           {"ceiling", -1},
                                           {"ready", true},
                                           {"says", "There\u2019s no sound in the cut."},
                                           {"fix", nullptr}}));
}

TEST(CheckTool, EachSetOfChecksAnswersItsOwnMembers) {
  ToneFilm film(0.4);
  // The take's file gone, the mix can't be measured nor frames rendered: the
  // cuts check alone must still answer, so it did neither.
  JSONValue answers = film.call(JSONValue::array({check(JSONValue::object())}));
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_EQ(answers[0]["isError"], false) << json::dump(answers[0]);
  // Without arguments the answer covers sound and framing. The cuts check has to be named, so its
  // members are absent.
  EXPECT_EQ(keysOf(answers[0]["value"]),
            (std::set<std::string>{"editRevision", "ready", "loudness", "framing", "framesLookedAt"}));
  EXPECT_TRUE(answers[0]["value"]["framing"].is_array());
  EXPECT_GE(answers[0]["value"]["framesLookedAt"].get<int64_t>(), 1);

  fs::remove(film.folder / "take.mov");
  // The sound call shows that the missing file is felt: it has to fail while the cuts call beside
  // it answers.
  answers = film.call(JSONValue::array(
      {check({{"checks", JSONValue::array({"sound"})}}), check({{"checks", JSONValue::array({"cuts"})}})}));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["isError"], true) << json::dump(answers[0]);
  ASSERT_EQ(answers[1]["isError"], false) << json::dump(answers[1]);
  const JSONValue& cuts = answers[1]["value"];
  // The cuts check gives no verdict, so its answer has no "ready" member.
  EXPECT_EQ(keysOf(cuts), (std::set<std::string>{"editRevision", "cuts", "cutsOnTheStory", "cutsCompared"}));
  // A single clip has no neighbour to be cut against, so the list is empty and the count 0.
  EXPECT_EQ(cuts["cuts"], JSONValue::array());
  EXPECT_EQ(cuts["cutsOnTheStory"], 0);
}

}  // namespace
}  // namespace korvessan::testing::sdk

namespace korvessan::testing {
namespace {

TEST(DeliveryCheck, TheRatioIsTheSmallestStepOfAPunch) {
  // An absent scales or emphasis means that the style leaves that move unset and the standard one
  // takes its place.
  struct Case {
    const char* name;
    std::optional<std::vector<double>> scales;
    std::optional<double> emphasis;
    double ratio;
  };
  // The ratio is the smallest step between neighbouring scales, or the emphasis if that is
  // smaller. Scales 1.0, 1.1 and 1.25 give steps of 1.1 and about 1.136, so 1.1 wins over the
  // emphasis of 1.3. In the next case the 0 is dropped and the rest sorted, which leaves 1.25 /
  // 1.0 = 1.25. A step of 1.001 is too small to count, so there the emphasis decides.
  const Case cases[] = {
      {"the standard moves", std::nullopt, std::nullopt, 1.15},
      {"three scales under an emphasis of 1.3", std::vector<double>{1.0, 1.1, 1.25}, 1.3, 1.1},
      {"scales out of order, one not above 0", std::vector<double>{1.25, 0, 1.0}, 1.3, 1.25},
      {"scales a tenth of a percent apart give no step", std::vector<double>{1.0, 1.001}, 1.2, 1.2},
      {"an emphasis smaller than any step", std::vector<double>{1.0, 1.5}, 1.05, 1.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StyleMoves moves;
    if (c.scales) moves.punchIn = StyleMoves::PunchIn{*c.scales, std::nullopt};
    if (c.emphasis) moves.emphasisPunch = StyleMoves::Emphasis{*c.emphasis, std::nullopt};
    // The tolerance only allows for rounding in the division of the scales.
    EXPECT_NEAR(CheckTools::punchRatio(moves.over(StyleMoves::standard())), c.ratio, 1e-12);
  }
}

TEST(DeliveryCheck, AMixHeldByItsPeaksIsReadyWithItsOwnSentence) {
  // At −17.5 the mix is 3.5 under the target, but its peaks at −1.1 have just 0.1 left below the
  // ceiling. Raising it to the target would take them to +2.4, so it is held where it is and
  // counts as ready.
  MixMeasure::Judged judged{LoudnessCheck::verdict(-17.5, -1.1, -14, -1),
                            JSONValue{{"integratedLUFS", -17.5}, {"truePeakDBTP", -1.1}}};
  // Settles the verdict first, because the expectations below hold for this kind alone.
  ASSERT_EQ(judged.verdict.kind, LoudnessCheck::Verdict::heldByPeaks);
  JSONValue loudness = CheckTools::loudness(judged);
  EXPECT_EQ(loudness["ready"], true);
  EXPECT_EQ(loudness["fix"], nullptr);
  EXPECT_EQ(loudness["says"], judged.verdict.sentence);
  EXPECT_EQ(loudness["integratedLUFS"], -17.5);
}

TEST(DeliveryCheck, TheLoudnessEditCarriesOnlyTheNewMeasurement) {
  Sequence cut;
  cut.mixGainDB = 2.5;
  // Two peaks, the later one listed first. The edit must take 7.25, so it goes by the order of the
  // list and not by the earliest time.
  const JSONValue measured{{"integratedLUFS", -20.0},
                           {"truePeakDBTP", -3.0},
                           {"profile", {{"peaks", JSONValue::array({{{"start", 7.25}}, {{"start", 1.0}}})}}}};
  EditOperation named("loudness");
  named.lufs = -16;
  named.resolved = ResolvedValues{};
  // Leftovers of an earlier resolve. They must be gone afterwards, so the resolved values are
  // replaced and not merged.
  named.resolved->warnings = std::vector<std::string>{"from an earlier measurement"};
  MixMeasure::resolve(named, cut, measured);
  // A target named in the edit is kept, while the true peak it left out is filled in with −1.
  EXPECT_EQ(named.lufs, -16);
  EXPECT_EQ(named.truePeak, -1);
  ASSERT_TRUE(named.resolved && named.resolved->loudness);
  EXPECT_FALSE(named.resolved->warnings);
  EXPECT_EQ(named.resolved->loudness->integratedLUFS, -20);
  EXPECT_EQ(named.resolved->loudness->truePeakDBTP, -3);
  // The gain of the cut at the time of measuring is recorded beside the readings, since they were
  // taken with it applied.
  EXPECT_EQ(named.resolved->loudness->mixGainDB, 2.5);
  EXPECT_EQ(named.resolved->loudness->peakAt, 7.25);

  // Nothing named and nothing measured: the target comes from the shared settings, and the
  // loudness and the place of the peak stay unset. The true peak becomes the number −120 instead
  // of being left out.
  EditOperation silent("loudness");
  MixMeasure::resolve(silent, Sequence(), JSONValue::object());
  EXPECT_EQ(silent.lufs, SharedSettings::loudnessTarget());
  ASSERT_TRUE(silent.resolved && silent.resolved->loudness);
  EXPECT_FALSE(silent.resolved->loudness->integratedLUFS);
  EXPECT_EQ(silent.resolved->loudness->truePeakDBTP, -120);
  EXPECT_EQ(silent.resolved->loudness->mixGainDB, 0);
  EXPECT_FALSE(silent.resolved->loudness->peakAt);
}

TEST(DeliveryCheck, ClipsGoByTheirTakesNamesElseTheirOwn) {
  Dailies dailies;
  TakeInfo logged;
  logged.assetID = "asset-a";
  logged.setupCode = "12A";
  logged.code = "T3";
  // The take is filed under its asset's id, which is also how a clip refers to it.
  dailies.takes["asset-a"] = logged;
  std::vector<MediaAsset> assets{
      MediaAsset("asset-a", "a.mov", "/a.mov", MediaTime::fromSeconds(5), {}, {}, 1, 0, std::nullopt),
      MediaAsset("asset-b", "b.take.mov", "/b.mov", MediaTime::fromSeconds(5), {}, {}, 1, 0, std::nullopt)};
  // The labeller is made once from the log and the assets, then asked about each clip.
  const auto label = CheckTools::clipLabels(dailies, assets);
  auto clip = [](std::optional<std::string> asset, std::string name) {
    return Clip("clip", std::move(asset), std::move(name), ClipKind::video, 0, MediaTime::fromSeconds(0),
                MediaRange::fromSeconds(0, 1), 1);
  };
  // A logged take wins over the file's name: setup "12A" and code "T3" become "12A Take 3".
  EXPECT_EQ(label(clip("asset-a", "a.mov")), "12A Take 3");
  // An asset that isn't logged gives its own name, not the clip's, and loses only the last
  // extension.
  EXPECT_EQ(label(clip("asset-b", "anything")), "b.take");
  EXPECT_EQ(label(clip(std::nullopt, "interview.mov")), "interview");
  // An id that matches no asset falls back to the clip's name, as a clip without an asset does. A
  // name without an extension stays whole.
  EXPECT_EQ(label(clip("asset-gone", "gone")), "gone");
}

TEST(DeliveryCheck, TheToolIsListedReadOnlyWithItsSchema) {
  const auto& list = ToolCatalog::checkDefinitions();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "korvessan_check");
  EXPECT_TRUE(list[0].readOnly);
  EXPECT_TRUE(list[0].description.starts_with("Check the cut the way it delivers, before you call finishing done"));
  EXPECT_TRUE(list[0].description.ends_with("or to name in needsYou when they\u2019re meant."));
  // The family's own schema has no projectPath; the assembled catalog adds it. Neither member is
  // required, which is what allows a call with no arguments.
  EXPECT_EQ(list[0].inputSchema,
            (JSONValue{{"type", "object"},
                       {"properties",
                        {{"revision", {{"type", "integer"}, {"minimum", 0}}},
                         {"checks",
                          {{"type", "array"},
                           {"items", {{"type", "string"}, {"enum", JSONValue::array({"sound", "framing", "cuts"})}}},
                           {"description", "Which checks: sound and framing unless given; cuts only when named."}}}}},
                       {"required", JSONValue::array()},
                       {"additionalProperties", false}}));
  // The list is held in one variable so that begin and end belong to the same vector. A count of 1
  // shows that the tool is joined in, and not twice.
  const auto all = ToolCatalog::phase2Definitions();
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const ToolDefinition& d) { return d.name == "korvessan_check"; }),
            1);
}

}  // namespace
}  // namespace korvessan::testing
