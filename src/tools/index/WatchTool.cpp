// korvessan_watch, and korvessan_frame's frame of a take.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/directing/Turnover.hpp"
#include "core/edit/TranscriptEditing.hpp"
#include "core/model/Project.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "media/checks/CutCheck.hpp"
#include "media/index/ContactSheet.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "tools/directing/DirectingTools.hpp"
#include "tools/index/IndexTools.hpp"
#include "tools/runtime/CallContext.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// Removes the frames' scratch folder however the call ends.
struct Scratch {
  // Only this call's raw frames live here. The finished strip is written one level up, so removing
  // the folder doesn't take the strip with it.
  fs::path folder;
  ~Scratch() {
    // The error_code form keeps a failed removal from throwing out of the destructor, which would
    // end the process.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// A value of another type, such as the string "3", reads as absent, so each caller decides whether
// that is an error or a default.
std::optional<double> number(const JSONValue& arguments, std::string_view key) {
  const JSONValue& value = json::member(arguments, key);
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

double cutLength(const Sequence& sequence) {
  return sequence.duration().seconds();
}

}  // namespace

// The worker is made on the first call that needs it. The lock covers making and copying the
// pointer, not the rendering done with it, and the returned share keeps the worker alive for the
// caller.
std::shared_ptr<RenderWorker> IndexTools::worker() {
  std::lock_guard guard(mutex_);
  if (!worker_) worker_ = std::make_shared<RenderWorker>();
  return worker_;
}

// Checks the passage, lays out the cell times, renders one frame per time, then gathers the cuts,
// words and sounds of the same passage. Every list is held against the one range from–to, so the
// strip and the answer describe the same stretch.
ToolResponse IndexTools::watch(const JSONValue& arguments) {
  Project film = store().read(optionalInt(arguments, "revision"));
  const Sequence& sequence = film.sequence(json::asString(json::member(arguments, "sequenceID")));

  auto start = number(arguments, "start");
  auto end = number(arguments, "end");
  // Written as !(start < end) so an empty passage, with start equal to end, is refused along with
  // a reversed one.
  if (!start || !end || !std::isfinite(*start) || !std::isfinite(*end) || *start < 0 || !(*start < *end))
    throw KorvessanError("invalid_range", "Provide start and end in cut seconds, with 0 ≤ start < end.");
  double length = cutLength(sequence);
  // A start exactly at the cut's length is refused too, and a cut of length 0 refuses every start.
  if (!(*start < length))
    throw KorvessanError("invalid_range", fmt::format("start is past the end of the cut ({:.2f} s).", length));
  int64_t frames = 12;
  // A value that isn't a number keeps the default of 12. A number asInt can't turn into an integer
  // becomes INT64_MAX, so the range check refuses it instead of the default hiding it.
  if (json::member(arguments, "frames").is_number())
    frames = json::asInt(json::member(arguments, "frames")).value_or(INT64_MAX);
  if (frames < 8 || frames > 24) throw KorvessanError("invalid_arguments", "frames is 8–24.");

  double from = *start;
  // An end past the cut is trimmed rather than refused: 50 to 90 in a 60 s cut becomes 50 to 60.
  // The checks above still leave from below to.
  double to = std::min(length, *end);
  double fps = sequence.frameRate.value();
  // A height of 0 counts as 1, which keeps the division defined.
  double aspect = static_cast<double>(sequence.width) / static_cast<double>(sequence.height < 2 ? 1 : sequence.height);
  ContactSheet::Layout layout = ContactSheet::layout(static_cast<int>(frames), from, to, aspect);

  // Without the film's looks the frames are still the cut's frames.
  const std::optional<LookContext> looks = store().looks().readableLookContext();
  CompileOptions options;
  options.sequenceID = sequence.id;
  options.cacheDirectory = cacheDirectory();
  options.previewMaxDimension = 960;
  options.looks = looks;
  options.scale = 1;
  options.stop = CallContext::current().stop;
  auto compiled = SequenceRenderer::compile(film, options);

  fs::path watchFolder = cacheDirectory() / "Watch";
  // Declared before the folder is made, so a failure from here on still cleans up.
  Scratch scratch{watchFolder / newID("watch")};
  KorvessanPaths::makeFolder(scratch.folder);
  // Frames are rendered at the width of the first cell, with 160 standing in for a layout without
  // cells.
  int64_t cellWidth = layout.cells.empty() ? 160 : static_cast<int64_t>(layout.cells.front().width);
  std::shared_ptr<RenderWorker> renderer = worker();
  std::vector<std::optional<vision::Picture>> pictures;
  for (size_t i = 0; i < layout.times.size(); ++i) {
    fs::path file = scratch.folder / (std::to_string(i) + ".png");
    SequenceRenderer::frame(*renderer, *compiled, MediaTime::fromSeconds(layout.times[i]), file, cellWidth);
    // An unreadable frame is still pushed, as an empty optional, so pictures[i] stays the frame of
    // layout.times[i].
    pictures.push_back(CutCheck::readFrame(file));
  }

  // The set sorts the edges and merges equal ones: a clip ending at 4.0 and the next starting at
  // 4.0 give one cut.
  std::set<double> edges;
  for (const Clip& clip : sequence.clips) {
    // The edges of sound clips don't change the picture, so they aren't cuts here.
    if (clip.kind == ClipKind::audio) continue;
    edges.insert(clip.start.seconds());
    edges.insert(clip.end().seconds());
  }
  std::vector<double> cuts;
  // The millisecond margin keeps the passage's own ends out: for 2 to 6, an edge at 2.0 is dropped
  // and one at 2.5 is kept.
  for (double t : edges)
    if (from + 0.001 < t && t < to - 0.001) cuts.push_back(t);
  std::set<size_t> marks;
  // Each cut marks the first cell at or after it. With cells at 0, 1 and 2, a cut at 1.4 marks
  // index 2. Two cuts before the same cell share its mark, and a cut after the last cell marks
  // none.
  for (double cut : cuts)
    for (size_t i = 0; i < layout.times.size(); ++i)
      if (layout.times[i] >= cut) {
        marks.insert(i);
        break;
      }

  std::vector<TimelineWord> spoken =
      TranscriptEditing::words(TranscriptEditing::spoken(sequence), store().cuts().transcripts());
  std::erase_if(spoken, [&](const TimelineWord& word) {
    // A word partly inside the passage is kept whole; one that only touches an end is dropped.
    return !(word.range.end().seconds() > from && word.range.start.seconds() < to);
  });
  std::stable_sort(spoken.begin(), spoken.end(), [](const TimelineWord& a, const TimelineWord& b) {
    return a.range.start.seconds() < b.range.start.seconds();
  });
  std::string words;
  for (const auto& word : spoken) words += (words.empty() ? "" : " ") + word.text;

  std::map<std::string, std::vector<IndexSound>> heard;
  for (IndexSound& sound : store().index().sounds()) heard[sound.assetID].push_back(std::move(sound));
  struct Stretch {
    double low, high;
    SoundKind kind;
  };
  std::vector<Stretch> stretches;
  // Index sounds are in source time, so each clip maps them into cut time for itself. A take used
  // by two clips can give a stretch in both.
  for (const Clip& clip : sequence.clips) {
    if (clip.kind == ClipKind::title || !clip.assetID) continue;
    auto sounds = heard.find(*clip.assetID);
    double clipStart = clip.start.seconds(), clipEnd = clip.end().seconds();
    if (sounds == heard.end() || !(clipEnd > from && clipStart < to)) continue;
    for (const IndexSound& sound : sounds->second) {
      double mappedStart = clip.sequenceTime(MediaTime::fromSeconds(sound.start)).seconds();
      double mappedEnd = clip.sequenceTime(MediaTime::fromSeconds(sound.end)).seconds();
      // The stretch is where passage, clip and sound overlap: passage 10–20, clip 12–18 and sound
      // 8–14 give 12–14.
      double low = std::max({from, clipStart, mappedStart});
      double high = std::min({to, clipEnd, mappedEnd});
      // No overlap makes high - low zero or negative, so this one test drops those along with
      // slivers of 0.05 s or less.
      if (high - low > 0.05) stretches.push_back({low, high, sound.kind});
    }
  }
  std::stable_sort(stretches.begin(), stretches.end(),
                   [](const Stretch& a, const Stretch& b) { return a.low < b.low; });

  std::vector<const vision::Picture*> images;
  std::vector<std::string> labels;
  for (size_t i = 0; i < layout.times.size(); ++i) {
    // These pointers reach into pictures, which must not grow or shrink before the strip is drawn.
    // A missing frame goes in as null to keep its cell's place.
    images.push_back(pictures[i] ? &*pictures[i] : nullptr);
    labels.push_back(SourceTimecode::format(layout.times[i], fps));
  }
  std::string footer = words.empty() ? "No words in this passage." : "“" + words + "”";
  vision::Picture strip = ContactSheet::draw(layout, images, labels, marks, footer);
  fs::path path = watchFolder / (newID("watch") + ".png");
  MediaInspector::writePNG(PixelImage{strip.width, strip.height, 4, std::move(strip.rgba)}, path);
  // Recorded only once the strip is on disk, so a call that fails earlier doesn't count the
  // passage as watched. The trimmed range is what is recorded.
  store().index().recordWatched(film.editRevision, from, to);

  // Cells are numbered from 1 in the answer, while marks holds indexes from 0.
  JSONValue cells = JSONValue::array();
  for (size_t i = 0; i < layout.times.size(); ++i)
    cells.push_back({{"cell", static_cast<int64_t>(i + 1)},
                     {"time", roundedTo(layout.times[i], 3)},
                     {"timecode", labels[i]},
                     {"afterCut", marks.count(i) > 0}});
  JSONValue cutList = JSONValue::array();
  for (double cut : cuts)
    cutList.push_back({{"time", roundedTo(cut, 3)}, {"timecode", SourceTimecode::format(cut, fps)}});
  JSONValue soundList = JSONValue::array();
  for (const auto& s : stretches)
    soundList.push_back(
        {{"start", roundedTo(s.low, 2)}, {"end", roundedTo(s.high, 2)}, {"kind", std::string(enumName(s.kind))}});
  JSONValue answer = JSONValue::object();
  answer["revision"] = film.editRevision;
  answer["start"] = from;
  answer["end"] = to;
  answer["range"] = SourceTimecode::format(from, fps) + "–" + SourceTimecode::format(to, fps);
  answer["cells"] = std::move(cells);
  answer["cuts"] = std::move(cutList);
  answer["words"] = words;
  answer["sounds"] = std::move(soundList);
  answer["path"] = path.string();
  answer["watched"] = true;
  return ToolResponse{std::move(answer), {path.string()}, {}};
}

// Chooses a turnover, asks DirectingTools for its unwatched passages and runs watch on each of the
// first eight, gathering their answers and images into one.
ToolResponse IndexTools::watchChanged(const JSONValue& arguments) {
  std::vector<Turnover> turnovers = store().turnovers().turnovers();
  // Oldest first, so the last match in the loops below is the newest.
  std::stable_sort(turnovers.begin(), turnovers.end(),
                   [](const Turnover& a, const Turnover& b) { return a.createdAt < b.createdAt; });
  const Turnover* chosen = nullptr;
  // A turnover named by its ID is taken whatever its kind or state. An ID that matches none falls
  // through to the newest open notes turnover.
  if (auto id = json::asString(json::member(arguments, "turnoverID")))
    for (const auto& turnover : turnovers)
      if (turnover.id == *id) chosen = &turnover;
  if (!chosen)
    for (const auto& turnover : turnovers)
      if (turnover.kind == "notes" && isOpen(turnover.state)) chosen = &turnover;
  if (!chosen)
    throw KorvessanError("no_turnover",
                         "There’s no notes turnover open to watch the changes of. Give start and end to watch a "
                         "passage.");
  std::vector<std::pair<double, double>> passages = DirectingTools(runtime_).unwatched(chosen->id, std::nullopt);
  if (passages.empty())
    return ToolResponse{
        {{"passages", JSONValue::array()}, {"watched", "Every passage you changed is watched."}}, {}, {}};

  auto sequenceID = json::asString(json::member(arguments, "sequenceID"));
  double length = cutLength(store().read(std::nullopt).sequence(sequenceID));
  // The default is 8 frames here against 12 for a single watch. A number outside 8–24 is left for
  // watch to refuse.
  int64_t frames = json::asInt(json::member(arguments, "frames")).value_or(8);
  JSONValue watched = JSONValue::array();
  std::vector<std::string> images;
  for (size_t i = 0; i < passages.size() && i < 8; ++i) {
    // Half a second is added on each side, kept inside the cut, and the end is at least 1 s after
    // the passage's start if the cut allows: 10.0–10.2 is watched as 9.5–11.0.
    auto [from, to] = passages[i];
    JSONValue one = {{"start", std::max(from - 0.5, 0.0)},
                     {"end", std::min(length, std::max(to + 0.5, from + 1))},
                     {"frames", frames}};
    if (sequenceID) one["sequenceID"] = *sequenceID;
    // An exception here ends the whole call, but the passages before it are already recorded as
    // watched.
    ToolResponse single = watch(one);
    watched.push_back(std::move(single.value));
    images.insert(images.end(), single.imagePaths.begin(), single.imagePaths.end());
  }
  JSONValue answer = {{"passages", std::move(watched)}};
  // Ten passages give eight strips and "2 more".
  if (passages.size() > 8) answer["more"] = std::to_string(passages.size() - 8) + " more not watched yet: call again.";
  return ToolResponse{std::move(answer), std::move(images), {}};
}

ToolResponse IndexTools::sourceFrame(ProjectStore& store, const fs::path& cacheDirectory, const JSONValue& arguments) {
  Project film = store.read(std::nullopt);
  std::string assetID = json::requiredString(arguments, "assetID");
  const MediaAsset asset = film.asset(assetID);
  // A new name per call, so an earlier answer's frame isn't overwritten.
  fs::path file = cacheDirectory / "Frames" / (newID("frame") + ".png");
  // Without a numeric time the frame is the one at 0.
  double time = number(arguments, "time").value_or(0);
  int64_t maxDimension = 1280;
  // Out of range sizes are clamped, not refused: 50 becomes 160 and 4000 becomes 1920.
  if (auto given = json::asInt(json::member(arguments, "maxDimension")))
    maxDimension = std::clamp<int64_t>(*given, 160, 1920);
  KorvessanPaths::makeFolder(file.parent_path());
  JSONValue value = SourceFrames::frame(asset, time, file, static_cast<int>(maxDimension), CallContext::current().stop);
  return ToolResponse{std::move(value), {file.string()}, {}};
}

}  // namespace korvessan
