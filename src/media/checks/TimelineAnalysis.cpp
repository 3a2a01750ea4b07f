#include "media/checks/TimelineAnalysis.hpp"

#include "media/sound/AudioProcessor.hpp"
#include "media/sound/SoundDecoder.hpp"
#include "media/sound/SoundFile.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan::TimelineAnalysis {

namespace {

const MediaAsset* assetOf(const Project& project, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const MediaAsset& a : project.assets)
    if (a.id == *id) return &a;
  return nullptr;
}

// The first of the take's streams this clip does not mute.
const AudioStream* heardStream(const Clip& clip, const MediaAsset& asset) {
  for (const AudioStream& s : asset.audio) {
    auto o = clip.audioOverrides.find(std::to_string(s.id));
    bool muted = o != clip.audioOverrides.end() ? o->second.muted : s.settings.muted;
    if (!muted) return &s;
  }
  return nullptr;
}

}  // namespace

std::vector<MediaRange> quietRanges(const Project& project, const Sequence& sequence, const MediaRange& range,
                                    const std::filesystem::path& cacheDirectory, std::stop_token stop) {
  std::vector<MediaRange> out;
  const int64_t story = sequence.storyLayer();
  for (const Clip& clip : sequence.clips) {
    bool carriesStory = clip.kind == ClipKind::audio ? clip.layer == 0 : clip.layer == story;
    if (!carriesStory || clip.hold) continue;
    std::optional<MediaRange> span = clip.range().intersection(range);
    if (!span) continue;
    const MediaAsset* asset = assetOf(project, clip.assetID);
    if (!asset) continue;
    const AudioStream* stream = heardStream(clip, *asset);
    if (!stream) continue;

    SoundFile file =
        SoundFile::openForReading(AudioProcessor::extract(*asset, stream->id, cacheDirectory / "Audio", stop));
    const double r = file.rate();
    const int channels = file.channels();
    const int64_t window = static_cast<int64_t>(r * 0.02);
    if (channels < 1 || window < 1) continue;
    double sourceStart = clip.sourceTime(span->start).seconds();
    double first = std::trunc(r * sourceStart);
    if (!(first >= 0) || first >= static_cast<double>(file.frames())) continue;
    const int64_t s = static_cast<int64_t>(first);
    double wanted = std::min(r * span->duration.seconds() * clip.speed, static_cast<double>(file.frames() - s));
    if (!(wanted >= 1)) continue;
    const int64_t count = static_cast<int64_t>(wanted);

    // The span streams through in whole windows; only the levels are kept,
    // never the sound itself (an hour of stereo would be 1.4 GB).
    std::vector<double> levels;
    levels.reserve(static_cast<size_t>(count / window));
    constexpr int64_t windowsPerRead = 256;
    std::vector<float> buffer(static_cast<size_t>(window * windowsPerRead * channels));
    file.seek(s);
    int64_t left = count;
    while (left >= window) {
      if (stop.stop_requested()) throw soundCancelled();
      int64_t want = std::min(left, window * windowsPerRead) / window * window;
      int64_t got = file.read(buffer.data(), want);
      if (got == 0) break;
      for (int64_t w = 0; w + window <= got; w += window) {
        double sum = 0;
        for (int64_t i = w * channels; i < (w + window) * channels; ++i)
          sum += static_cast<double>(buffer[i]) * buffer[i];
        levels.push_back(10 * std::log10(std::max(sum / static_cast<double>(window * channels), 1e-12)));
      }
      left -= got;
      if (got < want) break;
    }
    const size_t M = levels.size();
    if (M == 0) continue;
    std::vector<double> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(M / 10), sorted.end());
    double threshold = std::clamp(sorted[M / 10] + 8, -60.0, -30.0);

    const double clipStart = clip.start.seconds(), clipSourceStart = clip.sourceRange.start.seconds();
    auto cutTime = [&](size_t k) {
      return clipStart +
             (static_cast<double>(s) / r + static_cast<double>(k * window) / r - clipSourceStart) / clip.speed;
    };
    for (size_t i = 0; i < M;) {
      if (!(levels[i] < threshold)) {
        ++i;
        continue;
      }
      size_t b = i;
      while (b < M && levels[b] < threshold) ++b;
      double start = cutTime(i), end = cutTime(b);
      if (end - start >= 0.06) out.push_back(MediaRange::fromSeconds(start, end));
      i = b;
    }
  }
  return out;
}

}  // namespace korvessan::TimelineAnalysis
