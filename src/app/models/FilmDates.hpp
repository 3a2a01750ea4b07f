#pragma once

// The short date after a film's status: "Today 09:41", "Yesterday", "Mar 4",
// "Mar 4, 2025", in the user's locale and time zone.

#include <string>

namespace korvessan::FilmDates {

// Seconds since 1970; "" for 0 or less.
std::string shortText(double seconds);
// The same against the clock `now` (seconds since 1970), in a locale and a
// time zone given by their ICU names; empty names take the user's.
std::string shortText(double seconds, double now, const std::string& locale = {}, const std::string& zone = {});

// The clock time of a moment, as the films' "Today" gives it: the locale's
// own hour cycle and separator, the hour in two digits, no day-period marker.
std::string clockText(double seconds, const std::string& locale = {}, const std::string& zone = {});
// The hour of a 24-hour day and the minute, both in two digits, joined as the
// locale joins them: "14:02", or "14.02" in Finnish.
std::string hourMinuteText(double seconds, const std::string& locale = {}, const std::string& zone = {});
// The abbreviated month and the day, in the locale's order, without a year.
std::string monthDayText(double seconds, const std::string& locale = {}, const std::string& zone = {});

}  // namespace korvessan::FilmDates
