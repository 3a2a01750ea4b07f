#pragma once

// The short date of the notes views ("Mar 4") and the spoken texts the notes
// actions post. The film window's announcer is not reachable from here yet, so
// the words go to a sink the window (or a test) puts in place; until then they
// are only logged.

#include <functional>
#include <memory>
#include <string>

namespace korvessan {

class FilmModel;

// Month and day ("MMM d"), or another ICU date pattern, in the given locale;
// an empty name is the user's.
class DayFormatter {
public:
  explicit DayFormatter(const std::string& locale = {}, const std::string& pattern = "MMM d");
  ~DayFormatter();
  DayFormatter(const DayFormatter&) = delete;
  DayFormatter& operator=(const DayFormatter&) = delete;

  // A date given in seconds since 1970, in the local time zone.
  std::string format(double seconds) const;

private:
  struct Format;
  std::unique_ptr<Format> format_;
};

enum class AnnouncementPriority { low = 10, medium = 50, high = 90 };

using AnnouncementSink = std::function<void(const std::string& words, AnnouncementPriority priority)>;

// Replaces where the notes' announcements go; none: back to the log.
void setAnnouncementSink(AnnouncementSink sink);
// Speaks the words unless the film model is a preview.
void announce(const FilmModel& model, const std::string& words, AnnouncementPriority priority);

}  // namespace korvessan
