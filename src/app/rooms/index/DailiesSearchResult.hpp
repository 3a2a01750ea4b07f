#pragma once

// One hit of the footage search as its card shows it: the take's label and
// marks, the shot's stretch as timecodes, the keyframe to draw, and the hit's
// text cut into plain runs with the matched words picked out.

#include "core/index/FootageSearch.hpp"

#include <QVariantMap>

#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

struct HighlightRun {
  std::string text;
  bool matched = false;
  friend bool operator==(const HighlightRun&, const HighlightRun&) = default;
};

namespace DailiesSearchResult {

// Whole words, found again case-insensitively; quotes and punctuation at a
// word's ends are left out of the lookup only.
std::vector<HighlightRun> highlighted(const std::string& text, const std::vector<std::string>& matched);
// The frame rate of the take's first picture stream, else 24.
double frameRate(const FilmModel& film, const std::string& assetID);
// The keyframe a shot is shown by: the second of two or more, else the only one.
std::string keyframe(const std::vector<std::string>& keyframes);
// What the card draws; `art` holds the preview's placeholder pictures by take id.
QVariantMap card(FilmModel& film, const FootageSearch::Hit& hit, const QVariantMap& art);

}  // namespace DailiesSearchResult

}  // namespace korvessan
