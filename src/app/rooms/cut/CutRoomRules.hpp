#pragma once

// The cut room as plain decisions over the film: which stage and which side
// show, the marks on the stage's strip, the values the keys consult, the
// accept-all question and what leaving the room resets.

#include "app/kit/KitValues.hpp"
#include "core/model/ReviewComment.hpp"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

namespace CutRoomRules {

// First that applies wins, in this order.
enum class Stage { compareCuts, options, lockScenes, graphic, film };
// A reply's thread opens under its note's row in the notes sheet, so the
// side is the cutting panel or the sheet.
enum class Side { cutting, notes };

Stage stage(const FilmModel& film);
Side side(const FilmModel& film);
std::string stageName(Stage stage);

// The film stage's strip: director marks not standing for an answered note,
// the answers' own marks, then the inbox while the Outside tab is chosen.
std::vector<StripMark> stageMarks(const FilmModel& film);

// Typing and i / o go to notes: no open notes turnover, or the cutting
// panel turned to its notes side.
bool composerShown(const FilmModel& film);
// The selected outside note while it is still in the inbox.
std::optional<ReviewComment> selectedOutside(const FilmModel& film);
// No control or format character in the text (an empty text passes).
bool printable(const QString& text);

struct AcceptAllAlert {
  int count = 0;
  std::string title;    // "Accept 3 answers?"
  std::string accept;   // "Accept 3"
  std::string message;  // "They stay in Cut 4." …
};
AcceptAllAlert acceptAllAlert(const FilmModel& film);

// Resets what the room keeps only while it is on screen.
void leave(FilmModel& film);

}  // namespace CutRoomRules
}  // namespace korvessan
