#include "media/speech/SpokenStretches.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/index/SoundIndexer.hpp"
#include "media/sound/SoundModel.hpp"
#include "media/studies/VideoStudying.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace korvessan::SpokenStretches {

namespace {

// A voice that sings is a voice: its words are lyrics said.
bool singing(std::string_view label) {
  static const std::set<std::string, std::less<>> names = {"singing", "choir_singing", "rapping",
                                                           "humming", "yodeling",      "chant"};
  return names.count(label) > 0;
}

// The second's pick is a sound that is not a voice, and a voice has almost
// no share of it. Music's labels are weighed among themselves, so singing
// is heard in a tune where it stands among the second's likeliest labels.
bool noVoiceIn(const SoundIndexer::Window& w) {
  if (w.labels.empty()) return false;
  double voice = 0;
  for (const SoundIndexer::Label& l : w.labels)
    if (SoundIndexer::kind(l.label) == SoundKind::speech) voice = std::max(voice, l.confidence);
  if (voice >= leastVoice) return false;
  if (VideoStudying::effectNames().count(w.label)) return true;
  const std::optional<SoundKind> k = SoundIndexer::kind(w.label);
  if (!k) return false;
  switch (*k) {
    case SoundKind::applause:
    case SoundKind::wind:
    case SoundKind::traffic:
      return true;
    case SoundKind::music:
      for (size_t i = 0; i < std::min<size_t>(likeliestSinging, w.labels.size()); ++i)
        if (singing(w.labels[i].label)) return false;
      return true;
    case SoundKind::speech:
    case SoundKind::laughter:
    case SoundKind::silence:
      return false;
  }
  return false;
}

// Applause, wind and traffic the model hears surely, and a recogniser is
// as sure of the words it guesses in them as of words said: there its own
// sign keeps no word.
bool beyondDoubt(const SoundIndexer::Window& w) {
  const std::optional<SoundKind> k = SoundIndexer::kind(w.label);
  return noVoiceIn(w) && k && (*k == SoundKind::applause || *k == SoundKind::wind || *k == SoundKind::traffic);
}

}  // namespace

std::vector<bool> withoutAVoice(const std::vector<SoundIndexer::Window>& heard, size_t seconds, bool surely) {
  std::vector<bool> out(seconds, false);
  for (const SoundIndexer::Window& w : heard) {
    const auto second = size_t(std::max(0.0, w.start));
    if (second < out.size()) out[second] = surely ? beyondDoubt(w) : noVoiceIn(w);
  }
  return out;
}

void keepSpoken(const std::vector<bool>& noVoice, const std::vector<bool>& surely, std::vector<TranscriptWord>& words,
                const std::function<bool(const TranscriptWord&)>& sure) {
  std::vector<bool> drop(words.size(), false);
  for (size_t from = 0; from < words.size();) {
    size_t to = from + 1;
    while (to < words.size() && words[to].range.start.seconds() - words[to - 1].range.end().seconds() < joinGap) ++to;
    // The seconds the stretch spans; a second not heard as a sound without
    // a voice, quiet ones included, is no evidence against the words.
    const double start = std::max(0.0, words[from].range.start.seconds());
    double end = start;
    for (size_t i = from; i < to; ++i) end = std::max(end, words[i].range.end().seconds());
    bool against = true, any = false;
    for (auto s = size_t(start); double(s) < end; ++s) {
      if (s >= noVoice.size() || !noVoice[s]) {
        against = false;
        break;
      }
      any = true;
    }
    if (against && any)
      for (size_t i = from; i < to; ++i) {
        // A word all of whose seconds are beyond doubt goes, however sure of it the recogniser is.
        bool doubted = true;
        for (auto s = size_t(std::max(0.0, words[i].range.start.seconds())); double(s) < words[i].range.end().seconds();
             ++s)
          doubted = doubted && s < surely.size() && surely[s];
        drop[i] = doubted || !(sure && sure(words[i]));
      }
    from = to;
  }
  size_t i = 0;
  std::erase_if(words, [&](const TranscriptWord&) { return drop[i++]; });
}

void keepSpoken(const std::filesystem::path& decoded, std::vector<TranscriptWord>& words, std::stop_token stop,
                std::string_view engine, const std::function<bool(const TranscriptWord&)>& sure) {
  if (words.empty()) return;
  std::vector<SoundIndexer::Window> heard;
  try {
    if (!SoundModel::shared(false, stop)) return;
    // The words are one more sign of a voice, as the take's look hears them.
    std::vector<SoundIndexer::Said> said;
    for (const TranscriptWord& w : words) said.push_back({w.range.start.seconds(), w.range.end().seconds()});
    heard = SoundIndexer::classify(decoded, stop, said);
  } catch (const KorvessanError& e) {
    // A sound the model can't hear leaves the words as they were heard.
    if (e.code() == "cancelled" || stop.stop_requested()) throw;
    KorvessanLog::warning(
        "The words " + std::string(engine) + " heard weren't checked against the sound: " + e.message(), "speech");
    return;
  } catch (const std::bad_alloc&) {
    KorvessanLog::warning(
        "The words " + std::string(engine) + " heard weren't checked against the sound: memory ran short.", "speech");
    return;
  } catch (const std::system_error& e) {
    // No thread for the model.
    KorvessanLog::warning("The words " + std::string(engine) + " heard weren't checked against the sound: " + e.what(),
                          "speech");
    return;
  }
  size_t seconds = 0;
  for (const SoundIndexer::Window& w : heard) seconds = std::max(seconds, size_t(std::max(0.0, w.start)) + 1);
  keepSpoken(withoutAVoice(heard, seconds, false), withoutAVoice(heard, seconds, true), words, sure);
}

}  // namespace korvessan::SpokenStretches
