// What the sound model names in the held-out half of the labelled
// recordings (tests/media/sound/recordings), heard as takes at full band
// and low-passed at 8 and 4 kHz: the seconds whose kind is right, kind by
// kind, with the confusion table; the music recordings that name a right
// instrument; the effects judged effects and named; the seconds of each
// voice heard as speech. KORVESSAN_SOUND_HALF=tuning measures the other
// half, the one the scoring was chosen on. KORVESSAN_SOUND_WORDS=1 hears
// each take with the words the on-device engine transcribes in it, as the
// per-take look hears a take with its stored transcript.
// KORVESSAN_SOUND_LIKELIEST=<kind> prints every second of the recordings of
// that kind with its likeliest labels and the share each kind is given.
// KORVESSAN_SOUND_LOGITS=<file> writes every sounding second of every band
// to the file, one row each: the band, recording, labelled kind, second,
// kind heard, the reach of its window and each label's logit before any
// calibration, for fitting the calibrations.
// KORVESSAN_SOUND_BESIDE_WORDS=1 hears, in place of the takes, each
// recording of the half that isn't speech straight after a word of the half
// and again straight before one, with no quiet between, and measures the
// sound's seconds alone.

#include "media/inspect/MediaInspector.hpp"
#include "media/sound/SoundModel.hpp"
#include "media/sound/SoundRecordings.hpp"
#include "media/speech/LocalTranscriber.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::recordings;

const char* const kinds[] = {"speech", "laughter", "music", "applause", "wind", "traffic", "silence", "none"};

void print(const Band& band, const Measures& m) {
  std::string out = fmt::format("\n== {}: kinds right in {} of {} seconds ({:.1f} %)\n", band.name, m.right, m.seconds,
                                100.0 * double(m.right) / double(std::max<size_t>(1, m.seconds)));
  out += fmt::format("{:<10}", "labelled");
  for (const char* k : kinds) out += fmt::format("{:>9}", k);
  out += fmt::format("{:>9}\n", "right");
  for (const char* row : kinds) {
    auto found = m.confusion.find(row);
    if (found == m.confusion.end()) continue;
    out += fmt::format("{:<10}", row);
    for (const char* k : kinds) {
      auto n = found->second.find(k);
      out += fmt::format("{:>9}", n == found->second.end() ? 0 : n->second);
    }
    out += fmt::format("{:>8.1f}%\n", 100 * m.share(row));
  }
  out += fmt::format("music naming a right instrument: {} of {} recordings\n", m.instrumentsRight, m.instrumentsKnown);
  out += fmt::format("effects judged effects: {} of {}; named right: {} of {}\n", m.effectsJudged, m.effects,
                     m.effectsNamed, m.effects);
  for (const auto& [voice, n] : m.voices)
    out += fmt::format("speech heard as speech, {}: {} of {} seconds ({:.1f} %)\n", voice, n.second, n.first,
                       100.0 * double(n.second) / double(std::max<size_t>(1, n.first)));
  std::fputs(out.c_str(), stdout);
}

// The words the on-device engine hears in a take; none where it hears none.
std::vector<SoundIndexer::Said> saidIn(const Take& take, const fs::path& folder) {
  const MediaAsset asset = MediaInspector::inspect(take.file, std::nullopt);
  std::vector<SoundIndexer::Said> out;
  try {
    for (const TranscriptWord& w :
         LocalTranscriber::transcribe(asset, asset.audio.at(0).id, "en", folder / "Audio").words)
      out.push_back({w.range.start.seconds(), w.range.end().seconds()});
  } catch (const KorvessanError& e) {
    if (e.code() != "no_speech") throw;
  }
  return out;
}

// Each second of the recordings labelled `kind`, with its likeliest labels
// and what each kind is given, to see what a missed second was heard as.
void printLikeliest(const Take& take, const std::vector<SoundIndexer::Window>& windows,
                    const std::vector<Recording>& all, const std::string& kind) {
  for (const Part& part : take.parts) {
    const Recording& r = all[part.recording];
    if (kindName(r.kind) != kind) continue;
    for (size_t s = part.first; s < part.first + part.seconds && s < windows.size(); ++s) {
      std::string line = fmt::format("{}\t{}", r.source, s - part.first);
      std::map<std::string, double> given;
      for (const SoundIndexer::Label& l : windows[s].labels) {
        double& k = given[kindName(SoundIndexer::kind(l.label))];
        k = std::max(k, l.confidence);
      }
      for (const auto& [k, c] : given)
        if (c >= 0.05) line += fmt::format("\t{} {:.2f}", k, c);
      line += "\t|";
      for (size_t i = 0; i < std::min<size_t>(8, windows[s].labels.size()); ++i)
        line += fmt::format(" {} {:.2f}", windows[s].labels[i].label, windows[s].labels[i].confidence);
      std::printf("%s\n", line.c_str());
    }
  }
}

// Each sounding second of a take as the model hears it (its window with
// the context either side), with what the program named it.
void writeLogits(std::ofstream& out, const Band& band, const Take& take,
                 const std::vector<SoundIndexer::Window>& windows, const std::vector<Recording>& all) {
  const std::shared_ptr<const SoundModel> model = SoundModel::shared(false);
  if (!model) throw KorvessanError("sound_model_unreadable", "The sound model isn't there.");
  const std::vector<float> sound = samplesOf(take.file);
  const std::vector<float> level = SoundIndexer::loudness(take.file);
  const size_t second = size_t(SoundModel::rate), context = size_t(SoundModel::context * SoundModel::rate);
  std::vector<std::span<const float>> clips;
  std::vector<std::string> rows;
  auto flush = [&] {
    const std::vector<std::vector<float>> logits = model->logits(clips);
    for (size_t i = 0; i < clips.size(); ++i) {
      std::string row = fmt::format("{}\t{:.0f}", rows[i], SoundModel::reach(clips[i]));
      for (float v : logits[i]) row += fmt::format("\t{:.4f}", v);
      out << row << "\n";
    }
    clips.clear();
    rows.clear();
  };
  for (const Part& part : take.parts) {
    const Recording& r = all[part.recording];
    for (size_t s = part.first; s < part.first + part.seconds && s < windows.size(); ++s) {
      if (s < level.size() && level[s] < SoundIndexer::Thresholds::quiet) continue;
      const size_t from = s * second > context ? s * second - context : 0;
      const size_t to = std::min(sound.size(), (s + 1) * second + context);
      clips.emplace_back(sound.data() + from, to - from);
      rows.push_back(fmt::format("{}\t{}\t{}\t{}\t{}", band.name, r.source, kindName(r.kind), s - part.first,
                                 kindName(SoundIndexer::kind(windows[s].label))));
      if (clips.size() == 16) flush();
    }
  }
  if (!clips.empty()) flush();
}

// Takes in which each recording of the half that isn't speech comes straight
// after a word of the half, the word ending on a second's edge, or straight
// before one, ending on the edge where the word starts: a sound beside a
// word, with no quiet between, never made speech by the word. Only the
// sound's seconds are measured.
std::vector<std::vector<Take>> besideWords(const std::vector<Recording>& all, const std::vector<size_t>& chosen,
                                           const std::vector<fs::path>& made, const fs::path& folder) {
  constexpr size_t rate = 48000, per = 4;
  std::vector<size_t> words, sounds;
  for (size_t i : chosen) (all[i].kind == SoundKind::speech ? words : sounds).push_back(i);
  std::vector<std::vector<Take>> out(bands().size());
  if (words.empty()) return out;
  auto toEdge = [&](std::vector<float>& sound, size_t more) {
    sound.resize(sound.size() + (rate - (sound.size() + more) % rate) % rate, 0.f);
  };
  for (size_t from = 0; from < 2 * sounds.size(); from += per) {
    Take take;
    std::vector<float> sound(rate, 0.f);
    for (size_t k = from; k < std::min(2 * sounds.size(), from + per); ++k) {
      const bool after = k < sounds.size();
      const size_t other = sounds[k % sounds.size()];
      const std::vector<float> word = soundingOf(made[words[k % words.size()]]), heard = soundingOf(made[other]);
      const std::vector<float>& first = after ? word : heard;
      const std::vector<float>& second = after ? heard : word;
      toEdge(sound, first.size());
      if (!after) take.parts.push_back({other, sound.size() / rate, (heard.size() + rate - 1) / rate});
      sound.insert(sound.end(), first.begin(), first.end());
      if (after) take.parts.push_back({other, sound.size() / rate, (heard.size() + rate - 1) / rate});
      sound.insert(sound.end(), second.begin(), second.end());
      toEdge(sound, 0);
      sound.insert(sound.end(), 2 * rate, 0.f);
    }
    const std::vector<fs::path> files = inBands(sound, folder, "beside-" + std::to_string(from / per));
    for (size_t b = 0; b < bands().size(); ++b) {
      Take t = take;
      t.file = files[b];
      out[b].push_back(std::move(t));
    }
  }
  return out;
}

void BM_HeldOutRecordings(benchmark::State& state) {
  ::unsetenv("KORVESSAN_SOUND_MODEL");
  const char* half = std::getenv("KORVESSAN_SOUND_HALF");
  const std::string which = half && *half ? half : "held-out";
  const fs::path folder = bench::scratchFolder("sound-recordings");
  try {
    SoundModel::install();
    const bool withWords = std::getenv("KORVESSAN_SOUND_WORDS") != nullptr;
    const char* top = std::getenv("KORVESSAN_SOUND_LIKELIEST");
    if (withWords) LocalTranscriber::installModel("en-US");
    std::ofstream logits;
    if (const char* to = std::getenv("KORVESSAN_SOUND_LOGITS")) {
      logits.open(to);
      if (!logits) throw KorvessanError("test_media_missing", std::string(to) + " can't be written.");
      logits << "band\trecording\tkind\tsecond\theard\treach";
      for (const SoundModel::Label& l : SoundModel::labels()) logits << "\t" << l.id;
      logits << "\n";
    }
    const std::vector<Recording> all = manifest(KORVESSAN_SOURCE_DIR);
    std::vector<size_t> chosen;
    for (const Recording& r : all)
      if (r.half == which) chosen.push_back(r.index);
    const std::vector<fs::path> made = makeAll(all, chosen, folder, KORVESSAN_PYTHON_ENV);
    const bool beside = std::getenv("KORVESSAN_SOUND_BESIDE_WORDS") != nullptr;
    const std::vector<std::vector<Take>> byBand =
        beside ? besideWords(all, chosen, made, folder) : takes(made, chosen, folder);
    for (auto _ : state) {
      for (size_t b = 0; b < bands().size(); ++b) {
        Measures m;
        for (const Take& t : byBand[b]) {
          const std::vector<SoundIndexer::Window> windows =
              SoundIndexer::classify(t.file, {}, withWords ? saidIn(t, folder) : std::vector<SoundIndexer::Said>{});
          measure(t, windows, all, m);
          if (top) printLikeliest(t, windows, all, top);
          if (logits.is_open()) writeLogits(logits, bands()[b], t, windows, all);
        }
        state.counters[std::string("right ") + bands()[b].name] =
            double(m.right) / double(std::max<size_t>(1, m.seconds));
        print(bands()[b], m);
        if (std::getenv("KORVESSAN_SOUND_EACH"))
          for (const auto& [index, n] : m.byRecording)
            std::printf("%s\t%zu/%zu\t%s\t%s\n", all[index].source.c_str(), n.second, n.first,
                        kindName(all[index].kind).c_str(), m.heard[index].c_str());
      }
    }
    state.counters["recordings"] = double(chosen.size());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_HeldOutRecordings)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
