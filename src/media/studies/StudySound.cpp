// How a reference video's sound meets its cuts and words: music cues and
// stings, breaks for talk, the music against the voice, effects, and what
// the music does at the cuts. Pure computation on what listening measured.

#include "media/studies/VideoStudying.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>

namespace korvessan::VideoStudying {

namespace {

// Turns second-by-second hearing, onset and note features, words and cuts into the sound part of a
// study. sound() takes the loudness and the overall shares, then hands over to score(), which
// marks each second as musical or speaking and builds the rest on those marks. Musical seconds
// join into runs, short runs become stings and long ones are divided into cues, and the gaps
// around the cues are searched for talk. Levels, effects and the cuts are then measured
// separately. Entry s of heard stands for the second from s to s + 1 throughout, so times and
// indexes convert by rounding down.
constexpr double onsetRate = 93.75;  // onset frames a second at 12 kHz, 128 apart

// Rounds to the nearest half: 117.8 becomes 118 and -13.3 becomes -13.5.
double halfStep(double v) {
  return std::round(v * 2) / 2;  // std::round takes halves away from zero
}

}  // namespace

std::optional<VideoStudy::Sound> sound(const Listened& listened, const std::vector<TranscriptWord>& words,
                                       const std::vector<double>& cuts, double seconds) {
  VideoStudy::Sound out;
  if (listened.meter) {
    out.loudness = listened.meter->integrated();
    // The sample peak's floor: nothing above silence was fed.
    if (listened.meter->samplePeakDBFS() > 20 * std::log10(1e-12)) out.truePeak = listened.meter->truePeakDBTP();
  }
  const std::vector<Heard>& heard = listened.heard;
  if (!heard.empty()) {
    const double n = double(heard.size());
    const auto music = std::count_if(heard.begin(), heard.end(), [](const Heard& h) { return h.music >= 0.4; });
    const auto both =
        std::count_if(heard.begin(), heard.end(), [](const Heard& h) { return h.music >= 0.4 && h.speech >= 0.5; });
    // Both are shares of all seconds heard. With 6 musical seconds out of 10, 3 of them with
    // speech, music is 0.6 and music under speech 0.3, not 0.5.
    out.music = double(music) / n;
    out.musicUnderSpeech = double(both) / n;
    score(out, heard, listened.features, words, cuts, seconds);
  }
  // A sound with nothing filled in is reported as none at all, so that storage doesn't hold an
  // empty one.
  if (out == VideoStudy::Sound{}) return std::nullopt;
  return out;
}

void score(VideoStudy::Sound& into, const std::vector<Heard>& heard,
           const std::optional<MusicListening::Features>& features, const std::vector<TranscriptWord>& words,
           const std::vector<double>& cuts, double seconds) {
  const size_t n = heard.size();
  std::vector<bool> musical(n), speaking(n);
  for (size_t s = 0; s < n; ++s) {
    musical[s] = heard[s].music >= 0.4;
    speaking[s] = heard[s].speech >= 0.5;
  }
  // Words whose start isn't a number can't be placed, and are left out.
  MusicListening::Ranges spans, talk;
  std::vector<double> starts;
  for (const TranscriptWord& w : words) {
    const double a = w.range.start.seconds();
    if (!std::isfinite(a)) continue;
    const double b = w.range.end().seconds();
    // A word whose end is missing or comes before its start is treated as having no length.
    const double e = std::isfinite(b) ? std::max(a, b) : a;
    spans.push_back({a, e});
    // Talk is widened by 0.05 seconds on each side for the masks; the bare spans serve for levels
    // and for finding words.
    talk.push_back({std::max(0.0, a - 0.05), e + 0.05});
    starts.push_back(a);
  }
  const bool talky = words.size() >= 20;

  // Counts whole seconds from the one holding a up to, but not including, the one holding b. From
  // 3.7 to 8.2 that is seconds 3 to 7, and three speaking ones give 0.6. A range without a whole
  // second gives zero.
  const auto speechShare = [&](double a, double b) {
    const double i = std::max(0.0, std::floor(a));
    const double e = std::min(double(n), std::floor(b));
    if (!(e > i)) return 0.0;
    size_t count = 0;
    for (auto s = static_cast<size_t>(i); s < static_cast<size_t>(e); ++s) count += speaking[s];
    return double(count) / (e - i);
  };
  // The second before counts too, so a cut at 10.0 is still on music that played through second 9
  // and then ended.
  const auto musicAt = [&](double t) {
    const double s = std::floor(t);
    if (s >= 0 && s < double(n) && musical[static_cast<size_t>(s)]) return true;
    return s - 1 >= 0 && s - 1 < double(n) && musical[static_cast<size_t>(s - 1)];
  };
  // True when a word is under way at t or ended within the two seconds before it. Without placed
  // words the speaking marks of the second of t and the two before it decide.
  const auto talkBefore = [&](double t) {
    if (!spans.empty())
      return std::any_of(spans.begin(), spans.end(), [&](const auto& w) { return w.first <= t && w.second >= t - 2; });
    const double last = std::floor(t);
    for (double s = std::max(0.0, last - 2); s <= last; ++s)
      if (s < double(n) && speaking[static_cast<size_t>(s)]) return true;
    return false;
  };

  // The masks are filled only when there are features, and are used only in branches that check
  // for them.
  std::vector<bool> noteMask, onsetMask;
  if (features) {
    noteMask = MusicListening::mask(talk, int64_t(features->notes.size()), 4096, 2048);
    onsetMask = MusicListening::mask(talk, int64_t(features->onsets.size()), 512, 128);
  }
  std::vector<float> chroma(12, 0.f);

  // Music runs, bridging gaps of up to two seconds.
  std::vector<std::pair<double, double>> runs;
  // Musical seconds 0, 1, 4 and 5 make one run from 0 to 6, as the gap from 2 to 4 is just short
  // enough. Had the music come back at 5, a second run would begin.
  for (size_t s = 0; s < n; ++s) {
    if (!musical[s]) continue;
    if (!runs.empty() && double(s) - runs.back().second <= 2)
      runs.back().second = double(s + 1);
    else
      runs.push_back({double(s), double(s + 1)});
  }

  std::vector<double> stings;
  for (const auto& run : runs)
    if (run.second - run.first < 6) stings.push_back(run.first);
  into.stings = stings;

  const auto nearCut = [&](double t, double within) {
    return std::any_of(cuts.begin(), cuts.end(), [&](double c) { return std::abs(c - t) <= within; });
  };
  std::vector<VideoStudy::Cue> cues;
  for (const auto& run : runs) {
    if (run.second - run.first < 6) continue;
    // Changes within the run divide it into cues that touch: a run from 0 to 30 with a change at
    // 12 gives 0–12 and 12–30. The times have to come in ascending order for this to hold.
    std::vector<double> bounds = {run.first};
    if (features)
      for (double t : MusicListening::changes(*features, run.first, run.second, noteMask)) bounds.push_back(t);
    bounds.push_back(run.second);
    for (size_t b = 0; b + 1 < bounds.size(); ++b) {
      const double o = bounds[b], p = bounds[b + 1];
      VideoStudy::Cue cue;
      cue.start = o;
      cue.end = p;
      const auto from = static_cast<size_t>(std::max(std::floor(o), 0.0));
      const auto to = static_cast<size_t>(std::max(0.0, std::min(double(n), std::floor(p))));
      std::map<std::string, size_t> counts;
      for (size_t s = from; s < to; ++s)
        for (const auto& [name, confidence] : heard[s].instruments) ++counts[name];
      std::vector<std::pair<std::string, size_t>> kept;
      const double secondsOfCue = to > from ? double(to - from) : 0;
      // An instrument must be heard in a quarter of the cue's seconds, so in 5 of 20. The stable
      // sort puts the most heard first and leaves ties in the map's name order; the first four are
      // kept.
      for (const auto& [name, count] : counts)
        if (double(count) >= 0.25 * secondsOfCue) kept.push_back({name, count});
      std::stable_sort(kept.begin(), kept.end(),
                       [](const auto& a, const auto& other) { return a.second > other.second; });
      for (size_t i = 0; i < kept.size() && i < 4; ++i) cue.instruments.push_back(kept[i].first);
      if (features) {
        const double total = double(features->onsets.size());
        // Seconds become onset frames, clipped to those that exist: a cue from 2 to 10 takes
        // frames 187 up to 937. The mask is cut to the same frames, so that both keep matching by
        // index.
        const double first = std::max(std::floor(o * onsetRate), 0.0);
        const double last = std::min(total, std::floor(p * onsetRate));
        if (last > first) {
          const auto f = static_cast<size_t>(first), l = static_cast<size_t>(last);
          std::vector<bool> quiet(onsetMask.begin() + std::ptrdiff_t(f), onsetMask.begin() + std::ptrdiff_t(l));
          std::span<const float> slice(features->onsets.data() + f, l - f);
          if (std::optional<double> bpm = MusicListening::tempo(slice, &quiet)) cue.tempo = halfStep(*bpm);
        }
        const std::array<float, 12> notes = MusicListening::notes(*features, o, p, noteMask);
        // A cue under 12 seconds gets no key of its own, but its notes still count towards the key
        // of the whole.
        if (p - o >= 12) cue.key = MusicListening::key(std::vector<float>(notes.begin(), notes.end()));
        for (size_t i = 0; i < 12; ++i) chroma[i] += notes[i];
      }
      cue.underSpeech = speechShare(o, p);
      // A cue that starts in the first second or ends in the last one meets the video's own edge,
      // so whether it falls on a cut is left unset rather than false.
      if (o >= 1) cue.startsOnCut = nearCut(o, 1);
      if (!(p > seconds - 1)) cue.endsOnCut = nearCut(p, 1);
      cues.push_back(std::move(cue));
    }
  }
  if (cues.size() >= 2) into.key = MusicListening::key(chroma);

  if (!cues.empty()) {
    std::vector<VideoStudy::Stretch> breaks;
    // The stretches before, between and after the cues. Two cues of the same run touch, so the
    // stretch between them has no length and fails the four-second test.
    std::vector<std::pair<double, double>> between = {{0, cues.front().start}};
    for (size_t i = 0; i + 1 < cues.size(); ++i) between.push_back({cues[i].end, cues[i + 1].start});
    between.push_back({cues.back().end, seconds});
    for (const auto& [a, b] : between)
      if (b - a >= 4 && speechShare(a, b) >= 0.5) breaks.push_back({a, b});
    into.breaks = breaks;
  }
  into.cues = std::move(cues);

  if (features && talky) {
    if (std::optional<double> voice = MusicListening::level(*features, spans)) {
      MusicListening::Ranges sorted = spans, pauses, alone;
      std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        // A tenth of a second is taken off both ends of the pause, to stay clear of the words.
        // Words ending at 2.0 and starting at 2.5 leave 2.1 to 2.4, judged by second 2.
        // Overlapping words give a negative length and are skipped.
        const double a = sorted[i].second + 0.1, b = sorted[i + 1].first - 0.1;
        if (b - a < 0.15) continue;
        const double middle = std::floor((a + b) / 2);
        if (middle >= 0 && middle < double(n) && musical[static_cast<size_t>(middle)]) pauses.push_back({a, b});
      }
      // Relative to the voice, so negative means quieter: music at -31.2 under a voice at -18 is
      // stored as -13.
      if (std::optional<double> under = MusicListening::level(*features, pauses))
        into.musicUnderVoiceDB = halfStep(*under - *voice);
      for (size_t s = 0; s < n; ++s) {
        if (!musical[s]) continue;
        const double t = double(s);
        // A musical second is alone only if no word comes within a quarter second of it. Second 5
        // needs 4.75 to 6.25 free of words.
        const bool spoken = std::any_of(spans.begin(), spans.end(),
                                        [&](const auto& w) { return w.first <= t + 1.25 && w.second >= t - 0.25; });
        if (!spoken) alone.push_back({t, t + 1});
      }
      if (std::optional<double> level = MusicListening::level(*features, alone))
        into.musicAloneDB = halfStep(*level - *voice);
    }
  }

  std::vector<VideoStudy::Effect> effects;
  std::map<std::string, size_t> lastHeard;
  for (size_t s = 0; s < n; ++s) {
    for (const auto& [name, confidence] : heard[s].others) {  // a std::map walks its names in order
      auto last = lastHeard.find(name);
      // The time of the last hearing moves along, so a lasting sound stays one effect. Heard at 3,
      // 5 and 8 it is a single effect at 3; heard again at 12, four seconds after the last, it is
      // a new one.
      if (last != lastHeard.end() && s - last->second < 4) {
        last->second = s;
        continue;
      }
      VideoStudy::Effect effect;
      effect.at = double(s);
      effect.sound = name;
      // Measured from the middle of the second, so an effect in second 7 is on a cut between 6.75
      // and 8.25. Without cuts it is left unset.
      if (!cuts.empty()) effect.onCut = nearCut(double(s) + 0.5, 0.75);
      effects.push_back(std::move(effect));
      lastHeard[name] = s;
    }
  }
  into.effects = std::move(effects);

  if (features) {
    int64_t heardCuts = 0, hits = 0, clear = 0, risers = 0;
    for (double t : cuts) {
      // A cut is judged for a hit only where music plays and no word starts within 0.15 seconds,
      // because a word's own onset could pass for one. Without words, the cut's second must be
      // free of speech instead.
      bool counts = musicAt(t);
      if (counts && !words.empty()) {
        counts = std::none_of(starts.begin(), starts.end(), [&](double a) { return std::abs(a - t) <= 0.15; });
      } else if (counts) {
        const double s = std::floor(t);
        counts = !(s >= 0 && s < double(n) && speaking[static_cast<size_t>(s)]);
      }
      if (counts) {
        ++heardCuts;
        if (MusicListening::hit(*features, t)) ++hits;
      }
      // Risers have their own count of eligible cuts. It asks only for no recent talk, so a cut
      // can be in either count, both or neither.
      if (!talkBefore(t)) {
        ++clear;
        if (MusicListening::riser(*features, t)) ++risers;
      }
    }
    into.cutsHeard = heardCuts;
    into.hitsOnCuts = hits;
    into.cutsClearOfTalk = clear;
    into.risersIntoCuts = risers;
  }
}

}  // namespace korvessan::VideoStudying
