#pragma once

// What the reel of changes says and offers, worked out from the film model so
// the view only lays it out.

#include "app/models/FilmModel.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan::ReelRules {

// 1-based place of the playing answer in the reel; 1 when none plays or it
// has left the reel.
int reelPosition(const FilmModel& model);
// "4 of 7".
std::string counterText(const FilmModel& model);
// The label over the picture naming what is on screen.
std::string tagText(const FilmModel& model);
// What the view as a whole reads out.
std::string accessibilityStatus(const FilmModel& model);
// "2 s handles", halves away from zero; empty for a length that is no number.
std::string handleText(double seconds);
// The end card's sentence for the answers still to look at.
std::string endCardText(std::size_t toReview);
// Film name (or "Film"), the watched cut's name, "Only what changed".
std::vector<std::string> crumbs(const FilmModel& model);
// The dock's width in a view `width` wide.
double dockWidth(double width);

struct PictureSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};
// The sequence's picture fitted inside the view (1920 × 1080 without one).
PictureSize pictureFit(std::optional<std::pair<double, double>> sequenceSize, double width, double height);

// The decision on the playing answer.
struct Decision {
  enum class Kind { none, done, reopened, accept, options };
  Kind kind = Kind::none;
  std::string noteID;
  std::string doneText;                   // done: "Accepted" or "Used B"
  std::string acceptLabel;                // accept: "Accept note 3"
  std::vector<std::string> optionLabels;  // options: the first two
  friend bool operator==(const Decision&, const Decision&) = default;
};
// None without a playing answer or with the picture locked; Reply shows
// exactly when this is not none.
Decision decision(const FilmModel& model);

// The playing answer's mark and sentence for the dock's top row.
struct PlayingLine {
  bool unasked = false;  // a gem, else a chip with `number`
  std::string number;
  std::string title;  // "Scene 4. ", or empty
  std::string summary;
  friend bool operator==(const PlayingLine&, const PlayingLine&) = default;
};
std::optional<PlayingLine> playingLine(const FilmModel& model);

}  // namespace korvessan::ReelRules
