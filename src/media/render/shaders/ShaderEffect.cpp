#include "media/render/shaders/ShaderEffect.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Coding.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/render/shaders/BuiltInTransitions.hpp"

#include <fmt/format.h>

#include <cmath>
#include <set>

namespace korvessan {

namespace StalledShaders {

namespace {

std::mutex& guard() {
  static std::mutex mutex;
  return mutex;
}

std::set<std::string>& keys() {
  static std::set<std::string> stalled;
  return stalled;
}

}  // namespace

void remember(const std::string& key) {
  std::lock_guard lock(guard());
  keys().insert(key);
}

bool contains(const std::string& key) {
  std::lock_guard lock(guard());
  return keys().count(key) > 0;
}

std::map<std::string, std::string> all() {
  std::map<std::string, std::string> out;
  const std::string message = refusal(SequenceRenderer::frameLimit()).message();
  std::lock_guard lock(guard());
  for (const std::string& key : keys()) out.emplace(key, message);
  return out;
}

KorvessanError refusal(double seconds) {
  return KorvessanError("shader_too_slow",
                        fmt::format("The shader didn’t finish a test frame in {} seconds and was stopped: look for "
                                    "a loop that never ends.",
                                    std::llround(seconds)));
}

}  // namespace StalledShaders

ShaderWorker::ShaderWorker() : ShaderWorker(Options{}) {}
ShaderWorker::ShaderWorker(Options options) : options_(std::move(options)), worker_(options_.worker) {}

ShaderWorker& ShaderWorker::shared() {
  static ShaderWorker worker;
  return worker;
}

std::optional<int64_t> ShaderWorker::budget() const {
  std::lock_guard lock(lock_);
  return budget_;
}

bool ShaderWorker::gpuTimed() const {
  std::lock_guard lock(lock_);
  return gpuTimed_;
}

RenderWorker::Answer ShaderWorker::ask(const char* op, const std::string& source, ShaderKind kind,
                                       const JSONValue* params, const JSONValue* keys) {
  const std::string key = ShaderSource::key(source, kind);
  const double limit = options_.limitSeconds.value_or(SequenceRenderer::frameLimit());
  if (StalledShaders::contains(key)) throw StalledShaders::refusal(limit);
  JSONValue header = JSONValue::object();
  header["op"] = op;
  header["kind"] = kind == ShaderKind::transition ? "transition" : "effect";
  if (params) header["params"] = *params;
  if (keys) header["keys"] = *keys;
  if (options_.budgetMs && std::string_view(op) == "check") header["budgetMs"] = *options_.budgetMs;
  try {
    return worker_.request(header, source, limit);
  } catch (const KorvessanError& e) {
    // The worker was stopped past the limit: this source is never waited on again.
    if (e.code() != "frame_stuck") throw;
    StalledShaders::remember(key);
    throw StalledShaders::refusal(limit);
  }
}

std::vector<ShaderParam> ShaderWorker::declared(const std::string& source, ShaderKind kind) {
  // The text's own faults need no worker.
  ShaderSource::read(source, kind);
  std::lock_guard lock(lock_);
  RenderWorker::Answer answer = ask("declared", source, kind, nullptr);
  return decode<std::vector<ShaderParam>>(json::member(answer.header, "params"));
}

JSONValue ShaderWorker::check(const std::string& source, ShaderKind kind,
                              const std::map<std::string, JSONValue>& params,
                              const std::optional<std::map<std::string, std::vector<Keyframe>>>& keys) {
  ShaderSource::read(source, kind);
  std::lock_guard lock(lock_);
  // Compiled first on its own, so a compile that never ends is told from a
  // frame that never ends.
  ask("declared", source, kind, nullptr);
  JSONValue given = JSONValue::object();
  for (const auto& [name, value] : params) given[name] = value;
  JSONValue keyframes;
  if (keys) keyframes = encode(*keys);
  RenderWorker::Answer answer = ask("check", source, kind, &given, keys ? &keyframes : nullptr);
  if (auto budget = json::asInt(json::member(answer.header, "budgetMs"))) budget_ = *budget;
  gpuTimed_ = json::member(answer.header, "gpuTimed") == JSONValue(true);
  return json::member(answer.header, "answer");
}

namespace ShaderEffect {

std::vector<ShaderParam> declared(const std::string& source) {
  return ShaderWorker::shared().declared(source, ShaderKind::effect);
}

JSONValue check(const std::string& source, const std::map<std::string, JSONValue>& params,
                const std::optional<std::map<std::string, std::vector<Keyframe>>>& keys) {
  return ShaderWorker::shared().check(source, ShaderKind::effect, params, keys);
}

}  // namespace ShaderEffect

namespace TransitionShader {

std::optional<std::string> builtIn(std::string_view name) {
  return BuiltInTransitions::source(name);
}

std::vector<ShaderParam> declared(const std::string& source) {
  return ShaderWorker::shared().declared(source, ShaderKind::transition);
}

JSONValue check(const std::string& source, const std::map<std::string, JSONValue>& params) {
  return ShaderWorker::shared().check(source, ShaderKind::transition, params);
}

}  // namespace TransitionShader

}  // namespace korvessan
