/*
 * Checks how a shader's text is read, with no GL device involved: the entry function and header
 * become a signature, and text that breaks a rule is refused with an exact sentence. The
 * parameters that reading yields are then combined with a clip's or a transition's values into the
 * flat list of floats a program is given. The tests share two valid sources, one of each kind, and
 * spoil or pad them to reach single refusals.
 */
#include "core/KorvessanError.hpp"
#include "media/render/shaders/ShaderSource.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

const std::string warmSource =
    "// korvessan: param amount 0 1 0.5\n"
    "// korvessan: param tint color #FF8800\n"
    "stitchable vec4 effect(Pixel s, float amount, vec3 tint, Destination dest) {\n"
    "  return vec4(mix(s.rgb, s.rgb * tint, amount), s.a);\n"
    "}\n";

// Leaves out the Destination argument, which the reader has to accept as optional.
const std::string fadeSource =
    "// korvessan: param softness 0 1 0.1\n"
    "stitchable vec4 transition(Sampler from, Sampler to, float progress, float softness) {\n"
    "  return mix(kv_sample(from, gl_FragCoord.xy), kv_sample(to, gl_FragCoord.xy), progress);\n"
    "}\n";

// Header lines and arguments grow together, so their counts agree and only the limit on parameters
// can refuse the result. A count of 2 gives two param lines and the arguments Pixel s, float p0,
// float p1.
std::string declaring(int count) {
  std::string text;
  std::string arguments = "Pixel s";
  for (int i = 0; i < count; ++i) {
    text += "// korvessan: param p" + std::to_string(i) + " 0 1 0\n";
    arguments += ", float p" + std::to_string(i);
  }
  return text + "stitchable vec4 effect(" + arguments + ") { return s; }\n";
}

TEST(ShaderSource, ReadsTheEntryFunctionOfEachKind) {
  ShaderSignature effect = ShaderSource::read(warmSource, ShaderKind::effect);
  EXPECT_EQ(effect.name, "effect");
  EXPECT_FALSE(effect.usesSampler);
  EXPECT_TRUE(effect.takesDestination);
  ASSERT_EQ(effect.params.size(), 2u);
  EXPECT_EQ(effect.params[1].kind, "color");

  // An effect's entry may have a name other than effect. Taking a Sampler in place of a Pixel is
  // what sets usesSampler.
  ShaderSignature sampled =
      ShaderSource::read("stitchable vec4 blurry(Sampler s) { return vec4(0); }", ShaderKind::effect);
  EXPECT_TRUE(sampled.usesSampler);
  EXPECT_FALSE(sampled.takesDestination);

  ShaderSignature transition = ShaderSource::read(fadeSource, ShaderKind::transition);
  EXPECT_EQ(transition.name, "transition");
  EXPECT_FALSE(transition.takesDestination);
  EXPECT_EQ(transition.params.size(), 1u);

  // The key depends on the text and the kind alone: "abc" is no shader and still gets one. Both
  // kinds share the same digits, and the prefix keeps a text used as both from colliding.
  EXPECT_EQ(ShaderSource::key("abc", ShaderKind::effect),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(ShaderSource::key("abc", ShaderKind::transition),
            "transition:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ShaderSource, RefusesWithTheEditorsSentences) {
  // Trailing spaces bring the source to exactly the limit, which is still accepted; the first case
  // below adds one more byte and is refused. The subtraction is unsigned, so the source must stay
  // shorter than the limit.
  std::string padded = warmSource + std::string(ShaderSource::maximumBytes - warmSource.size(), ' ');
  EXPECT_NO_THROW(ShaderSource::read(padded, ShaderKind::effect));
  struct Case {
    const char* name;
    ShaderKind kind;
    std::string source;
    std::string message;
  };
  // Each source should break one rule, or the order of the reader's checks decides which sentence
  // comes back. The oversized transition is only spaces and has no entry function either, yet the
  // size is what it is refused for. Line numbers count from the top of the text, blank lines
  // included, and a directive is found behind spaces or a tab.
  const std::vector<Case> cases = {
      {"64,001 bytes", ShaderKind::effect, padded + " ", "Keep a shader under 64 KB."},
      {"an include on line 3", ShaderKind::effect, "// one\n\n  #include <x>\n" + warmSource,
       "Line 3: shaders can't include files; GLSL's built-ins and Korvessan's Pixel, Sampler and Destination are "
       "already there."},
      {"a version line in a transition", ShaderKind::transition, "\t#version 300 es\n" + fadeSource,
       "Line 1: transitions can't include files; GLSL's built-ins, Korvessan's Pixel, Sampler and Destination and the "
       "kv_ helpers are already there."},
      {"64,001 bytes of a transition", ShaderKind::transition, std::string(ShaderSource::maximumBytes + 1, ' '),
       "Keep a transition under 64 KB."},
      {"17 parameters", ShaderKind::effect, declaring(17), "A shader takes up to 16 parameters."},
      {"no entry", ShaderKind::effect, "vec4 effect(Pixel s) { return s; }",
       "Write one `stitchable vec4 effect(Pixel s, …, Destination dest)` function."},
      {"no pixel", ShaderKind::effect, "stitchable vec4 effect(float x) { return vec4(x); }",
       "The function's first argument is Pixel (one pixel) or Sampler."},
      {"a count that differs", ShaderKind::effect,
       "// korvessan: param a 0 1 0\nstitchable vec4 effect(Pixel s, float a, float b) { return s; }",
       "The function takes 2 parameters after the pixel, but the header declares 1. Declare each with "
       "`// korvessan: param`."},
      {"a number where a colour is declared", ShaderKind::effect,
       "// korvessan: param tint color #FFFFFF\nstitchable vec4 effect(Pixel s, float tint) { return s; }",
       "tint is a color: vec3 in the function's arguments, in the header's order."},
      {"a colour where a number is declared", ShaderKind::effect,
       "// korvessan: param a 0 1 0\nstitchable vec4 effect(Pixel s, vec3 a) { return s; }",
       "a is a number: float in the function's arguments, in the header's order."},
      {"a transition without progress", ShaderKind::transition,
       "stitchable vec4 transition(Sampler from, Sampler to) { return vec4(0); }",
       "Write one `stitchable vec4 transition(Sampler from, Sampler to, float progress, …, Destination dest)` "
       "function."},
      {"a transition count", ShaderKind::transition,
       "stitchable vec4 transition(Sampler from, Sampler to, float progress, float x, Destination d) { return "
       "vec4(0); }",
       "The function takes 1 parameters after progress, but the header declares 0. Declare each with "
       "`// korvessan: param`."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ShaderSource::read(c.source, c.kind);
      // Reached only when the read didn't throw. It records the failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "shader_invalid");
      // The whole sentence is compared, including the counts and parameter names filled into it.
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST(ShaderSource, ArgumentFloatsFollowTheHeader) {
  std::vector<ShaderParam> params = ShaderSource::read(warmSource, ShaderKind::effect).params;
  ClipEffect plain("fx", "shader");
  // With no values of its own the effect gets the header's defaults: 0.5 for amount, then #FF8800
  // as 1, 136 / 255 and 0. The floats are compared exactly, so the expected green has to be the
  // same float division.
  EXPECT_EQ(ShaderSource::effectValues(params, plain, 0), (std::vector<float>{0.5f, 1, 0x88 / 255.f, 0}));
  ClipEffect keyed("fx", "shader", {{"tint", JSONValue("nonsense")}},
                   std::map<std::string, std::vector<Keyframe>>{{"amount", {Keyframe(0, 0), Keyframe(2, 4)}}});
  // Keyframes apply and are not held to the range; an unreadable colour is white.
  EXPECT_EQ(ShaderSource::effectValues(params, keyed, 1), (std::vector<float>{2, 1, 1, 1}));

  std::map<std::string, JSONValue> given{{"amount", JSONValue(0.25)}, {"tint", JSONValue("#000000")}};
  // Progress goes in front of the declared parameters, so two parameters make five floats: 0.75,
  // then 0.25, then the three of black.
  EXPECT_EQ(ShaderSource::transitionValues(params, given, 0.75), (std::vector<float>{0.75f, 0.25f, 0, 0, 0}));
  // With no values given at all, the header's defaults follow the progress.
  EXPECT_EQ(ShaderSource::transitionValues(params, std::nullopt, 0), (std::vector<float>{0, 0.5f, 1, 0x88 / 255.f, 0}));
}

}  // namespace
}  // namespace korvessan
