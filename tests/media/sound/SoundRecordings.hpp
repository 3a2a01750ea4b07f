#pragma once

// The labelled recordings the sound tests and the sound benchmark hear
// (recordings/recordings.tsv): each made from the package that ships it as
// 48 kHz mono, and takes made of a few of them as a director's would be,
// with quiet between, at full band and low-passed as old, phone and web
// recordings are. A package that isn't installed is an error, never a
// recording left out.

#include "core/KorvessanError.hpp"
#include "core/index/IndexRecords.hpp"
#include "media/footage/HubCache.hpp"
#include "media/index/SoundIndexer.hpp"
#include "media/sound/SoundFile.hpp"
#include "media/studies/VideoStudying.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace korvessan::recordings {

namespace fs = std::filesystem;

struct Recording {
  size_t index = 0;
  std::string half;     // "tuning" or "held-out"
  std::string package;  // where it comes from
  std::string source;
  std::optional<SoundKind> kind;   // none: no kind names it
  std::vector<std::string> names;  // instrument and effect labels heard in it
  bool tuning() const { return half == "tuning"; }
};

inline std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) out.push_back(part);
  return out;
}

inline std::vector<Recording> manifest(const fs::path& sourceDir) {
  const fs::path file = sourceDir / "tests/media/sound/recordings/recordings.tsv";
  std::ifstream in(file);
  if (!in) throw KorvessanError("test_media_missing", file.string() + " can't be read.");
  std::vector<Recording> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells = split(line, '\t');
    cells.resize(5);
    Recording r;
    r.index = out.size();
    r.half = cells[0];
    r.package = cells[1];
    r.source = cells[2];
    if (cells[3] != "none") {
      r.kind = SoundIndexer::kind(cells[3]);
      if (!r.kind) throw KorvessanError("test_media_missing", "No kind is called " + cells[3] + ".");
    }
    if (!cells[4].empty()) r.names = split(cells[4], ',');
    out.push_back(std::move(r));
  }
  return out;
}

// Runs a program with nothing on its input and `input` (when given) as a
// file on it; throws when it fails, with what it wrote to standard error.
inline void run(const std::vector<std::string>& argv, const std::optional<fs::path>& input = std::nullopt) {
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) throw KorvessanError("test_media_missing", "No pipe for " + argv[0] + ".");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input ? input->c_str() : "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(err[1]);
  std::string said;
  char buffer[4096];
  ssize_t n;
  while (rc == 0 && (n = ::read(err[0], buffer, sizeof buffer)) > 0) said.append(buffer, size_t(n));
  ::close(err[0]);
  int status = 0;
  if (rc == 0) ::waitpid(pid, &status, 0);
  if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw KorvessanError("test_media_missing", argv[0] + " failed: " + said.substr(0, 400));
}

inline void needFile(const fs::path& file, const std::string& package) {
  if (!fs::exists(file))
    throw KorvessanError("test_media_missing", file.string() + " isn't there: install " + package + ".");
}

// One sound of OpenTTD's set, whose catalogue keeps its WAV files one after
// another: a table of offsets and sizes, then each entry's name and file.
inline fs::path openSFX(const std::string& name, const fs::path& to) {
  const fs::path catalogue = "/usr/share/games/openttd/baseset/opensfx/opensfx.cat";
  needFile(catalogue, "openttd-opensfx");
  std::ifstream in(catalogue, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto word = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, all.data() + at, 4);
    return v;
  };
  for (size_t i = 0; i < word(0) / 8; ++i) {
    const size_t at = word(i * 8) & 0x7fffffff, size = word(i * 8 + 4), length = uint8_t(all[at]);
    if (all.compare(at + 1, name.size() + 2, "\"" + name + "\"") != 0) continue;
    std::ofstream(to, std::ios::binary).write(all.data() + at + 1 + length, std::streamsize(size - 1 - length));
    return to;
  }
  throw KorvessanError("test_media_missing", name + " isn't among OpenTTD's sounds.");
}

// A standard MIDI file of a tune of four seconds at 120 beats a minute: a
// rising and falling line with a chord under it on each listed program
// (its own channel), and a rock beat on the drums' channel for "drums".
inline void writeTune(const fs::path& file, const std::vector<std::string>& programs) {
  struct Event {
    uint32_t tick;
    std::vector<uint8_t> bytes;
  };
  std::vector<Event> events;
  const uint32_t beat = 480;
  auto note = [&](uint8_t channel, uint8_t key, uint32_t from, uint32_t length, uint8_t velocity) {
    events.push_back({from, {uint8_t(0x90 | channel), key, velocity}});
    events.push_back({from + length, {uint8_t(0x80 | channel), key, 0}});
  };
  uint8_t channel = 0;
  size_t part = 0;
  for (const std::string& p : programs) {
    if (p == "drums") {
      for (uint32_t b = 0; b < 8; ++b) {
        note(9, b % 2 ? 38 : 36, b * beat, beat / 2, 110);
        note(9, 42, b * beat, beat / 4, 80);
        note(9, 42, b * beat + beat / 2, beat / 4, 70);
      }
      if (!programs.empty()) note(9, 49, 0, beat, 90);
      continue;
    }
    events.push_back({0, {uint8_t(0xC0 | channel), uint8_t(std::stoi(p))}});
    const int base = part == 1 ? 36 : 60;  // a second part plays low, as a bass line
    const int line[] = {0, 4, 7, 12, 7, 4, 0, 7};
    for (uint32_t b = 0; b < 8; ++b) note(channel, uint8_t(base + line[b]), b * beat, beat - 40, 100);
    if (part == 0)
      for (int k : {0, 4, 7}) note(channel, uint8_t(base - 12 + k), 0, 8 * beat, 70);
    ++channel;
    ++part;
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
  std::vector<uint8_t> track;
  uint32_t at = 0;
  auto quantity = [&](uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    bytes[n++] = uint8_t(v & 0x7f);
    while (v >>= 7) bytes[n++] = uint8_t(0x80 | (v & 0x7f));
    while (n) track.push_back(bytes[--n]);
  };
  for (const Event& e : events) {
    quantity(e.tick - at);
    at = e.tick;
    track.insert(track.end(), e.bytes.begin(), e.bytes.end());
  }
  quantity(beat);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});
  std::ofstream out(file, std::ios::binary);
  auto big = [&](uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.put(char((v >> (8 * i)) & 0xff));
  };
  out.write("MThd", 4);
  big(6, 4);
  big(0, 2);
  big(1, 2);
  big(beat, 2);
  out.write("MTrk", 4);
  big(uint32_t(track.size()), 4);
  out.write(reinterpret_cast<const char*>(track.data()), std::streamsize(track.size()));
}

// A Piper voice of the hub's rhasspy/piper-voices, fetched by name: its
// model and settings.
inline fs::path piperVoice(const std::string& voice) {
  const std::vector<std::string> parts = split(voice, '-');  // en_US, john, medium
  if (parts.size() != 3) throw KorvessanError("test_media_missing", "No Piper voice is called " + voice + ".");
  const std::string stem = parts[0].substr(0, 2) + "/" + parts[0] + "/" + parts[1] + "/" + parts[2] + "/" + voice;
  const fs::path folder = HubCache::fetch("rhasspy/piper-voices", {stem + ".onnx", stem + ".onnx.json"});
  return folder / (stem + ".onnx");
}

// The recording as 48 kHz mono WAV at `to`, at most eight seconds of it.
// `python` is the build folder's environment, where Piper is installed.
inline fs::path make(const Recording& r, const fs::path& to, const fs::path& scratch, const fs::path& python) {
  const std::string kind = r.source.substr(0, r.source.find(':'));
  fs::path raw = scratch / ("raw-" + std::to_string(r.index) + ".wav");
  if (r.source.front() == '/') {
    needFile(r.source, r.package);
    raw = r.source;
  } else if (kind == "opensfx") {
    openSFX(r.source.substr(8), raw);
  } else if (kind == "espeak") {
    const std::vector<std::string> cells = split(r.source, ':');
    run({"espeak-ng", "-v", cells.at(1), "-w", raw.string(), r.source.substr(cells[0].size() + cells[1].size() + 2)});
  } else if (kind == "piper") {
    const std::vector<std::string> cells = split(r.source, ':');
    const fs::path text = scratch / ("said-" + std::to_string(r.index) + ".txt");
    std::ofstream(text) << r.source.substr(cells[0].size() + cells[1].size() + 2) << "\n";
    const fs::path piper = python / "bin/piper";
    needFile(piper, "piper-tts (scripts/python-requirements.txt)");
    // With its noise off, Piper says a line the same way every time, so a
    // run hears the takes the last one heard.
    run({piper.string(), "-m", piperVoice(cells.at(1)).string(), "--noise-scale", "0", "--noise-w-scale", "0", "-f",
         raw.string()},
        text);
  } else if (kind == "fluidsynth" || kind == "timgm6mb") {
    // The same tune drawn from either of two General MIDI sound fonts.
    const bool fluid = kind == "fluidsynth";
    const fs::path font = fluid ? "/usr/share/sounds/sf2/FluidR3_GM.sf2" : "/usr/share/sounds/sf2/TimGM6mb.sf2";
    needFile(font, fluid ? "fluid-soundfont-gm" : "timgm6mb-soundfont");
    const fs::path tune = scratch / ("tune-" + std::to_string(r.index) + ".mid");
    writeTune(tune, split(r.source.substr(kind.size() + 1), ','));
    run({"fluidsynth", "-ni", "-q", "-g", "0.8", "-r", "48000", "-F", raw.string(), font.string(), tune.string()});
  } else {
    throw KorvessanError("test_media_missing", "No recording comes from " + r.source + ".");
  }
  // A few of LMMS's sounds are WAV files named .ogg.
  char head[4] = {};
  std::ifstream(raw, std::ios::binary).read(head, 4);
  std::vector<std::string> args{"ffmpeg", "-nostdin", "-v", "error", "-y"};
  if (std::string_view(head, 4) == "RIFF") args.insert(args.end(), {"-f", "wav"});
  // XBlast's sounds have no header: unsigned 8-bit mono at 22,050 Hz, the
  // rate its sound server sets.
  if (raw.extension() == ".raw") args.insert(args.end(), {"-f", "u8", "-ar", "22050", "-ac", "1"});
  args.insert(args.end(),
              {"-i", raw.string(), "-t", "8", "-ac", "1", "-ar", "48000", "-c:a", "pcm_f32le", to.string()});
  try {
    run(args);
  } catch (const KorvessanError& e) {
    throw KorvessanError(e.code(), r.source + ": " + e.message());
  }
  return to;
}

// Every recording of `chosen`, made several at once into `folder`.
inline std::vector<fs::path> makeAll(const std::vector<Recording>& all, const std::vector<size_t>& chosen,
                                     const fs::path& folder, const fs::path& python) {
  std::vector<fs::path> files(all.size());
  std::vector<std::future<void>> making;
  std::atomic<size_t> next{0};
  for (unsigned w = 0; w < 8; ++w)
    making.push_back(std::async(std::launch::async, [&] {
      for (size_t k; (k = next++) < chosen.size();) {
        const Recording& r = all[chosen[k]];
        files[r.index] = make(r, folder / ("recording-" + std::to_string(r.index) + ".wav"), folder, python);
      }
    }));
  for (std::future<void>& m : making) m.get();
  return files;
}

// A band the takes are heard in: full, or low-passed at `cutoff` Hz.
struct Band {
  const char* name;
  int cutoff;  // 0: full band
};
inline const std::vector<Band>& bands() {
  static const std::vector<Band> all{{"full band", 0}, {"8 kHz", 8000}, {"4 kHz", 4000}};
  return all;
}

// Where one recording lies in a take, in whole seconds.
struct Part {
  size_t recording = 0;
  size_t first = 0;  // the second it starts in
  size_t seconds = 0;
};

struct Take {
  fs::path file;
  std::vector<Part> parts;
};

inline std::vector<float> samplesOf(const fs::path& file) {
  SoundFile f = SoundFile::openForReading(file);
  std::vector<float> all(size_t(std::max<int64_t>(0, f.frames())));
  int64_t got = 0;
  while (got < f.frames()) {
    const int64_t n = f.read(all.data() + got, f.frames() - got);
    if (n <= 0) break;
    got += n;
  }
  all.resize(size_t(got));
  return all;
}

// The samples of a recording without the quiet 10-ms frames before and
// after its sound.
inline std::vector<float> soundingOf(const fs::path& file) {
  const std::vector<float> s = samplesOf(file);
  constexpr size_t frame = 480;
  const double quiet = std::pow(10.0, SoundIndexer::Thresholds::quiet / 20);
  auto sounds = [&](size_t at) {
    double energy = 0;
    const size_t end = std::min(s.size(), at + frame);
    for (size_t k = at; k < end; ++k) energy += double(s[k]) * s[k];
    return std::sqrt(energy / double(std::max<size_t>(1, end - at))) > quiet;
  };
  size_t from = 0, to = s.size();
  while (from < s.size() && !sounds(from)) from += frame;
  from = std::min(from, s.size());
  while (to > from && !sounds(to > frame ? to - frame : 0)) to = to > frame ? to - frame : 0;
  return {s.begin() + ptrdiff_t(from), s.begin() + ptrdiff_t(std::max(from, to))};
}

// A take's 48 kHz mono sound written as `stem` in `folder` at each band.
inline std::vector<fs::path> inBands(const std::vector<float>& sound, const fs::path& folder, const std::string& stem) {
  const fs::path full = folder / (stem + ".caf");
  {
    SoundFile f = SoundFile::create(full, 48000, 1);
    f.write(sound.data(), int64_t(sound.size()));
    f.close();
  }
  std::vector<fs::path> out;
  for (const Band& b : bands()) {
    if (!b.cutoff) {
      out.push_back(full);
      continue;
    }
    out.push_back(folder / (stem + "-" + std::to_string(b.cutoff) + ".wav"));
    const std::string f = "lowpass=f=" + std::to_string(b.cutoff);
    run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", full.string(), "-af", f + "," + f + "," + f, "-c:a",
         "pcm_f32le", out.back().string()});
  }
  return out;
}

// Takes of `per` recordings each, in the order given, every recording
// starting on a whole second after two seconds of quiet, at each band.
inline std::vector<std::vector<Take>> takes(const std::vector<fs::path>& made, const std::vector<size_t>& chosen,
                                            const fs::path& folder, size_t per = 4) {
  constexpr size_t rate = 48000;
  std::vector<std::vector<Take>> out(bands().size());
  for (size_t from = 0; from < chosen.size(); from += per) {
    Take take;
    std::vector<float> sound(rate, 0.f);
    for (size_t k = from; k < std::min(chosen.size(), from + per); ++k) {
      std::vector<float> s = samplesOf(made[chosen[k]]);
      const size_t seconds = std::max<size_t>(1, (s.size() + rate - 1) / rate);
      take.parts.push_back({chosen[k], sound.size() / rate, seconds});
      s.resize(seconds * rate, 0.f);
      sound.insert(sound.end(), s.begin(), s.end());
      sound.insert(sound.end(), 2 * rate, 0.f);
    }
    const std::vector<fs::path> files = inBands(sound, folder, "take-" + std::to_string(from / per));
    for (size_t b = 0; b < bands().size(); ++b) {
      Take t = take;
      t.file = files[b];
      out[b].push_back(std::move(t));
    }
  }
  return out;
}

// What the program heard in a band's takes, against the labels.
struct Measures {
  // Seconds of each labelled kind ("none" for none), by the kind heard.
  std::map<std::string, std::map<std::string, size_t>> confusion;
  size_t seconds = 0, right = 0;
  // Music recordings whose instruments are known, and those of them whose
  // listed instruments (named in a quarter of their seconds) hold a right one.
  size_t instrumentsKnown = 0, instrumentsRight = 0;
  // Recordings of an effect: judged an effect, named by a right effect
  // among their first three sounds.
  size_t effects = 0, effectsJudged = 0, effectsNamed = 0;
  // Seconds of each voice (package), and of those heard as speech.
  std::map<std::string, std::pair<size_t, size_t>> voices;
  // Each recording's seconds and its seconds right, and what was heard.
  std::map<size_t, std::pair<size_t, size_t>> byRecording;
  std::map<size_t, std::string> heard;
  double share(const std::string& kind) const {
    size_t all = 0, got = 0;
    if (auto row = confusion.find(kind); row != confusion.end())
      for (const auto& [k, n] : row->second) {
        all += n;
        if (k == kind) got += n;
      }
    return all ? double(got) / double(all) : 0;
  }
};

inline std::string kindName(const std::optional<SoundKind>& kind) {
  if (!kind) return "none";
  switch (*kind) {
    case SoundKind::speech:
      return "speech";
    case SoundKind::laughter:
      return "laughter";
    case SoundKind::music:
      return "music";
    case SoundKind::applause:
      return "applause";
    case SoundKind::wind:
      return "wind";
    case SoundKind::traffic:
      return "traffic";
    case SoundKind::silence:
      return "silence";
  }
  return "none";
}

// Adds what one take's windows say to the measures. Quiet seconds are left
// out: the index calls them silence by their level, whatever is heard.
inline void measure(const Take& take, const std::vector<SoundIndexer::Window>& windows,
                    const std::vector<Recording>& all, Measures& m) {
  const std::vector<float> level = SoundIndexer::loudness(take.file);
  const auto& instruments = VideoStudying::instrumentNames();
  const auto& effects = VideoStudying::effectNames();
  for (const Part& part : take.parts) {
    const Recording& r = all[part.recording];
    std::map<std::string, size_t> named, sounded;
    size_t n = 0, music = 0, speech = 0, right = 0;
    std::string heard;
    for (size_t s = part.first; s < part.first + part.seconds && s < windows.size(); ++s) {
      if (s < level.size() && level[s] < SoundIndexer::Thresholds::quiet) continue;
      const SoundIndexer::Window& w = windows[s];
      const std::optional<SoundKind> k = SoundIndexer::kind(w.label);
      ++n;
      right += k == r.kind;
      ++m.confusion[kindName(r.kind)][kindName(k)];
      heard += w.label + " ";
      const VideoStudying::Heard h = VideoStudying::second(w.labels);
      music += h.music >= 0.4;
      speech += k == SoundKind::speech;
      for (const auto& [name, c] : h.instruments) ++named[name];
      for (const auto& [name, c] : h.others) ++sounded[name];
    }
    if (n == 0) continue;
    m.seconds += n;
    m.right += right;
    m.byRecording[r.index] = {n, right};
    m.heard[r.index] = heard;
    std::set<std::string> instrumentTruth, effectTruth;
    for (const std::string& l : r.names) {
      if (auto i = instruments.find(l); i != instruments.end()) instrumentTruth.insert(i->second);
      if (auto e = effects.find(l); e != effects.end()) effectTruth.insert(e->second);
    }
    if (r.kind == SoundKind::music && !instrumentTruth.empty()) {
      ++m.instrumentsKnown;
      bool got = false;
      for (const auto& [name, count] : named)
        if (double(count) >= 0.25 * double(n) && instrumentTruth.count(name)) got = true;
      m.instrumentsRight += got;
    }
    if (!r.kind && !effectTruth.empty()) {
      ++m.effects;
      m.effectsJudged += double(music) / double(n) < 0.5;
      std::vector<std::pair<std::string, size_t>> order(sounded.begin(), sounded.end());
      std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
      bool got = false;
      for (size_t i = 0; i < std::min<size_t>(3, order.size()); ++i) got = got || effectTruth.count(order[i].first);
      m.effectsNamed += got;
    }
    if (r.kind == SoundKind::speech) {
      m.voices[r.package].first += n;
      m.voices[r.package].second += speech;
    }
  }
}

}  // namespace korvessan::recordings
