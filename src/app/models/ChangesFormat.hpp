#pragma once

// The number formats of the changes views: a change of length, signed
// seconds, minutes and seconds, and a day with a time. Whole seconds round
// halves away from zero; a value that is not finite gives the empty text.

#include <string>

namespace korvessan::ChangesFormat {

// "Same length as Cut 2", "13 s shorter than Cut 2", "1:15 longer than Cut 2".
std::string lengthChange(double seconds, const std::string& than);
// "±0 s", "+3 s", "−61 s" (with the minus sign, not a hyphen).
std::string signedSeconds(double seconds);
// "%02d:%02d" of whole minutes (not limited to 59) and seconds; negatives as 0.
std::string mmss(double seconds);
// "MMM d", the joiner, then "HH:mm", in the user's locale and time zone.
std::string dayAndTime(double secondsSince1970, const std::string& joiner);

}  // namespace korvessan::ChangesFormat
