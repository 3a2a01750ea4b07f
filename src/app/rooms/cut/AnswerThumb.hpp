#pragma once

// The small picture of the scene an answer changed, as the answered rows and
// stages draw it: the scene's thumbnail file and its painted art; without a
// scene, no file and the room.

#include "app/kit/KitValues.hpp"
#include "core/model/ReviewComment.hpp"

#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

struct AnswerThumbPicture {
  std::optional<std::string> path;
  FootageArt art = FootageArt::room;
  friend bool operator==(const AnswerThumbPicture&, const AnswerThumbPicture&) = default;
};

// The scene is the one the answer's change starts in within the watched cut,
// else the scene the note is anchored to.
AnswerThumbPicture answerThumb(const FilmModel& model, const ReviewComment& note);

}  // namespace korvessan
