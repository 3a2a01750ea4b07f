// Hearing a song: its onset envelope (the drums' when there is a drums
// stem), a tempo chosen among related candidates, beats followed and judged,
// snapped to a click grid when the song was made to one, then the meter and
// the part changes; each hearing cached by its files' paths, sizes and dates.

#include "media/music/SongBeats.hpp"

#include "core/Ids.hpp"
#include "core/model/ShelfItem.hpp"
#include "media/music/MusicListening.hpp"
#include "media/sound/AudioProcessor.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace korvessan::SongBeats {

namespace fs = std::filesystem;

namespace {

// Turns a song's samples into a beat grid and keeps the answer as JSON under a name made from its
// files. Control runs from heard, which tries the cache, through the hear overloads that decode
// and mix, to the one that takes samples, where a song can drop out at several checks. There onset
// envelopes pass through follow, steadyTempo and clicked to become beat times, and perBeat, meter,
// barFeatures and moves add the bars and part changes. Positions count onset frames of 128 samples
// at 12 kHz until refine's result is turned into seconds.
constexpr double onsetFrameSeconds = 128.0 / 12000;
// Equals 448 samples at 12 kHz, or 3.5 onset frames; hear adds it to each beat, so frame 0 stands
// for about 0.037 s.
constexpr double onsetOffset = 0.037333333333333336;

std::vector<float> onsetsOf(const std::vector<float>& samples) {
  MusicListening::Reader reader;
  reader.add(samples);
  return std::move(reader.onsets);
}

// Adds the files sample by sample without scaling; each further file cuts the sum to the shorter
// of the two.
std::vector<float> mixOfFiles(const std::vector<fs::path>& files) {
  std::vector<float> sum;
  bool started = false;
  for (const fs::path& file : files) {
    std::vector<float> samples = MusicListening::samples(file);
    if (!started || sum.empty()) {
      sum = std::move(samples);
      started = true;
      continue;
    }
    size_t n = std::min(sum.size(), samples.size());
    sum.resize(n);
    for (size_t i = 0; i < n; ++i) sum[i] += samples[i];
  }
  return sum;
}

Heard nothing() {
  return {};
}
Heard unsteady() {
  return {std::nullopt, false};
}

}  // namespace

// Absent fields are left out, so "nothing to hear" is stored as an empty object and stays distinct
// from steady = false when read back.
void toJSON(JSONValue& out, const Heard& heard) {
  out = JSONValue::object();
  if (heard.grid) out["grid"] = encode(*heard.grid);
  if (heard.steady) out["steady"] = *heard.steady;
}

void fromJSON(const JsonIn& in, Heard& heard) {
  in.expectObject();
  in.opt("grid", heard.grid);
  in.opt("steady", heard.steady);
}

// --- Entry points --------------------------------------------------------------------

Heard heard(const MediaAsset& song, const Project& film, const fs::path& cache) {
  std::vector<Part> list;
  for (const MediaAsset& asset : parts(song, film)) list.push_back({fs::path(asset.path), asset.part});
  return heard(list, cache);
}

// Sorting a copy by path gives the same key whatever order the parts come in. A file that can't be
// examined counts with size 0 and date 0.
std::string keyText(const std::vector<Part>& parts) {
  std::vector<Part> sorted = parts;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Part& a, const Part& b) { return a.url.native() < b.url.native(); });
  std::string text = "v1.2";
  for (const Part& part : sorted) {
    struct stat st {};
    int64_t size = 0;
    double modified = 0;
    if (::stat(part.url.c_str(), &st) == 0) {
      size = static_cast<int64_t>(st.st_size);
      modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    }
    text += fmt::format("|{}|{}|{}|{}", part.url.native(), part.part.value_or(""), size,
                        AudioProcessor::decimalKey(modified));
  }
  return text;
}

fs::path cacheFile(const std::vector<Part>& parts, const fs::path& cache) {
  return cache / "Beats" / (AudioProcessor::digest(keyText(parts)).substr(0, 24) + ".json");
}

Heard heard(const std::vector<Part>& parts, const fs::path& cache) {
  // No parts means no key to look up, so nothing is read or written.
  if (parts.empty()) return nothing();
  const fs::path file = cacheFile(parts, cache);
  {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      try {
        return decodeText<Heard>(text.str());
      } catch (const std::exception&) {
        // A damaged record is heard again and replaced.
      }
    }
  }
  Heard result = offPool([&] {
    // A lone file is heard as it is, whatever its part name, and heardOn isn't set here.
    if (parts.size() == 1) return hear(parts.front().url);
    std::optional<fs::path> drums, mix;
    std::vector<fs::path> files;
    for (const Part& part : parts) {
      // The first drums part and the first full mix win; the complete list is mixed only when
      // there is no full mix.
      if (!drums && part.part == "Drums") drums = part.url;
      if (!mix && part.part == Stems::fullMix) mix = part.url;
      files.push_back(part.url);
    }
    Heard h = hear(mix, files, drums);
    if (h.grid && !drums) h.grid->heardOn = mix ? std::string(Stems::fullMix) : std::string("every part");
    return h;
  });
  // A cache that can't be written costs only a second hearing.
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (!ec) {
    // Written under a unique name in the same folder and then renamed, so another reader finds
    // either no record or a whole one.
    fs::path temporary = file.parent_path() / ("." + file.filename().string() + "." + newUpperUUID());
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << json::dump(encode(result));
      // Closing first flushes the stream, so a full disk shows up in the check that follows.
      out.close();
      if (!out) ec = std::make_error_code(std::errc::io_error);
    }
    if (ec || ::rename(temporary.c_str(), file.c_str()) != 0) ::unlink(temporary.c_str());
  }
  return result;
}

Heard hear(const fs::path& file) {
  return hear(MusicListening::samples(file));
}

Heard hear(const std::optional<fs::path>& mix, const std::vector<fs::path>& parts,
           const std::optional<fs::path>& drums) {
  std::vector<float> song = mix ? MusicListening::samples(*mix) : mixOfFiles(parts);
  std::optional<std::vector<float>> drumSamples;
  if (drums) drumSamples = MusicListening::samples(*drums);
  Heard h = hear(song, drumSamples ? &*drumSamples : nullptr);
  if (drums && h.grid) h.grid->heardOn = "Drums";
  return h;
}

// --- The pipeline --------------------------------------------------------------------

Heard hear(const std::vector<float>& samples, const std::vector<float>* drums) {
  // 8 s is 96,000 samples; anything shorter counts as nothing to hear, not as unsteady.
  if (static_cast<double>(samples.size()) / 12000 < 8) return nothing();
  std::vector<float> s = unit(onsetsOf(samples));
  std::vector<float> e = s;
  if (drums) {
    std::vector<float> d = unit(onsetsOf(*drums));
    size_t n = std::min(d.size(), s.size());
    e.assign(n, 0.0f);
    // Both envelopes have unit deviation by now, so the drums truly weigh twice as much as the
    // whole song. The result is as long as the shorter one.
    for (size_t i = 0; i < n; ++i) e[i] = d[i] + 0.5f * s[i];
  }
  std::optional<Followed> followed = follow(e, s);
  if (!followed) return unsteady();
  const std::vector<int64_t>& frames = followed->frames;
  // 5625 is the number of onset frames in a minute (60 · 12000 / 128), so a pace of 46.875 frames
  // is 120 beats a minute. Windows may agree with the tempo first heard or the one followed.
  if (!steadyTempo(e, {followed->heardTempo, 5625 / pace(frames)}) || !onTheBeat(e, frames)) return unsteady();
  std::vector<double> times;
  for (int64_t f : frames) times.push_back(refine(e, f) * onsetFrameSeconds + onsetOffset);
  double period = pace(frames) * onsetFrameSeconds;
  if (auto grid = clicked(e, times, period, samples)) times = std::move(*grid);
  if (!steadyBeats(times) || times.empty()) return unsteady();

  std::vector<Beat> beats = perBeat(samples, times);
  Meter m = meter(beats);
  BeatGrid grid;
  // Bars hold indices into times. With phase 2 and count 4 they are 2, 6, 10 and so on, and beats
  // 0 and 1 belong to no bar.
  for (int64_t i = m.phase; i < static_cast<int64_t>(times.size()); i += m.count) grid.bars.push_back(i);
  grid.changes = moves(barFeatures(beats, grid.bars, static_cast<int64_t>(times.size())));
  for (double t : times) grid.beats.push_back(std::round(t * 1000) / 1000);
  grid.beatsPerBar = m.count;
  return {grid, true};
}

// Divides by the standard deviation but leaves the mean in: {0, 4} has deviation 2 and becomes {0,
// 2}. A constant or one-value stream comes back unchanged.
std::vector<float> unit(std::vector<float> values) {
  if (values.size() <= 1) return values;
  double mean = 0;
  for (float v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double variance = 0;
  for (float v : values) variance += (v - mean) * (v - mean);
  double sd = std::sqrt(variance / static_cast<double>(values.size()));
  if (sd > 0)
    for (float& v : values) v = static_cast<float>(v / sd);
  return values;
}

// Tracks beats at the tempo heard, then at related tempos, and keeps the best explained.
// heardTempo stays the first tempo even when another one wins.
std::optional<Followed> follow(const std::vector<float>& e, const std::vector<float>& h) {
  std::optional<double> base = MusicListening::tempo(e);
  if (!base) return std::nullopt;
  const double b = *base;
  double period = 5625 / b;
  std::vector<int64_t> beats = track(e, period, h);
  double score = explained(e, beats);
  for (double r : {1.5, 0.6666666666666666, 0.75, 1.3333333333333333}) {
    // Candidates are folded by octaves to within a factor of 1.42 of the base. From 120, 180
    // becomes 90 and 80 becomes 160, while 90 and 160 stay.
    double t = r * b;
    while (t / b > 1.42) t /= 2;
    while (b / t > 1.42) t *= 2;
    if (t < 50 || t > 200) continue;
    std::vector<int64_t> candidate = track(e, 5625 / t, h);
    double s = explained(e, candidate);
    // A rival must beat the best score so far by a tenth, so near ties keep the earlier choice.
    if (s > 1.1 * score) {
      beats = std::move(candidate);
      period = 5625 / t;
      score = s;
    }
  }
  // Beats that settled more than 3% away from the period asked for are tracked again at their own
  // pace; that may leave fewer, hence the second count.
  if (beats.size() >= 8) {
    double q = pace(beats);
    if (std::fabs(q / period - 1) > 0.03) beats = track(e, q, h);
  }
  if (beats.size() < 8) return std::nullopt;
  return Followed{std::move(beats), b};
}

bool steadyTempo(const std::vector<float>& e, const std::vector<double>& tempos) {
  const int64_t N = static_cast<int64_t>(e.size());
  // Windows last 1500 frames (16 s) and start 8 s apart; under 24 s there are too few to judge.
  if (N < 2250) return true;
  int64_t withTempo = 0, disagreeing = 0;
  for (int64_t a = 0; a <= N - 1500; a += 750) {
    std::optional<double> w = MusicListening::tempo(std::span<const float>(e.data() + a, 1500));
    // A window without a clear pulse counts neither for nor against.
    if (!w) continue;
    ++withTempo;
    bool agrees = false;
    // The tolerance is ln 1.04, about 4% either way: against 120, a window at 124 agrees and one
    // at 126 doesn't. Half, double, 3:2 and 2:3 readings also agree.
    for (double R : tempos)
      for (double x : {1.0, 2.0, 0.5, 1.5, 2.0 / 3})
        if (std::fabs(std::log(*w / R / x)) < 0.03922071315328133) agrees = true;
    if (!agrees) ++disagreeing;
  }
  // One disagreeing window in four is already too many; one in five passes.
  return withTempo <= 2 || static_cast<double>(disagreeing) / static_cast<double>(withTempo) < 0.25;
}

}  // namespace korvessan::SongBeats
