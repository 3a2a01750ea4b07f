// korvessan_measure_audio, korvessan_frame, korvessan_preview and
// korvessan_export. Each reads and checks its call fully. Frames of the cut
// are drawn (the drawing lives with the renderer) and a take's sound is
// measured; previews, exports, frames of a take and the cut's sound are not
// part of this copy yet, so such a call that passes its checks is refused
// with what is missing, never answered with a made-up measurement or
// picture, and no job is started that could only fail.

#include "tools/media/MediaTools.hpp"

#include "core/KorvessanError.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/render/CutFrames.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/ToolPaths.hpp"
#include "tools/runtime/UnbuiltTools.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

std::optional<int32_t> track32(const JSONValue& arguments) {
  auto track = json::asInt(json::member(arguments, "trackID"));
  if (!track || *track < std::numeric_limits<int32_t>::min() || *track > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*track);
}

// The track asked for, as given, else the take's first sound stream.
int32_t soundTrack(const MediaAsset& asset, const JSONValue& arguments) {
  if (auto track = track32(arguments)) return *track;
  if (asset.audio.empty()) throw KorvessanError("no_audio", "The source has no audio.");
  return asset.audio.front().id;
}

std::string windowsSentence(double windows) {
  double whole = std::ceil(windows);
  std::string count = whole < 9.0e15 ? fmt::format("{}", static_cast<int64_t>(whole)) : fmt::format("{:.0f}", whole);
  return "That’s " + count + " windows; levels gives up to 6000. Measure a shorter stretch, or a longer every.";
}

}  // namespace

std::optional<ToolResponse> MediaTools::invoke(const std::string& name, const JSONValue& a) {
  if (name == "korvessan_measure_audio") return measureAudio(a);
  if (name == "korvessan_frame") return frame(a);
  if (name == "korvessan_export" || name == "korvessan_preview") return render(name, a);
  return std::nullopt;
}

ToolResponse MediaTools::measureAudio(const JSONValue& arguments) {
  auto assetID = json::asString(json::member(arguments, "assetID"));
  auto sequenceID = json::asString(json::member(arguments, "sequenceID"));
  const JSONValue& levels = json::member(arguments, "levels");
  if (!levels.is_null()) {
    Project project = store_->read(json::asInt(json::member(arguments, "revision")));
    const JSONValue& startValue = json::member(levels, "start");
    const JSONValue& endValue = json::member(levels, "end");
    double start = startValue.is_number() ? json::asDouble(startValue).value_or(NAN) : NAN;
    double end = endValue.is_number() ? json::asDouble(endValue).value_or(NAN) : NAN;
    if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || !(start < end))
      throw KorvessanError("invalid_range", "levels takes {start, end} in seconds, with 0 ≤ start < end.");
    double rate = 30;
    const MediaAsset* asset = nullptr;
    if (assetID) {
      asset = &project.asset(*assetID);
      if (!asset->video.empty()) rate = asset->video.front().frameRate;
    } else {
      rate = project.sequence(view(sequenceID)).frameRate.value();
    }
    const JSONValue& everyValue = json::member(levels, "every");
    double every = everyValue.is_number() ? json::asDouble(everyValue).value_or(NAN)
                                          : 1.0 / std::max(std::isfinite(rate) ? rate : 1.0, 1.0);
    if (!std::isfinite(every) || every < 0.005) throw KorvessanError("bad_argument", "every is at least 0.005 s.");
    double windows = (end - start) / every;
    if (windows > 6000) throw KorvessanError("bad_argument", windowsSentence(windows));
    if (asset) {
      int32_t track = soundTrack(*asset, arguments);
      JSONValue answer = AudioProcessor::levels(*asset, track, start, end, every, cacheDirectory_ / "Audio",
                                                CallContext::current().stop)
                             .json();
      answer["assetID"] = asset->id;
      answer["audioTrackID"] = track;
      return ToolResponse{std::move(answer), {}, {}};
    }
    throw UnbuiltTools::missing("korvessan_measure_audio", UnbuiltTools::renderer);
  }
  if (assetID) {
    Project project = store_->read(std::nullopt);
    const MediaAsset& asset = project.asset(*assetID);
    return ToolResponse{AudioProcessor::measure(asset, soundTrack(asset, arguments), cacheDirectory_ / "Audio",
                                                CallContext::current().stop),
                        {},
                        {}};
  }
  Project project = store_->read(json::asInt(json::member(arguments, "revision")));
  if (auto ranges = json::asArray(json::member(arguments, "ranges"))) {
    if (ranges->empty() || ranges->size() > 20)
      throw KorvessanError("bad_argument", "ranges lists 1 to 20 stretches, each {start, end} in cut seconds.");
    project.sequence(view(sequenceID));
    for (const auto& range : *ranges) secondsRange(range);
  } else {
    bool whole = json::member(arguments, "start").is_null() && json::member(arguments, "end").is_null();
    if (!whole) secondsRange(arguments);
    project.sequence(view(sequenceID));
  }
  throw UnbuiltTools::missing("korvessan_measure_audio", UnbuiltTools::renderer);
}

ToolResponse MediaTools::frame(const JSONValue& arguments) {
  if (!json::member(arguments, "assetID").is_null())
    throw UnbuiltTools::missing("korvessan_frame", UnbuiltTools::takeFrames);
  Project project = store_->read(json::asInt(json::member(arguments, "revision")));
  std::shared_ptr<RenderWorker> worker;
  {
    std::lock_guard guard(mutex_);
    if (!frameWorker_) frameWorker_ = std::make_shared<RenderWorker>();
    worker = frameWorker_;
  }
  CutFrames::Answer answer = CutFrames::render(project, arguments, cacheDirectory_, *worker);
  return ToolResponse{std::move(answer.value), std::move(answer.imagePaths), {}};
}

ToolResponse MediaTools::render(const std::string& name, const JSONValue& arguments) {
  bool preview = name == "korvessan_preview";
  Project project = store_->read(json::asInt(json::member(arguments, "revision")));
  auto sequenceID = json::asString(json::member(arguments, "sequenceID"));
  std::string preset = json::asString(json::member(arguments, "preset")).value_or("h264");
  if (!preview) {
    // The destination is the agent's choice: a full path (or one from the
    // home folder), never one that depends on where the server started.
    fs::path destination = ToolPaths::resolve(json::requiredString(arguments, "path"), "invalid_path",
                                              "Give the export’s full path (or start it with ~/).");
    for (const auto& asset : project.assets)
      if (ToolPaths::resolved(fs::path(asset.path).lexically_normal()) == destination)
        throw KorvessanError("source_overwrite", "An export cannot overwrite source footage.");
    auto width = json::asInt(json::member(arguments, "width"));
    auto height = json::asInt(json::member(arguments, "height"));
    if ((width && height) || preset == "timeline") {
      const Sequence& sequence = project.sequence(view(sequenceID));
      if (width && height) {
        double scale = static_cast<double>(*width) / static_cast<double>(sequence.width);
        double heightScale = static_cast<double>(*height) / static_cast<double>(sequence.height);
        if (!(std::fabs(heightScale - scale) < 0.01) || !(scale >= 0.25 && scale <= 4) ||
            std::max(*width, *height) > 8192)
          throw KorvessanError("invalid_size", fmt::format("Export at the cut’s shape ({} × {}) or a multiple of it, "
                                                           "up to 8192 wide.",
                                                           sequence.width, sequence.height));
      }
    }
  } else {
    MediaRange range = secondsRange(arguments);
    if (range.duration.seconds() > 30)
      throw KorvessanError("preview_too_long", "Preview samples are limited to 30 seconds; use export for a full cut.");
  }
  throw UnbuiltTools::missing(name, UnbuiltTools::renderer);
}

}  // namespace korvessan
