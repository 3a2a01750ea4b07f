#pragma once

// The sample scripts the script and breakdown rooms show: an essay at any
// point of the editor's picture pass, and a story and its treatment. Plain
// values built from fixed texts; nothing opens a film or a file.

#include "core/prep/PrepDocuments.hpp"

#include <climits>

namespace korvessan::PrepFixtures {

// "The Chat Box" with the first `upTo` rows pictured (INT_MAX: all of them).
AVScript script(int upTo, int64_t pass);
// The essay after the editor's second pass, OK'd by the director.
AVScript passScript();
// "Night walk" brought in as a prose story.
AVScript storyScript();
// "Night walk" as a treatment of five beats, with two open questions.
AVScript treatmentScript();

// The two people the texts name.
inline constexpr const char* narrator = "Sam";
inline constexpr const char* walker = "Mara";

// A local wall-clock moment, in seconds since 1970.
double localMoment(int year, int month, int day, int hour, int minute);

}  // namespace korvessan::PrepFixtures
