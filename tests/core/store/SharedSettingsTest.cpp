/*
 * Checks the settings file that several processes share, and the typed settings read from it.
 * SettingsStore keeps values in one JSON file, tagged with their kind, and reads the file again on
 * each call, so another store object or process is seen at once. SharedSettings sits above it and
 * turns an absent, mistyped or out-of-range value into a default, with environment variables
 * taking part for the look settings. The fixture points SharedSettings at a store in a fresh
 * folder, so a value set through the fixture's store is what the static readers see. The final
 * test runs without that fixture, to look at the folder chosen in test mode.
 */
#include "core/KorvessanError.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// A folder of its own for each test, with SharedSettings redirected to a file in it. The file
// doesn't exist until a test writes, so the defaults can be read first.
class SettingsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "settings-test.XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so it needs a writable buffer, and
    // the string holds the real path only after the call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    shared = std::make_shared<SettingsStore>(dir / "shared.json");
    SharedSettings::setDefaults(shared);
  }
  void TearDown() override {
    // Reset before the folder is deleted, so SharedSettings isn't left with a store whose folder
    // is gone.
    SharedSettings::setDefaults(nullptr);
    fs::remove_all(dir);
  }
  fs::path dir;
  std::shared_ptr<SettingsStore> shared;
};

using Date = SettingsStore::Date;

TEST_F(SettingsFixture, EveryKindKeepsItsKindAcrossARoundTrip) {
  // The digits run down to single nanoseconds. A double near this value has steps of 256, so a
  // date stored as a floating number would come back changed.
  Date when = Date(std::chrono::nanoseconds(1765912345123456789LL));
  struct Case {
    std::string key;
    SettingsStore::Value value;
  } cases[] = {
      {"flag", true},
      {"count", std::int64_t{-16}},
      {"whole", -14.0},  // a whole double must not come back as an integer
      {"fraction", -23.5},
      {"name", std::string("Ola’s film")},
      {"when", when},
      {"list", JSONValue::array({"a", 1})},
      {"bytes", SettingsStore::Data{'{', '}', 0, 0xff}},
  };
  for (const auto& c : cases) shared->set(c.key, c.value);
  // A second store on the same file sees everything: nothing is cached.
  SettingsStore again(dir / "shared.json");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto v = again.value(c.key);
    ASSERT_TRUE(v.has_value());
    // The index tells which kind the variant holds. Checking it apart from the value makes a
    // failure say whether the kind or only the content was lost.
    EXPECT_EQ(v->index(), c.value.index());
    EXPECT_TRUE(*v == c.value);
  }
  EXPECT_EQ(again.date("when"), when);
  // number() also accepts a stored integer, but integer() refuses a double even when it is whole.
  // The other readers likewise give nothing for a value of another kind instead of converting it.
  EXPECT_EQ(again.number("count"), -16);
  EXPECT_EQ(again.number("whole"), -14);
  EXPECT_FALSE(again.integer("whole"));
  EXPECT_FALSE(again.number("name"));
  EXPECT_FALSE(again.date("count"));
  EXPECT_FALSE(again.boolean("count"));
  // A zero byte would end a C string, 0xff is never valid UTF-8 and the braces look like JSON, so
  // these bytes survive only if they are encoded.
  EXPECT_EQ(again.data("bytes"), (SettingsStore::Data{'{', '}', 0, 0xff}));
  EXPECT_FALSE(again.data("name"));

  shared->remove("flag");
  EXPECT_FALSE(again.contains("flag"));
  EXPECT_TRUE(again.contains("count"));
  EXPECT_EQ(again.all().size(), std::size(cases) - 1);
}

TEST_F(SettingsFixture, BytesAreBase64InTheFileAndBadBase64ReadsAsNothing) {
  shared->set("blob", SettingsStore::Data{'h', 'i', '!'});
  std::ifstream in(dir / "shared.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The bytes sit in an object under "data", which tells them apart from a text that happens to be
  // base64: "hi!" becomes aGkh.
  EXPECT_EQ(json::parse(text)["blob"], (JSONValue{{"data", "aGkh"}})) << text;
  {
    // The stream lives in its own block so that it is closed, and the text is in the file, before
    // the store reads it.
    std::ofstream out(dir / "shared.json");
    out << R"({"blob":{"data":"not base64!"},"n":{"data":5}})";
  }
  EXPECT_FALSE(shared->value("blob"));
  EXPECT_FALSE(shared->data("n"));
}

TEST_F(SettingsFixture, SharedValuesAndTheirDefaults) {
  EXPECT_EQ(SharedSettings::loudnessTarget(), -14);
  EXPECT_EQ(SharedSettings::transcriptionEngine(), SharedSettings::TranscriptionEngine::apple);
  EXPECT_EQ(SharedSettings::whisperModel(), "mlx-community/whisper-large-v3-turbo");

  // The target may be stored as an integer or a double. The same number as text isn't parsed, so
  // the default of -14 returns.
  shared->set("loudnessTarget", std::int64_t{-16});
  EXPECT_EQ(SharedSettings::loudnessTarget(), -16);
  shared->set("loudnessTarget", std::string("-16"));
  EXPECT_EQ(SharedSettings::loudnessTarget(), -14);
  shared->set("loudnessTarget", -23.5);
  EXPECT_EQ(SharedSettings::loudnessTarget(), -23.5);

  // The engine's text must match exactly: with a capital letter it is unknown and the default
  // engine is used.
  shared->set("transcriptionEngine", std::string("Whisper"));
  EXPECT_EQ(SharedSettings::transcriptionEngine(), SharedSettings::TranscriptionEngine::apple);
  shared->set("transcriptionEngine", std::string("whisper"));
  EXPECT_EQ(SharedSettings::transcriptionEngine(), SharedSettings::TranscriptionEngine::whisper);

  shared->set("whisperModel", std::string(""));
  EXPECT_EQ(SharedSettings::whisperModel(), "");

  constexpr std::int64_t MB = 1 << 20;
  EXPECT_EQ(SharedSettings::renderWorkerMemoryLimit(), 4096 * MB);
  // Accepted are integers from 256 to 1048576 MB, both ends included. One below or one above gives
  // the default of 4096 MB rather than the nearest limit, and so does a text or a double, even
  // 2048.0.
  const std::pair<SettingsStore::Value, std::int64_t> limits[] = {
      {std::int64_t{2048}, 2048 * MB},
      {std::int64_t{256}, 256 * MB},
      {std::int64_t{255}, 4096 * MB},
      {std::int64_t{1} << 20, MB * MB},
      {(std::int64_t{1} << 20) + 1, 4096 * MB},
      {std::string("2048"), 4096 * MB},
      {2048.0, 4096 * MB},
  };
  for (const auto& [stored, bytes] : limits) {
    shared->set("renderWorkerMemoryMB", stored);
    EXPECT_EQ(SharedSettings::renderWorkerMemoryLimit(), bytes);
  }
}

TEST_F(SettingsFixture, AdoptCopiesOnlyWhatTheSharedStoreLacks) {
  SettingsStore other(dir / "standard.json");
  other.set("loudnessTarget", std::int64_t{-16});

  // The key is already present with a different number, so -23 surviving proves that adopting
  // doesn't overwrite it.
  shared->set("loudnessTarget", std::int64_t{-23});
  SharedSettings::adopt({"loudnessTarget"}, other);
  EXPECT_EQ(SharedSettings::loudnessTarget(), -23);

  shared->remove("loudnessTarget");
  SharedSettings::adopt({"loudnessTarget"}, other);
  EXPECT_EQ(SharedSettings::loudnessTarget(), -16);
  // Adopting copies: the source still has its value.
  EXPECT_EQ(other.integer("loudnessTarget"), -16);

  SettingsStore empty(dir / "empty.json");
  shared->remove("loudnessTarget");
  // Nothing chosen in the other store: its registered value is adopted, and
  // written where the tool server reads it.
  SharedSettings::adopt({"loudnessTarget"}, empty);
  // The default is adopted as a double, and so written as one, although the values stored earlier
  // in this test were integers.
  EXPECT_EQ(shared->value("loudnessTarget"), SettingsStore::Value(-14.0));
  EXPECT_EQ(SettingsStore(dir / "shared.json").value("loudnessTarget"), SettingsStore::Value(-14.0));
  EXPECT_EQ(SharedSettings::loudnessTarget(), -14);
  // A later launch leaves the adopted value as it stands.
  other.set("loudnessTarget", std::int64_t{-20});
  SharedSettings::adopt({"loudnessTarget"}, other);
  EXPECT_EQ(SharedSettings::loudnessTarget(), -14);
  other.set("loudnessTarget", std::int64_t{-16});

  shared->remove("loudnessTarget");
  // An empty list of keys adopts nothing, even though the other store has a value.
  SharedSettings::adopt({}, other);
  // Looking for a key in a store without a file must not create that file.
  EXPECT_FALSE(fs::exists(dir / "empty.json"));
  EXPECT_TRUE(shared->all().empty());
}

// Setting one key rewrites a file that holds all of them, so two writers that read the same old
// content would drop each other's keys. This runs 4 processes and 4 threads with 20 distinct keys
// each and expects all 160.
TEST_F(SettingsFixture, WritersInThreadsAndProcessesNeverLoseAKey) {
  constexpr int kWriters = 4, kKeys = 20;
  // Each writer opens its own store on the file, so nothing in memory is shared that could keep
  // them in order.
  auto writeKeys = [&](const std::string& prefix) {
    SettingsStore s(dir / "shared.json");
    for (int i = 0; i < kKeys; ++i) s.set(prefix + std::to_string(i), std::int64_t{i});
  };
  std::vector<pid_t> children;
  // The processes are forked before any thread starts. A fork copies only the calling thread, and
  // a lock held by another one would stay locked in the child.
  for (int p = 0; p < kWriters; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      writeKeys("process" + std::to_string(p) + "-");
      // _exit leaves at once, without running the parent's exit handlers or the rest of the test
      // suite in the child.
      _exit(0);
    }
    children.push_back(pid);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kWriters; ++t) threads.emplace_back(writeKeys, "thread" + std::to_string(t) + "-");
  for (auto& t : threads) t.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(shared->all().size(), size_t{2 * kWriters * kKeys});
  // No temporary file is left beside the settings.
  for (const auto& e : fs::directory_iterator(dir)) {
    // The lock file may remain beside the settings; anything else would be a leftover of a write.
    EXPECT_TRUE(e.path().filename() == "shared.json" || e.path().filename() == "shared.json.lock") << e.path();
  }
}

TEST_F(SettingsFixture, ABrokenFileReadsEmptyAndAFailedWriteSaysSo) {
  { std::ofstream(dir / "shared.json") << "{not json"; }
  EXPECT_FALSE(shared->contains("anything"));
  EXPECT_EQ(SharedSettings::loudnessTarget(), -14);
  // A write over an unreadable file succeeds and starts again from empty, so one damaged file
  // doesn't block settings for good.
  shared->set("sendsCrashReports", true);
  EXPECT_EQ(shared->boolean("sendsCrashReports"), true);

  // A tagged value whose kind doesn't hold what it says reads as absent; a
  // plain one reads as the value it is.
  { std::ofstream(dir / "odd.json") << R"({"a": 5, "b": {"int": 1.5}, "c": {"date": "x"}, "d": {"bool": false}})"; }
  // Here b claims an integer but holds a fraction, and c claims a date but holds a letter, so both
  // count as missing. The tagged d stays readable although its value is false.
  SettingsStore odd(dir / "odd.json");
  EXPECT_EQ(odd.integer("a"), 5);
  EXPECT_FALSE(odd.contains("b"));
  EXPECT_FALSE(odd.contains("c"));
  EXPECT_EQ(odd.boolean("d"), false);

  // The folder is a file: nothing can be written there.
  { std::ofstream(dir / "blocked") << "x"; }
  // A path below an ordinary file can't be created. The caller must get an error, as a silent
  // failure would look like a saved setting.
  SettingsStore blocked(dir / "blocked" / "shared.json");
  try {
    blocked.set("k", true);
    FAIL() << "expected a failure";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "settings_not_saved");
  }
  // JSON can't express infinity, so the value is refused and the key doesn't appear.
  EXPECT_THROW(shared->set("n", std::numeric_limits<double>::infinity()), KorvessanError);
  EXPECT_FALSE(shared->contains("n"));
}

// Values written into the file by hand, plain, read as what they are, and
// the store goes on writing its own tagged values beside them.
TEST_F(SettingsFixture, PlainValuesReadAsWhatTheyAre) {
  {
    std::ofstream(dir / "shared.json") << R"({"i": 5, "f": 2.5, "s": "five", "t": true, "n": null, "a": [1],)"
                                          R"( "o": {"x": 1, "y": 2}, "big": 18446744073709551615,)"
                                          R"( "tagged": {"int": 18446744073709551615}})";
  }
  EXPECT_EQ(shared->integer("i"), 5);
  EXPECT_EQ(shared->number("i"), 5.0);
  EXPECT_EQ(shared->number("f"), 2.5);
  EXPECT_FALSE(shared->integer("f"));
  EXPECT_EQ(shared->text("s"), "five");
  EXPECT_EQ(shared->boolean("t"), true);
  // These have no kind the store can give back: null, a plain list, an object with two keys, and a
  // tagged integer too large for 64 signed bits.
  for (const char* absent : {"n", "a", "o", "tagged"}) {
    SCOPED_TRACE(absent);
    EXPECT_FALSE(shared->contains(absent));
  }
  // 2^64 - 1 is too large for a signed 64-bit integer, so it can be read only as a double, which
  // rounds it to 2^64.
  EXPECT_EQ(shared->number("big"), 18446744073709551615.0);
  EXPECT_FALSE(shared->integer("big")) << "no whole number of 64 bits holds it";
  shared->set("w", 1.5);
  EXPECT_EQ(shared->integer("i"), 5);
  std::stringstream written;
  written << std::ifstream(dir / "shared.json").rdbuf();
  // The new key is written as a tagged object, while the key written by hand keeps its plain form:
  // a write doesn't convert its neighbours.
  EXPECT_NE(written.str().find(R"("w": {)"), std::string::npos) << written.str();
  EXPECT_NE(written.str().find(R"("i": 5)"), std::string::npos) << written.str();
}

// Who looks at shots: the environment first where the Part allows, then the
// shared store, then the fallbacks; every read sees the store as it is now.
TEST_F(SettingsFixture, TheLookEngineAndTierResolveFromTheEnvironmentTheStoreAndTheFallbacks) {
  using korvessan::testing::ScopedEnv;
  using SharedSettings::LookEngine;
  // A known name in the environment beats the store. Any other text there, such as "none", is
  // passed over and the store decides, so "none" with a stored "openRouter" gives openRouter. A
  // stored name in the wrong case gives thisMac.
  const struct {
    std::optional<std::string> env;
    std::optional<std::string> stored;
    LookEngine engine;
  } engines[] = {
      {std::nullopt, std::nullopt, LookEngine::thisMac}, {std::nullopt, "openRouter", LookEngine::openRouter},
      {std::nullopt, "OpenRouter", LookEngine::thisMac}, {std::nullopt, "thisMac", LookEngine::thisMac},
      {"openRouter", "thisMac", LookEngine::openRouter}, {"thisMac", "openRouter", LookEngine::thisMac},
      {"none", "openRouter", LookEngine::openRouter},    {"NONE", std::nullopt, LookEngine::thisMac},
  };
  for (const auto& c : engines) {
    SCOPED_TRACE(c.env.value_or("-") + " / " + c.stored.value_or("-"));
    ScopedEnv env("KORVESSAN_LOOK_ENGINE", c.env);
    if (c.stored)
      shared->set(SharedSettings::IndexKey::engine, *c.stored);
    else
      shared->remove(SharedSettings::IndexKey::engine);
    EXPECT_EQ(SharedSettings::lookEngine(), c.engine);
    // The override is the environment's text as given, even when it names no engine and had no
    // effect on the choice.
    EXPECT_EQ(SharedSettings::lookOverride(), c.env);
  }
  // The stored value stays the raw text the views wrote.
  shared->set(SharedSettings::IndexKey::engine, std::string(SharedSettings::rawValue(LookEngine::thisMac)));
  EXPECT_EQ(SettingsStore(dir / "shared.json").text("lookEngine"), "thisMac");
  EXPECT_EQ(SharedSettings::lookEngineFromRaw("openRouter"), LookEngine::openRouter);
  EXPECT_FALSE(SharedSettings::lookEngineFromRaw("this computer"));

  // The tier treats an unknown name in the environment differently from the engine: "huge" doesn't
  // fall through to the stored "best" but gives standard.
  const struct {
    std::optional<std::string> env;
    std::optional<std::string> stored;
    std::string tier;
  } tiers[] = {
      {std::nullopt, "quick", "quick"}, {std::nullopt, "best", "best"},     {"best", "quick", "best"},
      {"huge", "best", "standard"},     {std::nullopt, "Best", "standard"}, {"", "best", "standard"},
  };
  for (const auto& c : tiers) {
    SCOPED_TRACE(c.env.value_or("-") + " / " + c.stored.value_or("-"));
    ScopedEnv env("KORVESSAN_LOOK_DETAIL", c.env);
    if (c.stored)
      shared->set(SharedSettings::IndexKey::detail, *c.stored);
    else
      shared->remove(SharedSettings::IndexKey::detail);
    const SharedSettings::LookDetail tier = SharedSettings::lookDetail();
    EXPECT_EQ(tier.id, c.tier);
    EXPECT_NE(std::find(SharedSettings::lookDetails().begin(), SharedSettings::lookDetails().end(), tier),
              SharedSettings::lookDetails().end());
  }
  ScopedEnv noDetail("KORVESSAN_LOOK_DETAIL", std::nullopt);
  shared->remove(SharedSettings::IndexKey::detail);
  // With neither source set, the tier depends on the machine's memory, so the expected value is
  // computed from it, not written down.
  EXPECT_EQ(SharedSettings::lookDetail().id, SharedSettings::defaultLookDetail(SharedSettings::physicalMemory()));
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  // Both factors are widened before multiplying, so that the product is worked out in 64 bits.
  EXPECT_EQ(SharedSettings::physicalMemory(), uint64_t(pages) * uint64_t(page));
  // The step to best is at exactly 32 GiB: one byte less is still standard. A memory of 0 gives
  // standard too.
  const struct {
    uint64_t memory;
    const char* tier;
  } memories[] = {{0, "standard"},           {8ull << 30, "standard"},        {16ull << 30, "standard"},
                  {24ull << 30, "standard"}, {(32ull << 30) - 1, "standard"}, {32ull << 30, "best"},
                  {64ull << 30, "best"}};
  for (const auto& m : memories) {
    SCOPED_TRACE(m.memory);
    EXPECT_EQ(SharedSettings::defaultLookDetail(m.memory), m.tier);
  }
}

TEST_F(SettingsFixture, TheOpenRouterModelAndLookingAutomaticallyFallBackWhenUnsetOrOfAnotherKind) {
  EXPECT_EQ(SharedSettings::lookOpenRouterVersion(), "google/gemini-3.1-flash-lite");
  shared->set(SharedSettings::IndexKey::openRouterVersion, std::string("someone/else-9"));
  EXPECT_EQ(SharedSettings::lookOpenRouterVersion(), "someone/else-9");
  // The key exists but holds an integer, so the default version is used and the number isn't
  // turned into text.
  shared->set(SharedSettings::IndexKey::openRouterVersion, std::int64_t{3});
  EXPECT_EQ(SharedSettings::lookOpenRouterVersion(), "google/gemini-3.1-flash-lite");

  EXPECT_TRUE(SharedSettings::lookAutomatically());
  shared->set(SharedSettings::IndexKey::automatic, false);
  EXPECT_FALSE(SharedSettings::lookAutomatically());
  // Another process's write reaches the next read: nothing is cached.
  SettingsStore(dir / "shared.json").set("lookAutomatically", true);
  EXPECT_TRUE(SharedSettings::lookAutomatically());
  // The text "no" isn't read as false. Being of another kind it counts as unset, and the default
  // is true.
  shared->set(SharedSettings::IndexKey::automatic, std::string("no"));
  EXPECT_TRUE(SharedSettings::lookAutomatically());

  const auto& versions = SharedSettings::lookOpenRouterVersions;
  // Entries are checked by position, so inserting or reordering versions makes these fail even
  // when no entry is lost.
  EXPECT_EQ(versions[3].id, "anthropic/claude-haiku-5.5");
  EXPECT_EQ(versions[4].name, "GPT-5.4 Mini");
  const auto& tiers = SharedSettings::lookDetails();
  ASSERT_EQ(tiers.size(), 3u);
  EXPECT_EQ(tiers[0].repo, "mlx-community/Qwen2.5-VL-3B-Instruct-4bit");
  EXPECT_EQ(tiers[1].label, "Standard · 5.8 GB");
  // 34359738368 is 32 × 2^30, the same limit at which the default tier above changes to best.
  EXPECT_EQ(tiers[2].minimumMemory, 34359738368ull);
  EXPECT_EQ(tiers[2].bytes, 18270000000);
}

// No fixture here, so SharedSettings still has its own default store. The first half checks how
// the folder is chosen in this process; the second follows the folder's life from first read to
// exit in a child process.
TEST(SharedSettingsFolder, TestModeUsesAPrivateTemporaryFolderMadeByTheFirstWrite) {
  ASSERT_STREQ(std::getenv("KORVESSAN_TESTING"), "1");
  unsetenv("KORVESSAN_CONFIG_DIR");
  fs::path f = SharedSettings::folder();
  EXPECT_EQ(f.parent_path(), KorvessanPaths::temporaryFolder());
  // Repeated calls must agree, or a value could be written to one folder and looked for in
  // another.
  EXPECT_EQ(SharedSettings::folder(), f);
  // The variable is consulted on every call, not only the first: the folder changes as soon as it
  // is set.
  setenv("KORVESSAN_CONFIG_DIR", "/somewhere/else", 1);
  EXPECT_EQ(SharedSettings::folder(), fs::path("/somewhere/else"));
  unsetenv("KORVESSAN_CONFIG_DIR");

  // A process of its own, as this one's folder may already hold another
  // suite's writes: reading makes nothing, the first write makes the folder,
  // and the process's end removes it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from its start: it finds the parent's name for the report.
  const char* given = std::getenv("KORVESSAN_SETTINGS_FOLDER_REPORT");
  // The name contains the parent's process id. The child has another id and would make up a
  // different name, so it takes the path from the variable set below.
  const fs::path report =
      given ? fs::path(given) : fs::path(::testing::TempDir()) / ("settings-folder-" + std::to_string(::getpid()));
  setenv("KORVESSAN_SETTINGS_FOLDER_REPORT", report.c_str(), 1);
  // The child can't hand values back through memory, so it writes its folder's path to the report
  // and gives the verdict in its exit code: 0 only if the read made no folder and the write did.
  // It leaves with std::exit, not _exit, because the exit handlers must run for the folder to be
  // removed.
  EXPECT_EXIT(
      {
        unsetenv("KORVESSAN_CONFIG_DIR");
        const fs::path own = SharedSettings::folder();
        (void)SharedSettings::defaults()->text("someKey");
        const bool madeByRead = fs::exists(own);
        SharedSettings::defaults()->set("someKey", std::string("v"));
        const bool madeByWrite = fs::is_directory(own);
        std::ofstream(report) << own.string();
        std::exit(!madeByRead && madeByWrite ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(report);
  std::string own((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(report);
  unsetenv("KORVESSAN_SETTINGS_FOLDER_REPORT");
  // An empty report would mean the child never got as far as writing it, and the checks below
  // would then say nothing about its folder.
  ASSERT_FALSE(own.empty());
  // Each process has a folder of its own, so the child's removal at exit can't take away this
  // one's.
  EXPECT_NE(fs::path(own), f);
  EXPECT_FALSE(fs::exists(own));
}

}  // namespace
