/*
 * Renders the built-in transition shaders on a tiny surface and compares the pixels read back with
 * what the start, middle or end should show. The fixture takes each shader's parameter defaults
 * from the edit catalogue and passes them as a plain list after the progress value. Names and
 * order must therefore agree between shader source and catalogue, which the first test checks
 * without rendering.
 */
#include "core/edit/catalogue/EditCatalog.hpp"
#include "core/edit/catalogue/ShaderHeader.hpp"
#include "media/render/gl/GLDevice.hpp"
#include "media/render/shaders/BuiltInTransitions.hpp"
#include "media/render/shaders/ShaderProgram.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

// The row strings below hold 8 times 4 letters and are indexed with these sizes, so a change here
// means redrawing them.
constexpr int TransitionWidth = 8, TransitionHeight = 4;

TEST(BuiltInTransitions, HeadersMatchTheCatalogue) {
  for (const EditCatalog::BuiltInTransition& t : EditCatalog::builtInTransitions()) {
    SCOPED_TRACE(t.name);
    std::optional<std::string> source = BuiltInTransitions::source(t.name);
    ASSERT_TRUE(source);
    std::vector<ShaderParam> declared = ShaderHeader::params(*source);
    // Sizes must agree before the loop, which uses one index for both lists; this also makes the
    // order of the parameters count.
    ASSERT_EQ(declared.size(), t.params.size());
    for (size_t i = 0; i < declared.size(); ++i) {
      EXPECT_EQ(declared[i].name, t.params[i].name);
      EXPECT_EQ(declared[i].min, t.params[i].min);
      EXPECT_EQ(declared[i].max, t.params[i].max);
      EXPECT_EQ(declared[i].defaultValue, t.params[i].defaultValue);
    }
  }
  // Lookup minds upper and lower case, and a name without a shader gives an empty result.
  EXPECT_FALSE(BuiltInTransitions::source("Push"));
  EXPECT_FALSE(BuiltInTransitions::source("dissolve"));
}

class BuiltInTransitionTest : public ::testing::Test {
protected:
  // Progress, then each parameter's default.
  std::vector<float> values(const std::string& name, float progress) {
    std::vector<float> out{progress};
    // Relies on the name being in the catalogue and on each parameter having a default that reads
    // as a float.
    for (const auto& p : EditCatalog::builtInTransition(name)->params) out.push_back(p.defaultValue->get<float>());
    return out;
  }
  // Compiles the shader anew on each call; a is the old shot and b the new one. The result holds
  // four floats per pixel.
  std::vector<float> run(const std::string& name, float progress, const GLImage& a, const GLImage& b) {
    auto program = ShaderProgram::compile(*BuiltInTransitions::source(name), ShaderKind::transition);
    return program->apply(filters, a, &b, values(name, progress)).floats();
  }

  // GL work needs the device, so it is declared first: members are built in this order and
  // destroyed in reverse, the images before filters and device.
  GLDevice device;
  Filters filters{TransitionWidth, TransitionHeight};
  GLImage red = filters.color({1, 0, 0, 1}), blue = filters.color({0, 0, 1, 1});
};

TEST_F(BuiltInTransitionTest, PushSlideWipeAndIrisPixels) {
  // 'o' the old shot (red), 'n' the new (blue); rows from the bottom.
  struct Case {
    const char* name;
    float progress;
    const char* rows;  // H rows of W letters, bottom first; '?' for an edge pixel left unchecked
  };
  // Flat colours can't show whether the old shot moves along, so push and slide expect the same
  // rows. The unchecked pixels of wipe and iris lie along the border between the shots, where the
  // two may blend.
  const std::vector<Case> cases = {
      {"push", 0,
       "oooooooo"
       "oooooooo"
       "oooooooo"
       "oooooooo"},
      {"push", 0.5f,
       "oooonnnn"
       "oooonnnn"
       "oooonnnn"
       "oooonnnn"},
      {"push", 1,
       "nnnnnnnn"
       "nnnnnnnn"
       "nnnnnnnn"
       "nnnnnnnn"},
      {"slide", 0,
       "oooooooo"
       "oooooooo"
       "oooooooo"
       "oooooooo"},
      {"slide", 0.5f,
       "oooonnnn"
       "oooonnnn"
       "oooonnnn"
       "oooonnnn"},
      {"slide", 1,
       "nnnnnnnn"
       "nnnnnnnn"
       "nnnnnnnn"
       "nnnnnnnn"},
      {"wipe", 0,
       "oooooooo"
       "oooooooo"
       "oooooooo"
       "oooooooo"},
      {"wipe", 0.5f,
       "nnn??ooo"
       "nnn??ooo"
       "nnn??ooo"
       "nnn??ooo"},
      {"wipe", 1,
       "nnnnnnnn"
       "nnnnnnnn"
       "nnnnnnnn"
       "nnnnnnnn"},
      {"iris", 0,
       "oooooooo"
       "oooooooo"
       "oooooooo"
       "oooooooo"},
      {"iris", 0.5f,
       "o??????o"
       "??nnnn??"
       "??nnnn??"
       "o??????o"},
      {"iris", 1,
       "nnnnnnnn"
       "nnnnnnnn"
       "nnnnnnnn"
       "nnnnnnnn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.progress));
    std::vector<float> out = run(c.name, c.progress, red, blue);
    for (int i = 0; i < TransitionWidth * TransitionHeight; ++i) {
      // Letter i stands for column i % 8 and row i / 8. In the wipe at 0.5, i = 13 is column 5 of
      // row 1, an 'o', so red must be 1 and blue 0.
      char want = c.rows[i];
      if (want == '?') continue;
      EXPECT_NEAR(out[i * 4], want == 'o' ? 1 : 0, 1e-3)
          << "pixel " << i % TransitionWidth << "," << i / TransitionWidth;
      EXPECT_NEAR(out[i * 4 + 2], want == 'n' ? 1 : 0, 1e-3)
          << "pixel " << i % TransitionWidth << "," << i / TransitionWidth;
    }
  }
}

TEST_F(BuiltInTransitionTest, WhipAndZoomAreSharpAtTheirEnds) {
  // Squares one pixel wide make any leftover blur or shift visible: sampling between two pixels
  // would mix black and white into grey. The second picture differs in colour and square size, so
  // neither can pass for the other.
  GLImage old = filters.checkerboard({0, 0}, {1, 1, 1, 1}, {0, 0, 0, 1}, 1);
  GLImage next = filters.checkerboard({0, 0}, {0, 0, 1, 1}, {1, 1, 0, 1}, 2);
  // The inputs are read back as the reference, so the test needs no knowledge of where the pattern
  // starts.
  std::vector<float> oldPixels = old.floats(), nextPixels = next.floats();
  for (const char* name : {"whip", "zoom"}) {
    SCOPED_TRACE(name);
    std::vector<float> start = run(name, 0, old, next), end = run(name, 1, old, next);
    for (size_t i = 0; i < start.size(); ++i) {
      EXPECT_NEAR(start[i], oldPixels[i], 1e-3) << i;
      EXPECT_NEAR(end[i], nextPixels[i], 1e-3) << i;
    }
  }
}

}  // namespace
}  // namespace korvessan
