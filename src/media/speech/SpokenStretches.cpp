#include "media/speech/SpokenStretches.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/index/SoundIndexer.hpp"
#include "media/sound/SoundModel.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace korvessan::SpokenStretches {

void keepSpoken(const std::filesystem::path& decoded, std::vector<TranscriptWord>& words, std::stop_token stop,
                std::string_view engine, const std::function<bool(const TranscriptWord&)>& saidUnderMusic) {
  if (words.empty() || !SoundModel::shared(false, stop)) return;
  std::vector<float> level;
  std::vector<SoundIndexer::Window> heard;
  try {
    level = SoundIndexer::loudness(decoded);
    heard = SoundIndexer::classify(decoded, stop);
  } catch (const KorvessanError& e) {
    // A sound the model can't hear leaves the words as they were heard.
    if (e.code() == "cancelled" || stop.stop_requested()) throw;
    KorvessanLog::warning(
        "The words " + std::string(engine) + " heard weren't checked against the sound: " + e.message(), "speech");
    return;
  }
  std::vector<std::optional<SoundKind>> kinds(level.size());
  for (const SoundIndexer::Window& w : heard) {
    const auto second = size_t(std::max(0.0, w.start));
    if (second < kinds.size()) kinds[second] = SoundIndexer::kind(w.label);
  }
  // Each second's stretch is spoken when any second of it is, and a tune
  // when only music of the kinds is heard in it.
  std::vector<bool> spoken(level.size(), false), tune(level.size(), false);
  for (size_t from = 0; from < level.size();) {
    size_t to = from;
    bool any = false, music = false, other = false;
    for (; to < level.size() && level[to] >= SoundIndexer::Thresholds::quiet; ++to) {
      any = any || kinds[to] == SoundKind::speech;
      music = music || kinds[to] == SoundKind::music;
      other = other || (kinds[to] && kinds[to] != SoundKind::music && kinds[to] != SoundKind::speech &&
                        kinds[to] != SoundKind::silence);
    }
    for (size_t i = from; i < to; ++i) {
      spoken[i] = any;
      tune[i] = music && !other;
    }
    from = std::max(to, from + 1);
  }
  std::erase_if(words, [&](const TranscriptWord& w) {
    const double from = std::max(0.0, w.range.start.seconds()), to = w.range.end().seconds();
    bool underMusic = false;
    for (auto i = size_t(from); i < spoken.size() && double(i) < to; ++i) {
      if (spoken[i]) return false;
      underMusic = underMusic || tune[i];
    }
    return !(underMusic && saidUnderMusic && saidUnderMusic(w));
  });
}

}  // namespace korvessan::SpokenStretches
