/*
 * Checks how a catalogue of model versions is chosen from, decoded, fetched and cached. Listings
 * plays the service inside the process: its transport answers by address, and because a fetch asks
 * from several threads at once, a lock guards what it records. The CatalogueCache tests build on
 * it, adding a cache file in a temporary folder and a fixed time, and follow load() from fresh
 * cache to fetch to fallback. Overrides are bound to a scope, and one test sends a call from
 * outside that scope to a real local server to show that they don't leak.
 */
#include "FakeOpenRouter.hpp"
#include "core/assets/Files.hpp"
#include "core/made/MadeCatalog.hpp"
#include "core/made/OpenRouter.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvessan {
namespace {

using testing::FakeOpenRouter;
using testing::ScopedEnv;
using testing::TestFolder;
namespace OR = OpenRouter;

// Keeps the order of the list, so comparisons with it check the order as well as the members.
std::vector<std::string> ids(const std::vector<MadeVersion>& list) {
  std::vector<std::string> out;
  for (const MadeVersion& v : list) out.push_back(v.id);
  return out;
}

// The reference points into the built-in catalogue. An unknown id throws, so a mistyped one fails
// the test with a reason.
const MadeVersion& builtIn(std::string_view id) {
  for (const MadeVersion& v : MadeCatalog::builtIn().versions)
    if (v.id == id) return v;
  throw std::runtime_error("no such built-in version");
}

TEST(MadeCatalog, TheBuiltInCatalogueListsAndDefaults) {
  const MadeCatalog& c = MadeCatalog::builtIn();
  // A time of 0 marks the catalogue as never fetched; the fallback test below tells the built-in
  // one by it.
  EXPECT_EQ(c.fetchedAt, 0);
  EXPECT_EQ(ids(c.versions),
            (std::vector<std::string>{"google/lyria-3-clip-preview", "openai/gpt-4o-mini-tts-2025-12-15",
                                      "bytedance-seed/seed-audio-1-0", "google/veo-3.1", "runway/aleph-2",
                                      "google/gemini-3.1-flash-image"}));
  // For one kind, the ids it lists in order, and the id that is its default and so comes first
  // among its choices.
  struct Row {
    MadeKind kind;
    std::vector<std::string> listed;
    std::optional<std::string> fallback;
  };
  // A version can serve several kinds, as lyria does for music and sound effects. The two local/
  // ids are not among the catalogue's own versions, so listed() adds them for slow motion and
  // upscaling.
  const Row rows[] = {
      {MadeKind::music, {"google/lyria-3-clip-preview"}, "google/lyria-3-clip-preview"},
      {MadeKind::soundEffect,
       {"bytedance-seed/seed-audio-1-0", "google/lyria-3-clip-preview"},
       "bytedance-seed/seed-audio-1-0"},
      {MadeKind::voice, {"openai/gpt-4o-mini-tts-2025-12-15"}, "openai/gpt-4o-mini-tts-2025-12-15"},
      {MadeKind::still, {"google/gemini-3.1-flash-image"}, "google/gemini-3.1-flash-image"},
      {MadeKind::shot, {"google/veo-3.1"}, "google/veo-3.1"},
      {MadeKind::extension, {"google/veo-3.1"}, "google/veo-3.1"},
      {MadeKind::bridge, {"google/veo-3.1"}, "google/veo-3.1"},
      {MadeKind::changedShot, {"runway/aleph-2"}, "runway/aleph-2"},
      {MadeKind::slowMotion, {"local/frame-interpolation"}, "local/frame-interpolation"},
      {MadeKind::upscale, {"local/super-resolution"}, "local/super-resolution"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.kind.rawValue()));
    EXPECT_EQ(ids(c.listed(row.kind)), row.listed);
    std::optional<MadeVersion> first = c.defaultVersion(row.kind);
    EXPECT_EQ(first ? std::optional(first->id) : std::nullopt, row.fallback);
    EXPECT_EQ(c.choices(row.kind).front().id, row.fallback);
  }

  const MadeVersion& veo = builtIn("google/veo-3.1");
  EXPECT_TRUE(veo.makesShots());
  EXPECT_TRUE(veo.takesLastFrame());
  EXPECT_FALSE(veo.alwaysMakesSound());
  EXPECT_TRUE(builtIn("runway/aleph-2").changesVideo());
  EXPECT_TRUE(builtIn("runway/aleph-2").takesVideo());
  EXPECT_TRUE(builtIn("bytedance-seed/seed-audio-1-0").makesEffects());
  // No version here upscales or runs locally, which is why the upscale row above has nothing but
  // the local one.
  for (const MadeVersion& v : c.versions) {
    EXPECT_FALSE(v.upscales) << v.id;
    EXPECT_FALSE(v.isLocal()) << v.id;
  }
}

TEST(MadeCatalog, AChosenIdMatchesExactlyOrAsAFamily) {
  MadeCatalog c;
  // The video listing alone is enough to make a version a candidate for shots; the other fields
  // keep their defaults.
  auto add = [&](std::string id) {
    MadeVersion v;
    v.id = std::move(id);
    v.listing = MadeListing::video;
    c.versions.push_back(v);
  };
  // The order is part of the test: three ids that merely begin like the default come before its
  // one true family member, and kling/v3-pro comes before the exact kling/v3.
  add("google/veo-3.1.5");
  add("google/veo-3.1x");
  add("google/veo-3.10");
  add("kling/v3-pro");
  add("kling/v3");
  add("google/veo-3.1-fast");
  struct Case {
    std::optional<std::string> chosen;
    std::string expected;
  };
  // A family member continues the id with "-". So "google/veo-3.1" passes over veo-3.1.5, veo-3.1x
  // and veo-3.10 and lands on veo-3.1-fast. "kling" matches nothing, since "/" follows it in the
  // ids, and an id without a match gives the default instead of an error.
  const Case cases[] = {
      // No version is exactly the default: its family's first member serves.
      {std::nullopt, "google/veo-3.1-fast"},
      {"kling/v3", "kling/v3"},  // exact before a family member listed earlier
      {"kling", "google/veo-3.1-fast"},
      {"google/veo-3.1", "google/veo-3.1-fast"},
      {"google/veo-3", "google/veo-3.1-fast"},  // "." continues nothing
      {"nobody/nothing", "google/veo-3.1-fast"},
      {"", "google/veo-3.1-fast"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.chosen.value_or("(none)"));
    std::optional<MadeVersion> v = c.version(MadeKind::shot, k.chosen);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->id, k.expected);
  }
  // The default moves from last place to the front; the others keep the order in which they were
  // added.
  EXPECT_EQ(ids(c.choices(MadeKind::shot)),
            (std::vector<std::string>{"google/veo-3.1-fast", "google/veo-3.1.5", "google/veo-3.1x", "google/veo-3.10",
                                      "kling/v3-pro", "kling/v3"}));
  // With no default id (voice) or nothing listed.
  EXPECT_FALSE(c.defaultVersion(MadeKind::voice));
  EXPECT_TRUE(c.choices(MadeKind::voice).empty());
  EXPECT_FALSE(c.version(MadeKind::music, "google/lyria-3-clip"));
}

TEST(MadeCatalog, DecodingFailsOnOneBadVersion) {
  JSONValue coded = encode(MadeCatalog::builtIn());
  EXPECT_EQ(decode<MadeCatalog>(coded), MadeCatalog::builtIn());
  JSONValue bad = coded;
  // One version without its skus fails the whole decode instead of being skipped. The cache
  // depends on this: a damaged file counts as no cache, not as a shorter catalogue.
  bad["versions"][3].erase("skus");
  EXPECT_THROW(decode<MadeCatalog>(bad), KorvessanError);
  JSONValue undated = coded;
  undated.erase("fetchedAt");
  EXPECT_THROW(decode<MadeCatalog>(undated), KorvessanError);
}

TEST(MadeVersions, PriceMembersBecomeTheirShortestText) {
  JSONValue prices = JSONValue::parse(
      R"({"a":0.4,"b":28,"c":"0.0025","d":true,"e":null,"f":{"x":1},"g":[1],"h":1e-7,"i":1e20,"j":0.0001,"k":-3,"l":0})");
  // Text passes through untouched. A number becomes the shortest text that reads back as the same
  // value, with ".0" on a whole one, so 28 gives "28.0". The boolean, null, object and array are
  // left out.
  std::map<std::string, std::string> texts = MadeVersions::strings(prices);
  EXPECT_EQ(texts, (std::map<std::string, std::string>{{"a", "0.4"},
                                                       {"b", "28.0"},
                                                       {"c", "0.0025"},
                                                       {"h", "1e-07"},
                                                       {"i", "1e+20"},
                                                       {"j", "0.0001"},
                                                       {"k", "-3.0"},
                                                       {"l", "0.0"}}));
  MadeVersion v;
  v.pricing = texts;
  EXPECT_EQ(v.price("a"), 0.4);
  EXPECT_EQ(v.price("h"), 1e-7);
  // The text "0.0" is kept in the map, but a price of zero reads as no price.
  EXPECT_FALSE(v.price("l"));
  EXPECT_TRUE(MadeVersions::strings(JSONValue::array()).empty());
}

// Answers the four listings by address, each on the thread that asks, and
// records every request. A listing can be made to fail, or to wait for the
// others (to show they run at once) or for its stop.
struct Listings {
  // Guards the request and stop records below, which the fetch's threads write at the same time.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<OR::HTTPRequest> asked;
  // Status and body for each listing. A name left out answers 200 with an empty list, so a test
  // sets only those it cares about.
  std::map<std::string, std::pair<int, std::string>> answers;  // by "audio", "speech", "image", "video"
  std::set<std::string> waitForAll, waitForStop;
  // The listings that really saw their stop, as opposed to those that ran out of time waiting for
  // it.
  std::set<std::string> stopped;

  // Looks only at the end of the address, so the service root doesn't matter. Any other address
  // gives "?".
  static std::string which(const std::string& url) {
    for (const char* output : {"audio", "speech", "image"})
      if (url.ends_with(std::string("/models?output_modalities=") + output)) return output;
    return url.ends_with("/videos/models") ? "video" : "?";
  }

  OR::Transport transport() {
    return [this](const OR::HTTPRequest& request, std::stop_token stop) {
      std::unique_lock held(lock);
      // Recorded before any waiting, because a request that waits for all four counts itself among
      // them.
      asked.push_back(request);
      changed.notify_all();
      std::string name = which(request.url);
      // The wait gives up the lock so that the other requests can get in. A fetch that asked one
      // after another would stay here for 30 seconds and then go on, instead of hanging the test.
      if (waitForAll.count(name)) changed.wait_for(held, std::chrono::seconds(30), [&] { return asked.size() >= 4; });
      if (waitForStop.count(name)) {
        // Sleeping with the lock held would keep the other listings from being recorded. The loop
        // ends after 3000 waits of 10 ms, about 30 seconds, if no stop comes.
        held.unlock();
        for (int i = 0; i < 3000 && !stop.stop_requested(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        held.lock();
        if (stop.stop_requested()) stopped.insert(name);
        throw KorvessanError("cancelled", "Stopped.");
      }
      auto found = answers.find(name);
      if (found == answers.end()) return OR::HTTPResponse{R"({"data":[]})", 200, {}};
      return OR::HTTPResponse{found->second.second, found->second.first, {}};
    };
  }
};

// The text-only entry is dropped because its outputs lack audio, while odd/modalities stays
// because its outputs aren't a list to judge by. The numeric id and the bare string are skipped.
// bare/entry survives with its malformed prices and voices read as empty.
const char* audioList = R"({"data":[
  {"id":"google/lyria-3-clip-preview","name":"Google: Lyria 3 Clip Preview","pricing":{"request":0.04,"prompt":"0"},
   "architecture":{"output_modalities":["audio","text"]}},
  {"id":"talker/text-only","name":"Talker","architecture":{"output_modalities":["text"]}},
  {"id":"odd/modalities","architecture":{"output_modalities":"audio"}},
  {"id":42,"name":"No id"},
  "not an entry",
  {"id":"bare/entry","pricing":[1,2],"supported_voices":"x"}]})";
const char* speechList = R"({"data":[{"id":"openai/tts","name":"OpenAI: TTS 1 HD","supported_voices":["alloy",7,"echo"],
  "pricing":{"prompt":0.0000006}}]})";
const char* imageList =
    R"j({"data":[{"id":"google/gemini-3.1-flash-image","name":"Google: Nano Banana 2 (Preview)"}]})j";
// Odd values are dropped one by one without losing the entry: of the durations 4 stays, 6.9 is cut
// to 6, and "8", 1e300 and null go. The resolution 1080 goes too, being a number.
const char* videoList = R"({"data":[
  {"id":"google/veo-3.1","name":"Google: Veo 3.1","supported_durations":[4,6.9,"8",1e300,null],
   "supported_resolutions":["720p",1080,"4K"],"supported_aspect_ratios":["16:9"],
   "supported_frame_images":["first_frame","last_frame"],"pricing_skus":{"duration_seconds_with_audio":0.4,
   "cents_per_second_output":"28"},"generate_audio":true,"upscale_factor":null,"pricing":{"prompt":"1"}},
  {"id":"topaz/upscale","upscale_factor":2,"generate_audio":"yes"},
  {"id":"quiet/model","upscale_factor":false,"generate_audio":false}]})";

TEST(MadeVersions, AFetchReadsTheFourListingsAtOnceInAFixedOrder) {
  Listings service;
  service.answers = {{"audio", {200, audioList}},
                     {"speech", {200, speechList}},
                     {"image", {200, imageList}},
                     {"video", {200, videoList}}};
  // The audio answer waits until all four are asked: they run together.
  service.waitForAll = {"audio"};
  OR::OverridesScope scope({.transport = service.transport(), .key = "sk-or-test"});
  MadeCatalog c = MadeVersions::fetch(1'700'000'000);

  ASSERT_EQ(service.asked.size(), 4u);
  // The threads ask in no fixed order, so the names are gathered in a set; together with the count
  // of four this shows one request for each listing.
  std::set<std::string> asked;
  for (const OR::HTTPRequest& r : service.asked) {
    asked.insert(Listings::which(r.url));
    EXPECT_EQ(r.method, "GET");
    EXPECT_NE(std::find(r.headers.begin(), r.headers.end(),
                        std::pair<std::string, std::string>{"Authorization", "Bearer sk-or-test"}),
              r.headers.end());
  }
  EXPECT_EQ(asked, (std::set<std::string>{"audio", "speech", "image", "video"}));

  EXPECT_EQ(c.fetchedAt, 1'700'000'000);
  // Audio, speech, image, video: the order is that of the listings, not of the answers, since
  // audio can't answer here until the other three have been asked.
  EXPECT_EQ(ids(c.versions), (std::vector<std::string>{"google/lyria-3-clip-preview", "odd/modalities", "bare/entry",
                                                       "openai/tts", "google/gemini-3.1-flash-image", "google/veo-3.1",
                                                       "topaz/upscale", "quiet/model"}));
  const MadeVersion& lyria = c.versions[0];
  // The "Google: " prefix and the "Preview" ending are cut. Further down, "OpenAI: TTS 1 HD" loses
  // only its colon and keeps the maker's name.
  EXPECT_EQ(lyria.name, "Lyria 3 Clip");
  EXPECT_EQ(lyria.listing, MadeListing::audio);
  EXPECT_EQ(lyria.pricing, (std::map<std::string, std::string>{{"request", "0.04"}, {"prompt", "0"}}));
  // An entry without a name shows its id.
  EXPECT_EQ(c.versions[1].name, "odd/modalities");
  EXPECT_TRUE(c.versions[2].pricing.empty());
  EXPECT_TRUE(c.versions[2].voices.empty());
  const MadeVersion& tts = c.versions[3];
  EXPECT_EQ(tts.name, "OpenAI TTS 1 HD");
  EXPECT_EQ(tts.listing, MadeListing::speech);
  EXPECT_EQ(tts.voices, (std::vector<std::string>{"alloy", "echo"}));
  EXPECT_EQ(c.versions[4].name, "Nano Banana 2");
  EXPECT_EQ(c.versions[4].listing, MadeListing::image);

  const MadeVersion& veo = c.versions[5];
  EXPECT_EQ(veo.listing, MadeListing::video);
  EXPECT_EQ(veo.durations, (std::vector<int64_t>{4, 6}));
  EXPECT_EQ(veo.resolutions, (std::vector<std::string>{"720p", "4K"}));
  EXPECT_EQ(veo.aspectRatios, (std::vector<std::string>{"16:9"}));
  EXPECT_EQ(veo.frames, (std::vector<std::string>{"first_frame", "last_frame"}));
  EXPECT_EQ(veo.skus, (std::map<std::string, std::string>{{"duration_seconds_with_audio", "0.4"},
                                                          {"cents_per_second_output", "28"}}));
  EXPECT_TRUE(veo.pricing.empty());  // a video entry's prices are its skus
  EXPECT_FALSE(veo.upscales);
  EXPECT_EQ(veo.makesSound, true);
  EXPECT_TRUE(c.versions[6].upscales);
  // "yes" isn't a boolean, so whether this version makes sound stays unknown, which is not the
  // same as the plain false of the next entry.
  EXPECT_FALSE(c.versions[6].makesSound.has_value());
  EXPECT_TRUE(c.versions[7].upscales);  // any value but null
  EXPECT_EQ(c.versions[7].makesSound, false);
}

TEST(MadeVersions, AFailedListingStopsTheOthersAndIsThrown) {
  Listings service;
  service.answers = {{"audio", {500, R"({"error":{"message":"down"}})"}}};
  // These three would wait about 30 seconds by themselves; the failing audio listing has to stop
  // them.
  service.waitForStop = {"speech", "image", "video"};
  OR::OverridesScope scope({.transport = service.transport(), .key = "sk-or-test"});
  try {
    MadeVersions::fetch(1);
    ADD_FAILURE() << "the fetch went through";
  } catch (const KorvessanError& e) {
    // The error is the one from the listing that failed, not the "cancelled" that the stopped ones
    // throw.
    EXPECT_EQ(e.code(), "openrouter_error");
    EXPECT_EQ(e.message(), "OpenRouter said: down (500)");
  }
  std::lock_guard held(service.lock);
  // All three are already in the set once fetch has thrown, so it waits for its other requests to
  // end before it gives up.
  EXPECT_EQ(service.stopped, (std::set<std::string>{"speech", "image", "video"}));
}

TEST(MadeVersions, NothingListedIsNoVersions) {
  Listings service;
  // Neither reply fails the fetch by itself: a 200 without a readable list counts as an empty
  // listing. With the other two empty as well, the total is nothing, and that is the error.
  service.answers = {{"audio", {200, R"({"data":{}})"}}, {"video", {200, "not json"}}};
  OR::OverridesScope scope({.transport = service.transport(), .key = "sk-or-test"});
  try {
    MadeVersions::fetch(1);
    ADD_FAILURE() << "the fetch went through";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "no_versions");
    EXPECT_EQ(e.message(), "OpenRouter listed no versions.");
  }
}

class CatalogueCache : public ::testing::Test {
protected:
  // Declared first because the data folder and the cache path below are built from it.
  TestFolder folder;
  // The data folder is the test's: nothing may be written there when the
  // override names the cache.
  ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  // The parent folders don't exist yet, so the first write has to make them.
  std::filesystem::path cache = folder / "cache" / "nested" / "openrouter-models.json";
  Listings service;
  static constexpr double now = 1'800'000'000;

  void SetUp() override { service.answers = {{"image", {200, imageList}}, {"video", {200, videoList}}}; }
  // The transport points at this fixture's service, so the overrides must not outlive the test.
  OR::Overrides overrides() { return {.transport = service.transport(), .key = "sk-or-test", .catalog = cache}; }
  // Stores the built-in versions under another time, so in a result fetchedAt alone tells this
  // cache from the built-in catalogue.
  void writeCache(double fetchedAt) {
    MadeCatalog old = MadeCatalog::builtIn();
    old.fetchedAt = fetchedAt;
    std::filesystem::create_directories(cache.parent_path());
    AssetFiles::writeAtomically(cache, encodeText(old));
  }
};

TEST_F(CatalogueCache, ADayOldCacheIsFetchedAgain) {
  struct Case {
    double age;
    bool refresh;
    bool fetches;
  };
  // The limit is one day, 86'400 seconds: a cache one second younger is used as it is, one exactly
  // that old is fetched again. A refresh fetches whatever the age.
  const Case cases[] = {{86'399, false, false},
                        {86'400, false, true},
                        {0, true, true},
                        {-500, false, false},  // fetched "in the future": fresh
                        {-500, true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.age) + (k.refresh ? " refresh" : ""));
    // An age of -500 gives a time 500 seconds ahead of now.
    writeCache(now - k.age);
    service.asked.clear();
    OR::OverridesScope scope(overrides());
    MadeCatalog got = MadeVersions::load(k.refresh, now);
    // A fetch costs four requests, one for each listing; a fresh cache costs none.
    EXPECT_EQ(service.asked.size(), k.fetches ? 4u : 0u);
    EXPECT_EQ(got.fetchedAt, k.fetches ? now : now - k.age);
    // A fetch replaces the cache; a fresh cache stays as it was.
    std::optional<MadeCatalog> stored = MadeVersions::cached();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, got);
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "data"));
}

TEST_F(CatalogueCache, WrittenSortedAndCompact) {
  OR::OverridesScope scope(overrides());
  MadeCatalog got = MadeVersions::load(false, now);
  std::optional<std::string> bytes = AssetFiles::read(cache);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, json::dump(encode(got)));
  EXPECT_EQ(bytes->find('\n'), std::string::npos);
  EXPECT_NE(bytes->find(R"("id":"google/veo-3.1")"), std::string::npos);  // slashes plain
  EXPECT_LT(bytes->find("\"fetchedAt\""), bytes->find("\"versions\""));
  EXPECT_EQ(MadeVersions::cacheURL(), cache);
  // Written through a temporary sibling that is gone afterwards.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache.parent_path()), {}), 1);
}

TEST_F(CatalogueCache, AFailedFetchFallsBackToTheOldCacheThenTheBuiltIn) {
  // The image listing still answers, but one failed listing fails the whole fetch, so no partial
  // catalogue comes out.
  service.answers["video"] = {402, R"({"error":{"message":"no credits"}})"};
  {
    OR::OverridesScope scope(overrides());
    EXPECT_EQ(MadeVersions::load(false, now), MadeCatalog::builtIn());
    // The built-in catalogue is returned but not saved; stored, it would pass for a fetched one.
    EXPECT_FALSE(std::filesystem::exists(cache));
  }
  writeCache(5);  // years old
  // Even an explicit refresh gives the old cache instead of an error.
  for (bool refresh : {false, true}) {
    OR::OverridesScope scope(overrides());
    MadeCatalog got = MadeVersions::load(refresh, now);
    // The old time stays, so the cache still counts as stale and a later load tries the fetch
    // again.
    EXPECT_EQ(got.fetchedAt, 5);
    EXPECT_EQ(got.versions, MadeCatalog::builtIn().versions);
  }
  // A cache that doesn't decode counts as none.
  JSONValue coded = encode(MadeCatalog::builtIn());
  coded["versions"][0].erase("skus");
  AssetFiles::writeAtomically(cache, json::dump(coded));
  OR::OverridesScope scope(overrides());
  EXPECT_FALSE(MadeVersions::cached());
  // The fetch still fails and the damaged file is no help, so the built-in catalogue, with its
  // time of 0, is what remains.
  EXPECT_EQ(MadeVersions::load(false, now).fetchedAt, 0);
  // Text that breaks off and isn't JSON at all gets the same treatment as a version lacking a
  // field.
  AssetFiles::writeAtomically(cache, "{\"fetchedAt\":");
  EXPECT_FALSE(MadeVersions::cached());
}

TEST_F(CatalogueCache, TheOverridesReachTheFourRequestsAndNoCallOutsideTheScope) {
  FakeOpenRouter fake;
  // The root applies beyond any scope, so the test sets it back to the real address afterwards.
  OR::setServiceRoot(fake.root());
  // Declared outside the scope but joined within it, so its call runs while the overrides are in
  // force on this thread.
  std::thread outside;
  {
    OR::OverridesScope scope(overrides());
    // A thread the load did not start knows nothing of its overrides.
    outside = std::thread([] { OR::send("GET", "videos/models", {}, std::nullopt, std::nullopt, false, 30); });
    MadeCatalog got = MadeVersions::load(true, now);
    EXPECT_EQ(got.fetchedAt, now);
    outside.join();
  }
  OR::setServiceRoot("https://openrouter.ai/");
  // Four, not five: the threads that the load starts carry the overrides, and the outside call
  // went to the local server instead.
  EXPECT_EQ(service.asked.size(), 4u);
  ASSERT_EQ(fake.seen().size(), 1u);
  EXPECT_EQ(fake.seen()[0].path, "/api/v1/videos/models");
  EXPECT_TRUE(std::filesystem::exists(cache));
  EXPECT_FALSE(std::filesystem::exists(folder / "data" / "Korvessan" / "openrouter-models.json"));
}

TEST(MadeVersions, TheCacheLivesInTheDataFolderWithoutAnOverride) {
  TestFolder folder;
  ScopedEnv data("XDG_DATA_HOME", folder.path().string());
  // Only the path is worked out here; neither the folder nor the file has to exist.
  EXPECT_EQ(MadeVersions::cacheURL(), folder.path() / "Korvessan" / "openrouter-models.json");
}

}  // namespace
}  // namespace korvessan
