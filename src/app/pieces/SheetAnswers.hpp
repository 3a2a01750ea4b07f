#pragma once

// The answered notes at the head of the cut room's notes sheet, the notes
// left for the list below them, the header's count line, and the rule an
// answer suggests. Each read works afresh from the film.

#include "app/models/FilmModel.hpp"

#include <string>
#include <vector>

namespace korvessan::SheetAnswers {

// The watched cut's answered notes still to look at, held, or all of them
// when every answer is shown or an older cut is watched; by number.
std::vector<ReviewComment> sheetAnswers(const FilmModel& model);
// The sheet's notes without those listed above, in the sheet's order.
std::vector<ReviewComment> notesBelow(const FilmModel& model);
// "2 to look at · 3 done", "1 answered", "all 4 answered" or empty.
std::string answersLine(const FilmModel& model);
// The rule the note's answer in the watched cut suggests, if any.
std::optional<RuleSuggestion> suggestion(const FilmModel& model, const std::string& noteID);

}  // namespace korvessan::SheetAnswers
