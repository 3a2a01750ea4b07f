#pragma once

// The read-back's rules: the length the cut will have after the editor's
// plan, the foot's length line, the words of a conflict between two notes,
// and how a note is quoted under its line.

#include "core/directing/Turnover.hpp"
#include "core/model/ReviewComment.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

class FilmModel;

// A decimal number over the whole text: optional sign, digits, an optional
// fraction and exponent. "inf", "nan" and hexadecimal never read.
std::optional<double> decimalNumber(std::string_view text);
// The seconds a read-back delta counts for ("−4.2 s", "+2s"); none for a
// delta in other units or not a number.
std::optional<double> deltaSeconds(std::string_view delta);
// The shown sequence's length plus every counted delta of the read-back.
double estimatedLength(const FilmModel& model, const Turnover& turnover);
double estimatedLength(double sequenceSeconds, const std::vector<ReadBackLine>& lines);

// Over: the estimate passes the target's top by more than half a second.
bool overTarget(double estimate, std::optional<double> lengthMax);
std::string readBackLengthText(double estimate, std::optional<double> lengthMin, std::optional<double> lengthMax);

// Cutting, blocked or failed, or an approved read-back: nothing can change.
bool readBackSettled(const Turnover& turnover);

struct ConflictWords {
  std::string title;
  std::string detail;
  friend bool operator==(const ConflictWords&, const ConflictWords&) = default;
};
ConflictWords conflictWords(const FilmModel& model, const ReadBackLine& line, const Conflict& conflict,
                            const Turnover& turnover);

// “words” with inner double quotes made single, then " · " and the person.
std::string readBackQuote(const ReviewComment& note);

}  // namespace korvessan
