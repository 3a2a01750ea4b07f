/*
 * Turns the film model's state into the reel's texts, sizes and offered decision. The functions
 * take the model as const and keep nothing between calls, so each result is only as fresh as its
 * call. Those about the current change start from the playing answer and fall back to a fixed
 * result without one. The counter and the accessibility status both take their place from
 * reelPosition, so the two agree.
 */
#include "app/rooms/changes/ReelRules.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace korvessan::ReelRules {

namespace {

std::string numberText(const ReviewComment& note) {
  return note.number ? std::to_string(*note.number) : std::string();
}

// Works byte by byte. The cast keeps toupper defined for bytes above 127, which the default C
// locale leaves as they are, so an accented UTF-8 letter stays in its own case.
std::string upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int reelPosition(const FilmModel& model) {
  const auto playing = model.changes().playingAnswer();
  if (!playing) return 1;
  const auto reel = model.changes().reelAnswers();
  for (std::size_t i = 0; i < reel.size(); ++i)
    if (reel[i].id == playing->id) return int(i) + 1;
  return 1;
}

std::string counterText(const FilmModel& model) {
  return std::to_string(reelPosition(model)) + " of " + std::to_string(model.changes().reelAnswers().size());
}

std::string tagText(const FilmModel& model) {
  // Tested before the playing answer, because a handle shows the earlier cut's picture even while
  // an answer plays. An earlier cut named "Cut 2" gives "HANDLE · CUT 2 PICTURE"; without one the
  // middle word is "OLD".
  if (model.changes().inHandle()) {
    const auto before = model.history().cutBefore(model.queries().watchedCut());
    return "HANDLE · " + (before ? upper(before->name) : std::string("OLD")) + " PICTURE";
  }
  const auto playing = model.changes().playingAnswer();
  if (!playing) return "CHANGED";
  if (playing->isUnasked()) return "CHANGED · UNASKED";
  return "CHANGED · NOTE " + numberText(*playing);
}

std::string accessibilityStatus(const FilmModel& model) {
  if (!model.changes().playingChanges()) return "Played every change";
  std::string text = "Playing changes, change " + std::to_string(reelPosition(model)) + " of " +
                     std::to_string(model.changes().reelAnswers().size());
  const auto playing = model.changes().playingAnswer();
  if (playing && playing->number) text += ", note " + std::to_string(*playing->number);
  return text;
}

std::string handleText(double seconds) {
  if (!std::isfinite(seconds)) return {};
  // Held to what a 64-bit count takes, so the rounding never overflows.
  const double held = std::clamp(seconds, -1e15, 1e15);
  return std::to_string(std::llround(held)) + " s handles";
}

std::string endCardText(std::size_t toReview) {
  if (toReview == 0) return "That’s every change. Nothing left to look at.";
  return "That’s every change. " + std::to_string(toReview) + " to look at.";
}

std::vector<std::string> crumbs(const FilmModel& model) {
  const auto cut = model.queries().watchedCut();
  return {model.project() ? model.project()->name : std::string("Film"), cut ? cut->name : std::string(),
          "Only what changed"};
}

// Leaves 48 free in total and stops at 1000: a view 800 wide gives 752, one 1200 wide gives 1000,
// and one 40 wide gives 0 instead of -8.
double dockWidth(double width) {
  return std::max(std::min(width - 48, 1000.0), 0.0);
}

PictureSize pictureFit(std::optional<std::pair<double, double>> sequenceSize, double width, double height) {
  const auto [sw, sh] = sequenceSize.value_or(std::pair{1920.0, 1080.0});
  const double sequenceAspect = sw / std::max(sh, 1.0);
  const double areaAspect = width / std::max(height, 1.0);
  // The narrower shape is bound by height, the wider by width. For 1920 × 1080, an area of 2000 ×
  // 900 gives 1600 × 900, while 1000 × 1000 gives 1000 × 562.5.
  if (sequenceAspect < areaAspect) return {height * sequenceAspect, height};
  return {width, width / sequenceAspect};
}

Decision decision(const FilmModel& model) {
  Decision d;
  const auto playing = model.changes().playingAnswer();
  if (!playing || model.directing().pictureLocked) return d;
  d.noteID = playing->id;
  // Status is settled before options are looked at, so an accepted or reopened answer never offers
  // a choice again.
  switch (model.changes().status(*playing, std::nullopt)) {
    case AnswerStatus::accepted:
      d.kind = Decision::Kind::done;
      d.doneText = model.history().doneLabel(*playing);
      return d;
    case AnswerStatus::reopened:
      d.kind = Decision::Kind::reopened;
      return d;
    case AnswerStatus::toLook:
      break;
  }
  const auto held = model.queries().answer(*playing, model.queries().watchedCut());
  const auto options = held && held->options ? *held->options : std::vector<NoteOption>{};
  // A single option counts as a plain accept here. Past this point at least two exist, which makes
  // the fixed indexes below valid; a third is not offered.
  if (options.size() < 2) {
    d.kind = Decision::Kind::accept;
    d.acceptLabel = "Accept note " + numberText(*playing);
    return d;
  }
  d.kind = Decision::Kind::options;
  d.optionLabels = {options[0].label, options[1].label};
  return d;
}

std::optional<PlayingLine> playingLine(const FilmModel& model) {
  const auto playing = model.changes().playingAnswer();
  if (!playing) return std::nullopt;
  PlayingLine line;
  line.unasked = playing->isUnasked();
  line.number = numberText(*playing);
  const auto title = model.changes().answerSceneTitle(*playing);
  if (title && !title->empty()) line.title = *title + ". ";
  if (const auto held = model.queries().answer(*playing, model.queries().watchedCut())) line.summary = held->summary;
  return line;
}

}  // namespace korvessan::ReelRules
