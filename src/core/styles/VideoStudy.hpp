#pragma once

// A measured reference video as the brief and the editor read it back: its
// title, whether it reads at all, and its one-line summary. The measuring
// itself belongs to the studying service; the nested records it writes are
// checked here only as far as the summary reads them.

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
  };
  struct Words {
    int64_t count = 0;
    double perMinute = 0;
    double medianPause = 0;
    double longestPause = 0;
    double pausesOverHalfSecond = 0;
  };
  struct Sound {
    std::optional<double> loudness;
    std::optional<std::vector<JSONValue>> cues;
  };
  struct OnScreen {
    double captions = 0;
    double otherText = 0;
  };

  std::string title;
  std::optional<std::string> by;
  std::optional<std::string> link;
  double seconds = 0;
  double studiedAt = 0;
  Pace pace;
  std::optional<Words> words;
  std::optional<Sound> sound;
  JSONValue picture;
  std::optional<OnScreen> onScreen;
  std::vector<JSONValue> shots;

  static constexpr std::string_view fileName = "study.json";

  // The film's "Editor/References/<name>" folder; nothing is made on disk.
  static std::filesystem::path referenceFolder(std::string_view name, const std::filesystem::path& film);
  // The study.json of a folder; none when it is missing or does not read.
  static std::optional<VideoStudy> read(const std::filesystem::path& folder);
  // A study from the text of a study.json; none when it does not decode.
  static std::optional<VideoStudy> fromText(std::string_view text);

  // "12 shots, 4.1 s each (14 cuts a minute) · 160 words a minute · …"
  std::string summary() const;
};

void fromJSON(const JsonIn& in, VideoStudy::Pace& v);
void fromJSON(const JsonIn& in, VideoStudy::Words& v);
void fromJSON(const JsonIn& in, VideoStudy::Sound& v);
void fromJSON(const JsonIn& in, VideoStudy::OnScreen& v);
void fromJSON(const JsonIn& in, VideoStudy& v);

}  // namespace korvessan
