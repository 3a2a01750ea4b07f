/*
 * Turns moments, given as seconds since 1970, into short UTF-8 texts through ICU. ICU's pattern
 * generator picks the locale's wording for a skeleton of fields, and formatted() then writes the
 * moment with that pattern in the wanted zone. The clock, hour-minute and month-day texts share
 * inPattern, which takes the skeleton step as a callable. The text relative to today does its own
 * setup, because it also needs a calendar to compare days. Nothing is kept between calls, and a
 * failed ICU setup gives an empty string.
 */
#include "app/models/FilmDates.hpp"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace korvessan::FilmDates {

namespace {

using icu::UnicodeString;

// The locale's time of day with its own hour cycle, the hour in two digits and
// no day-period marker: "09:41" where the locale writes "9:41 AM".
UnicodeString timePattern(icu::DateTimePatternGenerator& generator) {
  UErrorCode status = U_ZERO_ERROR;
  // In a skeleton "j" stands for the hour cycle the locale prefers. For US English this gives
  // "h:mm a", so the loop below settles on h and the second lookup asks for "hhmm".
  UnicodeString hourly = generator.getBestPattern(UnicodeString(u"jmm"), status);
  // The hour field the locale chose, written twice so it keeps two digits.
  UChar hour = u'H';
  bool quoted = false;
  for (int i = 0; i < hourly.length(); ++i) {
    UChar c = hourly.charAt(i);
    // Single quotes enclose literal text in an ICU pattern, so a letter inside them is no field. A
    // doubled quote flips the flag twice and leaves it as it was.
    if (c == u'\'') quoted = !quoted;
    if (!quoted && (c == u'h' || c == u'H' || c == u'k' || c == u'K')) {
      hour = c;
      break;
    }
  }
  UnicodeString skeleton;
  skeleton.append(hour).append(hour).append(UnicodeString(u"mm"));
  // ICU calls return at once when handed a failed status, so it is cleared here. If the first
  // lookup failed, the hour is still H and the second one asks for "HHmm".
  status = U_ZERO_ERROR;
  // Without the hour-length option the generator may shorten the hour again to the locale's usual
  // width, "h" for "hh".
  UnicodeString best = generator.getBestPattern(skeleton, UDATPG_MATCH_HOUR_FIELD_LENGTH, status);
  // Drop the day period and the spaces that joined it.
  UnicodeString out;
  quoted = false;
  for (int i = 0; i < best.length(); ++i) {
    UChar c = best.charAt(i);
    if (c == u'\'') quoted = !quoted;
    // Only unquoted day-period letters go. The quotes themselves are copied, so literal text stays
    // literal for the formatter. "hh:mm a" becomes "hh:mm " here and loses its last space below.
    if (!quoted && (c == u'a' || c == u'b' || c == u'B')) continue;
    out.append(c);
  }
  // Locale data may join the day period with a plain, a no-break or a narrow no-break space, so
  // all three are trimmed.
  auto isSpace = [](UChar c) { return c == u' ' || c == u'\u00A0' || c == u'\u202F'; };
  while (out.length() > 0 && isSpace(out.charAt(0))) out.remove(0, 1);
  while (out.length() > 0 && isSpace(out.charAt(out.length() - 1))) out.truncate(out.length() - 1);
  return out;
}

std::string formatted(const UnicodeString& pattern, const icu::Locale& locale, const icu::TimeZone& zone, UDate date) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(pattern, locale, status);
  if (U_FAILURE(status)) return {};
  // A new format works in the default zone until it is told otherwise, so the zone has to be set
  // before formatting.
  format.setTimeZone(zone);
  UnicodeString text;
  format.format(date, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Year, month and day of a moment in the zone.
struct Day {
  // The extended year runs on as one number across eras, so no era is needed to tell days apart.
  // ICU counts months from 0, which does no harm as long as they are only compared.
  int32_t year, month, day;
  bool operator==(const Day&) const = default;
};

// Moves the shared calendar to the date and leaves it there, so a caller that goes on to do day
// arithmetic must set its own starting point first.
Day dayOf(icu::Calendar& calendar, UDate date) {
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(date, status);
  return {calendar.get(UCAL_EXTENDED_YEAR, status), calendar.get(UCAL_MONTH, status), calendar.get(UCAL_DATE, status)};
}

// The locale and zone named, or the user's for an empty name.
struct Place {
  icu::Locale locale;
  std::unique_ptr<icu::TimeZone> zone;
  // ICU answers an unknown zone name with a zone that behaves as GMT, not with null, so a misspelt
  // name shows GMT times.
  Place(const std::string& localeName, const std::string& zoneName)
      : locale(localeName.empty() ? icu::Locale::getDefault() : icu::Locale(localeName.c_str())),
        zone(zoneName.empty() ? icu::TimeZone::createDefault()
                              : icu::TimeZone::createTimeZone(UnicodeString::fromUTF8(zoneName))) {}
};

}  // namespace

namespace {

// A moment in the locale and zone named, on the pattern `choose` takes from
// the locale's pattern generator; "" where ICU can't give one.
template <class Choose>
std::string inPattern(double seconds, const std::string& locale, const std::string& zone, Choose choose) {
  // Only infinities and NaN are turned away. Zero and negative seconds are formatted as moments in
  // or before 1970, unlike in shortText.
  if (!std::isfinite(seconds)) return {};
  Place place(locale, zone);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(place.locale, status));
  if (U_FAILURE(status)) return {};
  const UnicodeString pattern = choose(*generator, status);
  if (U_FAILURE(status)) return {};
  // ICU dates count milliseconds, hence the factor of 1000.
  return formatted(pattern, place.locale, *place.zone, seconds * 1000.0);
}

}  // namespace

// timePattern keeps a status of its own, so the callable leaves the one it is handed untouched.
std::string clockText(double seconds, const std::string& locale, const std::string& zone) {
  return inPattern(seconds, locale, zone,
                   [](icu::DateTimePatternGenerator& generator, UErrorCode&) { return timePattern(generator); });
}

std::string hourMinuteText(double seconds, const std::string& locale, const std::string& zone) {
  return inPattern(seconds, locale, zone, [](icu::DateTimePatternGenerator& generator, UErrorCode& status) {
    return generator.getBestPattern(UnicodeString(u"HHmm"), UDATPG_MATCH_HOUR_FIELD_LENGTH, status);
  });
}

std::string monthDayText(double seconds, const std::string& locale, const std::string& zone) {
  return inPattern(seconds, locale, zone, [](icu::DateTimePatternGenerator& generator, UErrorCode& status) {
    // The skeleton names the fields and the locale sets their order: "Mar 4" in US English, the
    // day first in French.
    return generator.getBestPattern(UnicodeString(u"MMMd"), status);
  });
}

std::string shortText(double seconds) {
  using namespace std::chrono;
  double now = duration<double>(system_clock::now().time_since_epoch()).count();
  return shortText(seconds, now);
}

std::string shortText(double seconds, double now, const std::string& localeName, const std::string& zoneName) {
  // Written as a negated comparison so that NaN fails it too.
  if (!(seconds > 0) || !std::isfinite(seconds) || !std::isfinite(now)) return {};
  icu::Locale locale = localeName.empty() ? icu::Locale::getDefault() : icu::Locale(localeName.c_str());
  std::unique_ptr<icu::TimeZone> zone(zoneName.empty() ? icu::TimeZone::createDefault()
                                                       : icu::TimeZone::createTimeZone(zoneName.c_str()));
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone it is given, so it gets a clone, and the original
  // stays usable for formatting.
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone->clone(), locale, status));
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return {};

  const UDate date = seconds * 1000.0;
  const UDate today = now * 1000.0;
  Day day = dayOf(*calendar, date);
  Day current = dayOf(*calendar, today);
  // Days are compared by date in the zone, not by hours passed: 23:50 seen at 00:10 is already
  // "Yesterday". A moment later on the current day also reads "Today".
  if (day == current) return "Today " + formatted(timePattern(*generator), locale, *zone, date);
  // The day before today in the calendar, whatever its length in hours.
  calendar->setTime(today, status);
  // Taking off 24 hours would miss on a 25-hour day: from 23:30 it lands at 00:30 of the same
  // date. The calendar step also carries over month and year, from January 1 to December 31.
  calendar->add(UCAL_DATE, -1, status);
  Day yesterday = dayOf(*calendar, calendar->getTime(status));
  if (day == yesterday) return "Yesterday";
  status = U_ZERO_ERROR;
  // The calendar year decides, not the age: December 30 seen on January 2 is three days old and
  // still shows its year. Dates after today come through here too.
  const bool thisYear = day.year == current.year;
  UnicodeString pattern = generator->getBestPattern(UnicodeString(thisYear ? u"MMMd" : u"yMMMd"), status);
  return formatted(pattern, locale, *zone, date);
}

}  // namespace korvessan::FilmDates
