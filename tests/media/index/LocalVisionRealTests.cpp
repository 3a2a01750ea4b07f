// The vision helper for real: describe.py under mlx-vlm from the build
// folder's environment, on the smallest describing model the hub serves,
// shown photographs that scikit-image ships.

#include "media/HubModels.hpp"
#include "media/index/LocalVisionHelper.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "support/TestPaths.hpp"

namespace korvessan {
namespace {

namespace fs = std::filesystem;

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

struct LocalVisionReal : ::testing::Test {
  std::shared_ptr<LocalVisionHelper> helper;
  fs::path photos;

  void SetUp() override {
    auto env = testing::pythonEnvironment();
    if (!env) FAIL() << "The build folder's Python environment isn't there; scripts/install-deps makes it.";
    const testing::HubModel& model = testing::smallVisionModel();
    if (model.model.empty()) GTEST_SKIP() << model.reason;
    for (const fs::path& dir : fs::directory_iterator(*env / "lib"))
      if (fs::exists(dir / "site-packages/skimage/data")) photos = dir / "site-packages/skimage/data";
    ASSERT_TRUE(fs::exists(photos / "chelsea.png")) << "scikit-image's photographs aren't in " << photos;
    helper = std::make_shared<LocalVisionHelper>(model.model, *env / "bin/python3",
                                                 fs::path(KORVESSAN_SOURCE_DIR) / "resources/Vision/describe.py");
  }
  void TearDown() override {
    if (helper) helper->stop();
  }
};

// A cat on a rug, and a cup of coffee on a saucer: the replies name them,
// one request alone and two in one batch.
TEST_F(LocalVisionReal, RepliesNameWhatThePhotographsShow) {
  helper->start();
  EXPECT_TRUE(helper->isRunning());
  const std::string one =
      helper->ask({photos / "chelsea.png"}, "What animal is in this picture? Answer in one word.", 20);
  EXPECT_NE(lowered(one).find("cat"), std::string::npos) << one;

  const std::vector<std::string> two =
      helper->askBatch({{photos / "chelsea.png", "Describe this picture in one sentence."},
                        {photos / "coffee.png", "Describe this picture in one sentence."}},
                       40);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NE(lowered(two[0]).find("cat"), std::string::npos) << two[0];
  const std::string cup = lowered(two[1]);
  EXPECT_TRUE(cup.find("cup") != std::string::npos || cup.find("coffee") != std::string::npos ||
              cup.find("tea") != std::string::npos)
      << two[1];
}

}  // namespace
}  // namespace korvessan
