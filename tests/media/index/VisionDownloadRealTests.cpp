// The download of a model tier for real: the interpreter found in its uv
// tool folder (the build folder's Python), and every file of a small
// repository the hub serves fetched by our own client into a cache of the
// test's own.

#include "core/KorvessanError.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/HubModels.hpp"
#include "media/index/VisionHelper.hpp"
#include "support/TestFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;

// facebook/dinov2-small: its config, preprocessor settings, card and one
// safetensors file of 88 MB.
constexpr const char* smallRepo = "facebook/dinov2-small";

struct VisionDownloadReal : ::testing::Test {
  TestFolder folder;
  std::optional<ScopedEnv> uv, hub;
  SharedSettings::LookDetail tier{"small", "DINOv2 small", smallRepo, "Small · 88 MB", 88'300'000, 0};

  void SetUp() override {
    auto env = testing::pythonEnvironment();
    if (!env) FAIL() << "The build folder's Python environment isn't there; scripts/install-deps makes it.";
    // A tool's environment as uv lays it out: the environment's own folder
    // under the tool's name, so its interpreter finds its packages.
    const fs::path tools = folder / "uv-tools";
    fs::create_directories(tools);
    fs::create_directory_symlink(*env, tools / "mlx-vlm");
    uv.emplace("UV_TOOL_DIR", tools.string());
    hub.emplace("HF_HUB_CACHE", (folder / "hub").string());
    VisionHelper::forget();
  }
  void TearDown() override { VisionHelper::forget(); }

  std::vector<std::string> incomplete() {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(VisionHelper::hubCache() / "models--facebook--dinov2-small/blobs", ec), end;
         !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".incomplete") out.push_back(it->path().filename().string());
    return out;
  }
};

TEST_F(VisionDownloadReal, ATierArrivesWholeWithItsProgress) {
  ASSERT_EQ(VisionHelper::status(tier), VisionHelper::Status::notDownloaded);
  std::mutex m;
  std::vector<double> seen;
  VisionHelper::download(tier, [&](double f) {
    std::lock_guard guard(m);
    seen.push_back(f);
  });
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.back(), 1.0);
  for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_LE(seen[i], 0.99);
  EXPECT_TRUE(VisionHelper::isDownloaded(smallRepo));
  EXPECT_EQ(VisionHelper::status(tier), VisionHelper::Status::downloaded);
  EXPECT_GT(VisionHelper::downloadedBytes(smallRepo), 80'000'000);
  EXPECT_TRUE(incomplete().empty());

  // A cancel that finds every file already here is no cancel: the tier is
  // whole and said to be, as its status says.
  std::stop_source stop;
  EXPECT_NO_THROW(VisionHelper::download(
      tier, [&](double) { stop.request_stop(); }, stop.get_token()));
  EXPECT_EQ(VisionHelper::status(tier), VisionHelper::Status::downloaded);

  // More memory than this computer has: the tier says so, whole as it is.
  SharedSettings::LookDetail large = tier;
  large.minimumMemory = SharedSettings::physicalMemory() + 1;
  EXPECT_EQ(VisionHelper::status(large), VisionHelper::Status::needsMemory);
}

// A cancel leaves what had arrived in the cache, which doesn't count as the
// model; the next download counts every byte that arrived as done (its
// first report, as every report before the end, at most 0.99), goes on from
// them, and leaves no part behind.
TEST_F(VisionDownloadReal, ACancelLeavesPartsThatTheNextDownloadCounts) {
  // Cancelled once a watcher sees more than a megabyte arrived; a download
  // the hub served whole before that is begun again from an empty cache.
  std::optional<KorvessanError> failure;
  for (int attempt = 0; attempt < 5 && !failure; ++attempt) {
    fs::remove_all(VisionHelper::hubCache());
    std::stop_source stop;
    std::atomic<bool> ended = false;
    std::thread watcher([&] {
      while (!ended && VisionHelper::downloadedBytes(smallRepo) <= 1'000'000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      stop.request_stop();
    });
    try {
      VisionHelper::download(tier, {}, stop.get_token());
    } catch (const KorvessanError& e) {
      failure = e;
    }
    ended = true;
    watcher.join();
  }
  ASSERT_TRUE(failure) << "every download ended before it could be cancelled";
  EXPECT_EQ(failure->code(), "cancelled");
  const int64_t left = VisionHelper::downloadedBytes(smallRepo);
  EXPECT_GT(left, 1'000'000);
  EXPECT_FALSE(VisionHelper::isDownloaded(smallRepo));

  std::vector<double> seen;
  VisionHelper::download(tier, [&](double f) { seen.push_back(f); });
  ASSERT_FALSE(seen.empty());
  EXPECT_NEAR(seen.front(), std::min(0.99, double(left) / double(tier.bytes)), 0.001);
  // No byte counted twice: the cache holds the model once.
  EXPECT_LT(VisionHelper::downloadedBytes(smallRepo), tier.bytes * 21 / 20);
  EXPECT_EQ(seen.back(), 1.0);
  EXPECT_TRUE(VisionHelper::isDownloaded(smallRepo));
  // The parts the stopped run left are gone once the files arrived whole.
  EXPECT_TRUE(incomplete().empty());
}

TEST_F(VisionDownloadReal, ARepositoryTheHubDoesntServeIsAFailure) {
  SharedSettings::LookDetail missing = tier;
  missing.repo = "korvessan-tests/no-such-model";
  std::vector<double> seen;
  try {
    VisionHelper::download(missing, [&](double f) { seen.push_back(f); });
    ADD_FAILURE() << "a repository the hub doesn't have downloaded";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "download_failed");
    // The hub's answer said as such, not huggingface_hub's last words about the connection.
    EXPECT_EQ(e.message(),
              "The download stopped. korvessan-tests/no-such-model isn\u2019t available from the model hub.");
  }
  for (double f : seen) EXPECT_LE(f, 0.99);
  EXPECT_FALSE(VisionHelper::isDownloaded(missing.repo));
}

}  // namespace
}  // namespace korvessan
