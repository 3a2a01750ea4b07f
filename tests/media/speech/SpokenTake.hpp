#pragma once

// A take of real speech whose word starts are known: each word is spoken
// by espeak-ng on its own and placed at a known time, so a recogniser's
// word times can be held against the truth.

#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace korvessan::testing {

struct SpokenWord {
  std::string text;  // lower case, as a recogniser's word is compared
  double start = 0;  // seconds, where its sound begins
};

struct SpokenTake {
  MediaAsset asset;
  std::vector<SpokenWord> words;
};

// Three short phrases at 1 s, 4.5 s and 8 s in a take of 11 s, 48 kHz stereo.
SpokenTake spokenTake(const std::filesystem::path& folder);

// The spoken take with another recording beneath it for its whole length,
// `gain` its level, the recording repeated where it is shorter.
SpokenTake spokenOver(const std::filesystem::path& folder, const std::filesystem::path& beneath, double gain);

// Takes in which no one speaks, made from recordings Debian's packages ship
// (their names say what they are): "applause", "engine", "wind" (OpenTTD's
// sounds, openttd-opensfx) and "music" (Sonic Pi's drum break under a guitar
// chord, sonic-pi-samples), "typing", "siren" and "piano" (SaidTakes.hpp),
// each a 48 kHz mono file in `folder`. A missing
// package is a failure that names it.
std::filesystem::path soundWithoutAVoice(const std::string& what, const std::filesystem::path& folder);
// The words the on-device engine writes over that sound, each followed by a
// space, or the code of the error it answers ("no_speech" where it finds none).
std::string wordsHeardWithoutAVoice(const std::string& what, const std::filesystem::path& folder);

// How many of the spoken words a transcript has, its text the same once
// lower-cased and stripped of punctuation, starting within `within` seconds.
size_t wordsFound(const SpokenTake& take, const std::vector<TranscriptWord>& heard, double within);
// How many of the spoken words have a word heard, whatever its text,
// starting within `within` seconds: where a recogniser mishears a word in
// noise, it still places it.
size_t wordsPlaced(const SpokenTake& take, const std::vector<TranscriptWord>& heard, double within);

}  // namespace korvessan::testing
