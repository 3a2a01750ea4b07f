/*
 * Runs compiled shaders over a small float image and compares the floats that come back with the
 * same arithmetic done on the CPU, then checks what a failed compile reports and what the cache
 * keeps. The fixture supplies the device, the filters and the input image that the drawing tests
 * share. Values reach a shader as one flat list of floats, in header order, with progress in front
 * for a transition.
 */
#include "core/KorvessanError.hpp"
#include "media/render/gl/GLDevice.hpp"
#include "media/render/shaders/ShaderCache.hpp"
#include "media/render/shaders/ShaderProgram.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

constexpr int ProgramWidth = 4, ProgramHeight = 2;

class ShaderProgramTest : public ::testing::Test {
protected:
  // Members are built in this order and destroyed in reverse, so the device has to stay first: the
  // filters and the image need it for their whole lives. The pixels must also stay above the image
  // made from them.
  GLDevice device;
  Filters filters{ProgramWidth, ProgramHeight};
  const float fromPixels[ProgramWidth * ProgramHeight * 4] = {
      0.5f, 0.25f, 0.125f, 1, 1, 1,    1,    1, 0, 0, 0, 0, 0.25f, 0.5f, 0.5f, 0.5f,
      0.2f, 0.4f,  0.6f,   1, 0, 0.5f, 0.5f, 1, 1, 0, 0, 1, 0,     0,    1,    1};
  GLImage from = GLImage::fromFloats(ProgramWidth, ProgramHeight, fromPixels);
};

TEST_F(ShaderProgramTest, RunsAnEffectWithItsParameterFloats) {
  auto warm = ShaderProgram::compile(
      "// korvessan: param amount 0 1 0.5\n"
      "// korvessan: param tint color #FF8800\n"
      "stitchable vec4 effect(Pixel s, float amount, vec3 tint, Destination dest) {\n"
      "  return vec4(mix(s.rgb, s.rgb * tint, amount), s.a);\n"
      "}\n",
      ShaderKind::effect);
  // Amount takes one float and tint three. The green of 0.5 differs from the header's default, so
  // a program that ignored these floats would fail.
  std::vector<float> out = warm->apply(filters, from, nullptr, {0.5f, 1.f, 0.5f, 0.f}).floats();
  const float tint[3] = {1, 0.5f, 0};
  for (int i = 0; i < ProgramWidth * ProgramHeight; ++i)
    for (int c = 0; c < 4; ++c) {
      float s = fromPixels[i * 4 + c];
      // Alpha passes through untouched. The first pixel's green: 0.25 + (0.25 * 0.5 - 0.25) * 0.5
      // = 0.1875.
      float expected = c == 3 ? s : s + (s * tint[c] - s) * 0.5f;
      EXPECT_NEAR(out[i * 4 + c], expected, 1e-3) << i << "," << c;
    }
}

TEST_F(ShaderProgramTest, RunsATransitionWithItsProgressFirst) {
  // With the second image all zeros, a quarter of the way through leaves three quarters of the
  // first: 0.5 becomes 0.375. Swapped images would leave only a quarter.
  const float toPixels[ProgramWidth * ProgramHeight * 4] = {};
  GLImage to = GLImage::fromFloats(ProgramWidth, ProgramHeight, toPixels);
  auto fade = ShaderProgram::compile(
      "stitchable vec4 transition(Sampler from, Sampler to, float progress, Destination dest) {\n"
      "  vec2 uv = kv_uv(from, dest);\n"
      "  return mix(kv_at(from, uv), kv_at(to, uv), progress);\n"
      "}\n",
      ShaderKind::transition);
  EXPECT_EQ(fade->key().rfind("transition:", 0), 0u);
  std::vector<float> out = fade->apply(filters, from, &to, {0.25f}).floats();
  for (int i = 0; i < ProgramWidth * ProgramHeight * 4; ++i) EXPECT_NEAR(out[i], fromPixels[i] * 0.75f, 1e-3) << i;
}

TEST_F(ShaderProgramTest, CompilerErrorsNameTheAuthorsLines) {
  try {
    ShaderProgram::compile(
        "// korvessan: param amount 0 1 0.5\n"
        "stitchable vec4 effect(Pixel s, float amount) {\n"
        "  return s * undefinedThing;\n"
        "}\n",
        ShaderKind::effect);
    ADD_FAILURE() << "compiled";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "shader_invalid");
    EXPECT_EQ(e.message().rfind("The shader doesn't compile:\nline 3:", 0), 0u) << e.message();
  }
}

TEST_F(ShaderProgramTest, TheCacheCompilesOnceAndKeepsAFailure) {
  ShaderCache cache;
  const std::string plain = "stitchable vec4 effect(Pixel s, Destination dest) { return s; }\n";
  auto first = cache.program(plain, ShaderKind::effect);
  EXPECT_EQ(cache.program(plain, ShaderKind::effect), first);
  // The same text as a transition is another key, so it is read as one.
  EXPECT_THROW(cache.program(plain, ShaderKind::transition), KorvessanError);

  const std::string broken = "stitchable vec4 effect(Pixel s) { return s * nothing; }\n";
  KorvessanError once;
  try {
    cache.program(broken, ShaderKind::effect);
    ADD_FAILURE() << "compiled";
  } catch (const KorvessanError& error) {
    once = error;
  }
  EXPECT_EQ(once.code(), "shader_invalid");
  ASSERT_TRUE(cache.failure(ShaderSource::key(broken, ShaderKind::effect)));
  try {
    cache.program(broken, ShaderKind::effect);
    ADD_FAILURE() << "compiled";
  } catch (const KorvessanError& again) {
    EXPECT_EQ(again, once);
  }
  // The effect, the same text refused as a transition, and the broken source: failures take an
  // entry too, and repeated requests add none.
  EXPECT_EQ(cache.size(), 3u);
}

}  // namespace
}  // namespace korvessan
