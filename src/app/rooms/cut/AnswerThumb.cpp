/*
 * Fills both fields from one scene lookup, so file and art describe the same scene.
 */
#include "app/rooms/cut/AnswerThumb.hpp"

#include "app/models/FilmModel.hpp"

namespace korvessan {

AnswerThumbPicture answerThumb(const FilmModel& model, const ReviewComment& note) {
  const auto scene = model.changes().answerScene(note);
  if (!scene) return {};
  return {scene->thumbnail, scene->art};
}

}  // namespace korvessan
