// korvessan_measure_audio, korvessan_frame, korvessan_preview and
// korvessan_export. Each reads and checks its call fully. Frames of the cut
// are drawn and frames of a take read from its file, the cut's and a take's
// sound are measured, and previews, exports and hand-off folders run as jobs
// of the pinned film (the drawing, the mix, the encoding and the folder's
// writer live with the renderer; a take's frames with the index tools).

#include "tools/media/MediaTools.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/JobRecord.hpp"
#include "core/model/Project.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/render/CutFrames.hpp"
#include "media/render/InterchangeExport.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "tools/index/IndexTools.hpp"
#include "tools/media/MixMeasure.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/JobPhases.hpp"
#include "tools/runtime/ToolPaths.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// The view borrows the caller's string, so the optional passed in has to outlive every use of the
// result.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// A number outside the 32-bit range counts as not given instead of being cut down to some other
// track: 3000000000 yields none, and soundTrack then falls back to the first stream.
std::optional<int32_t> track32(const JSONValue& arguments) {
  auto track = json::asInt(json::member(arguments, "trackID"));
  if (!track || *track < std::numeric_limits<int32_t>::min() || *track > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*track);
}

// The track asked for, as given, else the take's first sound stream.
int32_t soundTrack(const MediaAsset& asset, const JSONValue& arguments) {
  // A usable trackID returns before the audio list is looked at, so the no_audio refusal comes
  // only when the track has to be picked here.
  if (auto track = track32(arguments)) return *track;
  if (asset.audio.empty()) throw KorvessanError("no_audio", "The source has no audio.");
  return asset.audio.front().id;
}

// Every cut mode measures a compile with no looks at scale 1.
std::shared_ptr<const CompiledSequence> compileForSound(const Project& project,
                                                        const std::optional<std::string>& sequenceID,
                                                        const fs::path& cache) {
  CompileOptions options;
  options.sequenceID = sequenceID;
  options.cacheDirectory = cache;
  // The call's own stop token goes into the compile, so cancelling the call can also end this
  // step.
  options.stop = CallContext::current().stop;
  return SequenceRenderer::compile(project, options);
}

// A job stopped by its cancel ends as cancelled, whichever step of the
// renderer noticed it first.
template <class Work>
JSONValue untilCancelled(std::stop_token stop, Work&& work) {
  try {
    return work();
  } catch (const KorvessanError& e) {
    // Both conditions matter. A "cancelled" error without a stop request on this token is passed
    // on unchanged, and so is any other error, since the bare throw keeps the original exception
    // and its type.
    if (e.code() == "cancelled" && stop.stop_requested()) throw CancellationError();
    throw;
  }
}

// Rounds up, so a count just over the limit never reads as the limit itself: 6000.4 is reported as
// 6001. Converting a double too large for int64_t is undefined, so a count of 9.0e15 or more,
// infinity included, is formatted as a double instead.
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

// Three modes, tried in this order: levels (of a take if assetID is given, else of the cut), the
// loudness of a take, and the loudness of the cut, by ranges or by one stretch or whole. An
// earlier mode wins, so ranges has no effect beside assetID or levels.
ToolResponse MediaTools::measureAudio(const JSONValue& arguments) {
  auto assetID = json::asString(json::member(arguments, "assetID"));
  auto sequenceID = json::asString(json::member(arguments, "sequenceID"));
  const JSONValue& levels = json::member(arguments, "levels");
  if (!levels.is_null()) {
    Project project = store_->read(optionalInt(arguments, "revision"));
    const JSONValue& startValue = json::member(levels, "start");
    const JSONValue& endValue = json::member(levels, "end");
    // Anything but a number becomes NAN and fails the finite check below, so a missing, textual or
    // infinite bound gets the same refusal as a reversed range.
    double start = startValue.is_number() ? json::asDouble(startValue).value_or(NAN) : NAN;
    double end = endValue.is_number() ? json::asDouble(endValue).value_or(NAN) : NAN;
    if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || !(start < end))
      throw KorvessanError("invalid_range", "levels takes {start, end} in seconds, with 0 ≤ start < end.");
    // 30 stays in use for a take without a video stream, which gives it default windows of 1/30 s.
    double rate = 30;
    const MediaAsset* asset = nullptr;
    if (assetID) {
      asset = &project.asset(*assetID);
      if (!asset->video.empty()) rate = asset->video.front().frameRate;
    } else {
      rate = project.sequence(view(sequenceID)).frameRate.value();
    }
    const JSONValue& everyValue = json::member(levels, "every");
    // The default window is one frame: 0.04 s at 25 frames a second. The rate is held to at least
    // 1, so a zero, negative or non-finite rate gives one-second windows and never a division by
    // zero.
    double every = everyValue.is_number() ? json::asDouble(everyValue).value_or(NAN)
                                          : 1.0 / std::max(std::isfinite(rate) ? rate : 1.0, 1.0);
    if (!std::isfinite(every) || every < 0.005) throw KorvessanError("bad_argument", "every is at least 0.005 s.");
    // The count is checked before any sound is read. At 0.04 s, 10 seconds make 250 windows and
    // pass, while 300 seconds make 7500 and are refused.
    double windows = (end - start) / every;
    if (windows > 6000) throw KorvessanError("bad_argument", windowsSentence(windows));
    if (asset) {
      int32_t track = soundTrack(*asset, arguments);
      JSONValue answer = AudioProcessor::levels(*asset, track, start, end, every, cacheDirectory() / "Audio",
                                                CallContext::current().stop)
                             .json();
      answer["assetID"] = asset->id;
      // The track is sent back because it may have been picked by soundTrack and not by the
      // caller.
      answer["audioTrackID"] = track;
      return ToolResponse{std::move(answer), {}, {}};
    }
    auto compiled = compileForSound(project, sequenceID, cacheDirectory());
    JSONValue answer =
        SequenceRenderer::levels(compiled, MediaRange::fromSeconds(start, end), every, CallContext::current().stop)
            .json();
    answer["editRevision"] = compiled->revision();
    return ToolResponse{std::move(answer), {}, {}};
  }
  if (assetID) {
    // No revision is passed here, so a revision argument has no effect when a take's loudness is
    // measured.
    Project project = store_->read(std::nullopt);
    const MediaAsset& asset = project.asset(*assetID);
    return ToolResponse{AudioProcessor::measure(asset, soundTrack(asset, arguments), cacheDirectory() / "Audio",
                                                CallContext::current().stop),
                        {},
                        {}};
  }
  Project project = store_->read(optionalInt(arguments, "revision"));
  std::stop_token stop = CallContext::current().stop;
  // Read where it lies: a copy of a list sent with a million entries would
  // cost the server more than the line that brought it.
  if (const JSONValue& ranges = json::member(arguments, "ranges"); ranges.is_array()) {
    // The count is checked ahead of the compile, so an empty or overlong list is refused before
    // the costly work starts.
    if (ranges.empty() || ranges.size() > 20)
      throw KorvessanError("bad_argument", "ranges lists 1 to 20 stretches, each {start, end} in cut seconds.");
    // The cut is compiled once, before any stretch is read; each stretch is
    // then read and measured in turn, and any failure fails the call.
    auto compiled = compileForSound(project, sequenceID, cacheDirectory());
    JSONValue measured = JSONValue::array();
    for (const JSONValue& range : ranges) {
      JSONValue loudness = SequenceRenderer::loudness(compiled, secondsRange(range), stop);
      JSONValue entry = JSONValue::object();
      // start and end are echoed as they were sent, not as converted by secondsRange, so a caller
      // can match each entry to its own request.
      entry["start"] = json::member(range, "start");
      entry["end"] = json::member(range, "end");
      for (const char* key : {"integratedLUFS", "truePeakDBTP", "samplePeakDBFS"})
        entry[key] = json::member(loudness, key);
      // Only the loudest part of the profile is kept; the rest of it is dropped from each entry.
      entry["loudest"] = json::member(json::member(loudness, "profile"), "loudest");
      measured.push_back(std::move(entry));
    }
    JSONValue answer = JSONValue::object();
    answer["editRevision"] = compiled->revision();
    answer["ranges"] = std::move(measured);
    return ToolResponse{std::move(answer), {}, {}};
  }
  // Only leaving out both ends means the whole cut. With just one of them given, the arguments go
  // through secondsRange like any other stretch, and that happens before the compile.
  bool whole = json::member(arguments, "start").is_null() && json::member(arguments, "end").is_null();
  std::optional<MediaRange> range;
  if (!whole) range = secondsRange(arguments);
  auto compiled = compileForSound(project, sequenceID, cacheDirectory());
  JSONValue answer = SequenceRenderer::loudness(compiled, range, stop);
  // A target is worked out only from a whole-cut measurement. It also takes the mix gain the
  // sequence already has, with an unset gain counted as 0 dB.
  if (whole) answer["target"] = MixMeasure::target(answer, compiled->sequence().mixGainDB.value_or(0));
  return ToolResponse{std::move(answer), {}, {}};
}

// Any assetID that isn't null sends the call to the take's own file; otherwise a frame of the cut
// is drawn at the revision asked for.
ToolResponse MediaTools::frame(const JSONValue& arguments) {
  if (!json::member(arguments, "assetID").is_null())
    return IndexTools::sourceFrame(*store_, cacheDirectory(), arguments);
  Project project = store_->read(optionalInt(arguments, "revision"));
  std::shared_ptr<RenderWorker> worker;
  {
    // The lock covers only creating and copying the pointer. Drawing happens after it is released,
    // so a slow frame doesn't hold up other calls here, and the copied shared_ptr keeps the worker
    // alive meanwhile.
    std::lock_guard guard(mutex_);
    if (!frameWorker_) frameWorker_ = std::make_shared<RenderWorker>();
    worker = frameWorker_;
  }
  CutFrames::Answer answer =
      CutFrames::render(project, arguments, cacheDirectory(), *worker, store_->looks().readableLookContext());
  return ToolResponse{std::move(answer.value), std::move(answer.imagePaths), {}};
}

// Serves both preview and export. The path, size and length checks run in the call, so a bad
// request is refused before a job exists; the rendering itself is left to the job.
ToolResponse MediaTools::render(const std::string& name, const JSONValue& arguments) {
  bool preview = name == "korvessan_preview";
  Project project = store_->read(optionalInt(arguments, "revision"));
  auto sequenceID = json::asString(json::member(arguments, "sequenceID"));
  std::string preset = json::asString(json::member(arguments, "preset")).value_or("h264");
  fs::path destination;
  std::optional<MediaRange> range;
  double scale = 1;
  if (!preview) {
    // "~" is the home folder; a relative path is taken from the current folder.
    destination = ToolPaths::resolveFromHere(json::requiredString(arguments, "path"));
  } else {
    // Each preview is named with a new ID, so it doesn't write over an earlier one that may still
    // be in use.
    destination = cacheDirectory() / "Previews" / (newID("preview") + ".mp4");
  }
  // This must come before any job starts, since writing to such a path would destroy the footage.
  // It also covers the timeline hand-off, which leaves further down.
  for (const auto& asset : project.assets)
    if (ToolPaths::resolved(fs::path(asset.path).lexically_normal()) == destination)
      throw KorvessanError("source_overwrite", "An export cannot overwrite source footage.");
  if (!preview) {
    auto width = json::asInt(json::member(arguments, "width"));
    auto height = json::asInt(json::member(arguments, "height"));
    // Width and height set a scale only as a pair; with one alone the scale stays 1. The sequence
    // is looked up just when the pair or the timeline preset needs it.
    if ((width && height) || preset == "timeline") {
      const Sequence& sequence = project.sequence(view(sequenceID));
      if (width && height) {
        // For a 1920 × 1080 cut, 3840 × 2160 gives 2 on both sides and passes, while 1280 × 1080
        // gives about 0.67 against 1 and is refused. The limit on the longer side can bite first:
        // a 3840 × 2160 cut at 2.5 would be 9600 wide. Only scale goes on to the renderer, so
        // within the 0.01 tolerance the width decides.
        scale = static_cast<double>(*width) / static_cast<double>(sequence.width);
        double heightScale = static_cast<double>(*height) / static_cast<double>(sequence.height);
        // The comparisons are written negated so that NaN is refused too, as when a sequence width
        // and height of zero make both scales infinite and their difference NaN.
        if (!(std::fabs(heightScale - scale) < 0.01) || !(scale >= 0.25 && scale <= 4) ||
            std::max(*width, *height) > 8192)
          throw KorvessanError("invalid_size", fmt::format("Export at the cut’s shape ({} × {}) or a multiple of it, "
                                                           "up to 8192 wide.",
                                                           sequence.width, sequence.height));
      }
      if (preset == "timeline") {
        // sequence refers into project, which is moved in the next call, and handOff takes the ID
        // by reference. Without this copy the ID could be emptied before it is read.
        std::string id = sequence.id;
        return handOff(std::move(project), id, destination);
      }
    }
  } else {
    range = secondsRange(arguments);
    // Exactly 30 seconds still passes. The length is taken from the converted range, not from the
    // raw arguments.
    if (range->duration.seconds() > 30)
      throw KorvessanError("preview_too_long", "Preview samples are limited to 30 seconds; use export for a full cut.");
  }

  // The pinned film is rendered in the job; the renderer's own refusals fail
  // the job, not the call.
  const fs::path cache = cacheDirectory();
  // The looks are read during the call and copied into the job, so a later change to them doesn't
  // alter a render already started.
  const std::optional<LookContext> looks = store_->looks().readableLookContext();
  // The job can outlive this call, so the lambda captures by value: the film, range, scale and
  // destination are its own copies.
  JobRecord record =
      runtime_.startJob(preview ? "preview" : "export", project.editRevision, "Compiling pinned edit for " + preset,
                        std::nullopt, std::nullopt, [=](ToolRuntime::JobContext&) {
                          // The token is read inside the job so that it comes from the context the
                          // job runs in, not from the call that started it.
                          std::stop_token stop = CallContext::current().stop;
                          CompileOptions options;
                          options.sequenceID = sequenceID;
                          options.cacheDirectory = cache;
                          options.scale = scale;
                          options.looks = looks;
                          options.stop = stop;
                          // Capturing by reference is fine here because untilCancelled runs the
                          // work before the enclosing lambda returns.
                          return untilCancelled(stop, [&] {
                            auto compiled = SequenceRenderer::compile(project, options);
                            return SequenceRenderer::exportCut(compiled, destination, preset, range, stop);
                          });
                        });
  // The answer is the job's record, not the finished file.
  return ToolResponse{encode(record), {}, {}};
}

// Takes the film by value because it ends up inside the request that the job owns. What the folder
// needs from the stores is gathered here, during the call, and the job only writes.
ToolResponse MediaTools::handOff(Project project, const std::string& sequenceID, const fs::path& destination) {
  // The cut's name as the director knows it: the newest kept cut of this
  // sequence that the pinned film already holds.
  std::optional<ReviewCut> kept;
  for (ReviewCut& cut : store_->cuts().cuts()) {
    // With the film pinned at revision 40 and cuts kept at 30, 38 and 45, the one at 45 is skipped
    // as newer than the film and the one at 38 wins. Between two at 38 the later createdAt wins,
    // and a full tie keeps the one met first.
    if (cut.sequenceID != sequenceID || cut.editRevision > project.editRevision) continue;
    if (!kept || cut.editRevision > kept->editRevision ||
        (cut.editRevision == kept->editRevision && cut.createdAt > kept->createdAt))
      kept = std::move(cut);
  }
  InterchangeExport::Request request;
  request.sequenceID = sequenceID;
  request.filmName = project.name;
  // A sequence with no kept cut at or before the pinned revision still gets a name.
  request.cutName = kept ? kept->name : "Working cut";
  request.dailies = store_->dailies().dailies();
  request.notes = store_->notes().notes();
  request.looks = store_->looks().readableLookContext();
  request.cacheDirectory = cacheDirectory();
  request.folder = destination;
  // Copied out before the film is moved into the request, because startJob needs it afterwards.
  const int64_t revision = project.editRevision;
  request.project = std::move(project);

  JobRecord record = runtime_.startJob("export", revision, "Writing the timeline", std::nullopt, std::nullopt,
                                       [request = std::move(request)](ToolRuntime::JobContext& job) {
                                         std::stop_token stop = CallContext::current().stop;
                                         return untilCancelled(stop, [&] {
                                           // Cancelling reaches the work in two ways: the drawing
                                           // holds the stop token, and the writer gets a function
                                           // it can ask. Phases are reported through job while the
                                           // write runs.
                                           return InterchangeExport::write(
                                               request, [&job](const std::string& phase) { job.phases.say(phase); },
                                               InterchangeExport::exportDrawing(request.cacheDirectory, stop),
                                               [stop] { return stop.stop_requested(); });
                                         });
                                       });
  return ToolResponse{encode(record), {}, {}};
}

}  // namespace korvessan
