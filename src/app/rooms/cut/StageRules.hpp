#pragma once

// The film stage and its transport as plain decisions: how the picture fits
// its area, and what each control of the row says and offers.

#include <cstdint>
#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

namespace StageRules {

struct Fit {
  double x = 0;  // the picture's top-left corner in the area
  double y = 0;
  double width = 0;
  double height = 0;
};
// The cut's size (none: 1920 × 1080; the height at least 1) fitted in the
// area less 56 across and 36 down, centred at (W / 2, (H − 36) / 2 + 28).
Fit fit(double areaWidth, double areaHeight, std::optional<std::pair<int64_t, int64_t>> size);
Fit fit(double areaWidth, double areaHeight, const FilmModel& film);
// The shape tag's help; empty when there is no tag (no sequence, width 0).
std::string shapeHelp(const FilmModel& film);

// The cut's length in seconds (NaN for a length without seconds, 0 without
// a sequence) and its frame rate (24 without a sequence).
double cutLength(const FilmModel& film);
double frameRate(const FilmModel& film);
std::string playHelp(bool playing);
bool timecodeShowsFrames(const FilmModel& film);
// The strip offers stretch dragging: the note tools show, the director
// isn't looking back and no highlight is shown.
bool offersRange(bool showsMarkButton, bool looksBack, bool highlightShown);
bool rangeEditable(const FilmModel& film);
bool noteToolsDisabled(const FilmModel& film);
// A tool's help, with ". esc stops." while it is on.
std::string toolHelp(const std::string& help, bool on);
// The watch buttons: play changes shows only when the reel has length.
bool showsPlayChanges(const FilmModel& film);
std::string playChangesHelp(const FilmModel& film);
std::string watchThroughHelp(const FilmModel& film);

}  // namespace StageRules
}  // namespace korvessan
