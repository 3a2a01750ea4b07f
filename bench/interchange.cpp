// The two documents of a 2,000-clip cut: the FCPXML timeline of the
// hand-off folder and the timeline tool's OpenTimelineIO document with its
// outline.

#include "core/interchange/Fcpxml.hpp"
#include "core/timeline/TimelineExport.hpp"

#include <benchmark/benchmark.h>

using namespace korvessan;

namespace {

// 1,000 story clips on V1 with every tenth dissolving in, 500 graphics and
// reframed cutaways on V2 (a tenth of them titles, which render), 500 music
// and effects clips on A2 and A3 with fades and gain keys; 40 scenes and
// 100 notes.
struct Film {
  Project project;
  Dailies dailies;
  std::vector<ReviewComment> notes;
};

Film twoThousandClips() {
  Film f;
  Project& p = f.project;
  p.id = "project-bench";
  p.name = "Bench";
  p.editRevision = 1;
  for (int i = 0; i < 40; ++i) {
    MediaAsset a;
    a.id = "take-" + std::to_string(i);
    a.name = "Take " + std::to_string(i);
    a.path = "/footage/day one/take " + std::to_string(i) + ".mov";
    // An hour is longer than any clip needs: the furthest source range on a take ends at 999 + 2 =
    // 1001 s.
    a.duration = MediaTime::fromSeconds(3600);
    a.video = {VideoStream(0, 1920, 1080, 30)};
    a.audio = {AudioStream(1, 1, "Main", 2, 48000, std::nullopt, AudioSettings())};
    p.assets.push_back(a);
    f.dailies.scenes.push_back(DailiesScene{"scene-" + std::to_string(i), i + 1, "Scene", false});
    // Takes are keyed by the asset's id, and each names the scene made in the same pass, so the 40
    // takes and 40 scenes pair one to one.
    f.dailies.takes[a.id] = TakeInfo(std::string("scene-") + std::to_string(i), std::to_string(i) + "A", "1");
  }
  MediaAsset song;
  song.id = "song";
  song.name = "Song";
  song.path = "/music/song.wav";
  song.duration = MediaTime::fromSeconds(7200);
  song.audio = {AudioStream(1, 1, "Main", 2, 48000, std::nullopt, AudioSettings())};
  song.song = "Song";
  p.assets.push_back(song);
  Sequence s;
  s.id = "sequence-bench";
  s.name = "Main edit";
  s.width = 1920;
  s.height = 1080;
  s.frameRate = FrameRate(30, 1);
  // Start, source offset and length are all in seconds; the offset and length form the source
  // range, while the start is the place on the timeline. A title passes no asset.
  auto placed = [](std::string id, std::optional<std::string> asset, ClipKind kind, int64_t layer, double start,
                   double from, double length) {
    Clip c(std::move(id), std::move(asset), "Clip", kind, layer, MediaTime::fromSeconds(start),
           MediaRange(MediaTime::fromSeconds(from), MediaTime::fromSeconds(length)), 1);
    return c;
  };
  for (int i = 0; i < 1000; ++i) {
    // Each take serves 25 clips in a row, which uses up all 40. Clips last 2 s and start every 2
    // s, so the track has no gaps up to 2,000 s: clip 30 shows take-1 from its second 30, placed
    // at 60 s.
    Clip c = placed("v-" + std::to_string(i), "take-" + std::to_string(i / 25), ClipKind::video, 0, i * 2.0, i, 2);
    // The remainder 5 gives 100 dissolves and passes over clip 0, so each one has a clip before it
    // to dissolve from.
    if (i % 10 == 5) c.transition = ClipTransition("dissolve", 6, 0.1, 0.1);
    c.gainDB = -3;
    s.clips.push_back(std::move(c));
  }
  for (int i = 0; i < 500; ++i) {
    bool title = i % 10 == 0;
    // One second in every four is covered, starting a second in: clip 3 runs from 13 s to 14 s.
    // The 50 titles have no asset, the other 450 all use take-3.
    Clip c = placed("o-" + std::to_string(i), title ? std::nullopt : std::optional<std::string>("take-3"),
                    title ? ClipKind::title : ClipKind::video, 1, i * 4.0 + 1, i, 1);
    if (title) c.title = "Title";
    c.framing.scale = 0.5;
    c.effects = std::vector<ClipEffect>{ClipEffect("fx-" + std::to_string(i), "transform", {{"x", 0.2}})};
    s.clips.push_back(std::move(c));
  }
  for (int i = 0; i < 500; ++i) {
    // The layers alternate between 1 and 2, so sound is continuous across the pair while each
    // layer by itself has 4 s gaps.
    Clip c = placed("a-" + std::to_string(i), "song", ClipKind::audio, 1 + i % 2, i * 4.0, i * 4.0, 4);
    c.fadeIn = 0.5;
    // Start and source offset are equal here, so the keys lie within the clip by either measure:
    // clip 5 covers 20 s to 24 s, with keys at 20 and 22.
    c.gainKeys = std::vector<Keyframe>{Keyframe(i * 4.0, 0), Keyframe(i * 4.0 + 2, -12, "smooth")};
    s.clips.push_back(std::move(c));
  }
  p.sequences = {std::move(s)};
  for (int i = 0; i < 100; ++i) {
    ReviewComment n;
    n.id = "feedback-" + std::to_string(i);
    n.sequenceID = "sequence-bench";
    n.editRevision = 1;
    n.scope = "range";
    // The last note covers 1980 s to 1982 s, still inside the 2,000 s cut. The sequence id and
    // edit revision match those set above.
    n.range = MediaRange(MediaTime::fromSeconds(i * 20.0), MediaTime::fromSeconds(2));
    n.number = i + 1;
    n.text = "Shorter here";
    f.notes.push_back(std::move(n));
  }
  return f;
}

// The plan and the table of rendered paths are made before the loop, so the time is that of
// writing the document. Only the paths are made up here; no render is run.
void BM_InterchangeFcpxml(benchmark::State& state) {
  Film f = twoThousandClips();
  // A reference into the film, which therefore has to outlive the loop.
  const Sequence& s = f.project.sequences.front();
  Interchange::Plan plan = Interchange::plan(f.project, s, std::nullopt, f.dailies);
  std::map<std::string, std::string> rendered;
  // Keyed by the render's id from the plan, so the table has an entry for each render the plan
  // asks for.
  for (const auto& r : plan.renders) rendered[r.id] = "/hand off/Renders/" + r.name + ".mov";
  for (auto _ : state) {
    std::string text = Interchange::fcpxml({f.project, s, "Bench", "Cut 1", f.dailies, f.notes, plan, rendered, {}});
    benchmark::DoNotOptimize(text);
  }
  state.counters["renders"] = static_cast<double>(plan.renders.size());
}
BENCHMARK(BM_InterchangeFcpxml)->Unit(benchmark::kMillisecond);

// Times the same planning call that the FCPXML benchmark makes before its loop; the two results
// added together give the cost of planning and writing.
void BM_InterchangePlan(benchmark::State& state) {
  Film f = twoThousandClips();
  for (auto _ : state) {
    auto plan = Interchange::plan(f.project, f.project.sequences.front(), std::nullopt, f.dailies);
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(BM_InterchangePlan)->Unit(benchmark::kMillisecond);

// The argument is put together inside the loop, so whatever that costs is part of the result, as
// in the FCPXML benchmark.
void BM_TimelineExportDocument(benchmark::State& state) {
  Film f = twoThousandClips();
  const Sequence& s = f.project.sequences.front();
  for (auto _ : state) {
    auto document = TimelineExport::document({f.project, s, "Cut 1", f.dailies, f.notes, std::nullopt, std::nullopt});
    benchmark::DoNotOptimize(document);
  }
}
BENCHMARK(BM_TimelineExportDocument)->Unit(benchmark::kMillisecond);

}  // namespace
