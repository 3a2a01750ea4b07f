#pragma once

// What happened last between the director and the editor, for the status
// popover's Recent section: the kept cuts, the read-backs, the logging of the
// dailies and the editor's questions, newest first, at most three. Computed
// from the film model on every read; the running-time change of a cut reads
// its revisions through the film's revision cache, so a poll rereads nothing.

#include "app/models/FilmValues.hpp"
#include "core/model/ReviewComment.hpp"

#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

namespace EditorRecentActivity {

struct Activity {
  std::string id;
  // Shown before `text` in a stronger style; rows of kept cuts only.
  std::optional<std::string> lead;
  std::string text;
  double at = 0;
  Room room = Room::cut;
  std::optional<std::string> cutID;
  bool operator==(const Activity&) const = default;
};

inline constexpr size_t shownRows = 3;

// Every row, newest first (equal times keep cuts, read-backs, the dailies,
// then questions), before the list is cut and the cut rows are completed.
std::vector<Activity> gathered(const FilmModel& film);
// The three newest, their cut rows completed with what was answered in them
// and their change in running time.
std::vector<Activity> activity(const FilmModel& film);

// "+12 s" or "−3 s" against the cut kept just before; none for the first
// cut, without a tool runtime, when a revision can't be read, or for a
// change that rounds to nothing.
std::optional<std::string> previousCutDelta(const FilmModel& film, const ReviewCut& cut);

// "Today 09:30", "Yesterday", or the abbreviated month, the day and the
// clock time; calendar days of `now`'s time zone decide.
std::string when(double at, const QDateTime& now);
std::string when(double at);
// The same for a reader of `locale` ("en_GB").
std::string when(double at, const QDateTime& now, const std::string& locale);

// Makes the row's cut the watched one when it is still kept, then closes
// the popover and goes to the row's room.
void open(FilmModel& film, const Activity& row);

}  // namespace EditorRecentActivity
}  // namespace korvessan
