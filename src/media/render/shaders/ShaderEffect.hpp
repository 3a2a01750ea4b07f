#pragma once

// The editor's shaders as the tools see them: compiled and test-rendered in
// a render worker of their own, never in this process. A compile or a check
// that runs past the frame limit costs that worker (llvmpipe can't be
// interrupted) and refuses the shader; its source is remembered for the
// process, so no later check or frame waits on it again. A frame of a cut
// that stalls does the same to the editor's shaders on it.

#include "core/KorvessanError.hpp"
#include "core/edit/catalogue/ShaderHeader.hpp"
#include "core/json/Json.hpp"
#include "core/model/Keyframe.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/shaders/ShaderSource.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class ShaderWorker {
public:
  struct Options {
    RenderWorker::Options worker;
    // Seconds a compile or a check may take; none: the frame limit.
    std::optional<double> limitSeconds;
    // Milliseconds a test frame may take; none: what the worker measures.
    std::optional<double> budgetMs;
  };

  ShaderWorker();
  explicit ShaderWorker(Options options);

  // The parameters the source declares once it compiles.
  std::vector<ShaderParam> declared(const std::string& source, ShaderKind kind);
  // The test render's answer, {"msPerFrame", "frames", "size", "params"};
  // an effect is tried at the values its keyframes reach.
  JSONValue check(const std::string& source, ShaderKind kind, const std::map<std::string, JSONValue>& params,
                  const std::optional<std::map<std::string, std::vector<Keyframe>>>& keys = std::nullopt);

  // What the last check measured: the budget (whole ms) and whether frames
  // were timed on the GPU's clock.
  std::optional<int64_t> budget() const;
  bool gpuTimed() const;
  std::optional<pid_t> pid() const { return worker_.pid(); }

  // The one the tools use.
  static ShaderWorker& shared();

private:
  RenderWorker::Answer ask(const char* op, const std::string& source, ShaderKind kind, const JSONValue* params,
                           const JSONValue* keys = nullptr);

  Options options_;
  RenderWorker worker_;
  mutable std::mutex lock_;  // one request at a time
  std::optional<int64_t> budget_;
  bool gpuTimed_ = false;
};

// Sources whose compile, check or frame stalled a worker, for the whole
// process: checks refuse them at once and frames draw them as failed.
namespace StalledShaders {

// Holds `key` with the refusal a later check of it gets.
void remember(const std::string& key, const KorvessanError& refusal);
bool contains(const std::string& key);
std::optional<KorvessanError> refusalOf(const std::string& key);
// Key to the sentence a frame's compile failure carries.
std::map<std::string, std::string> all();
// Grows with every source remembered, so a worker that already holds a
// cut's model can be told of the new one.
uint64_t generation();
// The refusal of a source whose compile or check stalled a worker past `seconds`.
KorvessanError refusal(double seconds);
// The refusal of a source on a frame of a cut that stalled past `seconds`.
KorvessanError frameRefusal(double seconds);
// The editor's shaders drawn at `time`: effects of the clips and tracks
// showing then and the transitions running then, never a built-in one.
std::vector<std::string> drawnAt(const VideoComposition& video, const MediaTime& time);

}  // namespace StalledShaders

namespace ShaderEffect {

std::vector<ShaderParam> declared(const std::string& source);
JSONValue check(const std::string& source, const std::map<std::string, JSONValue>& params,
                const std::optional<std::map<std::string, std::vector<Keyframe>>>& keys = std::nullopt);

}  // namespace ShaderEffect

namespace TransitionShader {

// The source of a built-in transition by exact name; none for any other.
std::optional<std::string> builtIn(std::string_view name);
std::vector<ShaderParam> declared(const std::string& source);
JSONValue check(const std::string& source, const std::map<std::string, JSONValue>& params);

}  // namespace TransitionShader

}  // namespace korvessan
