#include "core/styles/VideoStudy.hpp"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace korvessan {

namespace {

// One decimal under 10, none from 10 up.
std::string shortNumber(double value) {
  return std::fabs(value) < 10 ? fmt::format("{:.1f}", value) : fmt::format("{:.0f}", value);
}

}  // namespace

void fromJSON(const JsonIn& in, VideoStudy::Pace& v) {
  in.req("shots", v.shots);
  in.req("cutsPerMinute", v.cutsPerMinute);
  in.req("averageShot", v.averageShot);
  in.req("medianShot", v.medianShot);
  in.req("longestShot", v.longestShot);
  in.opt("firstCut", v.firstCut);
  in.req("cutsByMinute", v.cutsByMinute);
}

void fromJSON(const JsonIn& in, VideoStudy::Words& v) {
  in.req("count", v.count);
  in.req("perMinute", v.perMinute);
  in.req("medianPause", v.medianPause);
  in.req("longestPause", v.longestPause);
  in.req("pausesOverHalfSecond", v.pausesOverHalfSecond);
}

void fromJSON(const JsonIn& in, VideoStudy::Sound& v) {
  in.expectObject();
  in.opt("loudness", v.loudness);
  in.opt("cues", v.cues);
}

void fromJSON(const JsonIn& in, VideoStudy::OnScreen& v) {
  in.req("captions", v.captions);
  in.req("otherText", v.otherText);
}

void fromJSON(const JsonIn& in, VideoStudy& v) {
  in.req("title", v.title);
  in.opt("by", v.by);
  in.opt("link", v.link);
  in.req("seconds", v.seconds);
  in.req("studiedAt", v.studiedAt);
  in.req("pace", v.pace);
  in.opt("words", v.words);
  in.opt("sound", v.sound);
  in.req("picture", v.picture);
  if (!v.picture.is_object()) in.fail("picture is not an object.");
  in.opt("onScreen", v.onScreen);
  in.req("shots", v.shots);
}

std::filesystem::path VideoStudy::referenceFolder(std::string_view name, const std::filesystem::path& film) {
  return film / "Editor" / "References" / std::string(name);
}

std::optional<VideoStudy> VideoStudy::fromText(std::string_view text) {
  try {
    return decodeText<VideoStudy>(std::string(text));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<VideoStudy> VideoStudy::read(const std::filesystem::path& folder) {
  std::ifstream in(folder / std::string(fileName), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return std::nullopt;
  return fromText(text);
}

std::string VideoStudy::summary() const {
  std::vector<std::string> pieces;
  pieces.push_back(fmt::format("{} shot{}, {} s each ({} cuts a minute)", pace.shots, pace.shots == 1 ? "" : "s",
                               shortNumber(pace.averageShot), shortNumber(pace.cutsPerMinute)));
  if (words && words->count > 0) pieces.push_back(fmt::format("{:.0f} words a minute", std::round(words->perMinute)));
  if (onScreen && onScreen->captions >= 0.2)
    pieces.push_back(onScreen->captions >= 0.6 ? "captions most of the time" : "captions some of the time");
  if (sound) {
    if (sound->cues && !sound->cues->empty())
      pieces.push_back(fmt::format("{} music cue{}", sound->cues->size(), sound->cues->size() == 1 ? "" : "s"));
    if (sound->loudness)
      pieces.push_back(fmt::format("{}{:.0f} LUFS", *sound->loudness < -0.5 ? "−" : "",
                                   std::round(std::fabs(*sound->loudness))));
  }
  return fmt::format("{}", fmt::join(pieces, " · "));
}

}  // namespace korvessan
