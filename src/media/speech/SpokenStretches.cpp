#include "media/speech/SpokenStretches.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/index/SoundIndexer.hpp"
#include "media/sound/SoundFile.hpp"
#include "media/sound/SoundModel.hpp"
#include "media/studies/VideoStudying.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <span>
#include <string>
#include <system_error>

namespace korvessan::SpokenStretches {

namespace {

// A voice that sings is a voice: its words are lyrics said.
bool singing(std::string_view label) {
  static const std::set<std::string, std::less<>> names = {"singing", "choir_singing", "rapping",
                                                           "humming", "yodeling",      "chant"};
  return names.count(label) > 0;
}

double voiceIn(const SoundIndexer::Window& w) {
  double voice = 0;
  for (const SoundIndexer::Label& l : w.labels)
    if (SoundIndexer::kind(l.label) == SoundKind::speech) voice = std::max(voice, l.confidence);
  return voice;
}

// The second's pick is a sound that is not a voice, and a voice has almost
// no share of it. Music's labels are weighed among themselves, so singing
// is heard in a tune where it stands among the second's likeliest labels.
bool noVoiceIn(const SoundIndexer::Window& w) {
  if (w.labels.empty() || voiceIn(w) >= leastVoice) return false;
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

// Applause, wind and traffic the model hears surely, giving a voice not
// even a trace, and a recogniser is as sure of the words it guesses in them
// as of words said: there its own sign keeps no word.
bool beyondDoubt(const SoundIndexer::Window& w) {
  const std::optional<SoundKind> k = SoundIndexer::kind(w.label);
  return noVoiceIn(w) && voiceIn(w) < traceOfAVoice && k &&
         (*k == SoundKind::applause || *k == SoundKind::wind || *k == SoundKind::traffic);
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

std::vector<bool> tracesOfAVoice(const std::vector<SoundIndexer::Window>& heard, size_t seconds) {
  std::vector<bool> out(seconds, false);
  for (const SoundIndexer::Window& w : heard) {
    const auto second = size_t(std::max(0.0, w.start));
    if (second < out.size()) out[second] = voiceIn(w) >= traceOfAVoice;
  }
  return out;
}

namespace {

// The words heard together, as [first, last) of `words`, and the seconds
// each group spans.
struct Stretch {
  size_t from = 0, to = 0;
  double start = 0, end = 0;
};

std::vector<Stretch> stretches(const std::vector<TranscriptWord>& words) {
  std::vector<Stretch> out;
  for (size_t from = 0; from < words.size();) {
    size_t to = from + 1;
    while (to < words.size() && words[to].range.start.seconds() - words[to - 1].range.end().seconds() < joinGap) ++to;
    Stretch s{from, to, std::max(0.0, words[from].range.start.seconds()), 0};
    s.end = s.start;
    for (size_t i = from; i < to; ++i) s.end = std::max(s.end, words[i].range.end().seconds());
    out.push_back(s);
    from = to;
  }
  return out;
}

// A second not heard as a sound without a voice, quiet ones included, is
// no evidence against the words.
bool against(const Stretch& s, const std::vector<bool>& noVoice) {
  bool any = false;
  for (auto second = size_t(s.start); double(second) < s.end; ++second) {
    if (second >= noVoice.size() || !noVoice[second]) return false;
    any = true;
  }
  return any;
}

}  // namespace

void keepSpoken(const std::vector<bool>& noVoice, const std::vector<bool>& surely, const std::vector<bool>& traced,
                std::vector<TranscriptWord>& words, const std::function<bool(const TranscriptWord&)>& sure) {
  std::vector<bool> drop(words.size(), false);
  for (const Stretch& s : stretches(words)) {
    if (!against(s, noVoice)) continue;
    // The recogniser sure of most of the stretch, where the sound gives a
    // voice a trace in one of its seconds, is a voice the sound is louder
    // than: the stretch stays whole.
    size_t sureWords = 0;
    for (size_t i = s.from; i < s.to; ++i) sureWords += sure && sure(words[i]);
    bool trace = false;
    for (auto second = size_t(s.start); double(second) < s.end; ++second)
      trace = trace || (second < traced.size() && traced[second]);
    if (trace && 2 * sureWords >= s.to - s.from) continue;
    for (size_t i = s.from; i < s.to; ++i) {
      // A word all of whose seconds are beyond doubt goes, however sure of it the recogniser is.
      bool doubted = true;
      for (auto second = size_t(std::max(0.0, words[i].range.start.seconds()));
           double(second) < words[i].range.end().seconds(); ++second)
        doubted = doubted && second < surely.size() && surely[second];
      drop[i] = doubted || !(sure && sure(words[i]));
    }
  }
  size_t i = 0;
  std::erase_if(words, [&](const TranscriptWord&) { return drop[i++]; });
}

HeardAhead::HeardAhead(const std::filesystem::path& decoded, std::stop_token stop) {
  try {
    thread_ = std::jthread([state = state_, decoded](std::stop_token own) { hear(decoded, *state, own); });
    asked_.emplace(stop, std::function<void()>([own = thread_.get_stop_source()]() mutable { own.request_stop(); }));
  } catch (const std::system_error&) {
    // No thread for it: the check hears what it needs itself.
  } catch (const std::bad_alloc&) {
  }
}

HeardAhead::~HeardAhead() {
  // The caller's stop reaches the thread no more once this ends.
  asked_.reset();
}

void HeardAhead::hear(const std::filesystem::path& decoded, State& state, std::stop_token stop) {
  try {
    const std::shared_ptr<const SoundModel> model = SoundModel::shared(false, stop);
    if (!model || state.enough) return;
    SoundFile sound = SoundFile::openForReading(decoded);
    if (sound.rate() != SoundModel::rate) return;
    // Each second is cut as the sound indexer cuts it, the model's context
    // on either side of it in the mono mix, so that the check's clips are
    // found among these; quiet seconds the indexer never sends.
    const auto c = size_t(std::max(1, sound.channels()));
    const auto second = size_t(SoundModel::rate), context = size_t(SoundModel::context * SoundModel::rate);
    const unsigned cores = std::thread::hardware_concurrency();
    const size_t atOnce = cores > 1 ? cores - 1 : 1;  // the recogniser has one
    std::vector<float> interleaved(second * c), mono;
    size_t offset = 0;
    bool ended = false;
    std::vector<bool> quiet;
    auto readSecond = [&] {
      const int64_t got = sound.read(interleaved.data(), int64_t(second));
      if (got <= 0) {
        ended = true;
        return;
      }
      const size_t from = mono.size();
      SoundIndexer::mixInto(mono, interleaved.data(), got, int(c));
      quiet.push_back(SoundIndexer::quietSecond(std::span<const float>(mono).subspan(from)));
    };
    for (size_t next = 0; !state.enough && !stop.stop_requested();) {
      while (!ended && offset + mono.size() < (next + atOnce) * second + context) readSecond();
      const size_t total = offset + mono.size();
      const size_t windows = std::min(next + atOnce, (total + second - 1) / second);
      if (next >= windows) break;
      std::vector<std::span<const float>> clips;
      for (size_t i = next; i < windows; ++i) {
        if (i < quiet.size() && quiet[i]) continue;
        const size_t from = i * second > context ? i * second - context : 0;
        const size_t to = std::min(total, (i + 1) * second + context);
        clips.emplace_back(mono.data() + (from - offset), to - from);
      }
      model->remember(clips, state.recall, stop);
      next = windows;
      const size_t keep = next * second > context ? next * second - context : 0;
      if (keep > offset) {
        mono.erase(mono.begin(), mono.begin() + ptrdiff_t(keep - offset));
        offset = keep;
      }
    }
  } catch (...) {
    // What wasn't heard ahead the check hears itself, and says what it met.
  }
}

void keepSpoken(const std::filesystem::path& decoded, std::vector<TranscriptWord>& words, std::stop_token stop,
                std::string_view engine, const std::function<bool(const TranscriptWord&)>& sure, HeardAhead* ahead) {
  if (ahead) ahead->enough();
  if (words.empty()) return;
  std::vector<SoundIndexer::Window> heard;
  // The seconds the check hears twice, and those heard ahead, are heard once.
  SoundModel::Recall own;
  SoundModel::Recalling within(ahead ? ahead->recall() : own);
  try {
    if (!SoundModel::shared(false, stop)) return;
    // The words are one more sign of a voice, as the take's look hears them.
    std::vector<SoundIndexer::Said> said;
    for (const TranscriptWord& w : words) said.push_back({w.range.start.seconds(), w.range.end().seconds()});
    // One second heard as a voice keeps a stretch, so each is first heard
    // by the second its words fill most; only a stretch whose second isn't
    // one is heard whole, with a second either side for its edges.
    const std::vector<Stretch> all = stretches(words);
    std::vector<bool> probe;
    std::vector<size_t> probes;
    auto mark = [](std::vector<bool>& seconds, size_t s) {
      if (seconds.size() <= s) seconds.resize(s + 1, false);
      seconds[s] = true;
    };
    for (const Stretch& s : all) {
      size_t best = size_t(s.start);
      double most = -1;
      for (auto second = size_t(s.start); double(second) < s.end; ++second) {
        double covered = 0;
        for (size_t i = s.from; i < s.to; ++i)
          covered += std::max(0.0, std::min(words[i].range.end().seconds(), double(second + 1)) -
                                       std::max(words[i].range.start.seconds(), double(second)));
        if (covered > most) {
          most = covered;
          best = second;
        }
      }
      probes.push_back(best);
      mark(probe, best);
    }
    const std::vector<bool> probed =
        withoutAVoice(SoundIndexer::classify(decoded, stop, said, probe), probe.size(), false);
    std::vector<bool> whole;
    for (size_t k = 0; k < all.size(); ++k)
      if (probed[probes[k]])
        for (size_t at = size_t(all[k].start) > 0 ? size_t(all[k].start) - 1 : 0; double(at) < all[k].end + 1; ++at)
          mark(whole, at);
    if (whole.empty()) return;
    heard = SoundIndexer::classify(decoded, stop, said, whole);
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
  keepSpoken(withoutAVoice(heard, seconds, false), withoutAVoice(heard, seconds, true), tracesOfAVoice(heard, seconds),
             words, sure);
}

}  // namespace korvessan::SpokenStretches
