// The editor's shaders checked in a render worker, as the edit tools check
// them: every refusal the editor can meet, the answer of a passing check, and
// a shader that never finishes costing its worker and nothing else.

#include "RenderFixtures.hpp"

#include "core/KorvessanError.hpp"
#include "media/render/shaders/ShaderEffect.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

namespace korvessan {
namespace {

std::string effectDeclaring(int count) {
  std::string text, arguments = "Pixel s";
  for (int i = 0; i < count; ++i) {
    text += "// korvessan: param p" + std::to_string(i) + " 0 1 0\n";
    arguments += ", float p" + std::to_string(i);
  }
  return text + "stitchable vec4 effect(" + arguments + ") { return s; }\n";
}

std::string transitionDeclaring(int count) {
  std::string text, arguments = "Sampler from, Sampler to, float progress";
  for (int i = 0; i < count; ++i) {
    text += "// korvessan: param p" + std::to_string(i) + " 0 1 0\n";
    arguments += ", float p" + std::to_string(i);
  }
  return text + "stitchable vec4 transition(" + arguments + ") { return vec4(progress); }\n";
}

const std::string warmEffect =
    "// korvessan: param amount 0 1 0.5\n"
    "stitchable vec4 effect(Pixel s, float amount, Destination dest) {\n"
    "  return vec4(s.rgb * (1.0 + amount * vec3(0.1, 0.0, -0.1)), s.a);\n"
    "}\n";

const std::string fadeTransition =
    "// korvessan: param softness 0 1 0.1\n"
    "stitchable vec4 transition(Sampler from, Sampler to, float progress, float softness, Destination dest) {\n"
    "  vec2 uv = kv_uv(from, dest);\n"
    "  return mix(kv_at(from, uv), kv_at(to, uv), progress);\n"
    "}\n";

// Pads a source with spaces to exactly `bytes`.
std::string padded(const std::string& source, size_t bytes) {
  return source + std::string(bytes - source.size(), ' ');
}

class ShaderCheck : public ::testing::Test {
protected:
  static void SetUpTestSuite() { testing::useBuiltWorker(); }

  static ShaderWorker& worker() {
    static ShaderWorker shared;
    return shared;
  }

  static KorvessanError refusal(const std::string& source, ShaderKind kind, ShaderWorker& by = worker()) {
    try {
      by.check(source, kind, {});
    } catch (const KorvessanError& e) {
      return e;
    }
    ADD_FAILURE() << "accepted";
    return KorvessanError("none", "");
  }
};

TEST_F(ShaderCheck, RefusesWithTheEditorsSentencesForBothKinds) {
  const std::string effectInclude =
      "Line 3: shaders can't include files; GLSL's built-ins and Korvessan's Pixel, Sampler and Destination are "
      "already there.";
  const std::string transitionInclude =
      "Line 3: transitions can't include files; GLSL's built-ins, Korvessan's Pixel, Sampler and Destination and the "
      "kv_ helpers are already there.";
  struct Case {
    const char* name;
    ShaderKind kind;
    std::string source;
    std::string message;  // a message that ends in ":\n" is a prefix
  };
  const std::vector<Case> cases = {
      {"an effect of 64,001 bytes", ShaderKind::effect, padded(warmEffect, 64001), "Keep a shader under 64 KB."},
      {"a transition of 64,001 bytes", ShaderKind::transition, padded(fadeTransition, 64001),
       "Keep a transition under 64 KB."},
      {"an effect's include on line 3", ShaderKind::effect, "// one\n//two\n   #include <lib>\n" + warmEffect,
       effectInclude},
      {"a transition's include on line 3", ShaderKind::transition, "\n\n\t#include \"x.glsl\"\n" + fadeTransition,
       transitionInclude},
      {"17 effect parameters", ShaderKind::effect, effectDeclaring(17), "A shader takes up to 16 parameters."},
      {"17 transition parameters", ShaderKind::transition, transitionDeclaring(17),
       "A shader takes up to 16 parameters."},
      {"an effect's count", ShaderKind::effect,
       "// korvessan: param a 0 1 0\n// korvessan: param b 0 1 0\nstitchable vec4 effect(Pixel s, float a) { "
       "return s; }\n",
       "The function takes 1 parameters after the pixel, but the header declares 2. Declare each with "
       "`// korvessan: param`."},
      {"a transition's count", ShaderKind::transition,
       "// korvessan: param a 0 1 0\nstitchable vec4 transition(Sampler from, Sampler to, float progress) { "
       "return vec4(0); }\n",
       "The function takes 0 parameters after progress, but the header declares 1. Declare each with "
       "`// korvessan: param`."},
      {"an effect's kind", ShaderKind::effect,
       "// korvessan: param tint color #FFFFFF\nstitchable vec4 effect(Pixel s, float tint) { return s; }\n",
       "tint is a color: vec3 in the function's arguments, in the header's order."},
      {"a transition's kind", ShaderKind::transition,
       "// korvessan: param a 0 1 0\nstitchable vec4 transition(Sampler from, Sampler to, float progress, vec3 a) "
       "{ return vec4(0); }\n",
       "a is a number: float in the function's arguments, in the header's order."},
      {"an effect Mesa refuses", ShaderKind::effect,
       "// korvessan: param amount 0 1 0.5\n\nstitchable vec4 effect(Pixel s, float amount) {\n"
       "  return s * undefinedThing;\n}\n",
       "The shader doesn't compile:\nline 4:"},
      {"a transition Mesa refuses", ShaderKind::transition,
       "stitchable vec4 transition(Sampler from, Sampler to, float progress) {\n  return nothing;\n}\n",
       "The transition doesn't compile:\nline 2:"},
      {"an effect of infinities", ShaderKind::effect,
       "stitchable vec4 effect(Pixel s) { return vec4(1.0 / (s.a - s.a)); }\n",
       "The shader makes NaN or infinite values (row 0 of the test frame)."},
      {"a transition of infinities", ShaderKind::transition,
       "stitchable vec4 transition(Sampler from, Sampler to, float progress) {\n"
       "  return vec4(1.0 / (progress - progress));\n}\n",
       "The transition makes NaN or infinite values (row 0 of the test frame, three quarters through)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvessanError e = refusal(c.source, c.kind);
    EXPECT_EQ(e.code(), "shader_invalid");
    if (c.message.ends_with(":"))
      EXPECT_EQ(e.message().rfind(c.message, 0), 0u) << e.message();
    else
      EXPECT_EQ(e.message(), c.message);
  }
  // Exactly 64,000 bytes is allowed.
  EXPECT_NO_THROW(worker().check(padded(warmEffect, 64000), ShaderKind::effect, {}));
}

TEST_F(ShaderCheck, APassingCheckAnswersItsTimeAndParameters) {
  JSONValue answer = worker().check(warmEffect, ShaderKind::effect, {{"amount", JSONValue(2)}});
  EXPECT_EQ(answer["frames"], 3);
  EXPECT_EQ(answer["size"], "1920×1080");
  ASSERT_EQ(answer["params"].size(), 1u);
  EXPECT_EQ(answer["params"][0]["name"], "amount");
  double ms = answer["msPerFrame"].get<double>();
  EXPECT_GT(ms, 0);
  EXPECT_EQ(std::round(ms * 10) / 10, ms);
  ASSERT_TRUE(worker().budget());
  EXPECT_GE(*worker().budget(), 40);
  EXPECT_LE(ms, static_cast<double>(*worker().budget()));

  JSONValue transition = worker().check(fadeTransition, ShaderKind::transition, {});
  EXPECT_EQ(transition["params"][0]["name"], "softness");
  EXPECT_EQ(worker().declared(fadeTransition, ShaderKind::transition).size(), 1u);
  // Every built-in passes its own check.
  for (const char* name : {"push", "slide", "whip", "zoom", "wipe", "iris"}) {
    SCOPED_TRACE(name);
    EXPECT_NO_THROW(worker().check(*TransitionShader::builtIn(name), ShaderKind::transition, {}));
  }
}

// The budget guards against the editor's own shaders: under a budget no
// frame can meet, the built-ins still pass and the lightest editor
// transition is refused.
TEST_F(ShaderCheck, BuiltInTransitionsAreNeverRefusedForTheBudget) {
  ShaderWorker tiny(ShaderWorker::Options{{}, std::nullopt, 0.001});
  for (const char* name : {"push", "slide", "whip", "zoom", "wipe", "iris"}) {
    SCOPED_TRACE(name);
    EXPECT_NO_THROW(tiny.check(*TransitionShader::builtIn(name), ShaderKind::transition, {}));
  }
  EXPECT_EQ(refusal(fadeTransition, ShaderKind::transition, tiny).code(), "shader_too_slow");
  EXPECT_EQ(refusal(warmEffect, ShaderKind::effect, tiny).code(), "shader_too_slow");
}

TEST_F(ShaderCheck, AShaderTooSlowForTheBudgetNamesBoth) {
  // 150 reads a pixel: seven and a half times the zoom's, so nearly four times the budget.
  std::string heavy =
      "stitchable vec4 effect(Sampler s, Destination dest) {\n"
      "  vec4 sum = vec4(0.0);\n"
      "  for (int i = 0; i < 150; ++i)\n"
      "    sum += kv_sample(s, kv_coord(dest) + vec2(float(i % 13) * 3.1, float(i / 13) * 2.3));\n"
      "  return sum / 150.0;\n"
      "}\n";
  // A worker of its own whose frames may take longer than the cut's limit:
  // a loaded machine can take a minute over the heavy frames, which would be
  // told as a loop that never ends.
  ShaderWorker patient(ShaderWorker::Options{{}, 240.0, std::nullopt});
  // A passing check first, so this process knows the budget its worker measured.
  patient.check(warmEffect, ShaderKind::effect, {});
  KorvessanError e = [&] {
    try {
      patient.check(heavy, ShaderKind::effect, {});
    } catch (const KorvessanError& error) {
      return error;
    }
    return KorvessanError("none", "");
  }();
  ASSERT_EQ(e.code(), "shader_too_slow") << e.message();
  const std::string message = e.message(), opening = "The shader takes ",
                    middle = " ms a frame at 1080p; it has to be under ";
  ASSERT_EQ(message.rfind(opening, 0), 0u) << message;
  size_t at = message.find(middle);
  ASSERT_NE(at, std::string::npos) << message;
  ASSERT_TRUE(message.ends_with("."));
  int64_t took = std::stoll(message.substr(opening.size(), at - opening.size()));
  int64_t budget = std::stoll(message.substr(at + middle.size()));
  EXPECT_EQ(message, opening + std::to_string(took) + middle + std::to_string(budget) + ".");
  EXPECT_GT(took, budget);
  ASSERT_TRUE(patient.budget());
  EXPECT_EQ(budget, *patient.budget());
}

// A shader is tried at what the cut will ask of it: a transition across its
// whole run, an effect at the values its keyframes reach.
TEST_F(ShaderCheck, ShadersSlowOnlyAtSomeValuesAreFound) {
  const std::string lateTransition =
      "stitchable vec4 transition(Sampler from, Sampler to, float progress, Destination dest) {\n"
      "  vec2 uv = kv_uv(from, dest);\n"
      "  int n = progress > 0.9 ? 150 : 1;\n"
      "  vec4 sum = vec4(0.0);\n"
      "  for (int i = 0; i < n; ++i) sum += kv_at(from, uv + vec2(float(i % 13) * 0.001, float(i / 13) * 0.001));\n"
      "  return mix(sum / float(n), kv_at(to, uv), progress);\n"
      "}\n";
  EXPECT_EQ(refusal(lateTransition, ShaderKind::transition).code(), "shader_too_slow");

  const std::string keyedEffect =
      "// korvessan: param heavy 0 1 0\n"
      "stitchable vec4 effect(Sampler s, float heavy, Destination dest) {\n"
      "  int n = heavy > 0.5 ? 150 : 1;\n"
      "  vec4 sum = vec4(0.0);\n"
      "  for (int i = 0; i < n; ++i)\n"
      "    sum += kv_sample(s, kv_coord(dest) + vec2(float(i % 13) * 3.1, float(i / 13) * 2.3));\n"
      "  return sum / float(n);\n"
      "}\n";
  EXPECT_NO_THROW(worker().check(keyedEffect, ShaderKind::effect, {}));
  std::map<std::string, std::vector<Keyframe>> keys{{"heavy", {Keyframe(0, 0), Keyframe(2, 1)}}};
  try {
    worker().check(keyedEffect, ShaderKind::effect, {}, keys);
    ADD_FAILURE() << "accepted";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "shader_too_slow") << e.message();
  }
}

TEST_F(ShaderCheck, AShaderThatNeverFinishesCostsItsWorkerOnly) {
  // A short limit, so the shader that never finishes costs seconds, not a
  // minute: still forty times what a whole check of the warm shader takes
  // (5 s was passed by the warm check itself once, with every slow case of
  // a fresh run starting at once on 8 cores, and 10 s by a new worker's
  // first check at a load of 57 on 15).
  // One of llvmpipe's threads: the endless shader keeps every thread the
  // worker has busy until it is stopped, and how many it has is no part of
  // what is checked.
  ShaderWorker::Options oneThread{{}, 20.0};
  oneThread.worker.environment["LP_NUM_THREADS"] = "1";
  ShaderWorker limited(oneThread);
  limited.check(warmEffect, ShaderKind::effect, {});
  std::optional<pid_t> first = limited.pid();
  ASSERT_TRUE(first);
  const std::string endless =
      "stitchable vec4 effect(Pixel s) {\n"
      "  float x = s.a + 1.0;\n"
      "  while (x > 0.0) x = x + 1.0;\n"
      "  return vec4(x);\n"
      "}\n";
  KorvessanError e = refusal(endless, ShaderKind::effect, limited);
  EXPECT_EQ(e.code(), "shader_too_slow");
  EXPECT_EQ(e.message(),
            "The shader didn’t finish a test frame in 20 seconds and was stopped: look for a loop that never ends.");
  EXPECT_FALSE(limited.pid());
  EXPECT_TRUE(StalledShaders::contains(ShaderSource::key(endless, ShaderKind::effect)));

  // The next check is served by a new worker; the stalled source is refused at once.
  EXPECT_NO_THROW(limited.check(warmEffect, ShaderKind::effect, {}));
  std::optional<pid_t> second = limited.pid();
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);
  EXPECT_EQ(refusal(endless, ShaderKind::effect, limited).code(), "shader_too_slow");
  EXPECT_EQ(limited.pid(), second);
}

}  // namespace
}  // namespace korvessan

namespace korvessan {
namespace {

// The worker's side of a stalled source: once a load names it, the worker
// holds it as a failed compile and never compiles it again.
TEST(ShaderWorkerWire, ALoadNamingAStalledSourceMakesItAFailedCompile) {
  int toWorker[2], fromWorker[2];
  ASSERT_EQ(::pipe(toWorker), 0);
  ASSERT_EQ(::pipe(fromWorker), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(toWorker[0], 0);
    ::dup2(fromWorker[1], 1);
    ::close(toWorker[1]);
    ::close(fromWorker[0]);
    ::execl(KORVESSAN_BINARY, KORVESSAN_BINARY, "render-worker", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(toWorker[0]);
  ::close(fromWorker[1]);
  std::string buffer;
  auto answer = [&] { return WorkerWire::read(fromWorker[0], buffer, WorkerWire::now() + 60); };
  ASSERT_TRUE(answer());  // hello

  const std::string plain = "stitchable vec4 effect(Pixel s) { return s; }\n";
  const std::string key = ShaderSource::key(plain, ShaderKind::effect);
  JSONValue load{{"op", "load"}, {"failedShaders", {{key, "Stalled before."}}}};
  ASSERT_TRUE(WorkerWire::write(toWorker[1], load, "not a model"));
  ASSERT_TRUE(WorkerWire::write(toWorker[1], JSONValue{{"op", "declared"}, {"kind", "effect"}}, plain));
  std::optional<WorkerWire::Message> refused = answer();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->header["error"]["code"], "shader_too_slow");
  EXPECT_EQ(refused->header["error"]["message"], "Stalled before.");
  // Another source still compiles.
  ASSERT_TRUE(WorkerWire::write(toWorker[1], JSONValue{{"op", "declared"}, {"kind", "effect"}}, plain + "\n"));
  std::optional<WorkerWire::Message> compiled = answer();
  ASSERT_TRUE(compiled);
  EXPECT_EQ(compiled->header["params"], JSONValue::array());

  ::close(toWorker[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fromWorker[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace korvessan
