#pragma once

// Which made record stands behind one option of an editor's answer: a made
// asset that a clip of the option's version uses.

#include "core/directing/NoteAnswer.hpp"
#include "core/made/MadeRecord.hpp"
#include "core/model/ReviewComment.hpp"

#include <optional>

namespace korvessan {

class FilmModel;

namespace MadeLookup {

// The note's records for the watched cut whose asset a clip of the option's
// revision uses; an option with no revision of its own counts only while it
// is the one in the cut, at the answer's revision.
std::optional<MadeRecord> recordFor(const ReviewComment& note, const NoteOption& option, const NoteAnswer& answer,
                                    const FilmModel& film);

}  // namespace MadeLookup
}  // namespace korvessan
