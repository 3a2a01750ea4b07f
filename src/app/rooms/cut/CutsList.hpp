#pragma once

// The film's history as the cuts popover lists it: every kept cut and the
// few events that change how the film may be recut or how it looks, newest
// first, and what each row shows.

#include "core/model/ReviewComment.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

struct CutListItem {
  enum class Kind { cut, event };
  std::string id;
  Kind kind = Kind::cut;
  std::optional<ReviewCut> cut;  // for a cut
  std::string label;             // for an event
  double time = 0;
};

// What a cut row shows and offers.
struct CutRowValues {
  std::string id;
  std::string name;
  std::string time;
  std::string duration;  // empty while the running time is unknown
  std::string summary;
  bool latest = false;
  bool watched = false;
  std::string compareTitle;  // "Compare with Cut 2"; empty for the first cut
};

namespace CutsList {

std::vector<CutListItem> items(const FilmModel& model);
// The symbol of an event row, from its label.
std::string eventIcon(const std::string& label);
// "Mar 4 · 14:05", in the user's locale and time zone.
std::string rowTime(double seconds);
CutRowValues cutRow(const FilmModel& model, const ReviewCut& cut);

}  // namespace CutsList

}  // namespace korvessan
