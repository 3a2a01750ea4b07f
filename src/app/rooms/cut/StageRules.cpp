/*
 * Works out where the picture sits on the stage and what the transport's controls say and offer,
 * from plain arguments or from the film model's current state. Nothing is kept between calls, so
 * an answer holds only until the film changes. The functions that need the cut ask the film for
 * its sequence and have a fallback for when there is none.
 */
#include "app/rooms/cut/StageRules.hpp"

#include "app/models/FilmModel.hpp"
#include "core/model/FilmShape.hpp"

#include <cmath>
#include <limits>

namespace korvessan::StageRules {

Fit fit(double W, double H, std::optional<std::pair<int64_t, int64_t>> size) {
  double w = 1920, h = 1080;
  if (size) {
    w = double(size->first);
    // Keeps the division below off zero for a sequence without a height.
    h = double(std::max<int64_t>(size->second, 1));
  }
  const double r = w / h;
  const double availW = W - 56, availH = H - 36;
  Fit f;
  if (availW > 0 && availH > 0) {
    // The tighter side decides. A 1056 × 636 area leaves 1000 × 600, a ratio of 1.67; a 1920 ×
    // 1080 cut at 1.78 takes the full width and is 1000 × 562.5, with its corner at (28, 46.75).
    if (r < availW / availH) {
      f.height = availH;
      f.width = availH * r;
    } else {
      f.width = availW;
      f.height = availW / r;
    }
  }
  const double cx = W / 2, cy = availH / 2 + 28;
  f.x = cx - f.width / 2;
  f.y = cy - f.height / 2;
  return f;
}

Fit fit(double W, double H, const FilmModel& film) {
  auto seq = film.queries().sequence();
  if (!seq) return fit(W, H, std::nullopt);
  return fit(W, H, std::pair{seq->width, seq->height});
}

std::string shapeHelp(const FilmModel& film) {
  auto seq = film.queries().sequence();
  if (!seq || seq->width < 1) return {};
  return "The cut is " + FilmShape::label(seq->width, seq->height) + ", " + std::to_string(seq->width) + " × " +
         std::to_string(seq->height) + ". Black inside the line is in the picture.";
}

double cutLength(const FilmModel& film) {
  auto seq = film.queries().sequence();
  if (!seq) return 0;
  auto d = seq->duration();
  if (d.timescale < 1) return std::numeric_limits<double>::quiet_NaN();
  return d.seconds();
}

double frameRate(const FilmModel& film) {
  auto seq = film.queries().sequence();
  // A zero denominator falls back to 24 as well, so no caller gets an infinite rate.
  if (!seq || seq->frameRate.denominator == 0) return 24;
  return double(seq->frameRate.numerator) / double(seq->frameRate.denominator);
}

std::string playHelp(bool playing) {
  return playing ? "Pause (Space)" : "Play (Space)";
}

bool timecodeShowsFrames(const FilmModel& film) {
  return film.playback().showsFrames() && !film.playback().playing();
}

bool offersRange(bool showsMarkButton, bool looksBack, bool highlightShown) {
  return showsMarkButton && !looksBack && !highlightShown;
}

bool rangeEditable(const FilmModel& film) {
  // A stretch being drawn counts before the selected note is looked at, as it may belong to no
  // note yet.
  if (film.writing().drawingStretch()) return true;
  if (!film.writing().selectedAnchorEditable()) return false;
  auto n = film.queries().note(film.writing().selectedNoteID());
  // A note on a single moment has no range to drag.
  return n && n->range.has_value();
}

bool noteToolsDisabled(const FilmModel& film) {
  if (!film.queries().sequence()) return true;
  const double length = cutLength(film);
  if (length <= 0) return true;  // NaN is not 0 or less
  return film.queries().looksBack();
}

std::string toolHelp(const std::string& help, bool on) {
  return on ? help + ". esc stops." : help;
}

bool showsPlayChanges(const FilmModel& film) {
  return film.changes().changesDuration(film.queries().watchedCut()) > 0;
}

std::string playChangesHelp(const FilmModel& film) {
  return "Play only what the editor changed, " +
         Timecode::duration(film.changes().changesDuration(film.queries().watchedCut())) +
         " with handles (Ctrl+Shift+P)";
}

std::string watchThroughHelp(const FilmModel& film) {
  auto cut = film.queries().watchedCut();
  // The name is read from the watched cut, with plain words when no cut is watched.
  return "Watch " + (cut ? cut->name : std::string("the cut")) + " straight through, full screen. N marks a moment (W)";
}

}  // namespace korvessan::StageRules
