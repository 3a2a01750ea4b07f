#pragma once

// Spoken takes made as a director's are: a voice alone, a voice under
// typing, a tune, traffic or applause, a quiet voice, single short words, a
// chant, a shout and a whisper, a child's and a cartoon's voice, people
// recorded saying words in several languages; and takes in which no one
// speaks. Each is a 48 kHz mono WAV made from sound Debian's packages ship
// and the voices fetched by name. What a recogniser hears in them is held
// against what the same recogniser hears with nothing checking its words,
// so no take needs its words written down. A missing package is an error
// that names it.

#include "media/sound/SoundRecordings.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korvessan::said {

namespace fs = std::filesystem;
using recordings::needFile;
using recordings::run;

constexpr int rate = 48000;
using Sound = std::vector<float>;

struct Take {
  std::string name;
  bool voice = true;  // someone speaks in it
  fs::path file;
};

// Where the takes' sounds are made and kept; `python` is the environment
// Piper is installed in.
struct Maker {
  fs::path folder;
  fs::path python;
  int made = 0;

  fs::path scratch(const std::string& extension) { return folder / ("part-" + std::to_string(made++) + extension); }

  // Any sound file ffmpeg reads, as 48 kHz mono samples.
  Sound decoded(const fs::path& from) {
    const fs::path raw = scratch(".f32");
    run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", from.string(), "-ac", "1", "-ar", std::to_string(rate), "-f",
         "f32le", raw.string()});
    std::ifstream in(raw, std::ios::binary);
    Sound out;
    float sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) out.push_back(sample);
    fs::remove(raw);
    fs::remove(from);
    return out;
  }
  Sound recorded(const fs::path& file, const std::string& package) {
    needFile(file, package);
    const fs::path copy = scratch(file.extension().string());
    fs::copy_file(file, copy);
    return decoded(copy);
  }
  Sound piper(const std::string& voice, const std::string& text) {
    const fs::path piper = python / "bin/piper";
    needFile(piper, "piper-tts (scripts/python-requirements.txt)");
    const fs::path said = scratch(".txt"), wav = scratch(".wav");
    std::ofstream(said) << text << "\n";
    // Without its generator's noise Piper says a line the same way every time.
    run({piper.string(), "-m", recordings::piperVoice(voice).string(), "--noise-scale", "0", "--noise-w-scale", "0",
         "-f", wav.string()},
        said);
    fs::remove(said);
    return decoded(wav);
  }
  Sound espeak(const std::vector<std::string>& how, const std::string& text) {
    const fs::path wav = scratch(".wav");
    std::vector<std::string> argv{"espeak-ng"};
    argv.insert(argv.end(), how.begin(), how.end());
    argv.insert(argv.end(), {"-w", wav.string(), text});
    run(argv);
    return decoded(wav);
  }
  Sound openSFX(const std::string& name) { return decoded(recordings::openSFX(name, scratch(".wav"))); }
  Sound sonicPi(const std::string& sample) {
    return recorded("/usr/share/sonic-pi/samples/" + sample + ".flac", "sonic-pi-samples");
  }

  fs::path write(const std::string& name, const Sound& sound) {
    const fs::path file = folder / (name + ".wav");
    std::ofstream out(file, std::ios::binary);
    auto put = [&](uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) out.put(char((v >> (8 * i)) & 0xff));
    };
    const uint32_t data = uint32_t(sound.size() * 4);
    out.write("RIFF", 4);
    put(36 + data, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(3, 2);  // IEEE float
    put(1, 2);
    put(rate, 4);
    put(rate * 4, 4);
    put(4, 2);
    put(32, 2);
    out.write("data", 4);
    put(data, 4);
    out.write(reinterpret_cast<const char*>(sound.data()), std::streamsize(data));
    return file;
  }
};

// The root mean square of the 10 ms frames that sound (within 40 dB of the
// loudest): a voice's level without its pauses.
inline double level(const Sound& s) {
  constexpr size_t frame = rate / 100;
  std::vector<double> power;
  for (size_t at = 0; at + frame <= s.size(); at += frame) {
    double sum = 0;
    for (size_t i = at; i < at + frame; ++i) sum += double(s[i]) * s[i];
    power.push_back(sum / frame);
  }
  double loudest = 0;
  for (double p : power) loudest = std::max(loudest, p);
  double sum = 0;
  size_t n = 0;
  for (double p : power)
    if (p > loudest * 1e-4) {
      sum += p;
      ++n;
    }
  return n ? std::sqrt(sum / double(n)) : 0;
}
inline Sound scaled(Sound s, double by) {
  for (float& x : s) x = float(x * by);
  return s;
}
inline Sound atLevel(const Sound& s, double dBFS) {
  return scaled(s, std::pow(10.0, dBFS / 20) / std::max(1e-9, level(s)));
}
// The sound's leading and trailing near-silence cut away.
inline Sound trimmed(const Sound& s) {
  size_t first = 0, last = s.size();
  while (first < last && std::fabs(s[first]) < 1e-3f) ++first;
  while (last > first && std::fabs(s[last - 1]) < 1e-3f) --last;
  return Sound(s.begin() + ptrdiff_t(first), s.begin() + ptrdiff_t(last));
}
// Said one second into a take, which ends a second after it.
inline Sound placed(const Sound& voice) {
  Sound out(rate, 0.0f);
  const Sound said = trimmed(voice);
  out.insert(out.end(), said.begin(), said.end());
  out.insert(out.end(), rate, 0.0f);
  return out;
}
// `beneath` repeated under `over` for its whole length.
inline Sound mixed(const Sound& over, const Sound& beneath) {
  Sound out = over;
  if (beneath.empty()) return out;
  for (size_t i = 0; i < out.size(); ++i) out[i] += beneath[i % beneath.size()];
  return out;
}
inline Sound repeated(const Sound& s, double seconds) {
  Sound out;
  while (!s.empty() && double(out.size()) < seconds * rate) out.insert(out.end(), s.begin(), s.end());
  out.resize(size_t(seconds * rate));
  return out;
}

// Keys struck on a keyboard: a tick and a wooden click, five to nine a
// second at uneven times and strengths, as a typist's are.
inline Sound typing(Maker& m, double seconds) {
  const Sound keys[] = {trimmed(m.sonicPi("elec_tick")), trimmed(m.sonicPi("elec_wood"))};
  Sound out(size_t(seconds * rate), 0.0f);
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1u << 24);
  };
  for (double t = 0.05; t < seconds; t += 0.11 + 0.09 * next()) {
    const Sound& key = keys[next() < 0.7 ? 0 : 1];
    const double gain = 0.4 + 0.6 * next();
    const size_t at = size_t(t * rate);
    for (size_t i = 0; i < key.size() && at + i < out.size(); ++i) out[at + i] += float(key[i] * gain);
  }
  return out;
}
// A police siren's wail: a tone rising and falling between 650 and 1,450 Hz
// every 2.4 s, with the odd harmonics of its horn.
inline Sound siren(double seconds) {
  Sound out(size_t(seconds * rate));
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / rate;
    const double f = 1050 + 400 * std::sin(2 * M_PI * t / 2.4);
    phase += 2 * M_PI * f / rate;
    out[i] = float(0.3 * (std::sin(phase) + 0.3 * std::sin(3 * phase) + 0.1 * std::sin(5 * phase)));
  }
  return out;
}
// The sounds no one speaks in, by name, about `seconds` long.
inline Sound noVoice(Maker& m, const std::string& what, double seconds) {
  if (what == "applause") return repeated(m.openSFX("Applause"), seconds);
  if (what == "crowd")
    return repeated(m.recorded("/usr/share/lmms/samples/misc/applause01.ogg", "lmms-common"), seconds);
  if (what == "engine") return repeated(m.openSFX("Old bus start"), seconds);
  if (what == "traffic") return repeated(m.openSFX("Modern bus start"), seconds);
  if (what == "wind") return repeated(m.openSFX("Wind"), seconds);
  if (what == "tune") return repeated(mixed(repeated(m.sonicPi("loop_amen"), 7), m.sonicPi("guit_em9")), seconds);
  if (what == "piano") return repeated(m.sonicPi("ambi_piano"), seconds);
  if (what == "typing") return typing(m, seconds);
  if (what == "siren") return siren(seconds);
  throw KorvessanError("test_media_missing", "No sound is made for " + what + ".");
}

inline const std::string& sentence() {
  static const std::string s = "The director walked onto the set and asked everyone to be quiet.";
  return s;
}

// One take by name, made into `m.folder`. Names: "alone", "<sound> <dB>"
// (a voice with a sound that many dB under or over it: "typing -4"),
// "quiet <dBFS>", "john", "cori", "espeak", "word <text>", "chant", "shout",
// "whisper", "child", "cartoon", "recorded <language> <file>",
// "announcer", and "none <sound>" for a take without a voice.
inline Take take(Maker& m, const std::string& name) {
  const auto words = recordings::split(name, ' ');
  const std::string& first = words.at(0);
  auto voiced = [&](const Sound& s) { return Take{name, true, m.write(name, s)}; };
  auto lj = [&](const std::string& text) { return m.piper("en_US-ljspeech-medium", text); };
  if (first == "none") {
    const Sound s = noVoice(m, words.at(1), 6);
    return Take{name, false, m.write(name, atLevel(s, -20))};
  }
  if (first == "alone") return voiced(atLevel(placed(lj(sentence())), -20));
  if (first == "john") return voiced(atLevel(placed(m.piper("en_US-john-medium", sentence())), -20));
  if (first == "cori")
    return voiced(
        atLevel(placed(m.piper("en_GB-cori-high", "Could you move the lamp a little to the left, please?")), -20));
  if (first == "espeak")
    return voiced(atLevel(
        placed(m.espeak({"-v", "en-gb-x-rp", "-s", "140"}, "We shoot the scene again from the top, slowly this time.")),
        -20));
  if (first == "quiet") return voiced(atLevel(placed(lj(sentence())), std::stod(words.at(1))));
  if (first == "word") return voiced(atLevel(placed(lj(name.substr(5))), -20));
  if (first == "chant") {
    std::string said;
    for (int i = 0; i < 12; ++i) said += i ? " Go!" : "Go!";
    return voiced(atLevel(placed(lj(said)), -20));
  }
  if (first == "shout") {
    // Loud and driven into the limit, as a shout near the microphone is.
    Sound s = scaled(atLevel(placed(m.espeak({"-v", "en-us", "-a", "200", "-p", "70", "-s", "175"},
                                             "Get away from the door right now!")),
                             -6),
                     2.5);
    for (float& x : s) x = std::tanh(x);
    return voiced(s);
  }
  if (first == "whisper")
    return voiced(
        atLevel(placed(m.espeak({"-v", "en+whisper", "-s", "140"}, "Can you hear me from over there?")), -26));
  if (first == "child")
    return voiced(atLevel(
        placed(m.espeak({"-v", "en+f5", "-p", "95", "-s", "150"}, "I want to go to the park with my friends.")), -20));
  if (first == "cartoon") {
    // Piper's voice played faster and higher, as a cartoon's is.
    const Sound s = lj("Let's go.");
    Sound up;
    for (double at = 0; at + 1 < double(s.size()); at += 1.35) {
      const size_t i = size_t(at);
      const double f = at - double(i);
      up.push_back(float(s[i] * (1 - f) + s[i + 1] * f));
    }
    return voiced(atLevel(placed(up), -20));
  }
  if (first == "recorded") {
    // People recorded for a children's game, saying its words in their languages.
    return voiced(atLevel(
        placed(m.recorded("/usr/share/ktuberling/sounds/" + words.at(1) + "/" + words.at(2), "ktuberling-data")), -20));
  }
  if (first == "announcer")
    return voiced(atLevel(placed(m.recorded("/usr/share/sounds/freedesktop/stereo/audio-channel-front-left.oga",
                                            "sound-theme-freedesktop")),
                          -20));
  if (words.size() == 2) {
    // The sound's level against the voice's: "+4" is 4 dB over it.
    const Sound voice = atLevel(placed(lj(sentence())), -20);
    const Sound beneath = atLevel(noVoice(m, first, double(voice.size()) / rate), -20 + std::stod(words.at(1)));
    return voiced(mixed(voice, beneath));
  }
  throw KorvessanError("test_media_missing", "No take is made for " + name + ".");
}

// Every take of the set, the benchmark's.
inline const std::vector<std::string>& allTakes() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out{"alone", "john", "cori", "espeak"};
    for (const char* sound : {"typing", "tune", "traffic", "applause"})
      for (const char* dB : {"-4", "0", "+4"}) out.push_back(std::string(sound) + " " + dB);
    for (const char* q : {"-46", "-50", "-54"}) out.push_back(std::string("quiet ") + q);
    for (const char* w : {"Go.", "Cut!", "Yes.", "Action!"}) out.push_back(std::string("word ") + w);
    out.insert(out.end(), {"chant", "shout", "whisper", "child", "cartoon", "announcer"});
    for (const char* r :
         {"en ball.ogg", "de moon_astronaut.ogg", "fr bouche.wav", "da blomst.ogg", "ru ball.ogg", "el earring.ogg"})
      out.push_back(std::string("recorded ") + r);
    for (const char* n : {"applause", "crowd", "engine", "traffic", "wind", "tune", "piano", "typing", "siren"})
      out.push_back(std::string("none ") + n);
    return out;
  }();
  return names;
}

}  // namespace korvessan::said
