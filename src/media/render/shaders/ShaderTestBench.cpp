#include "media/render/shaders/ShaderTestBench.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Coding.hpp"
#include "core/model/Keyframe.hpp"
#include "media/render/shaders/BuiltInTransitions.hpp"

#include <EGL/egl.h>
#include <GLES3/gl32.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace korvessan {

namespace {

// EXT_disjoint_timer_query, which GLES 3.2 leaves to an extension.
constexpr GLenum timeElapsed = 0x88BF;  // GL_TIME_ELAPSED_EXT
constexpr GLenum gpuDisjoint = 0x8FBB;  // GL_GPU_DISJOINT_EXT

using GetQueryObjectui64v = void (*)(GLuint, GLenum, GLuint64*);

GetQueryObjectui64v queryResult() {
  static auto function = reinterpret_cast<GetQueryObjectui64v>(eglGetProcAddress("glGetQueryObjectui64vEXT"));
  return function;
}

bool hasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* each = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (each && std::strcmp(each, name) == 0) return true;
  }
  return false;
}

std::string kindName(ShaderKind kind) {
  return kind == ShaderKind::effect ? "shader" : "transition";
}

// The first row, counted from the top, holding a value that isn't finite.
std::optional<int> firstNonFiniteRow(const std::vector<float>& rgba, int w, int h) {
  for (int top = 0; top < h; ++top) {
    const float* row = rgba.data() + static_cast<size_t>(h - 1 - top) * static_cast<size_t>(w) * 4;
    for (int i = 0; i < w * 4; ++i)
      if (!std::isfinite(row[i])) return top;
  }
  return std::nullopt;
}

const double transitionProgress[] = {0.25, 0.5, 0.75, 0.5, 0.25, 0.75, 0.5, 0.25, 0.75};

// A transition is tried across its whole run, its very ends too, so one that
// is slow only near its end is found; three quarters comes last, the frame
// whose values are scanned.
const double sweptProgress[] = {0.25, 0.5, 0.0, 0.02, 0.1, 0.2, 0.3, 0.4, 0.6, 0.7, 0.8, 0.9, 0.98, 1.0, 0.75};

// Tries at one point while its best is over the budget.
constexpr int triesAtOnePoint = 5;
// Zoom frames a budget is the best of.
constexpr int referenceTries = 3;
// Keyframe times an effect is tried at, at most.
constexpr size_t mostKeyframeTimes = 16;

// The times an effect is tried at: its start and each of its keyframes'
// times, where its values reach their extremes.
std::vector<double> effectTimes(const std::optional<std::map<std::string, std::vector<Keyframe>>>& keys) {
  std::vector<double> times{0};
  if (keys)
    for (const auto& [name, points] : *keys)
      for (const Keyframe& point : points)
        if (std::isfinite(point.t)) times.push_back(point.t);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  if (times.size() > mostKeyframeTimes) {
    // Spread over the whole list, the first and the last kept.
    std::vector<double> spread;
    for (size_t i = 0; i < mostKeyframeTimes; ++i)
      spread.push_back(times[i * (times.size() - 1) / (mostKeyframeTimes - 1)]);
    times = std::move(spread);
  }
  return times;
}

}  // namespace

ShaderTestBench::ShaderTestBench(ShaderCache& cache) : cache_(cache) {
  // The effect's picture: a gradient under a 40-wide checkerboard of white
  // at a quarter alpha; the incoming picture of a transition another gradient.
  GLImage gradient = filters_.linearGradient({0, 0}, {width, height}, {0.9f, 0.2f, 0.1f, 1}, {0.1f, 0.3f, 0.9f, 1});
  GLImage checks = filters_.checkerboard({150, 150}, {0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}, 40);
  outgoing_ = filters_.join(Filters::Join::sourceOver, checks, gradient);
  incoming_ = filters_.linearGradient({0, 0}, {width, height}, {0.1f, 0.8f, 0.4f, 1}, {0.9f, 0.9f, 0.2f, 1});
  timer_.available = queryResult() && hasExtension("GL_EXT_disjoint_timer_query");
  if (timer_.available) glGenQueries(1, &timer_.query);
  glFinish();
}

std::vector<ShaderParam> ShaderTestBench::declared(std::string_view source, ShaderKind kind) {
  return cache_.program(source, kind)->signature().params;
}

double ShaderTestBench::timed(const std::function<GLImage()>& draw, GLImage& last) {
  if (timer_.available) {
    // A disjoint query (the clock jumped) is timed again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      glGetError();
      glBeginQuery(timeElapsed, timer_.query);
      last = draw();
      glEndQuery(timeElapsed);
      GLuint64 nanoseconds = 0;
      queryResult()(timer_.query, GL_QUERY_RESULT, &nanoseconds);
      GLint disjoint = 0;
      glGetIntegerv(gpuDisjoint, &disjoint);
      if (!disjoint && glGetError() == GL_NO_ERROR) return static_cast<double>(nanoseconds) / 1e6;
    }
  }
  glFinish();
  auto start = std::chrono::steady_clock::now();
  last = draw();
  glFinish();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double ShaderTestBench::bestOf(const std::function<GLImage(int)>& frame, GLImage& last,
                               std::optional<double> budgetMs) {
  // Warm-up, untimed: the bare picture drawn once, so setting up the pass
  // stays out of the clock.
  last = filters_.mix(outgoing_, outgoing_, 0);
  glFinish();
  double best = INFINITY;
  for (int i = 0; i < 9; ++i) {
    if (i >= 3 && (!budgetMs || best <= *budgetMs)) break;
    best = std::min(best, timed([&] { return frame(i); }, last));
  }
  return best;
}

double ShaderTestBench::slowestOf(const std::function<GLImage(size_t)>& frame, size_t points, GLImage& last,
                                  std::optional<double>& budgetMs, bool besideReference) {
  last = filters_.mix(outgoing_, outgoing_, 0);
  glFinish();
  // A budget measured at another moment says little on a machine whose load
  // comes and goes: a verdict the budget decides is made against the zoom
  // timed right beside the shader, frame about frame, so a spike slows both.
  GLImage scratch;
  const auto rejudge = [&](size_t i, double& best, int tries) {
    double reference = INFINITY;
    for (int attempt = 0; attempt < tries; ++attempt) {
      reference = std::min(reference, timed([&] { return referenceFrame(attempt); }, scratch));
      best = std::min(best, timed([&] { return frame(i); }, last));
    }
    budget_ = budgetFrom(reference);
    budgetMs = static_cast<double>(*budget_);
  };
  double slowest = 0;
  size_t slowestAt = 0;
  bool slowestJudged = false;
  for (size_t i = 0; i < points; ++i) {
    double best = INFINITY;
    bool judged = false;
    for (int attempt = 0; attempt < triesAtOnePoint; ++attempt) {
      best = std::min(best, timed([&] { return frame(i); }, last));
      if (!budgetMs || best <= *budgetMs) break;
      if (besideReference && !judged) {
        rejudge(i, best, referenceTries);
        judged = true;
        attempt += referenceTries - 1;
      }
    }
    if (i == 0 || best > slowest) {
      slowest = best;
      slowestAt = i;
      slowestJudged = judged;
    }
    if (budgetMs && best > *budgetMs) return best;  // refused already
  }
  // An acceptance the budget decided (under the least budget nothing can
  // change it) is confirmed beside the zoom too: a budget measured during a
  // spike would let through a shader many times the zoom's cost.
  if (besideReference && budgetMs && slowest > leastBudgetMs && !slowestJudged) {
    rejudge(slowestAt, slowest, referenceTries);
    // The frame scanned afterwards is the last point's.
    if (slowestAt + 1 != points) last = frame(points - 1);
  }
  return slowest;
}

int64_t ShaderTestBench::budgetFrom(double referenceMs) {
  return std::max<int64_t>(static_cast<int64_t>(leastBudgetMs), std::llround(2 * referenceMs));
}

GLImage ShaderTestBench::referenceFrame(int i) {
  if (!reference_) reference_ = cache_.program(*BuiltInTransitions::source("zoom"), ShaderKind::transition);
  const std::vector<ShaderParam>& params = reference_->signature().params;
  return reference_->apply(filters_, outgoing_, &incoming_,
                           ShaderSource::transitionValues(params, std::nullopt, transitionProgress[i % 3]));
}

int64_t ShaderTestBench::budget() {
  if (budget_) return *budget_;
  GLImage last;
  double best = bestOf([&](int i) { return referenceFrame(i); }, last, std::nullopt);
  budget_ = budgetFrom(best);
  return *budget_;
}

JSONValue ShaderTestBench::check(std::string_view source, ShaderKind kind,
                                 const std::map<std::string, JSONValue>& params,
                                 const std::optional<std::map<std::string, std::vector<Keyframe>>>& keys,
                                 std::optional<double> budgetMs) {
  std::shared_ptr<ShaderProgram> program = cache_.program(source, kind);
  const bool ours = kind == ShaderKind::transition && BuiltInTransitions::isBuiltIn(source);
  std::optional<double> limit;
  if (!ours) limit = budgetMs.value_or(static_cast<double>(budget()));
  const std::vector<ShaderParam>& declared = program->signature().params;
  ClipEffect effect("fx-test", "shader", params, keys, std::string(source));
  std::optional<std::map<std::string, JSONValue>> given(params);
  const std::vector<double> times = effectTimes(keys);
  GLImage last;
  double best = slowestOf(
      [&](size_t i) {
        if (kind == ShaderKind::effect)
          return program->apply(filters_, outgoing_, nullptr, ShaderSource::effectValues(declared, effect, times[i]));
        return program->apply(filters_, outgoing_, &incoming_,
                              ShaderSource::transitionValues(declared, given, sweptProgress[i]));
      },
      kind == ShaderKind::effect ? times.size() : std::size(sweptProgress), last, limit, !ours && !budgetMs);
  const std::string what = kindName(kind);
  if (limit && best > *limit)
    throw KorvessanError("shader_too_slow", "The " + what + " takes " + std::to_string(std::llround(best)) +
                                                " ms a frame at 1080p; it has to be under " +
                                                std::to_string(static_cast<int64_t>(*limit)) + ".");
  if (last.empty() || last.width() != width || last.height() != height)
    throw KorvessanError("render_failed", "Can't render a test frame.");
  if (auto row = firstNonFiniteRow(last.floats(), width, height))
    throw KorvessanError("shader_invalid", "The " + what + " makes NaN or infinite values (row " +
                                               std::to_string(*row) +
                                               (kind == ShaderKind::effect ? " of the test frame)."
                                                                           : " of the test frame, three "
                                                                             "quarters through)."));
  JSONValue answer = JSONValue::object();
  answer["msPerFrame"] = std::round(best * 10) / 10;
  answer["frames"] = 3;
  answer["size"] = "1920×1080";
  try {
    answer["params"] = encode(declared);
  } catch (const std::exception&) {
    answer["params"] = JSONValue::array();
  }
  return answer;
}

}  // namespace korvessan
