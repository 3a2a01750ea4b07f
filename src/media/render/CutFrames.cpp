/*
 * Draws still frames of a cut as PNG files and answers with their JSON. The film is compiled once,
 * the asked times are checked as a whole, and then each is drawn in turn through the worker from
 * that one compile. No picture is drawn until every time has passed.
 */
#include "media/render/CutFrames.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "media/render/SequenceRenderer.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan::CutFrames {

namespace fs = std::filesystem;

Answer render(const Project& film, const JSONValue& arguments, const fs::path& cacheDirectory, RenderWorker& worker,
              const std::optional<LookContext>& looks) {
  // The cut is compiled first, so a sequence that isn't there is said before the times.
  CompileOptions options;
  options.sequenceID = json::asString(json::member(arguments, "sequenceID"));
  options.cacheDirectory = cacheDirectory;
  options.looks = looks;
  auto compiled = SequenceRenderer::compile(film, options);

  const JSONValue& times = json::member(arguments, "times");
  std::vector<double> seconds;
  if (times.is_array()) {
    bool valid = !times.empty() && times.size() <= 8;
    // One bad entry spoils the whole list: [1, -2] throws rather than giving the frame at 1.
    for (const JSONValue& time : times) {
      auto value = time.is_number() ? json::asDouble(time) : std::nullopt;
      if (!value || !std::isfinite(*value) || *value < 0)
        valid = false;
      else
        seconds.push_back(*value);
    }
    if (!valid) throw KorvessanError("invalid_time", "times lists 1 to 8 nonnegative cut seconds.");
  } else {
    const JSONValue& time = json::member(arguments, "time");
    double value = 0;
    // A missing time means the first frame, at 0; a time of another type is refused.
    if (!time.is_null()) {
      auto given = time.is_number() ? json::asDouble(time) : std::nullopt;
      if (!given || !std::isfinite(*given) || *given < 0)
        throw KorvessanError("invalid_time", "Frame time must be a nonnegative number.");
      value = *given;
    }
    seconds.push_back(value);
  }
  // Lists get smaller pictures by default. What is asked is clamped, not refused: 100 becomes 160
  // and 4000 becomes 1920.
  int64_t maxDimension = json::asInt(json::member(arguments, "maxDimension")).value_or(times.is_array() ? 640 : 1280);
  maxDimension = std::clamp<int64_t>(maxDimension, 160, 1920);

  Answer answer;
  JSONValue frames = JSONValue::array();
  for (double at : seconds) {
    fs::path file = cacheDirectory / "Frames" / (newID("frame") + ".png");
    frames.push_back(SequenceRenderer::frame(worker, *compiled, MediaTime::fromSeconds(at), file, maxDimension));
    answer.imagePaths.push_back(file.string());
  }
  // The shape follows how the times were asked, not how many there are: times [2] still gives a
  // "frames" list of one.
  if (times.is_array()) {
    answer.value = JSONValue::object();
    answer.value["frames"] = std::move(frames);
    answer.value["editRevision"] = compiled->revision();
  } else {
    answer.value = std::move(frames[0]);
  }
  return answer;
}

}  // namespace korvessan::CutFrames
