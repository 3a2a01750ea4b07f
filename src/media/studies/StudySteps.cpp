// A study's progress across its four steps, and the study made fit to store.

#include "media/studies/VideoStudying.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan::VideoStudying {

// Reports progress as one share of the whole study, and clears a finished study of numbers that
// can't be stored. The weights are relative and needn't add up to one: they come to 1.12 with
// transcription and 0.9 without, and each report divides by their sum. finite() walks the study
// once, after all measuring is done, and treats a value by whether its field may be unset.
Steps Steps::of(Progress progress, bool transcribes) {
  return Steps{std::move(progress), {transcribes ? 0.3 : 0.08, 0.25, 0.4, 0.17}};
}

void Steps::operator()(int step, double fraction) const {
  if (!progress || step < 0 || step > 3) return;
  double total = 0, before = 0;
  for (int i = 0; i < 4; ++i) {
    total += weights[size_t(i)];
    if (i < step) before += weights[size_t(i)];
  }
  const double share = fraction > 0 ? std::min(fraction, 1.0) : 0;  // NaN counts as nothing done
  // Half of step 2 without transcription is (0.33 + 0.5 * 0.4) / 0.9, about 0.59. The cap keeps
  // rounding from going past 1.
  const double overall = total > 0 ? std::min((before + share * weights[size_t(step)]) / total, 1.0) : 0;
  progress(texts[size_t(step)], overall);
}

namespace {

// For fields that must hold a number, zero takes the place of NaN or infinity.
void required(double& v) {
  if (!std::isfinite(v)) v = 0;
}

// A field that may be unset is emptied instead, so that a failed measure isn't mistaken for a real
// zero.
void optional(std::optional<double>& v) {
  if (v && !std::isfinite(*v)) v.reset();
}

}  // namespace

VideoStudy finite(VideoStudy study) {
  required(study.seconds);
  required(study.studiedAt);
  VideoStudy::Pace& pace = study.pace;
  for (double* v : {&pace.cutsPerMinute, &pace.averageShot, &pace.medianShot, &pace.longestShot}) required(*v);
  optional(pace.firstCut);
  if (study.words)
    for (double* v : {&study.words->perMinute, &study.words->medianPause, &study.words->longestPause,
                      &study.words->pausesOverHalfSecond})
      required(*v);
  if (study.sound) {
    VideoStudy::Sound& s = *study.sound;
    for (std::optional<double>* v :
         {&s.loudness, &s.truePeak, &s.music, &s.musicUnderSpeech, &s.musicUnderVoiceDB, &s.musicAloneDB})
      optional(*v);
    if (s.cues)
      for (VideoStudy::Cue& cue : *s.cues) {
        required(cue.start);
        required(cue.end);
        required(cue.underSpeech);
        optional(cue.tempo);
      }
    // A sting is nothing but its time, so a bad one is removed; a cue or break keeps its place
    // with the bad number zeroed.
    if (s.stings) std::erase_if(*s.stings, [](double v) { return !std::isfinite(v); });
    if (s.breaks)
      for (VideoStudy::Stretch& b : *s.breaks) {
        required(b.start);
        required(b.end);
      }
    if (s.effects)
      for (VideoStudy::Effect& e : *s.effects) required(e.at);
    // Comes last, since the resets above may have emptied the sound, and an empty one is stored as
    // none.
    if (s == VideoStudy::Sound{}) study.sound.reset();
  }
  VideoStudy::Picture& p = study.picture;
  for (double* v :
       {&p.close, &p.medium, &p.wide, &p.noFace, &p.punchIns, &p.brightness, &p.contrast, &p.saturation, &p.warmth})
    required(*v);
  if (study.onScreen) {
    required(study.onScreen->captions);
    required(study.onScreen->otherText);
    optional(study.onScreen->wordsPerCaption);
    optional(study.onScreen->captionHeight);
    optional(study.onScreen->upperCase);
  }
  for (VideoStudy::Shot& shot : study.shots) {
    required(shot.start);
    required(shot.end);
  }
  return study;
}

}  // namespace korvessan::VideoStudying
