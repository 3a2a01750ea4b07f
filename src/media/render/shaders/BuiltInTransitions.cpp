/*
 * Keeps the GLSL text of the shipped transitions in one table and answers from it by name or by
 * whole text. Nothing is compiled here, and the texts don't stand alone: kv_uv, kv_at, kv_inside
 * and kv_ratio come from the prelude in ShaderProgram.cpp. Each text declares its parameters in
 * the order its transition() takes them after progress, because ShaderProgram::compile hands them
 * over by position.
 */
#include "media/render/shaders/BuiltInTransitions.hpp"

#include <map>

namespace korvessan::BuiltInTransitions {

namespace {

const char* travel =
    "// korvessan: param x -1 1 -1\n"
    "// korvessan: param y -1 1 0\n";

// Shared by push, slide and whip: x, y travel with y counted downwards.
const char* pushHelpers = R"(
float kv_easeInOut(float t) { return t * t * (3.0 - 2.0 * t); }
vec4 kv_push(Sampler from, Sampler to, vec2 uv, vec2 v, float e) {
  vec2 a = uv - v * e;
  vec2 b = uv - v * (e - 1.0);
  return kv_inside(a) ? kv_at(from, a) : kv_at(to, b);
}
)";

// Built on the first call and kept for the process. std::less<> lets find() take a string_view
// without making a string.
const std::map<std::string, std::string, std::less<>>& table() {
  // Every text has to show the whole old shot at progress 0 and the whole new one at 1. Wipe adds
  // softness to its reach for this: at angle 0 and softness 0.08 the edge runs from -0.58 to 0.58
  // while the frame spans -0.5 to 0.5, so the soft band starts and ends outside it.
  static const std::map<std::string, std::string, std::less<>> sources = {
      {"push",
       std::string(travel) + "// The new shot pushes the old one out, both moving the same way.\n" + pushHelpers + R"(
stitchable vec4 transition(Sampler from, Sampler to, float progress, float x, float y, Destination dest) {
  return kv_push(from, to, kv_uv(from, dest), vec2(x, -y), kv_easeInOut(progress));
}
)"},
      {"slide", std::string(travel) + "// The new shot slides in over the old one, which stays where it is.\n" +
                    pushHelpers + R"(
stitchable vec4 transition(Sampler from, Sampler to, float progress, float x, float y, Destination dest) {
  vec2 uv = kv_uv(from, dest);
  vec2 b = uv - vec2(x, -y) * (kv_easeInOut(progress) - 1.0);
  return kv_inside(b) ? kv_at(to, b) : kv_at(from, uv);
}
)"},
      {"whip", std::string(travel) + "// korvessan: param blur 0 1 0.7\n" +
                   "// A whip pan: a fast push, smeared along the way it travels, hardest in the middle.\n" +
                   pushHelpers + R"(
stitchable vec4 transition(Sampler from, Sampler to, float progress, float x, float y, float blur,
                           Destination dest) {
  vec2 uv = kv_uv(from, dest);
  vec2 v = vec2(x, -y);
  float e = progress < 0.5 ? 4.0 * progress * progress * progress
                           : 1.0 - pow(2.0 - 2.0 * progress, 3.0) / 2.0;
  float spread = blur * 0.45 * sin(3.14159265 * progress);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 16; ++i) sum += kv_push(from, to, uv + v * (float(i) / 15.0 - 0.5) * spread, v, e);
  return sum / 16.0;
}
)"},
      {"zoom", R"(// korvessan: param amount 1.2 6 2.5
// The old shot rushes toward the middle; the new one settles out of the rush.
vec4 kv_rushed(Sampler picture, vec2 uv, float z, float k) {
  vec2 c = vec2(0.5);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 10; ++i) sum += kv_at(picture, c + (uv - c) / z * (1.0 - k * float(i) / 9.0));
  return sum / 10.0;
}
stitchable vec4 transition(Sampler from, Sampler to, float progress, float amount, Destination dest) {
  vec2 uv = kv_uv(from, dest);
  float k = 0.18 * sin(3.14159265 * progress);
  float a = mix(1.0, amount, smoothstep(0.0, 0.5, progress));
  float b = mix(amount, 1.0, smoothstep(0.5, 1.0, progress));
  return mix(kv_rushed(from, uv, a, k), kv_rushed(to, uv, b, k), smoothstep(0.42, 0.58, progress));
}
)"},
      {"wipe", R"(// korvessan: param angle -180 180 0
// korvessan: param softness 0 0.5 0.08
// An edge crosses the frame onto the new shot. 0 travels left to right, 90 top to bottom.
stitchable vec4 transition(Sampler from, Sampler to, float progress, float angle, float softness,
                           Destination dest) {
  vec2 uv = kv_uv(from, dest);
  float r = angle * 3.14159265 / 180.0;
  vec2 d = vec2(cos(r), -sin(r));
  float along = dot(uv - 0.5, d);
  float reach = 0.5 * (abs(d.x) + abs(d.y)) + softness;
  float edge = mix(-reach, reach, progress);
  float t = 1.0 - smoothstep(edge - softness / 2.0, edge + softness / 2.0, along);
  return mix(kv_at(from, uv), kv_at(to, uv), t);
}
)"},
      {"iris", R"(// korvessan: param x 0 1 0.5
// korvessan: param y 0 1 0.5
// korvessan: param softness 0 0.5 0.04
// A circle opens from x, y (fractions of the frame from its top left) onto the new shot.
stitchable vec4 transition(Sampler from, Sampler to, float progress, float x, float y, float softness,
                           Destination dest) {
  vec2 uv = kv_uv(from, dest);
  vec2 c = vec2(x, 1.0 - y);
  vec2 w = vec2(kv_ratio(from), 1.0);
  float far = max(max(length((vec2(0.0, 0.0) - c) * w), length((vec2(1.0, 0.0) - c) * w)),
                  max(length((vec2(0.0, 1.0) - c) * w), length((vec2(1.0, 1.0) - c) * w)));
  float radius = progress * (far + softness);
  float dist = length((uv - c) * w);
  float t = 1.0 - smoothstep(radius - softness, radius, dist);
  return mix(kv_at(from, uv), kv_at(to, uv), t);
}
)"},
  };
  return sources;
}

}  // namespace

// Names match by exact case, and the caller gets its own copy of the text.
std::optional<std::string> source(std::string_view name) {
  auto found = table().find(name);
  if (found == table().end()) return std::nullopt;
  return found->second;
}

// Compares whole texts, so a shipped source with even one space changed counts as the editor's
// own.
bool isBuiltIn(std::string_view source) {
  for (const auto& [name, text] : table())
    if (text == source) return true;
  return false;
}

}  // namespace korvessan::BuiltInTransitions
