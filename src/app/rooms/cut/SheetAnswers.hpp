#pragma once

// The answered notes at the head of the cut room's notes sheet, the notes
// left for the list below them, the header's count line, and keeping an
// answer's suggested rule in a style. Each read works afresh from the film.

#include "app/models/FilmModel.hpp"
#include "core/styles/StyleLibrary.hpp"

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
// The house style with the film's own, if any; the house style alone without a store.
AppliedStyle appliedStyle(const FilmModel& model);
// Keeps an answer's suggested rule in the house or the film's style; false
// when the store refused it (the error line says why).
bool keepRule(FilmModel& model, const std::string& noteID, const std::string& text, bool inFilmStyle);

}  // namespace korvessan::SheetAnswers
