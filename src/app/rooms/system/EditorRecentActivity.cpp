#include "app/rooms/system/EditorRecentActivity.hpp"

#include "app/models/FilmModel.hpp"
#include "app/rooms/changes/CutProjects.hpp"
#include "app/rooms/system/EditorStatusActions.hpp"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace korvessan::EditorRecentActivity {

namespace {

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

std::string readBackText(const Turnover& turnover) {
  std::string text = "Read back " + counted(turnover.readBack.size(), " note.", " notes.");
  if (!turnover.readBackApproved) return text;
  if (!turnover.adjustments.empty()) return text + " You adjusted " + std::to_string(turnover.adjustments.size()) + ".";
  return text + " You approved all of them.";
}

std::string questionText(const FilmModel& film, const EditorQuestion& question) {
  if (question.kind != "cant") return "Asked: " + question.text;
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

std::vector<Activity> gathered(const FilmModel& film) {
  std::vector<Activity> rows;
  for (const auto& cut : film.cuts())
    rows.push_back({cut.id, cut.name + " is ready.", "", cut.createdAt, Room::cut, cut.id});
  for (const auto& turnover : film.turnovers())
    if (!turnover.readBack.empty())
      rows.push_back({turnover.id + "-rb", std::nullopt, readBackText(turnover), turnover.updatedAt, Room::cut, {}});
  if (const auto& dailies = film.dailies(); dailies.updatedAt && !dailies.takes.empty())
    rows.push_back({"dailies",
                    std::nullopt,
                    "Logged " + counted(dailies.takes.size(), " take.", " takes."),
                    *dailies.updatedAt,
                    Room::dailies,
                    {}});
  for (const auto& question : film.questions())
    rows.push_back({question.id, std::nullopt, questionText(film, question), question.createdAt, Room::cut, {}});
  std::stable_sort(rows.begin(), rows.end(), [](const Activity& a, const Activity& b) { return a.at > b.at; });
  return rows;
}

std::vector<Activity> activity(const FilmModel& film) {
  auto rows = gathered(film);
  if (rows.size() > shownRows) rows.resize(shownRows);
  // Only the rows kept are completed, so a long history costs no reads.
  for (auto& row : rows) {
    if (!row.cutID) continue;
    const auto& cuts = film.cuts();
    auto cut = std::find_if(cuts.begin(), cuts.end(), [&](const ReviewCut& c) { return c.id == *row.cutID; });
    if (cut == cuts.end()) continue;
    std::vector<std::string> parts;
    if (const size_t answered = film.queries().answers(*cut).size(); answered > 0)
      parts.push_back("Answered " + counted(answered, " note", " notes"));
    if (auto delta = previousCutDelta(film, *cut)) parts.push_back(*delta);
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    row.text = text.empty() ? text : text + ".";
  }
  return rows;
}

std::optional<std::string> previousCutDelta(const FilmModel& film, const ReviewCut& cut) {
  const auto& cuts = film.cuts();
  auto at = std::find_if(cuts.begin(), cuts.end(), [&](const ReviewCut& c) { return c.id == cut.id; });
  if (at == cuts.end() || at == cuts.begin()) return std::nullopt;
  if (!film.runtime()) return std::nullopt;
  const auto earlier = cutSeconds(film, *std::prev(at));
  if (!earlier) return std::nullopt;
  const auto later = cutSeconds(film, *at);
  if (!later) return std::nullopt;
  const double change = *later - *earlier;
  // Beyond any film's length the difference says nothing worth showing.
  if (!std::isfinite(change) || std::fabs(change) > 1e15) return std::nullopt;
  const long long seconds = std::llround(change);
  if (seconds == 0) return std::nullopt;
  return (seconds > 0 ? "+" : "\u2212") + std::to_string(seconds > 0 ? seconds : -seconds) + " s";
}

std::string when(double at, const QDateTime& now) {
  const QLocale locale;
  const QDateTime date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(at * 1000)), now.timeZone());
  const QString clock = locale.toString(date.time(), QStringLiteral("HH:mm"));
  const QDate day = date.date();
  const QDate today = now.date();
  if (day == today) return ("Today " + clock).toStdString();
  if (day == today.addDays(-1)) return "Yesterday";
  return (locale.toString(day, QStringLiteral("MMM d")) + " " + clock).toStdString();
}

std::string when(double at) {
  return when(at, QDateTime::currentDateTime());
}

void open(FilmModel& film, const Activity& row) {
  if (row.cutID) {
    const auto& cuts = film.cuts();
    auto cut = std::find_if(cuts.begin(), cuts.end(), [&](const ReviewCut& c) { return c.id == *row.cutID; });
    if (cut != cuts.end()) film.playback().watch(*cut);
  }
  EditorStatusActions::open(film, row.room);
}

}  // namespace korvessan::EditorRecentActivity
