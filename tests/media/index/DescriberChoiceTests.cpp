/*
 * Checks the choice of a describer on two levels. Made-up facts go through DescriberSources
 * closures into chooseDescriber, so refusals, downloads and the facts read can be checked case by
 * case without touching settings or disk. chosenDescriber is then run against this process's
 * environment, stored settings and a temporary home. Both hand back a DescriberChoice, whose
 * describer, skip reason and tier to download are compared. The second group works on process-wide
 * state, so its fixture must put that state in order before each test.
 */
#include "media/index/DescriberChoice.hpp"
#include "media/index/VisionHelper.hpp"

#include "core/made/Overrides.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/index/LocalDescriber.hpp"
#include "media/index/OpenRouterDescriber.hpp"
#include "media/made/MadeProcessing.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace korvessan::FootageIndexer {
namespace {

namespace fs = std::filesystem;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;

// A describer that only says who made it.
struct Made : ShotDescriber {
  explicit Made(std::string label_) : label(std::move(label_)) {}
  std::string engine() const override { return label; }
  int64_t concurrency() const override { return 1; }
  DescribeResult describe(const DescribeRequest&) override { return {}; }
  std::string label;
};

// The facts one choice is made from; each source notes that it was read.
struct Facts {
  // Left untouched, these values lead to the local describer with nothing to download, so a case
  // sets only the facts it is about.
  std::optional<std::string> override;
  bool openRouter = false;
  bool key = true;
  SharedSettings::LookDetail tier = SharedSettings::lookDetails()[1];
  VisionHelper::Status status = VisionHelper::Status::downloaded;
  int64_t free = 100'000'000'000;
  int64_t downloaded = 0;
  std::vector<std::string> read;

  // The closures hold this object by pointer and read its fields when called, so the Facts must
  // stay alive and in place for as long as the sources are used.
  DescriberSources sources() {
    DescriberSources s;
    s.lookOverride = [this] {
      note("override");
      return override;
    };
    s.openRouterEngine = [this] {
      note("engine");
      return openRouter;
    };
    s.hasKey = [this] {
      note("key");
      return key;
    };
    s.openRouterVersion = [this] {
      note("version");
      return std::string("google/gemini-3.1-flash-lite");
    };
    s.lookDetail = [this] {
      note("detail");
      return tier;
    };
    s.status = [this](const SharedSettings::LookDetail&) {
      note("status");
      return status;
    };
    s.freeBytes = [this] {
      note("free");
      return free;
    };
    s.volumeName = [this] {
      note("volume");
      return std::string("this computer");
    };
    s.downloadedBytes = [this](const std::string&) {
      note("downloaded");
      return downloaded;
    };
    // The two makers note nothing: the read list holds facts that were consulted, not describers
    // that were built.
    s.openRouter = [](const std::string& version) -> std::shared_ptr<ShotDescriber> {
      return std::make_shared<Made>("OpenRouter · " + version);
    };
    s.local = [](const std::string& repo) -> std::shared_ptr<ShotDescriber> {
      return std::make_shared<Made>("mlx-vlm · " + repo);
    };
    return s;
  }
  void note(const std::string& what) { read.push_back(what); }
};

TEST(DescriberChoice, EachEngineAndEachRefusal) {
  const SharedSettings::LookDetail standard = SharedSettings::lookDetails()[1];
  const SharedSettings::LookDetail best = SharedSettings::lookDetails()[2];
  // What is left to fetch once 1 GB of the standard tier is already on disk, as the two space
  // cases below suppose.
  const int64_t missing = standard.bytes - 1'000'000'000;
  // The expected engine and the expected skip reason exclude each other: a refusal has only the
  // reason, a choice only the engine.
  struct Case {
    const char* name;
    std::function<void(Facts&)> set;
    std::optional<std::string> engine;
    std::optional<std::string> skipped;
    bool download = false;
  };
  const std::vector<Case> cases = {
      {"off for this process, whatever else holds",
       [](Facts& f) {
         // OpenRouter is switched on as well, to show that the override wins over an engine that
         // would otherwise be taken.
         f.override = "none";
         f.openRouter = true;
       },
       std::nullopt, "Descriptions are off for this process."},
      {"only the exact word turns them off",
       [](Facts& f) {
         // The word is compared with its case, so this value falls through to the engine setting.
         f.override = "NONE";
         f.openRouter = true;
       },
       "OpenRouter · google/gemini-3.1-flash-lite", std::nullopt},
      {"OpenRouter without a key",
       [](Facts& f) {
         f.openRouter = true;
         f.key = false;
       },
       std::nullopt, "Add an OpenRouter key in Settings › Engines."},
      {"no interpreter with mlx-vlm", [](Facts& f) { f.status = VisionHelper::Status::noPython; }, std::nullopt,
       std::string(VisionHelper::notInstalled)},
      {"too little memory for the tier",
       [&](Facts& f) {
         // The tier is changed along with the status because the refusal names the tier and its
         // memory need.
         f.tier = best;
         f.status = VisionHelper::Status::needsMemory;
       },
       std::nullopt, "Qwen3-VL 30B-A3B needs 32 GB of memory or more."},
      {"the tier is here", [](Facts&) {}, "mlx-vlm · mlx-community/Qwen3-VL-8B-Instruct-4bit", std::nullopt},
      {"room for exactly the rest and the margin",
       [&](Facts& f) {
         // The margin is 2 GB on top of what is still to fetch. With about 4.8 GB of a 5.8 GB tier
         // missing, about 6.8 GB free is just enough, and equality counts as enough.
         f.status = VisionHelper::Status::notDownloaded;
         f.downloaded = 1'000'000'000;
         f.free = missing + 2'000'000'000;
       },
       "mlx-vlm · mlx-community/Qwen3-VL-8B-Instruct-4bit", std::nullopt, true},
      {"one byte short, and the whole size said",
       [&](Facts& f) {
         // One byte under the same limit turns the download into a refusal. The text gives the
         // free space and the tier's full size, not the smaller rest that was used in the sum.
         f.status = VisionHelper::Status::notDownloaded;
         f.downloaded = 1'000'000'000;
         f.free = missing + 2'000'000'000 - 1;
       },
       std::nullopt,
       "Only " + MadeProcessing::formatFileSize(missing + 2'000'000'000 - 1) +
           " free on this computer. Qwen3-VL 8B needs 5.8 GB."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Facts facts;
    c.set(facts);
    DescriberChoice choice = chooseDescriber(facts.sources());
    // A refusal leaves the describer null, so the engine is asked for only when there is one.
    EXPECT_EQ(choice.describer ? std::optional(choice.describer->engine()) : std::nullopt, c.engine);
    EXPECT_EQ(choice.skipped, c.skipped);
    // Comparing with the standard tier is enough, because the case that expects a download keeps
    // the default tier.
    EXPECT_EQ(choice.download, c.download ? std::optional(standard) : std::nullopt);
  }

  // What isn't needed isn't read: no files for OpenRouter, no space for a tier that's here.
  Facts off;
  off.override = "none";
  chooseDescriber(off.sources());
  EXPECT_EQ(off.read, (std::vector<std::string>{"override"}));
  Facts here;
  chooseDescriber(here.sources());
  // The whole list is compared, so the order of the reads counts too, and a source read twice
  // would fail. The key isn't consulted for the local engine.
  EXPECT_EQ(here.read, (std::vector<std::string>{"override", "engine", "detail", "status"}));
}

// The choice as the index job makes it, from this process's settings and files.
struct RealChoice : ::testing::Test {
  // Declared first because later members build their paths from it, and so destroyed last, after
  // the environment scopes have ended.
  TestFolder folder;
  ScopedEnv home{"HOME", (folder / "home").string()};
  ScopedEnv data{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv uv{"UV_TOOL_DIR", std::nullopt};
  // Only the two system directories remain, so tools installed elsewhere on the machine can't be
  // found through PATH.
  ScopedEnv path{"PATH", "/usr/bin:/bin"};
  ScopedEnv hub{"HF_HUB_CACHE", (folder / "hub").string()};
  ScopedEnv engine{"KORVESSAN_LOOK_ENGINE", std::nullopt};
  ScopedEnv detail{"KORVESSAN_LOOK_DETAIL", std::nullopt};
  ScopedEnv key{"KORVESSAN_OPENROUTER_KEY", std::nullopt};
  // A key service of its own, so no stored key is ever found.
  OpenRouter::OverridesScope noKey{
      OpenRouter::Overrides{.service = "app.korvessan.test-" + folder.path().filename().string()}};

  // Resets what the scoped members don't cover. One test stores lookEngine in the default settings
  // and leaves it there, so it is removed here before the next one starts.
  void SetUp() override {
    VisionHelper::forget();
    describerOverride = nullptr;
    SharedSettings::defaults()->remove("lookEngine");
  }
  void TearDown() override { describerOverride = nullptr; }
  void interpreter() {
    fs::path python = folder / "home/.local/bin/python3";
    fs::create_directories(python.parent_path());
    std::ofstream(python) << "#!/bin/sh\nexit 0\n";
    ::chmod(python.c_str(), 0755);
  }
};

TEST_F(RealChoice, TheOverrideIsTakenWithoutChecks) {
  // The environment says "none" throughout, so the first choice below can only come from
  // describerOverride, and clearing that brings the refusal back.
  ScopedEnv off("KORVESSAN_LOOK_ENGINE", "none");
  auto mine = std::make_shared<Made>("mine");
  // The closure refers to a local variable, so it must be cleared before this test returns.
  describerOverride = [&] { return DescriberChoice{mine, std::nullopt, SharedSettings::lookDetails()[0]}; };
  DescriberChoice choice = chosenDescriber();
  EXPECT_EQ(choice.describer, mine);
  EXPECT_EQ(choice.download, SharedSettings::lookDetails()[0]);
  describerOverride = nullptr;
  EXPECT_EQ(chosenDescriber().skipped, "Descriptions are off for this process.");
}

TEST_F(RealChoice, RefusalsFromTheSettingsKeyAndInterpreter) {
  {
    // Confined to a block so that the variable is gone again when the stored setting is tried
    // next.
    ScopedEnv routed("KORVESSAN_LOOK_ENGINE", "openRouter");
    DescriberChoice choice = chosenDescriber();
    EXPECT_FALSE(choice.describer);
    EXPECT_EQ(choice.skipped, "Add an OpenRouter key in Settings › Engines.");
  }
  // The stored engine counts when the environment names none.
  SharedSettings::defaults()->set("lookEngine", std::string("openRouter"));
  EXPECT_EQ(chosenDescriber().skipped, "Add an OpenRouter key in Settings › Engines.");
  {
    // With a key, whatever the override says short of "none".
    ScopedEnv shouted("KORVESSAN_LOOK_ENGINE", "NONE");
    // Starts from the overrides in force, so the fixture's own key service is kept and only a key
    // is added.
    OpenRouter::Overrides withKey = OpenRouter::overrides();
    withKey.key = "sk-test";
    OpenRouter::OverridesScope keyed(withKey);
    DescriberChoice choice = chosenDescriber();
    auto routed = std::dynamic_pointer_cast<OpenRouterDescriber>(choice.describer);
    ASSERT_TRUE(routed);
    EXPECT_EQ(routed->version, "google/gemini-3.1-flash-lite");
    // The chosen describer carries no key of its own, although one is in force through the
    // overrides.
    EXPECT_EQ(routed->key, std::nullopt);
    EXPECT_EQ(routed->engine(), "OpenRouter · google/gemini-3.1-flash-lite");
    EXPECT_EQ(choice.skipped, std::nullopt);
    EXPECT_EQ(choice.download, std::nullopt);
  }
  // The environment outranks the stored openRouter, which is still set. This test never calls
  // interpreter(), so the local engine is refused.
  ScopedEnv local("KORVESSAN_LOOK_ENGINE", "thisMac");
  EXPECT_EQ(chosenDescriber().skipped, std::string(VisionHelper::notInstalled));
}

TEST_F(RealChoice, TheLocalModelWithItsDownloadOrWithout) {
  interpreter();
  // A roomy memory file system for the cache, however full the disk is.
  fs::path roomy = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  // mkdtemp writes the final name over the X's in place, so from the next line on this string is
  // the folder's real path.
  std::string pattern = (roomy / "korvessan-hub-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  // Removes the folder however the test ends, including the early return of a failed ASSERT.
  struct Gone {
    fs::path path;
    ~Gone() { fs::remove_all(path); }
  } gone{pattern};
  // Takes the place of the fixture's cache path for the rest of the test. The folder is empty, so
  // no tier is there yet.
  ScopedEnv cache("HF_HUB_CACHE", pattern);
  {
    ScopedEnv best("KORVESSAN_LOOK_DETAIL", "best");
    DescriberChoice choice = chosenDescriber();
    // The outcome depends on the machine. Below 32 GiB the refusal is certain; above it, free
    // space decides, so either a describer or a reason will do.
    if (SharedSettings::physicalMemory() < (32ull << 30))
      EXPECT_EQ(choice.skipped, "Qwen3-VL 30B-A3B needs 32 GB of memory or more.");
    else
      EXPECT_TRUE(choice.describer || choice.skipped);
  }
  ScopedEnv quick("KORVESSAN_LOOK_DETAIL", "quick");
  const SharedSettings::LookDetail tier = SharedSettings::lookDetails()[0];
  DescriberChoice choice = chosenDescriber();
  ASSERT_TRUE(choice.describer);
  EXPECT_TRUE(std::dynamic_pointer_cast<LocalDescriber>(choice.describer));
  EXPECT_EQ(choice.describer->engine(), "mlx-vlm · mlx-community/Qwen2.5-VL-3B-Instruct-4bit");
  // With an empty cache the choice still gives a describer, and names the tier that has to be
  // fetched first.
  EXPECT_EQ(choice.download, tier);
  EXPECT_EQ(choice.skipped, std::nullopt);

  // The hub cache names a model's folder after its repository, with "models--" in front and the
  // slash written as two dashes. A config and a one-byte weights file are enough here for the tier
  // to count as downloaded.
  fs::path snapshot = fs::path(pattern) / "models--mlx-community--Qwen2.5-VL-3B-Instruct-4bit/snapshots/main";
  fs::create_directories(snapshot);
  std::ofstream(snapshot / "config.json") << "{}";
  std::ofstream(snapshot / "model.safetensors") << "w";
  choice = chosenDescriber();
  ASSERT_TRUE(choice.describer);
  EXPECT_EQ(choice.download, std::nullopt);
}

}  // namespace
}  // namespace korvessan::FootageIndexer
