#include "media/index/SoundIndexer.hpp"

#include "core/KorvessanError.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/SoundFile.hpp"
#include "media/sound/SoundModel.hpp"
#include "media/studies/VideoStudying.hpp"

#include <aubio/aubio.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>

namespace korvessan::SoundIndexer {

namespace {

using T = Thresholds;
constexpr int kRate = AudioProcessor::rate;
constexpr int kHop = kRate / 100;  // one 10-ms frame
constexpr int kPitchBuffer = 2048;

KorvessanError analysisFailed(const std::string& what) {
  return KorvessanError("sound_analysis_failed", "Couldn't hear the sound: " + what + ".");
}

// What one 10-ms frame sounds like.
struct Frame {
  bool voiced = false;
  double pitch = 0;  // Hz
  double pitchConfidence = 0;
  double rms = 0;
  bool held = false;
};

class VoiceDetector {
public:
  VoiceDetector() : apm_(webrtc::AudioProcessing::Create()) {
    if (!apm_ || apm_->voice_detection()->Enable(true) != 0 ||
        apm_->voice_detection()->set_likelihood(webrtc::VoiceDetection::kLowLikelihood) != 0)
      throw analysisFailed("the voice detector didn't start");
  }
  bool voiced(const float* samples) {
    frame_.UpdateFrame(0, 0, nullptr, kHop, kRate, webrtc::AudioFrame::kNormalSpeech, webrtc::AudioFrame::kVadUnknown,
                       1);
    for (int i = 0; i < kHop; ++i)
      frame_.data_[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.f, 1.f) * 32767));
    if (apm_->ProcessStream(&frame_) != 0) throw analysisFailed("the voice detector failed");
    return apm_->voice_detection()->stream_has_voice();
  }

private:
  std::unique_ptr<webrtc::AudioProcessing> apm_;
  webrtc::AudioFrame frame_;
};

// yinfft's pitch; this aubio's yinfft reports no confidence (always 0), so
// the confidence is yinfast's over the same frames.
class PitchTracker {
public:
  PitchTracker()
      : pitch_(new_aubio_pitch("yinfft", kPitchBuffer, kHop, kRate)),
        sure_(new_aubio_pitch("yinfast", kPitchBuffer, kHop, kRate)),
        in_(new_fvec(kHop)),
        out_(new_fvec(1)) {
    if (!pitch_ || !sure_ || !in_ || !out_) throw analysisFailed("the pitch tracker didn't start");
    aubio_pitch_set_unit(pitch_, "Hz");
  }
  ~PitchTracker() {
    if (pitch_) del_aubio_pitch(pitch_);
    if (sure_) del_aubio_pitch(sure_);
    if (in_) del_fvec(in_);
    if (out_) del_fvec(out_);
  }
  PitchTracker(const PitchTracker&) = delete;
  PitchTracker& operator=(const PitchTracker&) = delete;

  void track(const float* samples, Frame& frame) {
    for (int i = 0; i < kHop; ++i) in_->data[i] = samples[i];
    aubio_pitch_do(pitch_, in_, out_);
    frame.pitch = out_->data[0];
    aubio_pitch_do(sure_, in_, out_);
    frame.pitchConfidence = aubio_pitch_get_confidence(sure_);
  }

private:
  aubio_pitch_t* pitch_;
  aubio_pitch_t* sure_;
  fvec_t* in_;
  fvec_t* out_;
};

double cents(double f, double reference) {
  return 1200 * std::log2(f / reference);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Marks the frames of held notes: confident runs of 12 frames or more that
// stay within 50 cents of the run's median.
void markHeld(std::vector<Frame>& frames) {
  auto close = [&](size_t begin, size_t end) {
    if (end - begin < size_t(T::heldFrames)) return;
    std::vector<double> pitches;
    for (size_t i = begin; i < end; ++i) pitches.push_back(frames[i].pitch);
    const double middle = median(pitches);
    size_t within = 0;
    for (size_t i = begin; i < end; ++i) within += std::fabs(cents(frames[i].pitch, middle)) <= T::heldCents;
    if (within < size_t(T::heldFrames)) return;
    for (size_t i = begin; i < end; ++i)
      if (std::fabs(cents(frames[i].pitch, middle)) <= T::heldCents) frames[i].held = true;
  };
  size_t begin = 0;
  std::vector<double> run;
  for (size_t i = 0; i <= frames.size(); ++i) {
    const bool confident = i < frames.size() && frames[i].pitchConfidence >= T::pitchConfidence && frames[i].pitch > 0;
    // A frame that leaves the run's pitch ends the run and starts the next.
    const bool stays = confident && (run.empty() || std::fabs(cents(frames[i].pitch, median(run))) <= T::heldCents);
    if (!stays) {
      close(begin, i);
      run.clear();
      begin = i;
      if (!confident) {
        begin = i + 1;
        continue;
      }
    }
    run.push_back(frames[i].pitch);
  }
}

Window windowOf(const std::vector<Frame>& frames, size_t begin, size_t end) {
  const double n = double(end - begin);
  double voiced = 0, held = 0, meanRMS = 0;
  for (size_t i = begin; i < end; ++i) {
    voiced += frames[i].voiced;
    held += frames[i].held;
    meanRMS += frames[i].rms;
  }
  meanRMS /= n;
  double dips = 0;
  for (size_t i = begin; i < end; ++i) dips += frames[i].rms < T::dip * meanRMS;
  const double v = voiced / n, h = held / n, e = dips / n;
  const double music = e > T::dipsOfMusic ? 0 : h;
  size_t pick = 2;
  if (h >= T::music && e <= T::dipsOfMusic)
    pick = 0;
  else if (v >= T::speech)
    pick = 1;
  // The voice detector answers to any voiced sound, chords and noise
  // included; held notes are looked for first, so where they were heard
  // the voiced share is no speech.
  const Label labels[] = {{"music", music}, {"speech", pick == 0 ? 0 : v}, {"noise", 1 - std::max(music, v)}};
  Window w;
  w.start = double(begin) / 100;
  w.end = double(end) / 100;
  w.label = labels[pick].label;
  w.confidence = labels[pick].confidence;
  w.labels.push_back(labels[pick]);
  for (size_t i = 0; i < 3; ++i)
    if (i != pick) w.labels.push_back(labels[i]);
  return w;
}

bool contains(std::string_view label, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (label.find(w) != std::string_view::npos) return true;
  return false;
}

bool isOneOf(std::string_view label, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), label) != words.end();
}

}  // namespace

std::vector<float> loudness(const std::filesystem::path& file) {
  SoundFile sound = SoundFile::openForReading(file);
  const int r = sound.rate(), c = std::max(1, sound.channels());
  if (r < 1) return {};
  std::vector<float> buffer(static_cast<size_t>(r) * c);
  std::vector<float> out;
  for (;;) {
    const int64_t got = sound.read(buffer.data(), r);
    if (got <= 0) break;
    float sum = 0;
    for (int64_t i = 0; i < got * c; ++i) sum += buffer[i] * buffer[i];
    const float m = sum / float(std::max<int64_t>(1, got * c));
    out.push_back(m > 0 ? std::max(-90.f, 20 * std::log10(std::sqrt(m))) : -90.f);
  }
  return out;
}

namespace {

// Where the sound model can't be had: a voice detector and a pitch tracker.
std::vector<Window> standIn(SoundFile& sound, std::stop_token stop) {
  const int c = std::max(1, sound.channels());
  VoiceDetector voice;
  PitchTracker pitch;
  std::vector<float> interleaved(static_cast<size_t>(kHop) * c), mono(kHop);
  std::vector<Frame> frames;
  for (;;) {
    if (stop.stop_requested()) throw KorvessanError("cancelled", "Listening to the take was cancelled.");
    const int64_t got = sound.read(interleaved.data(), kHop);
    if (got <= 0) break;
    std::fill(mono.begin(), mono.end(), 0.f);
    double energy = 0;
    for (int64_t i = 0; i < got; ++i) {
      float sum = 0;
      for (int ch = 0; ch < c; ++ch) sum += interleaved[i * c + ch];
      mono[i] = sum / float(c);
      energy += double(mono[i]) * mono[i];
    }
    Frame frame;
    frame.rms = std::sqrt(energy / double(got));
    frame.voiced = voice.voiced(mono.data());
    pitch.track(mono.data(), frame);
    frames.push_back(frame);
  }
  markHeld(frames);
  std::vector<Window> windows;
  for (size_t begin = 0; begin < frames.size(); begin += T::framesPerWindow)
    windows.push_back(windowOf(frames, begin, std::min(frames.size(), begin + T::framesPerWindow)));
  return windows;
}

// Of the frames of a second that sound (above the quiet level), those with a
// voice's pitch and those holding a note.
struct Glide {
  double pitched = 0;
  double held = 0;
};

// What the voice detector hears in one second: the share of its frames with
// a voice, and of those that sound; and what the pitch tracker hears in it,
// tracked only for the few seconds that ask.
struct Voice {
  double voiced = 0;
  double sounding = 0;
  bool lone = false;  // quiet on both sides: a sound of a second or less
  std::function<Glide()> glide;
};

// Lifts `speech` above every other label of its second, which the likeliest
// gave `top`, and lets go what music was named there: a lone voice is no music.
void heardAsSpeech(std::vector<Label>& labels, Label& speech, double top) {
  const double sure = std::min(1.0, std::max(top, 0.5));
  const auto& instruments = VideoStudying::instrumentNames();
  for (Label& l : labels)
    if (&l != &speech && (kind(l.label) == SoundKind::music || instruments.count(l.label)))
      l.confidence = std::min(l.confidence, 1 - sure);
  for (Label& l : labels)
    if (&l != &speech) l.confidence = std::min(l.confidence, std::nextafter(sure, 0.0));
  speech.confidence = sure;
}

// A second the voice detector hears a voice in for a fifth of its frames or
// more, and to which the model gives speech a fifth or more, is speech: its
// likeliest speech label is lifted above every other, and what music was
// named in it is let go, since a lone voice is no music. Singing over music
// leaves speech under a fifth and stays music. Where the take's transcript
// has a word for 0.3 s of the second, half its frames voiced and an eighth
// for speech will do (a short word a synthetic voice says is a cat's meow to
// the model, with speech 0.13–0.18, where sounds the transcriber wrote words
// over got 0.11 at most), unless the model hears more singing than speech.
//
// A lone word out of any context is often named an animal's call, a beep or a
// burp, or music with no note held. Where the voice detector hears a voice in
// half the frames that sound, a voice's pitch (70–400 Hz) is heard in a tenth
// of them and speech gets a thirtieth, a second whose likeliest label names no
// kind is speech (the calls of real animals leave speech under a hundredth).
// One heard as music is speech too where a voice's pitch is in a third of the
// sounding frames, at most a fifth of them hold a note and speech gets a
// twentieth: a tune holds its notes, a voice glides.
//
// A short word the model takes for an animal's call (a cow's moo, a frog, a
// cat, a duck) or a burp can leave speech a few thousandths: 0.003 for a
// Galician "nose", where the animals' own calls leave as little. What tells
// them apart is the pitch: such a word is speech where a voice's pitch is in
// a third of the sounding frames and at most three in ten hold a note (a
// cow's or a sheep's call holds its note; a horse, a lion, monkeys and birds
// have no voice's pitch), and speech gets a five-hundredth.
//
// A short word alone, quiet on both its sides, is also taken for humming,
// hip-hop, a drum, a bass, a boom or cheering, with speech as low as 0.005.
// Such a second is speech where the voice detector hears a voice in half the
// frames that sound, a voice's pitch is in three in ten of them, at most
// four in ten hold a note and speech gets 0.003: a note or a beat alone
// holds its note or has no voice's pitch, and a crowd goes on for longer
// than a second.
void heardVoice(std::vector<Label>& labels, const Voice& heard, double saidShare) {
  constexpr double voice = 0.2, speechShare = 0.2;
  constexpr double said = 0.3, voiceWithWords = 0.5, speechWithWords = 0.12;
  constexpr double soundingVoice = 0.5, pitchOfAWord = 0.1, speechOfAWord = 0.03;
  constexpr double pitchOfACall = 0.35, heldOfACall = 0.3, speechOfACall = 0.002;
  static const std::set<std::string, std::less<>> calls = {
      "dog_bark", "cat_meow",  "bird",   "rooster_crow", "cow_moo", "sheep_bleat", "horse_neigh",
      "insect",   "lion_roar", "monkey", "whale",        "frog",    "duck_quack",  "burp"};
  constexpr double pitchOfATune = 0.3, heldOfATune = 0.2, speechOverATune = 0.05;
  Label* speech = nullptr;
  const Label* likeliest = nullptr;
  for (Label& l : labels) {
    if (!likeliest || l.confidence > likeliest->confidence) likeliest = &l;
    if (kind(l.label) == SoundKind::speech && (!speech || l.confidence > speech->confidence)) speech = &l;
  }
  if (!speech || !likeliest || speech->confidence >= likeliest->confidence) return;
  const double top = likeliest->confidence;
  const std::optional<SoundKind> named = kind(likeliest->label);
  const bool aCall = !named && calls.count(likeliest->label) > 0;
  constexpr double pitchOfALoneWord = 0.3, heldOfALoneWord = 0.4, speechOfALoneWord = 0.003;
  const bool mistaken = named == SoundKind::music || named == SoundKind::applause || likeliest->label == "boom";
  bool aWord = false;
  if (heard.lone && mistaken && heard.sounding >= soundingVoice && heard.glide &&
      speech->confidence >= speechOfALoneWord) {
    const Glide g = heard.glide();
    aWord = g.pitched >= pitchOfALoneWord && g.held <= heldOfALoneWord;
  }
  if (!aWord && heard.sounding >= soundingVoice && heard.glide &&
      ((!named && speech->confidence >= (aCall ? speechOfACall : speechOfAWord)) ||
       (named == SoundKind::music && speech->confidence >= speechOverATune))) {
    const Glide g = heard.glide();
    if (named)
      aWord = g.pitched >= pitchOfATune && g.held <= heldOfATune;
    else if (speech->confidence >= speechOfAWord)
      aWord = g.pitched >= pitchOfAWord;
    else
      aWord = g.pitched >= pitchOfACall && g.held <= heldOfACall;
  }
  if (!aWord && heard.voiced < voice) return;
  if (!aWord && speech->confidence < speechShare) {
    if (saidShare < said || heard.voiced < voiceWithWords || speech->confidence < speechWithWords) return;
    static const std::set<std::string, std::less<>> singing = {"singing", "choir_singing", "rapping",
                                                               "humming", "yodeling",      "chant"};
    for (const Label& l : labels)
      if (singing.count(l.label) && l.confidence >= speech->confidence) return;
  }
  heardAsSpeech(labels, *speech, top);
}

// Where the sound of a second is: its first and last 10-ms frames above the
// quiet level (none: -1), of how many, their mean power and the share of
// them the voice detector hears a voice in.
struct Sounding {
  int frames = 0;
  int first = -1, last = -1;
  double power = 0;
  double voiced = 0;
  // The rms of its loudest frame, and of the loudest of the five that end
  // at its last above the quiet level.
  double loudest = 0, closing = 0;
};

// A word doesn't stop at a second's edge. A second whose sound runs on from a
// second heard as speech, with under a tenth of a second of quiet between,
// and falls quiet within half a second (the word's tail), or rises from quiet
// within its last half second and runs on into one (its head), is speech
// where the voice detector hears a voice in half of it, it is no louder on
// average than the word's second, the model gives speech a twentieth and no
// label is likelier than 0.8; a tail is also nowhere 7.5 dB louder than the
// word's last twentieth of a second. A sound of its own straight after a word
// (a whoosh, a bell, a scratch) is louder than the word's second, or, mixed
// well under it, rises from where the word ended, where a word's tail fades;
// music or a crowd under a voice goes on past its second's edge; what the
// model names confidently is that.
bool aWordsEdge(const std::vector<Label>& labels, const Sounding& here, const Sounding& word, bool tail) {
  constexpr int gap = 10, longest = 50;  // frames
  constexpr double voice = 0.5, speechShare = 0.05, likeliest = 0.8;
  if (here.first < 0 || word.first < 0 || here.voiced < voice || here.power > word.power) return false;
  if (tail ? (word.frames - 1 - word.last) + here.first > gap || here.last + 1 > longest || here.last + 1 >= here.frames
           : (here.frames - 1 - here.last) + word.first > gap || here.frames - here.first > longest || here.first == 0)
    return false;
  constexpr double above = 2.37;  // 7.5 dB
  if (tail && here.loudest > above * word.closing) return false;
  double speech = 0, top = 0;
  for (const Label& l : labels) {
    top = std::max(top, l.confidence);
    if (kind(l.label) == SoundKind::speech) speech = std::max(speech, l.confidence);
  }
  return speech >= speechShare && top <= likeliest;
}

// A crowd or the wind goes on from second to second. Recorded narrow (a
// game's crowd, 8-bit at 22 kHz; a game's wind at 11 kHz) or steady and low
// (a game's wind, a roar under 2 kHz), its seconds between those heard as
// applause or wind were named traffic, static, a whoosh or an explosion,
// breaking one stretch into several. A second straight beside one heard as
// that kind, with no quiet between, is that kind where one of its labels
// stands among the second's first five, or where the kind is heard on both
// its sides; a voice or a laugh stays what it is. An instrument or an effect
// whose name holds the wind's (woodwinds, a wind chime) isn't wind. Only the
// seconds heard as the kind before this are followed, so it doesn't spread
// on from a second it was given.
void textureGoesOn(std::vector<Window>& windows, SoundKind texture) {
  constexpr size_t among = 5;
  const auto& instruments = VideoStudying::instrumentNames();
  const auto& effects = VideoStudying::effectNames();
  auto ofTexture = [&](const std::string& label) {
    return kind(label) == texture && !instruments.count(label) && !effects.count(label);
  };
  std::vector<bool> heard(windows.size());
  for (size_t i = 0; i < windows.size(); ++i) heard[i] = ofTexture(windows[i].label);
  for (size_t i = 0; i < windows.size(); ++i) {
    Window& w = windows[i];
    const std::optional<SoundKind> k = kind(w.label);
    if (heard[i] || k == texture || k == SoundKind::speech || k == SoundKind::laughter || k == SoundKind::silence)
      continue;
    const bool before = i > 0 && heard[i - 1], after = i + 1 < windows.size() && heard[i + 1];
    if (!before && !after) continue;
    Label* own = nullptr;
    size_t rank = 0;
    for (size_t r = 0; r < w.labels.size(); ++r)
      if (ofTexture(w.labels[r].label)) {
        own = &w.labels[r];
        rank = r;
        break;
      }
    if (!own || !((before && after) || rank < among)) continue;
    const double top = w.confidence;
    for (Label& l : w.labels)
      if (&l != own) l.confidence = std::min(l.confidence, std::nextafter(top, 0.0));
    own->confidence = top;
    std::stable_sort(w.labels.begin(), w.labels.end(),
                     [](const Label& a, const Label& b) { return a.confidence > b.confidence; });
    w.label = w.labels.front().label;
    w.confidence = w.labels.front().confidence;
  }
}

// Every label of each second with its confidence, most confident first,
// each second heard within its neighbours.
std::vector<Window> heardBy(const SoundModel& model, SoundFile& sound, std::stop_token stop,
                            const std::vector<Said>& said, const std::vector<bool>* hear) {
  const int c = std::max(1, sound.channels());
  const size_t second = size_t(kRate), context = size_t(SoundModel::context * kRate);
  constexpr size_t batch = 16;
  std::vector<float> interleaved(second * size_t(c));
  std::vector<float> mono;  // the samples from `offset` on
  size_t offset = 0;
  bool ended = false;
  // The voice detector hears each second too: a voice it hears where the
  // model gives speech a fair share is speech, however the model names it
  // (a synthetic voice it takes for a cello, a voice cut to a phone's band).
  VoiceDetector voice;
  std::vector<double> voiced;  // the share of each second's frames with a voice
  std::vector<Frame> frames;   // each frame's voice and level, from frame `firstFrame` on
  size_t firstFrame = 0;
  // A second with nothing in it is silence, though the sound beside it is
  // heard with it: a bang is no effect in the quiet second before it.
  std::vector<bool> quiet;
  const double sounds = std::pow(10.0, T::quiet / 20);
  std::vector<Sounding> soundings;  // where each second's sound is
  auto readSecond = [&] {
    const int64_t got = sound.read(interleaved.data(), int64_t(second));
    if (got <= 0) {
      ended = true;
      return;
    }
    const size_t from = mono.size();
    mixInto(mono, interleaved.data(), got, c);
    size_t count = 0, heard = 0, loud = 0;
    Sounding where;
    for (size_t f = from; f + kHop <= mono.size(); f += kHop, ++count) {
      Frame frame;
      frame.voiced = voice.voiced(mono.data() + f);
      double energy = 0;
      for (size_t k = f; k < f + kHop; ++k) energy += double(mono[k]) * mono[k];
      frame.rms = std::sqrt(energy / kHop);
      frames.push_back(frame);
      heard += frame.voiced;
      if (frame.rms > sounds) {
        if (where.first < 0) where.first = int(count);
        where.last = int(count);
        where.power += frame.rms * frame.rms;
        where.voiced += frame.voiced;
        where.loudest = std::max(where.loudest, frame.rms);
        ++loud;
      }
    }
    for (int f = std::max(0, where.last - 4); f <= where.last; ++f)
      where.closing = std::max(where.closing, frames[frames.size() - count + size_t(f)].rms);
    voiced.push_back(count ? double(heard) / double(count) : 0.0);
    where.frames = int(count);
    if (loud) {
      where.power /= double(loud);
      where.voiced /= double(loud);
    }
    soundings.push_back(where);
    quiet.push_back(quietSecond(std::span<const float>(mono).subspan(from)));
  };
  // What the voice detector hears in second i; the pitch tracker hears it
  // within the seconds beside it, which tell whether its notes are held.
  std::optional<PitchTracker> pitch;  // made once, for the first second that asks
  auto voiceIn = [&](size_t i) {
    constexpr size_t perSecond = T::framesPerWindow;
    Voice v;
    v.voiced = i < voiced.size() ? voiced[i] : 0;
    const size_t begin = std::max(firstFrame, i * perSecond);
    const size_t end = std::min(firstFrame + frames.size(), i * perSecond + perSecond);
    size_t sounding = 0, withVoice = 0;
    for (size_t f = begin; f < end; ++f)
      if (frames[f - firstFrame].rms > sounds) {
        ++sounding;
        withVoice += frames[f - firstFrame].voiced;
      }
    if (!sounding) return v;
    v.sounding = double(withVoice) / double(sounding);
    v.lone = (i == 0 || (i - 1 < quiet.size() && quiet[i - 1])) &&
             (i + 1 < quiet.size() ? bool(quiet[i + 1]) : ended && i + 1 == quiet.size());
    v.glide = [&, i, begin, end] {
      constexpr double lowest = 70, highest = 400;  // Hz, a speaking voice's pitch
      const size_t from = std::max(offset, i > 0 ? (i - 1) * second : 0);
      const size_t to = std::min(offset + mono.size(), (i + 2) * second);
      if (!pitch) pitch.emplace();
      std::vector<Frame> near;
      for (size_t at = from; at + kHop <= to; at += kHop) {
        Frame frame;
        frame.rms = frames.at(at / kHop - firstFrame).rms;
        pitch->track(mono.data() + (at - offset), frame);
        near.push_back(frame);
      }
      markHeld(near);
      Glide g;
      size_t counted = 0, pitched = 0, held = 0;
      for (size_t f = begin; f < end && f - from / kHop < near.size(); ++f) {
        const Frame& frame = near[f - from / kHop];
        if (frame.rms <= sounds) continue;
        ++counted;
        pitched += frame.pitchConfidence >= T::pitchConfidence && frame.pitch >= lowest && frame.pitch <= highest;
        held += frame.held;
      }
      if (counted) {
        g.pitched = double(pitched) / double(counted);
        g.held = double(held) / double(counted);
      }
      return g;
    };
    return v;
  };
  // How much of each second the transcript's words cover.
  auto saidIn = [&](size_t i) {
    double covered = 0;
    for (const Said& w : said) covered += std::max(0.0, std::min(w.end, double(i + 1)) - std::max(w.start, double(i)));
    return std::min(1.0, covered);
  };
  const std::vector<SoundModel::Label>& names = SoundModel::labels();
  std::vector<Window> out;
  // Whether the model and the detectors heard speech in each second, before
  // any word's edge was: an edge is heard beside those alone.
  std::vector<bool> spoken;
  // What the model alone named each second, and the labels of those the
  // voice rule made speech as the model gave them.
  std::vector<std::string> named;
  std::map<size_t, std::vector<Label>> madeSpeech;
  auto likeliestFirst = [](Window& w) {
    std::stable_sort(w.labels.begin(), w.labels.end(),
                     [](const Label& a, const Label& b) { return a.confidence > b.confidence; });
    w.label = w.labels.front().label;
    w.confidence = w.labels.front().confidence;
  };
  // Second i is decided once both its neighbours are heard: the last second
  // of a batch waits for the next batch's first.
  size_t edgesDecided = 0;
  auto decideEdges = [&](size_t upTo) {
    for (size_t i = edgesDecided; i < upTo; ++i) {
      Window& w = out[i];
      if (spoken[i] || w.labels.empty() || i >= soundings.size() || (i < quiet.size() && quiet[i])) continue;
      const bool tail = i > 0 && spoken[i - 1] && aWordsEdge(w.labels, soundings[i], soundings[i - 1], true);
      const bool head =
          !tail && i + 1 < out.size() && spoken[i + 1] && aWordsEdge(w.labels, soundings[i], soundings[i + 1], false);
      if (!tail && !head) continue;
      Label* speech = nullptr;
      for (Label& l : w.labels)
        if (kind(l.label) == SoundKind::speech && (!speech || l.confidence > speech->confidence)) speech = &l;
      if (!speech) continue;
      heardAsSpeech(w.labels, *speech, w.confidence);
      likeliestFirst(w);
    }
    edgesDecided = std::max(edgesDecided, upTo);
  };
  for (size_t next = 0;;) {
    while (!ended && offset + mono.size() < (next + batch) * second + context) readSecond();
    const size_t total = offset + mono.size();
    const size_t windows = std::min(next + batch, (total + second - 1) / second);
    if (next >= windows) break;
    if (stop.stop_requested()) throw KorvessanError("cancelled", "Listening to the take was cancelled.");
    // A quiet second is silence whatever is beside it, so it isn't sent to the model.
    auto isQuiet = [&](size_t i) { return i < quiet.size() && quiet[i]; };
    auto unasked = [&](size_t i) { return hear && (i >= hear->size() || !(*hear)[i]); };
    std::vector<std::span<const float>> clips;
    for (size_t i = next; i < windows; ++i) {
      if (isQuiet(i) || unasked(i)) continue;
      const size_t from = i * second > context ? i * second - context : 0;
      const size_t to = std::min(total, (i + 1) * second + context);
      clips.emplace_back(mono.data() + (from - offset), to - from);
    }
    const std::vector<std::vector<float>> heard = model.confidences(clips, stop);
    for (size_t i = next, k = 0; i < windows; ++i) {
      Window w;
      w.start = double(i);
      w.end = std::min(double(i + 1), double(total) / kRate);
      if (isQuiet(i)) {
        for (const SoundModel::Label& l : names) w.labels.push_back({l.id, l.id == "silence" ? 1.0 : 0.0});
      } else if (unasked(i)) {
        spoken.push_back(false);
        out.push_back(std::move(w));
        continue;
      } else {
        for (size_t l = 0; l < names.size(); ++l) w.labels.push_back({names[l].id, heard.at(k)[l]});
        ++k;
        const auto likeliest = std::max_element(w.labels.begin(), w.labels.end(), [](const Label& a, const Label& b) {
          return a.confidence < b.confidence;
        });
        named.resize(i + 1);
        named[i] = likeliest->label;
        if (i < voiced.size() && !kind(named[i])) {
          std::vector<Label> given = w.labels;
          heardVoice(w.labels, voiceIn(i), saidIn(i));
          if (w.labels != given) madeSpeech.emplace(i, std::move(given));
        } else if (i < voiced.size()) {
          heardVoice(w.labels, voiceIn(i), saidIn(i));
        }
      }
      likeliestFirst(w);
      spoken.push_back(kind(w.label) == SoundKind::speech);
      out.push_back(std::move(w));
    }
    decideEdges(windows - 1);
    next = windows;
    // What no later window reaches is let go, so a long take is heard in
    // memory of a few seconds.
    const size_t keep = next * second > context ? next * second - context : 0;
    if (keep > offset) {
      mono.erase(mono.begin(), mono.begin() + ptrdiff_t(keep - offset));
      offset = keep;
    }
    const size_t keepFrames = next > 1 ? (next - 1) * T::framesPerWindow : 0;
    if (keepFrames > firstFrame) {
      const size_t drop = std::min(frames.size(), keepFrames - firstFrame);
      frames.erase(frames.begin(), frames.begin() + ptrdiff_t(drop));
      firstFrame += drop;
    }
  }
  decideEdges(out.size());
  // A sound no kind names that runs on into a second beside it which the
  // model names the same and the voice rule left alone is that sound, not a
  // word: a whoosh's or a door's last second has a voice's pitch and a
  // fifth for speech, where a word the model takes for a cow or a beep is
  // rarely named alike in the second beside it and left there.
  for (const auto& [i, given] : madeSpeech) {
    auto alike = [&](size_t j) { return j < named.size() && named[j] == named[i] && !madeSpeech.count(j); };
    if (!alike(i - 1) && !alike(i + 1)) continue;
    out[i].labels = given;
    likeliestFirst(out[i]);
  }
  textureGoesOn(out, SoundKind::applause);
  textureGoesOn(out, SoundKind::wind);
  return out;
}

}  // namespace

namespace {

std::vector<Window> heard(const std::filesystem::path& file, std::stop_token stop, const std::vector<Said>& said,
                          const std::vector<bool>* hear) {
  SoundFile sound = SoundFile::openForReading(file);
  if (sound.rate() != kRate) throw analysisFailed("the decoded sound isn't at 48 kHz");
  if (std::shared_ptr<const SoundModel> model = SoundModel::shared(true, stop))
    return heardBy(*model, sound, stop, said, hear);
  return standIn(sound, stop);
}

}  // namespace

void mixInto(std::vector<float>& mono, const float* interleaved, int64_t frames, int channels) {
  const auto c = size_t(std::max(1, channels));
  for (int64_t i = 0; i < frames; ++i) {
    float sum = 0;
    for (size_t ch = 0; ch < c; ++ch) sum += interleaved[size_t(i) * c + ch];
    mono.push_back(sum / float(c));
  }
}

bool quietSecond(std::span<const float> mono) {
  double energy = 0;
  for (float x : mono) energy += double(x) * x;
  const double m = energy / double(std::max<size_t>(1, mono.size()));
  return m <= 0 || 10 * std::log10(m) < Thresholds::quiet;
}

std::vector<Window> classify(const std::filesystem::path& file, std::stop_token stop, const std::vector<Said>& said) {
  return heard(file, stop, said, nullptr);
}

std::vector<Window> classify(const std::filesystem::path& file, std::stop_token stop, const std::vector<Said>& said,
                             const std::vector<bool>& hear) {
  return heard(file, stop, said, &hear);
}

std::vector<IndexSound> merge(std::vector<Window> windows, const std::vector<float>& curve,
                              const std::string& assetID) {
  std::stable_sort(windows.begin(), windows.end(), [](const Window& a, const Window& b) { return a.start < b.start; });
  std::vector<IndexSound> out;
  for (const Window& w : windows) {
    const double whole = std::trunc(w.start);
    const bool quiet = whole >= 0 && whole < double(curve.size()) && curve[size_t(whole)] < T::quiet;
    std::optional<SoundKind> k = quiet ? SoundKind::silence : kind(w.label);
    if (!k) continue;
    if (!out.empty() && out.back().kind == *k && w.start - out.back().end < T::joinGap) {
      out.back().end = std::max(out.back().end, w.end);
      out.back().confidence = std::max(out.back().confidence, w.confidence);
      continue;
    }
    out.push_back({assetID, w.start, w.end, *k, quiet ? "silence" : w.label, quiet ? 1.0 : w.confidence});
  }
  return out;
}

const std::vector<std::string>& labels() {
  static const std::vector<std::string> standIn = {"music", "speech", "noise"};
  static const std::vector<std::string> named = [] {
    std::vector<std::string> out;
    for (const SoundModel::Label& l : SoundModel::labels()) out.push_back(l.id);
    return out;
  }();
  return SoundModel::shared(false) ? named : standIn;
}

std::optional<SoundKind> kind(std::string_view raw) {
  std::string lower(raw);
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const std::string_view l = lower;
  if (l == "silence") return SoundKind::silence;
  if (contains(l, {"laugh"}) || isOneOf(l, {"giggling", "chuckle_chortle", "snicker"})) return SoundKind::laughter;
  if (isOneOf(l, {"speech", "conversation", "narration_monologue", "shout", "yell", "whispering", "babbling",
                  "battle_cry", "children_shouting", "screaming", "crowd"}))
    return SoundKind::speech;
  if (contains(l, {"applause"}) || isOneOf(l, {"clapping", "cheering", "finger_snapping"})) return SoundKind::applause;
  if (contains(l, {"wind"}) || l == "rustling_leaves") return SoundKind::wind;
  if (contains(l, {"traffic", "car", "vehicle", "truck", "bus", "motorcycle", "engine", "siren"}) || l == "horn" ||
      contains(l, {"train"}))
    return SoundKind::traffic;
  if (contains(l, {"music",   "guitar", "piano",       "drum",  "violin",  "cello",     "orchestra",
                   "singing", "choir",  "synthesizer", "bass",  "trumpet", "saxophone", "flute",
                   "organ",   "harp",   "ukulele",     "banjo", "rapping", "humming"}) ||
      l == "hip_hop_music")
    return SoundKind::music;
  return std::nullopt;
}

Analysis analyze(const MediaAsset& take, const std::filesystem::path& cacheDirectory, std::stop_token stop,
                 const std::vector<Said>& said) {
  if (take.audio.empty()) return {};
  const AudioStream* chosen = &take.audio.front();
  for (const AudioStream& s : take.audio)
    if (!s.settings.muted) {
      chosen = &s;
      break;
    }
  const std::filesystem::path file = AudioProcessor::extract(take, chosen->id, cacheDirectory, stop);
  Analysis out;
  out.loudness = loudness(file);
  out.sounds = merge(classify(file, stop, said), out.loudness, take.id);
  return out;
}

}  // namespace korvessan::SoundIndexer
