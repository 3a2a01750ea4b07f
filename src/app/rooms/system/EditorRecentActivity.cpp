/*
 * Gathers cuts, read-backs, the dailies and questions into one list by time and words the newest
 * of them. Sources holds just times and positions, newer orders them, and row turns one into text;
 * activity then completes the cut rows, which row leaves without text. Positions point into the
 * film's own lists, so a Source is good only while those lists stay unchanged. A row's cutID
 * carries the link back to its cut, both for completing the row and for open.
 */
#include "app/rooms/system/EditorRecentActivity.hpp"

#include "app/models/CutProjects.hpp"
#include "app/models/FilmDates.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/system/EditorStatusActions.hpp"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace korvessan::EditorRecentActivity {

namespace {

// Both endings bring their own leading space, and zero takes the plural: 0 gives "0 notes", 1
// gives "1 note".
std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

std::string readBackText(const Turnover& turnover) {
  std::string text = "Read back " + counted(turnover.readBack.size(), " note.", " notes.");
  // The director's answer is added only after approval. Five notes with two adjustments read "Read
  // back 5 notes. You adjusted 2."
  if (!turnover.readBackApproved) return text;
  if (!turnover.adjustments.empty()) return text + " You adjusted " + std::to_string(turnover.adjustments.size()) + ".";
  return text + " You approved all of them.";
}

std::string questionText(const FilmModel& film, const EditorQuestion& question) {
  if (question.kind != "cant") return "Asked: " + question.text;
  // The dash stays when the question names no note, or when its first note is gone or has no
  // number.
  std::string number = "–";
  if (!question.noteIDs.empty())
    if (auto note = film.queries().note(question.noteIDs.front()); note && note->number)
      number = std::to_string(*note->number);
  return "Couldn’t do note " + number + ".";
}

std::optional<double> cutSeconds(const FilmModel& film, const ReviewCut& cut) {
  auto seconds = CutProjects::duration(film, cut.editRevision, cut.sequenceID);
  // A timescale below 1 has no seconds: such a cut shows no change.
  if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
  return seconds;
}

}  // namespace

namespace {

enum class Kind { cut, readBack, dailies, question };

// Where a row comes from, in the order rows are gathered: enough to order
// them, so only the rows shown are ever worded.
struct Source {
  double at;
  size_t order;
  Kind kind;
  size_t index;
};

std::vector<Source> sources(const FilmModel& film) {
  std::vector<Source> out;
  const auto& cuts = film.cuts();
  const auto& turnovers = film.turnovers();
  const auto& questions = film.questions();
  // The extra place is for the dailies, which add at most one row.
  out.reserve(cuts.size() + turnovers.size() + questions.size() + 1);
  for (size_t i = 0; i < cuts.size(); ++i) out.push_back({cuts[i].createdAt, out.size(), Kind::cut, i});
  for (size_t i = 0; i < turnovers.size(); ++i)
    if (!turnovers[i].readBack.empty()) out.push_back({turnovers[i].updatedAt, out.size(), Kind::readBack, i});
  // The dailies need both a time to be ordered by and at least one take.
  if (const auto& dailies = film.dailies(); dailies.updatedAt && !dailies.takes.empty())
    out.push_back({*dailies.updatedAt, out.size(), Kind::dailies, 0});
  for (size_t i = 0; i < questions.size(); ++i) out.push_back({questions[i].createdAt, out.size(), Kind::question, i});
  return out;
}

// Newest first; equal times keep the gathering order, as a stable sort would.
bool newer(const Source& a, const Source& b) {
  if (a.at != b.at) return a.at > b.at;
  return a.order < b.order;
}

Activity row(const FilmModel& film, const Source& source) {
  switch (source.kind) {
    case Kind::cut: {
      const auto& cut = film.cuts()[source.index];
      // The text stays empty here and activity fills it in; gathered returns it as it is.
      return {cut.id, cut.name + " is ready.", "", cut.createdAt, Room::cut, cut.id};
    }
    case Kind::readBack: {
      const auto& turnover = film.turnovers()[source.index];
      return {turnover.id + "-rb", std::nullopt, readBackText(turnover), turnover.updatedAt, Room::cut, {}};
    }
    case Kind::dailies:
      return {"dailies", std::nullopt,  "Logged " + counted(film.dailies().takes.size(), " take.", " takes."),
              source.at, Room::dailies, {}};
    case Kind::question: {
      const auto& question = film.questions()[source.index];
      return {question.id, std::nullopt, questionText(film, question), question.createdAt, Room::cut, {}};
    }
  }
  return {};
}

}  // namespace

std::vector<Activity> gathered(const FilmModel& film) {
  auto all = sources(film);
  std::sort(all.begin(), all.end(), newer);
  std::vector<Activity> rows;
  rows.reserve(all.size());
  for (const auto& source : all) rows.push_back(row(film, source));
  return rows;
}

std::vector<Activity> activity(const FilmModel& film) {
  auto all = sources(film);
  const size_t kept = std::min(shownRows, all.size());
  // Neither this sort nor std::sort keeps equal items in place by itself. The order field in newer
  // settles ties, so activity and gathered agree on which rows come first.
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept), all.end(), newer);
  std::vector<Activity> rows;
  for (size_t i = 0; i < kept; ++i) rows.push_back(row(film, all[i]));
  // Only the rows kept are completed, so a long history costs no reads.
  for (auto& entry : rows) {
    if (!entry.cutID) continue;
    const auto& cuts = film.cuts();
    auto cut = std::find_if(cuts.begin(), cuts.end(), [&](const ReviewCut& c) { return c.id == *entry.cutID; });
    if (cut == cuts.end()) continue;
    std::vector<std::string> parts;
    if (const size_t answered = film.queries().answers(*cut).size(); answered > 0)
      parts.push_back("Answered " + counted(answered, " note", " notes"));
    if (auto delta = previousCutDelta(film, *cut)) parts.push_back(*delta);
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    // The full stop is added only to a text with something in it: two answered notes and a longer
    // cut give "Answered 2 notes, +12 s.", while a cut with neither keeps an empty text.
    entry.text = text.empty() ? text : text + ".";
  }
  return rows;
}

std::optional<std::string> previousCutDelta(const FilmModel& film, const ReviewCut& cut) {
  const auto& cuts = film.cuts();
  auto at = std::find_if(cuts.begin(), cuts.end(), [&](const ReviewCut& c) { return c.id == cut.id; });
  // The first cut has none before it, and this test must come ahead of std::prev, which may not
  // step back from the beginning.
  if (at == cuts.end() || at == cuts.begin()) return std::nullopt;
  if (!film.runtime()) return std::nullopt;
  const auto earlier = cutSeconds(film, *std::prev(at));
  if (!earlier) return std::nullopt;
  const auto later = cutSeconds(film, *at);
  if (!later) return std::nullopt;
  const double change = *later - *earlier;
  // Beyond any film's length the difference says nothing worth showing.
  if (!std::isfinite(change) || std::fabs(change) > 1e15) return std::nullopt;
  // Rounding is to the nearest second: from 95.2 to 107.6 the change is 12.4, shown as "+12 s",
  // while a change of 0.4 becomes 0 and is not shown. The limit above also keeps the value within
  // long long.
  const long long seconds = std::llround(change);
  if (seconds == 0) return std::nullopt;
  // The sign is written separately, with a true minus sign, so the number itself is made positive
  // first.
  return (seconds > 0 ? "+" : "\u2212") + std::to_string(seconds > 0 ? seconds : -seconds) + " s";
}

std::string when(double at, const QDateTime& now) {
  return when(at, now, QLocale().name().toStdString());
}

std::string when(double at, const QDateTime& now, const std::string& locale) {
  // The clock as the films screen writes it: the locale's own hour cycle
  // and separator, two digits of hour, no day-period marker.
  const std::string zone = now.timeZone().id().toStdString();
  // Times are seconds since the epoch, and Qt wants milliseconds: 1.5 becomes 1500.
  const QDateTime date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(at * 1000)), now.timeZone());
  const std::string clock = FilmDates::clockText(at, locale, zone);
  const QDate day = date.date();
  const QDate today = now.date();
  if (day == today) return "Today " + clock;
  // Calendar days decide, not elapsed hours: something from 23:50 read at 00:10 already says
  // "Yesterday".
  if (day == today.addDays(-1)) return "Yesterday";
  return FilmDates::monthDayText(at, locale, zone) + " " + clock;
}

std::string when(double at) {
  return when(at, QDateTime::currentDateTime());
}

void open(FilmModel& film, const Activity& row) {
  if (row.cutID) {
    const auto& cuts = film.cuts();
    auto cut = std::find_if(cuts.begin(), cuts.end(), [&](const ReviewCut& c) { return c.id == *row.cutID; });
    // A cut that is no longer kept is passed over, and the room below still opens.
    if (cut != cuts.end()) film.playback().watch(*cut);
  }
  EditorStatusActions::open(film, row.room);
}

}  // namespace korvessan::EditorRecentActivity
