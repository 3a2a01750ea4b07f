#pragma once

// The render worker's test of an editor shader before the cut takes it: a
// 1920×1080 test picture (two for a transition), an untimed warm-up, then
// timed frames across what the cut will ask of it (a transition's progress
// from 0 to 1, an effect at its start and each keyframe), each point tried
// again up to five times while over the budget and the slowest point
// deciding; then the last frame scanned for NaN and infinity. The budget is
// not a fixed number of milliseconds: software renderers differ too much for
// one. It is twice what the built-in zoom transition (the heaviest shader the
// program ships) takes on the same pictures, and never under 40 ms.

#include "core/json/Json.hpp"
#include "core/model/Keyframe.hpp"
#include "media/render/gl/Filters.hpp"
#include "media/render/shaders/ShaderCache.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class ShaderTestBench {
public:
  static constexpr int width = 1920, height = 1080;
  static constexpr double leastBudgetMs = 40;

  // Needs a current GLES 3.2 context. Compiles into `cache`.
  explicit ShaderTestBench(ShaderCache& cache);

  // The parameters the source declares once it compiles.
  std::vector<ShaderParam> declared(std::string_view source, ShaderKind kind);
  // {"msPerFrame", "frames": 3, "size": "1920×1080", "params"}; throws
  // "shader_invalid", "shader_too_slow" or "render_failed". `budgetMs` in
  // place of the measured budget. A built-in transition is never refused
  // for its time: it is ours, and the budget guards against the editor's own.
  JSONValue check(std::string_view source, ShaderKind kind, const std::map<std::string, JSONValue>& params,
                  const std::optional<std::map<std::string, std::vector<Keyframe>>>& keys = std::nullopt,
                  std::optional<double> budgetMs = std::nullopt);
  // Whole milliseconds a test frame may take, measured on first use and
  // again beside each check whose verdict it decides.
  int64_t budget();
  // Whether frames are timed on the GPU's own clock (GL_TIME_ELAPSED) rather
  // than around a finish.
  bool gpuTimed() const { return timer_.available; }

private:
  struct Timer {
    bool available = false;
    unsigned query = 0;
  };
  // Milliseconds the frame `draw` makes takes; the picture it made in `last`.
  double timed(const std::function<GLImage()>& draw, GLImage& last);
  // The best of the timed frames, with extra frames while over `budgetMs`.
  double bestOf(const std::function<GLImage(int)>& frame, GLImage& last, std::optional<double> budgetMs);
  // The slowest of `points` points, each the best of its tries; stops at the
  // first point over `budgetMs`. `besideReference`: a verdict the budget
  // decides is made again against the zoom timed beside the shader, and
  // `budgetMs` and the budget become what that measured.
  double slowestOf(const std::function<GLImage(size_t)>& frame, size_t points, GLImage& last,
                   std::optional<double>& budgetMs, bool besideReference);
  // The built-in zoom at the `i`th timed progress.
  GLImage referenceFrame(int i);
  static int64_t budgetFrom(double referenceMs);

  ShaderCache& cache_;
  Filters filters_{width, height};
  GLImage outgoing_, incoming_;
  Timer timer_;
  std::optional<int64_t> budget_;
  std::shared_ptr<ShaderProgram> reference_;
};

}  // namespace korvessan
