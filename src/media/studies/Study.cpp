// The study of one reference video, step by step, and its two files.

#include "core/assets/Files.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "media/index/ShotDetector.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/studies/TutorialStudy.hpp"
#include "media/studies/VideoStudying.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

namespace fs = std::filesystem;

namespace korvessan::VideoStudying {

// Takes a video from sound to pictures to a stored study, each stage feeding the next. Words come
// first, since their sorted copy helps tell captions from other text. The captions give an area
// that shot detection is handed, the second look at the cuts settles the shots, and the shots give
// both the middle frames to look at and the cuts that the sound is measured against. Everything is
// then gathered in one VideoStudy, rid of values that aren't finite and written to the folder as
// data and as markdown. A stop ends the work with an exception before either file is written.
VideoStudy study(const fs::path& video, const fs::path& folder, const fs::path& cacheDirectory,
                 const std::optional<std::string>& title, const std::optional<std::string>& by,
                 const std::optional<std::string>& link, const std::optional<std::vector<std::string>>& credits,
                 const std::optional<std::vector<TranscriptWord>>& words, const Progress& progress,
                 std::stop_token stop) {
  std::error_code ec;
  KorvessanPaths::makeFolder(folder, ec);
  if (ec) throw KorvessanError("file_error", "Couldn't make the folder " + folder.filename().string() + ".");
  const MediaAsset asset = MediaInspector::inspect(video, cacheDirectory / "Thumbnails");
  // A timescale below one gives no usable length, so NaN stands for it until finite() stores zero.
  const double seconds = asset.duration.timescale < 1 ? NAN : asset.duration.seconds();
  // The first step weighs more only when speech must be transcribed: no words were handed in and
  // there is audio.
  const Steps steps = Steps::of(progress, !words && !asset.audio.empty());
  steps(0, 0);

  std::vector<TranscriptWord> heard;
  if (words)
    heard = *words;
  else if (!asset.audio.empty())
    heard = TutorialStudy::listen(asset, cacheDirectory);
  std::vector<TranscriptWord> sorted = heard;
  // Stable, so words with the same start keep their order. The unsorted list is kept as well, for
  // prepare() below.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TranscriptWord& a, const TranscriptWord& b) { return a.range.start < b.range.start; });
  steps(0, 0.6);
  const std::optional<Listened> listened = listen(asset, cacheDirectory);

  // Neither listening call takes the token, so a stop asked for during them takes effect here.
  if (stop.stop_requested()) throw cancelled();
  steps(1, 0);
  const std::vector<Look> seen = looks(
      asset, [&](double x) { steps(1, x); }, stop);
  const std::vector<Lines> captions = captionLines(seen, sorted);
  steps(2, 0);
  const std::optional<vision::Box> area = captionArea(captions);
  const ShotDetector::Result detected = ShotDetector::detect(
      asset, area, [&](double x) { steps(2, 0.85 * x); }, stop);
  // Detection fills the first 85% of this step and the second look the rest, so the bar never runs
  // back between them.
  const Ranges shots = pictureCuts(
      asset, detected.ranges, [&](double x) { steps(2, 0.85 + 0.15 * x); }, stop);

  steps(3, 0);
  std::vector<double> midpoints;
  for (const auto& [start, end] : shots) midpoints.push_back((start + end) / 2);
  const std::vector<Middle> looked = middles(
      asset, midpoints, [&](double x) { steps(3, 0.8 * x); }, stop);
  TutorialStudy::prepare(video, folder, cacheDirectory, heard, stop);

  std::vector<double> cuts;
  // The first shot's start is no cut: shots 0–3, 3–8 and 8–10 give the cuts 3 and 8.
  for (size_t i = 1; i < shots.size(); ++i) cuts.push_back(shots[i].first);
  VideoStudy out;
  out.title = title ? *title : video.stem().string();
  out.by = by;
  out.link = link;
  out.seconds = seconds;
  if (!asset.video.empty()) {
    out.width = asset.video.front().width;
    out.height = asset.video.front().height;
  }
  out.studiedAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  out.pace = pace(shots, seconds);
  out.words = VideoStudying::words(sorted, seconds);
  if (listened) out.sound = sound(*listened, sorted, cuts, seconds);
  out.picture = picture(looked);
  if (!asset.video.empty()) out.onScreen = onScreen(seen, captions);
  if (credits && !credits->empty()) out.musicCredits = credits;
  for (size_t i = 0; i < shots.size(); ++i) {
    VideoStudy::Shot shot{shots[i].first, shots[i].second, std::nullopt, std::nullopt};
    if (i < looked.size()) {
      if (looked[i].face) shot.framing = framing(looked[i].face->h);
      shot.text = looked[i].text;
    }
    out.shots.push_back(std::move(shot));
  }
  // A measure that came out as no number mustn't keep the rest from being
  // stored.
  out = finite(std::move(out));
  AssetFiles::writeAtomically(folder / VideoStudy::fileName, out.encoded());
  AssetFiles::writeAtomically(folder / "study.md", out.markdown());
  steps(3, 1);
  return out;
}

}  // namespace korvessan::VideoStudying
