#pragma once

// A measured reference video: every figure the studying service took from
// it, its JSON form ("study.json") and its text forms. Studies are written
// once by the studying service and only read back here; a style carries one
// inside its sources in the same form.

#include "core/json/Coding.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct VideoStudy {
  struct Pace {
    int64_t shots = 0;
    double cutsPerMinute = 0;
    double averageShot = 0;
    double medianShot = 0;
    double longestShot = 0;
    std::optional<double> firstCut;
    std::vector<int64_t> cutsByMinute;
    bool operator==(const Pace&) const = default;
  };
  struct Words {
    int64_t count = 0;
    double perMinute = 0;
    double medianPause = 0;
    double longestPause = 0;
    double pausesOverHalfSecond = 0;
    bool operator==(const Words&) const = default;
  };
  struct Cue {
    double start = 0;
    double end = 0;
    std::vector<std::string> instruments;
    std::optional<double> tempo;
    std::optional<std::string> key;
    double underSpeech = 0;
    std::optional<bool> startsOnCut;
    std::optional<bool> endsOnCut;
    bool operator==(const Cue&) const = default;
  };
  struct Stretch {
    double start = 0;
    double end = 0;
    bool operator==(const Stretch&) const = default;
  };
  struct Effect {
    double at = 0;
    std::string sound;
    std::optional<bool> onCut;
    bool operator==(const Effect&) const = default;
  };
  struct Sound {
    std::optional<double> loudness;
    std::optional<double> truePeak;
    std::optional<double> music;
    std::optional<double> musicUnderSpeech;
    std::optional<std::vector<Cue>> cues;
    std::optional<std::vector<double>> stings;
    std::optional<std::vector<Stretch>> breaks;
    std::optional<double> musicUnderVoiceDB;
    std::optional<double> musicAloneDB;
    std::optional<std::vector<Effect>> effects;
    std::optional<std::string> key;
    std::optional<int64_t> cutsHeard;
    std::optional<int64_t> hitsOnCuts;
    std::optional<int64_t> cutsClearOfTalk;
    std::optional<int64_t> risersIntoCuts;
    bool operator==(const Sound&) const = default;
  };
  struct Picture {
    double close = 0;
    double medium = 0;
    double wide = 0;
    double noFace = 0;
    double punchIns = 0;
    double brightness = 0;
    double contrast = 0;
    double saturation = 0;
    double warmth = 0;
    bool operator==(const Picture&) const = default;
  };
  struct OnScreenText {
    double captions = 0;
    double otherText = 0;
    std::optional<double> wordsPerCaption;
    std::optional<double> captionHeight;
    std::optional<double> upperCase;
    bool operator==(const OnScreenText&) const = default;
  };
  struct Shot {
    double start = 0;
    double end = 0;
    std::optional<std::string> framing;
    std::optional<std::string> text;
    bool operator==(const Shot&) const = default;
  };

  std::string title;
  std::optional<std::string> by;
  std::optional<std::string> link;
  double seconds = 0;
  std::optional<int64_t> width;
  std::optional<int64_t> height;
  double studiedAt = 0;
  Pace pace;
  std::optional<Words> words;
  std::optional<Sound> sound;
  Picture picture;
  std::optional<OnScreenText> onScreen;
  std::optional<std::vector<std::string>> musicCredits;
  std::vector<Shot> shots;

  bool operator==(const VideoStudy&) const = default;

  static constexpr std::string_view fileName = "study.json";

  // The film's "Editor/References/<name>" folder; nothing is made on disk.
  static std::filesystem::path referenceFolder(std::string_view name, const std::filesystem::path& film);
  // The study.json of a folder; none when it is missing or does not read.
  static std::optional<VideoStudy> read(const std::filesystem::path& folder);
  // A study from the text of a study.json; none when it does not decode.
  static std::optional<VideoStudy> fromText(std::string_view text);
  // Compact, keys sorted, absent fields left out. A number that is not
  // finite can't be written: "bad_argument".
  std::string encoded() const;

  // The whole study as the editor's "study.md".
  std::string markdown() const;
  // "12 shots, 4.1 s each (14 cuts a minute) · 160 words a minute · …"
  std::string summary() const;
  // The lines of a video's page that credit its music, at most eight.
  static std::vector<std::string> musicCreditsFrom(const std::optional<std::string>& description,
                                                   const std::optional<std::string>& track,
                                                   const std::optional<std::string>& artist);
};

void toJSON(JSONValue& out, const VideoStudy::Pace& v);
void toJSON(JSONValue& out, const VideoStudy::Words& v);
void toJSON(JSONValue& out, const VideoStudy::Cue& v);
void toJSON(JSONValue& out, const VideoStudy::Stretch& v);
void toJSON(JSONValue& out, const VideoStudy::Effect& v);
void toJSON(JSONValue& out, const VideoStudy::Sound& v);
void toJSON(JSONValue& out, const VideoStudy::Picture& v);
void toJSON(JSONValue& out, const VideoStudy::OnScreenText& v);
void toJSON(JSONValue& out, const VideoStudy::Shot& v);
void toJSON(JSONValue& out, const VideoStudy& v);
void fromJSON(const JsonIn& in, VideoStudy::Pace& v);
void fromJSON(const JsonIn& in, VideoStudy::Words& v);
void fromJSON(const JsonIn& in, VideoStudy::Cue& v);
void fromJSON(const JsonIn& in, VideoStudy::Stretch& v);
void fromJSON(const JsonIn& in, VideoStudy::Effect& v);
void fromJSON(const JsonIn& in, VideoStudy::Sound& v);
void fromJSON(const JsonIn& in, VideoStudy::Picture& v);
void fromJSON(const JsonIn& in, VideoStudy::OnScreenText& v);
void fromJSON(const JsonIn& in, VideoStudy::Shot& v);
void fromJSON(const JsonIn& in, VideoStudy& v);

}  // namespace korvessan
