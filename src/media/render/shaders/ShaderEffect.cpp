/*
 * Sends the editor's shaders to a render worker to be compiled and tested, and keeps a
 * process-wide list of those that stalled one. The free functions at the end fix the shader kind
 * and go to the shared ShaderWorker; declared() and check() read the source here, take lock_ and
 * go through ask(). ask() consults the list before it sends anything and adds to it when the
 * worker reports a stuck frame. The list has a mutex of its own, taken inside lock_ and never the
 * other way round.
 */
#include "media/render/shaders/ShaderEffect.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Coding.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/render/shaders/BuiltInTransitions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace korvessan {

namespace StalledShaders {

namespace {

// A local static, like the map below, so both exist from their first use, whichever code calls
// first.
std::mutex& guard() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, KorvessanError>& refusals() {
  static std::map<std::string, KorvessanError> stalled;
  return stalled;
}

// Raised under the mutex after the entry is in, yet read without it. A caller that reads
// generation() first and all() second finds at least the entries that number counts; the other
// order can miss one.
std::atomic<uint64_t> remembered{0};

bool isEditors(const ClipEffect& effect) {
  return effect.name == "shader" && effect.source;
}

}  // namespace

void remember(const std::string& key, const KorvessanError& refusal) {
  std::lock_guard lock(guard());
  // The first refusal of a key stays: remembering it again changes neither its message nor the
  // count.
  if (refusals().try_emplace(key, refusal).second) ++remembered;
}

bool contains(const std::string& key) {
  std::lock_guard lock(guard());
  return refusals().count(key) > 0;
}

std::optional<KorvessanError> refusalOf(const std::string& key) {
  std::lock_guard lock(guard());
  auto found = refusals().find(key);
  if (found == refusals().end()) return std::nullopt;
  return found->second;
}

std::map<std::string, std::string> all() {
  std::map<std::string, std::string> out;
  std::lock_guard lock(guard());
  for (const auto& [key, refusal] : refusals()) out.emplace(key, refusal.message());
  return out;
}

uint64_t generation() {
  return remembered.load();
}

// The sentence gives whole seconds, so a limit of 2.5 reads as 3.
KorvessanError refusal(double seconds) {
  return KorvessanError("shader_too_slow",
                        fmt::format("The shader didn’t finish a test frame in {} seconds and was stopped: look for "
                                    "a loop that never ends.",
                                    std::llround(seconds)));
}

KorvessanError frameRefusal(double seconds) {
  return KorvessanError("shader_too_slow",
                        fmt::format("A frame of the cut with this shader on it didn’t finish in {} seconds and was "
                                    "stopped: look for a loop that never ends or runs long at some of its values.",
                                    std::llround(seconds)));
}

// Keys come in the order they are first met, each once, however many clips share a source.
std::vector<std::string> drawnAt(const VideoComposition& video, const MediaTime& time) {
  std::vector<std::string> keys;
  auto add = [&](const std::string& source, ShaderKind kind) {
    std::string key = ShaderSource::key(source, kind);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
  };
  const RenderInstruction* instruction = video.instructionAt(time);
  if (!instruction) return keys;
  // The compositor's own tests of what it draws at t.
  const double t = time.seconds();
  for (const RenderLayer& layer : instruction->layers()) {
    // Both ends sit a millionth of a second early, so a time rounded just below a cut belongs to
    // the next layer. A layer from 2 to 5 counts from 1.999999 until just before 4.999999.
    if (!(layer.start - 1e-6 <= t && t < layer.end - 1e-6)) continue;
    if (layer.clip.effects)
      for (const ClipEffect& effect : *layer.clip.effects)
        if (isEditors(effect)) add(*effect.source, ShaderKind::effect);
    for (const ClipEffect& effect : layer.trackEffects)
      if (isEditors(effect)) add(*effect.source, ShaderKind::effect);
    const std::optional<ClipTransition>& in = layer.clip.transition;
    if (!in || !in->source || in->isDip() || BuiltInTransitions::isBuiltIn(*in->source)) continue;
    // A start without a valid timescale becomes NaN, which fails both comparisons below, so its
    // transition is left out.
    const double c = layer.clip.start.timescale >= 1 ? layer.clip.start.seconds() : std::nan("");
    // The window lies around the clip's start: a start of 10 with 0.5 before and 0.5 after runs
    // from 9.5 to 10.5. One with no length is never drawn.
    if (in->before + in->after > 0 && (c - in->before) - 1e-9 <= t && t < c + in->after - 1e-9)
      add(*in->source, ShaderKind::transition);
  }
  return keys;
}

}  // namespace StalledShaders

ShaderWorker::ShaderWorker() : ShaderWorker(Options{}) {}
// worker_ is built from options_, not from the moved-from argument, so options_ has to stay
// declared before worker_ in the class.
ShaderWorker::ShaderWorker(Options options) : options_(std::move(options)), worker_(options_.worker) {}

ShaderWorker& ShaderWorker::shared() {
  static ShaderWorker worker;
  return worker;
}

// Waits while a compile or check is running, since those hold lock_ until they have their answer.
std::optional<int64_t> ShaderWorker::budget() const {
  std::lock_guard lock(lock_);
  return budget_;
}

bool ShaderWorker::gpuTimed() const {
  std::lock_guard lock(lock_);
  return gpuTimed_;
}

// The caller must hold lock_. `params` and `keys` may be null and are then left out of the header;
// the source travels beside it as the request's body.
RenderWorker::Answer ShaderWorker::ask(const char* op, const std::string& source, ShaderKind kind,
                                       const JSONValue* params, const JSONValue* keys) {
  const std::string key = ShaderSource::key(source, kind);
  const double limit = options_.limitSeconds.value_or(SequenceRenderer::frameLimit());
  // Comes before the request, so a source known to stall costs no worker and no wait.
  if (auto refused = StalledShaders::refusalOf(key)) throw *refused;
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
    KorvessanError refused = StalledShaders::refusal(limit);
    StalledShaders::remember(key, refused);
    throw refused;
  }
}

std::vector<ShaderParam> ShaderWorker::declared(const std::string& source, ShaderKind kind) {
  // The text's own faults need no worker.
  ShaderSource::read(source, kind);
  std::lock_guard lock(lock_);
  RenderWorker::Answer answer = ask("declared", source, kind, nullptr);
  return decode<std::vector<ShaderParam>>(json::member(answer.header, "params"));
}

// Makes two requests, each with the full limit, so a check can take up to twice that long. If the
// first one fails, the second is never sent.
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
  // Stored before a refusal is thrown, so budget() and gpuTimed() also describe a refused check.
  // An answer without a budget leaves the earlier one standing.
  if (auto budget = json::asInt(json::member(answer.header, "budgetMs"))) budget_ = *budget;
  gpuTimed_ = json::member(answer.header, "gpuTimed") == JSONValue(true);
  // Here the worker did answer, so the refusal isn't put among the stalled sources and the same
  // source can be checked again with other values.
  if (const JSONValue& refused = json::member(answer.header, "refused"); refused.is_object())
    throw KorvessanError(json::asString(json::member(refused, "code")).value_or("shader_too_slow"),
                         json::asString(json::member(refused, "message")).value_or(""));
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

// Read straight from the table, with no worker involved.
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
