/*
 * Checks how a MadeCatalog turns the needs of one piece of film into an ordered list of versions
 * to try. The parts behind that choice come first: what MadeNeeds reads from the words, the picks
 * for a kind and quality, and the ratings. Whole routes over small hand-built catalogues follow. A
 * service's refusal to show a person is kept in a file for a week and handed to route as a set of
 * ids to leave out. The tests that write this file use a folder and an override of their own.
 */
#include "core/assets/Files.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/made/MadeRouting.hpp"
#include "core/made/OpenRouter.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace korvessan::maderoutingtest {
namespace {

using testing::ScopedEnv;
using testing::TestFolder;
namespace OR = OpenRouter;

// Keeps the order of the route, so a comparison checks who leads as well as who is in.
std::vector<std::string> ids(const std::vector<MadeVersion>& list) {
  std::vector<std::string> out;
  for (const MadeVersion& v : list) out.push_back(v.id);
  return out;
}

// A shot maker priced per second, taking both frames.
MadeVersion maker(std::string id, std::optional<std::string> perSecond = "0.1") {
  MadeVersion v;
  v.id = std::move(id);
  v.name = v.id;
  v.listing = MadeListing::video;
  // Passing std::nullopt leaves the version without a price key, which is how a test gets an
  // unpriced one.
  if (perSecond) v.skus = {{"duration_seconds", *perSecond}};
  v.frames = {"first_frame", "last_frame"};
  return v;
}

MadeCatalog catalogOf(std::vector<MadeVersion> versions) {
  MadeCatalog c;
  c.fetchedAt = 1;
  c.versions = std::move(versions);
  return c;
}

// A quote opens lettering at the start of the words or after a space, bracket, colon or dash, so
// the one inside don“t” is passed over. It has to close on the same line and hold a letter,
// whatever the script: “123” has none, while “12 Main St” and the Greek word do.
TEST(MadeNeeds, LetteringIsAQuotedRunWithALetter) {
  const std::pair<std::string_view, bool> cases[] = {
      {"A sign that reads “OPEN”", true},
      {"He said “” then left", false},
      {"don“t”", false},
      {"\"SALE\" in red", true},
      {"a banner (\"Welcome\")", true},
      {"the title:\"Ends\"", true},
      {"a card—“Fin”", true},
      {"a card – “Fin”", true},
      {"top-\"Left\"", true},
      {"a sign “ OPEN”", false},  // white space after the opening quote
      {"the number “123”", false},
      {"an unclosed “OPEN sign", false},
      {"“OP\nEN”", false},
      {"a sign “Ωμέγα”", true},
      {"“12 Main St”", true},
      {"a sign ”OPEN“", false},  // the closing curly quote never opens
      {"", false},
  };
  for (const auto& [words, expected] : cases) {
    SCOPED_TRACE(std::string(words));
    EXPECT_EQ(MadeNeeds::hasLettering(words), expected);
  }
}

// There are no word boundaries, so "superfpvish" counts through fpv. The hyphen in "Dolly-in" and
// the bare verb "pans" keep those two from matching.
TEST(MadeNeeds, CameraMovesArePlainSubstringsOfTheLowerCasedWords) {
  const std::pair<std::string_view, bool> cases[] = {
      {"The camera slowly PUSHES IN on her name", true},
      {"an FPV-style dive", true},
      {"superfpvish", true},
      {"Orbiting the statue", true},
      {"a slow tilt down the tower", true},
      {"Dolly-in on the door", false},
      {"a still portrait of her", false},
      {"she pans the gold", false},
  };
  for (const auto& [words, expected] : cases) {
    SCOPED_TRACE(std::string(words));
    EXPECT_EQ(MadeNeeds::isCameraMove(words), expected);
  }
}

// The lists are compared in order, since the first pick is the one to lead. The designated
// initialisers have to follow the order in which MadeNeeds declares its fields. A pick is no
// promise: hailuo-3-max is picked here for a last frame with a camera move, yet the routes further
// down leave it out when a last frame is needed.
TEST(MadePicks, RowsChosenByKindFramesSoundCameraAndPerson) {
  struct Case {
    MadeNeeds needs;
    FilmQuality quality;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{.kind = MadeKind::voice}, FilmQuality::best, {"elevenlabs/eleven-v4", "elevenlabs/eleven-v4-turbo"}},
      {{.kind = MadeKind::still, .lettering = true},
       FilmQuality::faster,
       {"openai/gpt-image-2.6-flare", "openai/gpt-image-2.6-sunburst"}},
      {{.kind = MadeKind::still},
       FilmQuality::best,
       {"openai/gpt-image-2.5-sunburst", "openai/gpt-image-2.6-sunburst", "openai/gpt-image-2.6-flare"}},
      // Sound decides whatever the frames.
      {{.kind = MadeKind::extension, .firstFrame = true, .sound = true},
       FilmQuality::fastest,
       {"google/gemini-omni-1.2-flash", "alibaba/wan-3.0"}},
      {{.kind = MadeKind::shot}, FilmQuality::balanced, {"google/gemini-omni-1.2-flash", "minimax/hailuo-3-max"}},
      // An extension without frames takes the frame rows.
      {{.kind = MadeKind::extension},
       FilmQuality::best,
       {"bytedance/seedance-2.5", "alibaba/wan-3.0", "minimax/hailuo-3-max"}},
      {{.kind = MadeKind::shot, .lastFrame = true, .camera = true}, FilmQuality::balanced, {"minimax/hailuo-3-max"}},
      {{.kind = MadeKind::shot, .firstFrame = true, .person = true},
       FilmQuality::balanced,
       {"alibaba/wan-3.0", "minimax/hailuo-3-max"}},
      {{.kind = MadeKind::shot, .firstFrame = true}, FilmQuality::balanced, {"minimax/hailuo-3-max"}},
      {{.kind = MadeKind::bridge}, FilmQuality::balanced, {"kwaivgi/kling-v3.0-pro", "alibaba/wan-3.0"}},
      {{.kind = MadeKind::changedShot}, FilmQuality::faster, {"black-forest-labs/flux-video-edit", "runway/aleph-2"}},
      {{.kind = MadeKind::upscale}, FilmQuality::best, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.needs.kind.rawValue()) + " " + std::string(c.quality.rawValue()));
    EXPECT_EQ(MadePicks::preferred(c.needs, c.quality), c.expected);
  }
  EXPECT_EQ(MadePicks::avoided({.kind = MadeKind::shot, .camera = true}), std::set<std::string>{"minimax/hailuo-3"});
  EXPECT_TRUE(MadePicks::avoided({.kind = MadeKind::shot}).empty());
}

TEST(MadeRanking, RatingsAndTheFloorForLocalVersions) {
  // The number of rows is pinned, so adding or removing a rating means changing it here. A version
  // without a row gets 900 and a local one 1000, which is also the mark for good enough at the
  // fastest quality.
  EXPECT_EQ(MadeRanking::ratings().size(), 19u);
  EXPECT_EQ(MadeRanking::rating(maker("bytedance/seedance-2.5")), 1153);
  EXPECT_EQ(MadeRanking::rating(maker("someone/new")), 900);
  EXPECT_EQ(MadeRanking::rating(MadeVersion::superResolution()), 1000);
  EXPECT_TRUE(MadeRanking::refusesPeople(maker("bytedance-seed/seed-audio")));
  EXPECT_FALSE(MadeRanking::refusesPeople(maker("bytedance")));
}

TEST(MadeRoute, BalancedPutsTheCheaperOfTheCloseBestFirst) {
  // Rated 1153, 1128 and 1052; a first frame, so the only pick (hailuo-3-max) is absent.
  MadeVersion seedance = maker("bytedance/seedance-2.5", "0.5");
  MadeVersion hailuo = maker("minimax/hailuo-3", "0.1");
  MadeVersion grok = maker("x-ai/grok-imagine-video-1.5", "0.01");
  MadeVersion stranger = maker("someone/new", "0.001");  // unrated: 900
  MadeCatalog c = catalogOf({grok, stranger, seedance, hailuo});
  MadeNeeds needs{.kind = MadeKind::shot, .firstFrame = true, .seconds = 5};
  struct Case {
    FilmQuality quality;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {FilmQuality::balanced,
       {"minimax/hailuo-3", "bytedance/seedance-2.5", "x-ai/grok-imagine-video-1.5", "someone/new"}},
      {FilmQuality::best, {"bytedance/seedance-2.5", "minimax/hailuo-3", "x-ai/grok-imagine-video-1.5", "someone/new"}},
      // Good enough (1000 and up) by price, then the rest by rating.
      {FilmQuality::fastest,
       {"x-ai/grok-imagine-video-1.5", "minimax/hailuo-3", "bytedance/seedance-2.5", "someone/new"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.quality.rawValue()));
    EXPECT_EQ(ids(c.route(needs, k.quality, {})), k.expected);
  }
  // The top one cheaper: it stays first.
  c.versions[2].skus = {{"duration_seconds", "0.05"}};
  // Entry 2 is seedance, now at 0.05 against 0.1 for hailuo-3, so the best rated is also the
  // cheaper of the two.
  EXPECT_EQ(ids(c.route(needs, FilmQuality::balanced, {})),
            (std::vector<std::string>{"bytedance/seedance-2.5", "minimax/hailuo-3", "x-ai/grok-imagine-video-1.5",
                                      "someone/new"}));
}

// Without a price kling loses its lead and even drops below the unrated stranger. At 0.9 it leads
// again although the others cost 0.1: once its price is known, a pick goes ahead of cheaper
// versions.
TEST(MadeRoute, PicksLeadOnlyWhenPriced) {
  MadeCatalog c = catalogOf({maker("bytedance/seedance-2.5"), maker("alibaba/wan-3.0"),
                             maker("kwaivgi/kling-v3.0-pro", std::nullopt), maker("someone/new")});
  // Balanced bridge picks: kling, then wan. Kling has no price.
  EXPECT_EQ(
      ids(c.route({.kind = MadeKind::bridge}, FilmQuality::balanced, {})),
      (std::vector<std::string>{"alibaba/wan-3.0", "bytedance/seedance-2.5", "someone/new", "kwaivgi/kling-v3.0-pro"}));
  c.versions[2].skus = {{"duration_seconds", "0.9"}};
  EXPECT_EQ(
      ids(c.route({.kind = MadeKind::bridge}, FilmQuality::balanced, {})),
      (std::vector<std::string>{"kwaivgi/kling-v3.0-pro", "alibaba/wan-3.0", "bytedance/seedance-2.5", "someone/new"}));
}

TEST(MadeRoute, CandidatesKeepToFramesReferencesPeopleLengthsSoundAndCamera) {
  MadeVersion max = maker("minimax/hailuo-3-max");
  MadeVersion hailuo = maker("minimax/hailuo-3");
  MadeVersion seedance = maker("bytedance/seedance-2.5");
  MadeVersion wan = maker("alibaba/wan-3.0");
  // wan makes at most 8 s: a wish for 8.4 still fits and 8.6 doesn't. The makers without durations
  // have no limit, and an infinite length counts as none given.
  wan.durations = {4, 8};
  MadeVersion firstOnly = maker("someone/first-only");
  firstOnly.frames = {"first_frame"};
  MadeVersion silent = maker("someone/silent");
  // makesSound is false here, true for the next one, and left unset by maker for the others. A
  // need for sound drops the false one alone and keeps those that don't say.
  silent.makesSound = false;
  MadeVersion loud = maker("someone/loud");
  loud.makesSound = true;
  MadeCatalog c = catalogOf({max, hailuo, seedance, wan, firstOnly, silent, loud});
  auto routed = [&](MadeNeeds needs, const std::set<std::string>& refused = {}) {
    std::vector<std::string> got = ids(c.route(needs, FilmQuality::best, refused));
    return std::set<std::string>(got.begin(), got.end());
  };
  const std::set<std::string> all = {"minimax/hailuo-3-max", "minimax/hailuo-3",   "bytedance/seedance-2.5",
                                     "alibaba/wan-3.0",      "someone/first-only", "someone/silent",
                                     "someone/loud"};
  auto without = [&](std::set<std::string> gone) {
    std::set<std::string> out;
    for (const std::string& id : all)
      if (!gone.count(id)) out.insert(id);
    return out;
  };
  EXPECT_EQ(routed({.kind = MadeKind::shot}), all);
  EXPECT_EQ(routed({.kind = MadeKind::shot, .camera = true}), without({"minimax/hailuo-3"}));
  // hailuo-3-max goes even though maker gives it a last_frame, so its own frames list doesn't
  // decide this. first-only goes because last_frame is missing from its list.
  EXPECT_EQ(routed({.kind = MadeKind::shot, .lastFrame = true}),
            without({"minimax/hailuo-3-max", "someone/first-only"}));
  EXPECT_EQ(routed({.kind = MadeKind::shot, .references = true}), without({"minimax/hailuo-3-max"}));
  EXPECT_EQ(routed({.kind = MadeKind::shot, .firstFrame = true, .references = true}),
            without({"minimax/hailuo-3-max", "minimax/hailuo-3"}));
  // seedance is dropped without being in the refused set, since its maker is one that
  // refusesPeople knows; the set in the next check adds wan to that.
  EXPECT_EQ(routed({.kind = MadeKind::shot, .person = true}), without({"bytedance/seedance-2.5"}));
  EXPECT_EQ(routed({.kind = MadeKind::shot, .person = true}, {"alibaba/wan-3.0"}),
            without({"bytedance/seedance-2.5", "alibaba/wan-3.0"}));
  // The refused set only matters when a person shows.
  EXPECT_EQ(routed({.kind = MadeKind::shot}, {"alibaba/wan-3.0"}), all);
  EXPECT_EQ(routed({.kind = MadeKind::shot, .seconds = 8.4}), all);
  EXPECT_EQ(routed({.kind = MadeKind::shot, .seconds = 8.6}), without({"alibaba/wan-3.0"}));
  EXPECT_EQ(routed({.kind = MadeKind::shot, .seconds = std::numeric_limits<double>::infinity()}), all);
  EXPECT_EQ(routed({.kind = MadeKind::shot, .sound = true}), without({"someone/silent"}));
  // Makers of new shots are no fallback for changing one, so a catalogue without a changer gives
  // an empty route.
  EXPECT_TRUE(routed({.kind = MadeKind::changedShot}).empty());

  // A changer keeps the length of what it changes.
  MadeVersion aleph = maker("runway/aleph-2");
  aleph.durations = {5};
  MadeCatalog changers = catalogOf({aleph});
  EXPECT_EQ(ids(changers.route({.kind = MadeKind::changedShot, .seconds = 30}, FilmQuality::balanced, {})),
            std::vector<std::string>{"runway/aleph-2"});
}

// hailuo-3 gets the lowest price here, so price alone would put it first, and the avoided set has
// to hold against that. Checking that the route isn't empty keeps the count of 0 from passing for
// lack of candidates.
TEST(MadeRoute, CameraNeverRoutesToHailuo3AtAnyQuality) {
  MadeCatalog c =
      catalogOf({maker("minimax/hailuo-3", "0.01"), maker("minimax/hailuo-3-max"), maker("alibaba/wan-3.0", "0.3")});
  for (FilmQuality q : FilmQuality::allCases)
    for (MadeKind kind : {MadeKind::shot, MadeKind::extension, MadeKind::bridge})
      for (bool sound : {false, true}) {
        SCOPED_TRACE(std::string(q.rawValue()) + " " + std::string(kind.rawValue()));
        std::vector<std::string> got = ids(c.route({.kind = kind, .sound = sound, .camera = true}, q, {}));
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(std::count(got.begin(), got.end(), "minimax/hailuo-3"), 0);
      }
}

TEST(MadeRoute, KindsWithFixedRoads) {
  const MadeCatalog& built = MadeCatalog::builtIn();
  EXPECT_EQ(ids(built.route({.kind = MadeKind::music}, FilmQuality::best, {})),
            std::vector<std::string>{"google/lyria-3-clip-preview"});
  EXPECT_EQ(ids(built.route({.kind = MadeKind::soundEffect}, FilmQuality::best, {})),
            (std::vector<std::string>{"bytedance-seed/seed-audio-1-0", "google/lyria-3-clip-preview"}));
  EXPECT_EQ(ids(built.route({.kind = MadeKind::slowMotion}, FilmQuality::best, {})),
            std::vector<std::string>{"local/frame-interpolation"});
  EXPECT_EQ(ids(built.route({.kind = MadeKind::upscale}, FilmQuality::best, {})),
            std::vector<std::string>{"local/super-resolution"});
  EXPECT_TRUE(built.route({.kind = MadeKind::upscale, .sharpenHere = false}, FilmQuality::best, {}).empty());
  EXPECT_EQ(ids(built.route({.kind = MadeKind::voice}, FilmQuality::best, {})),
            std::vector<std::string>{"openai/gpt-4o-mini-tts-2025-12-15"});
  EXPECT_EQ(ids(built.route({.kind = MadeKind::shot, .person = true}, FilmQuality::best, {})),
            std::vector<std::string>{"google/veo-3.1"});

  MadeVersion upscaler = maker("topaz/upscale");
  upscaler.upscales = true;
  MadeVersion other = upscaler;
  other.id = "topaz/upscale-2";
  MadeVersion v4;
  v4.id = "elevenlabs/eleven-v4";
  v4.listing = MadeListing::speech;
  MadeVersion turbo = v4;
  turbo.id = "elevenlabs/eleven-v4-turbo";
  MadeVersion first = v4;
  first.id = "openai/tts";
  MadeCatalog c = catalogOf({first, upscaler, v4, other, turbo});
  EXPECT_EQ(ids(c.route({.kind = MadeKind::upscale, .sharpenHere = false}, FilmQuality::best, {})),
            (std::vector<std::string>{"topaz/upscale", "topaz/upscale-2"}));
  // super-resolution isn't in this catalogue: route adds it in front unless sharpenHere is false,
  // and the upscalers follow in catalogue order.
  EXPECT_EQ(ids(c.route({.kind = MadeKind::upscale}, FilmQuality::best, {})),
            (std::vector<std::string>{"local/super-resolution", "topaz/upscale", "topaz/upscale-2"}));
  // The faster quality picks turbo before v4, the reverse of best. The voice that isn't picked
  // comes after both, though it stands first in the catalogue.
  EXPECT_EQ(ids(c.route({.kind = MadeKind::voice}, FilmQuality::faster, {})),
            (std::vector<std::string>{"elevenlabs/eleven-v4-turbo", "elevenlabs/eleven-v4", "openai/tts"}));
  EXPECT_TRUE(c.route({.kind = MadeKind::music}, FilmQuality::best, {}).empty());
  EXPECT_TRUE(c.route({.kind = MadeKind::soundEffect}, FilmQuality::best, {}).empty());
  EXPECT_TRUE(c.route({.kind = MadeKind::still}, FilmQuality::best, {}).empty());
}

// Two things have to hold: the code openrouter_error, and wording that speaks of a refusal,
// matched without regard to case. The same sentence under openrouter_credits therefore doesn't
// count, and the 502 has the code without the wording.
TEST(MadeRefusals, OnlyTheServicesRefusalsOfContent) {
  struct Case {
    KorvessanError error;
    bool refusal;
  };
  const Case cases[] = {
      {{"openrouter_error", "OpenRouter said: The content was FLAGGED by a Safety system (400)"}, true},
      {{"openrouter_credits", "OpenRouter said: The content was flagged by a safety system (402)"}, false},
      {{"openrouter_error", "OpenRouter said: Input may depict a Real Person (400)"}, true},
      {{"openrouter_error", "OpenRouter said: This is not permitted (400)"}, true},
      {{"openrouter_error", "OpenRouter said: Upstream timed out (502)"}, false},
      {{"openrouter_key_rejected", "OpenRouter said: policy (401)"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.message());
    EXPECT_EQ(MadeRefusals::isRefusal(c.error), c.refusal);
    EXPECT_EQ(MadeRefusals::isRefusal(std::make_exception_ptr(c.error)), c.refusal);
  }
  // The exception's type counts too, so the word safety in a std::runtime_error isn't enough, and
  // an empty exception pointer gives false.
  EXPECT_FALSE(MadeRefusals::isRefusal(std::runtime_error("safety")));
  EXPECT_FALSE(MadeRefusals::isRefusal(std::exception_ptr()));
}

// Members are set up in the order declared and torn down in reverse: the folder has to exist
// before the paths made from it, and the override ends before the folder goes. XDG_DATA_HOME
// points into the folder as well, so a write that missed the override would show up there.
class Refusals : public ::testing::Test {
protected:
  TestFolder folder;
  ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  std::filesystem::path file = folder / "state" / "made-refusals.json";
  OR::OverridesScope scope{{.refusals = file}};
};

// Seven days are 604800 seconds: one second less still counts and the full span doesn't. A record
// from ten seconds ahead counts too, so a clock set back doesn't clear it.
TEST_F(Refusals, ARefusalCountsForSevenDays) {
  const double t = 1'800'000'000;
  MadeRefusals::record("alibaba/wan-3.0", t);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(MadeRefusals::refusedPeople(t + 604'799), std::set<std::string>{"alibaba/wan-3.0"});
  EXPECT_TRUE(MadeRefusals::refusedPeople(t + 604'800).empty());
  EXPECT_EQ(MadeRefusals::refusedPeople(t - 10), std::set<std::string>{"alibaba/wan-3.0"});

  // Routing for a person with the refusals of the week.
  MadeCatalog c = catalogOf({maker("alibaba/wan-3.0"), maker("minimax/hailuo-3")});
  MadeNeeds person{.kind = MadeKind::shot, .person = true};
  EXPECT_EQ(ids(c.route(person, FilmQuality::best, MadeRefusals::refusedPeople(t + 604'799))),
            std::vector<std::string>{"minimax/hailuo-3"});
  // Back in, and first again: it is the best quality's pick for a shot without frames.
  EXPECT_EQ(ids(c.route(person, FilmQuality::best, MadeRefusals::refusedPeople(t + 604'800))),
            (std::vector<std::string>{"alibaba/wan-3.0", "minimax/hailuo-3"}));

  // A later record drops what no longer counts and renews its own entry.
  MadeRefusals::record("minimax/hailuo-3", t + 604'800);
  // wan's record was exactly seven days old at the write before this one and was dropped there.
  // This one overwrites hailuo-3's time with 1800000000 + 604900, so the id keeps a single entry.
  MadeRefusals::record("minimax/hailuo-3", t + 604'900);
  JSONValue stored = json::parse(*AssetFiles::read(file));
  EXPECT_EQ(stored, JSONValue::parse(R"({"minimax/hailuo-3":1800604900})"));
  EXPECT_FALSE(std::filesystem::exists(folder / "data"));
}

// In the third file c/d at 5 would still count at 6, but the one value that isn't a number makes
// the whole file read as empty. The next record then replaces the file and keeps nothing of it.
TEST_F(Refusals, ABadFileReadsAsEmptyAndIsReplaced) {
  std::filesystem::create_directories(file.parent_path());
  for (const char* bad : {"not json", "[1]", R"({"a/b":"yesterday","c/d":5})"}) {
    SCOPED_TRACE(bad);
    AssetFiles::writeAtomically(file, bad);
    EXPECT_TRUE(MadeRefusals::refusedPeople(6).empty());
    MadeRefusals::record("x/y", 7);
    EXPECT_EQ(json::parse(*AssetFiles::read(file)), JSONValue::parse(R"({"x/y":7})"));
  }
  // Threads of one process don't lose each other's records.
  std::vector<std::thread> threads;
  // The work goes through OR::carry because the threads have to write to the fixture's file. Nine
  // ids come back: eight from here and x/y, recorded at 7 by the loop above and still within its
  // week at 100.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back(OR::carry([i] { MadeRefusals::record("v/" + std::to_string(i), 100); }));
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(MadeRefusals::refusedPeople(100).size(), 9u);
}

// A plain file stands where the folder would have to be, so the folder can't be created whatever
// the user's rights. The loss is silent: record doesn't throw, and the next read is empty.
TEST_F(Refusals, AFileThatCantBeWrittenIsForgottenQuietly) {
  std::filesystem::create_directories(folder / "blocked");
  AssetFiles::writeAtomically(folder / "blocked" / "plain", "a file, not a folder");
  OR::OverridesScope inner({.refusals = folder / "blocked" / "plain" / "made-refusals.json"});
  EXPECT_NO_THROW(MadeRefusals::record("x/y", 7));
  EXPECT_TRUE(MadeRefusals::refusedPeople(7).empty());
  EXPECT_NO_THROW(MadeRefusals::record("x/y", std::numeric_limits<double>::quiet_NaN()));
}

// With no override the path comes from XDG_DATA_HOME. The suite is MadeRefusals and not the
// fixture's Refusals, as GoogleTest doesn't allow TEST and TEST_F in one suite.
TEST(MadeRefusals, TheFileLivesInTheDataFolderWithoutAnOverride) {
  TestFolder folder;
  ScopedEnv data("XDG_DATA_HOME", folder.path().string());
  EXPECT_EQ(MadeRefusals::url(), folder.path() / "Korvessan" / "made-refusals.json");
}

TEST(FilmQualityForMade, TheOverrideThenTheFilmsChoiceThenBalanced) {
  EXPECT_EQ(FilmQuality::forMade(nullptr), FilmQuality::balanced);
  DirectingState state;
  EXPECT_EQ(FilmQuality::forMade(&state), FilmQuality::balanced);
  state.quality = FilmQuality::best;
  EXPECT_EQ(FilmQuality::forMade(&state), FilmQuality::best);
  EXPECT_EQ(FilmQuality::forMade(std::optional<DirectingState>(state)), FilmQuality::best);
  // Set after the other checks because it holds to the end of the test and goes before the film's
  // own choice, with or without a state.
  OR::OverridesScope scope({.quality = FilmQuality::fastest});
  EXPECT_EQ(FilmQuality::forMade(&state), FilmQuality::fastest);
  EXPECT_EQ(FilmQuality::forMade(std::nullopt), FilmQuality::fastest);
}

}  // namespace
}  // namespace korvessan::maderoutingtest
