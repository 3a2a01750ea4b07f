// The notes texts of the film model: the sheet's status line, a note spoken
// for accessibility, how long ago something happened and where a note starts;
// and the three derived values of the notes state: the notes turnover, whether
// the cutting panel shows, and the strip scene a note sits in.

#include "app/models/NoteTexts.hpp"
#include "app/kit/Announcer.hpp"

#include "app/models/ChangesFormat.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "core/model/PlainTime.hpp"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <ctime>

namespace korvessan {

// --- The day formatter and announcements -----------------------------------------------

struct DayFormatter::Format {
  // Null after a failed setup, which `format` answers with a dash.
  std::unique_ptr<icu::SimpleDateFormat> icu;
};

DayFormatter::DayFormatter(const std::string& locale, const std::string& pattern)
    : format_(std::make_unique<Format>()) {
  // ICU calls do nothing when handed a status that already failed, so it has to start at zero.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
  format_->icu = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), where, status);
  // Only real errors drop the formatter; ICU's warnings, such as falling back to a default locale,
  // don't count as failures.
  if (U_FAILURE(status)) format_->icu.reset();
}

// Defined here because `unique_ptr` needs the complete `Format` to delete it, and the header only
// declares that type.
DayFormatter::~DayFormatter() = default;

std::string DayFormatter::format(double seconds) const {
  if (!format_->icu || !std::isfinite(seconds)) return "–";
  icu::UnicodeString text;
  // ICU dates count milliseconds since 1970, so 1.5 seconds goes in as 1500.
  format_->icu->format(static_cast<UDate>(seconds * 1000.0), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

namespace {

// Built on first call, so a sink can be set at any point of start-up. It begins as an empty
// function, which `announce` tests before calling.
AnnouncementSink& sink() {
  static AnnouncementSink current;
  return current;
}

}  // namespace

void setAnnouncementSink(AnnouncementSink value) {
  sink() = std::move(value);
}

void announce(const FilmModel& model, const std::string& words, AnnouncementPriority priority) {
  if (model.isPreview()) return;
  // A sink takes the words in place of the window's announcer; the return keeps them from being
  // spoken twice.
  if (sink()) {
    sink()(words, priority);
    return;
  }
  // The window's announcer (it only logs until a window gives it its item);
  // it has no priorities.
  Announcer::current().announce(words);
}

// The locale is the user's default at the first call; a later change of that default doesn't reach
// this formatter.
const DayFormatter& FilmWriting::dayFormatter() {
  static const DayFormatter shared;
  return shared;
}

// --- The notes turnover and the cutting panel ------------------------------------------

std::optional<Turnover> FilmWriting::notesTurnover() const {
  // An open assembly turnover counts as none here, so neither the cutting panel nor the sheet's
  // status line reacts to it.
  auto open = film_.queries().openTurnover();
  if (!open || open->kind == "assembly") return std::nullopt;
  return open;
}

// The sheet tab, an open notes turnover and the progress side must all hold before the state is
// looked at. A read-back shows the panel only once approved; a turnover still waiting doesn't show
// it.
bool FilmWriting::showsCuttingPanel() const {
  if (film_.writing().notesTab() != NotesTab::sheet) return false;
  const auto turnover = notesTurnover();
  if (!turnover) return false;
  if (notesUI().cuttingSide() != CuttingSide::progress) return false;
  switch (turnover->state) {
    case TurnoverState::cutting:
    case TurnoverState::blocked:
    case TurnoverState::failed:
      return true;
    case TurnoverState::readBack:
      return turnover->readBackApproved;
    default:
      return false;
  }
}

// The most exact anchor decides: a range by its start, then a time, then the scene id. A range
// from 12 to 20 seconds gives the scene at 12, even if it runs into the next one. When a range or
// time is set, the scene id isn't tried, whatever the lookup gives.
std::optional<StripScene> FilmWriting::anchorScene(const ReviewComment& note) const {
  if (note.range) return film_.queries().stripScene(note.range->start.seconds());
  if (note.time) return film_.queries().stripScene(note.time->seconds());
  if (note.sceneID) {
    for (auto& scene : film_.queries().stripScenes())
      if (scene.id == *note.sceneID) return scene;
  }
  // Reached by a note on the whole cut, and by one whose scene id isn't on the strip.
  return std::nullopt;
}

// --- Texts -----------------------------------------------------------------------------------

namespace {

// A time in words for spoken texts: "0 seconds", "1 minute", "2 minutes 5".
std::string spokenTime(double seconds) {
  const double floored = std::floor(seconds);
  // Casting NaN or infinity to an integer is undefined, so such times are spoken as 0 seconds.
  const int64_t s = std::isfinite(floored) ? static_cast<int64_t>(floored) : 0;
  if (s < 60) return s == 1 ? "1 second" : std::to_string(s) + " seconds";
  std::string out = s < 120 ? "1 minute" : std::to_string(s / 60) + " minutes";
  // The rest is a bare number and is left out at whole minutes: 119.9 floors to 119 and gives "1
  // minute 59", while 120 gives "2 minutes".
  if (s % 60 != 0) out += " " + std::to_string(s % 60);
  return out;
}

std::string joined(const std::vector<std::string>& parts, const std::string& joiner) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? joiner : "") + parts[i];
  return out;
}

// Floors rather than truncates, so -0.5 falls in the second before 1970 and not in the one after.
// The year is compared too, because the day of the year repeats. `localtime_r` fills a buffer per
// call, where `localtime` could overwrite the first result with the second.
bool sameLocalDay(double a, double b) {
  const std::time_t ta = static_cast<std::time_t>(std::floor(a));
  const std::time_t tb = static_cast<std::time_t>(std::floor(b));
  std::tm da{}, db{};
  localtime_r(&ta, &da);
  localtime_r(&tb, &db);
  return da.tm_year == db.tm_year && da.tm_yday == db.tm_yday;
}

}  // namespace

// The first case that fits wins: looking back at a cut, then an open notes turnover, then notes on
// the sheet, drafts or outside notes, then the watched cut's length. Looking back without a
// watched cut falls through to the later cases.
std::string FilmWriting::sheetStatus() const {
  if (film_.queries().looksBack()) {
    if (const auto cut = film_.queries().watchedCut())
      return "Looking back · " + ChangesFormat::dayAndTime(cut->createdAt, " at ") + " · " +
             film_.history().cutSummary(*cut);
  }
  if (const auto turnover = notesTurnover()) {
    if (turnover->state == TurnoverState::readBack && !turnover->readBackApproved)
      return "Turned over · the editor read it back";
    if (turnover->state == TurnoverState::waiting) return "Turned over · waiting for the editor to pick it up";
    // The cut being made is numbered one past those the film has: with two cuts it reads "Cut 3".
    return "Turned over · the editor is cutting Cut " + std::to_string(film_.cuts().size() + 1);
  }
  size_t written = 0;
  for (const auto& note : film_.queries().sheetNotes()) {
    const NoteState state = note.lifecycle();
    // Reopened notes count as written, since they are to be turned over again; notes in other
    // states are left out.
    if (state == NoteState::written || state == NoteState::reopened) ++written;
  }
  const size_t waiting = film_.queries().draftNotes().size();
  const size_t outside = film_.queries().inbox().size();
  if (waiting > 0 || outside > 0) {
    std::vector<std::string> parts;
    // "0 written" appears only when no draft waits: two outside notes alone give "0 written · 2
    // from people you shared with", but three drafts alone give "3 waiting for words".
    if (written > 0 || waiting == 0) parts.push_back(std::to_string(written) + " written");
    if (waiting > 0) parts.push_back(std::to_string(waiting) + " waiting for words");
    if (outside > 0) parts.push_back(std::to_string(outside) + " from people you shared with");
    return joined(parts, " · ");
  }
  if (written == 1) return "1 note, ready to turn over";
  if (written > 1) return std::to_string(written) + " notes, ready to turn over";
  // Nothing to write about: the watched cut's running time, when the editor answered in it.
  const auto watched = film_.queries().watchedCut();
  // Only reached with nothing written, no drafts and an empty inbox. A cut without answers or
  // without a known length ends at "Nothing written yet".
  if (watched && !film_.queries().answers(watched).empty()) {
    if (const auto length = film_.history().cutDuration(watched)) {
      std::string line = Timecode::duration(*length);
      const auto former = film_.history().cutBefore(watched);
      if (former) {
        // The difference is signed, new minus former: 90 seconds after a cut of 100 passes -10.
        // Without a former length the line is the running time alone.
        if (const auto formerLength = film_.history().cutDuration(former))
          line += " · " + ChangesFormat::lengthChange(*length - *formerLength, former->name);
      }
      return line;
    }
  }
  return "Nothing written yet";
}

std::string FilmWriting::spokenNote(const ReviewComment& note) const {
  const std::string head = note.number ? "Note " + std::to_string(*note.number) : "Note";
  std::string place;
  if (note.range) {
    place = spokenTime(note.range->start.seconds()) + " to " + spokenTime(note.range->end().seconds());
  } else if (note.time) {
    place = spokenTime(note.time->seconds());
  } else if (const auto found = film_.queries().scene(note.sceneID)) {
    place = "scene " + std::to_string(found->number);
  } else {
    // Also the answer for a note whose scene can't be found.
    place = "whole cut";
  }
  // A draft returns before kind, person and text are looked at, so none of them is spoken.
  if (note.lifecycle() == NoteState::draft) {
    // The region is tested first because it can come with a time or range, which `place` already
    // speaks: note 4 with a region at 65 seconds gives "Note 4, box, 1 minute 5, no words yet".
    const char* anchor = note.region    ? "box"
                         : note.range   ? "stretch"
                         : note.time    ? "mark"
                         : note.sceneID ? "scene"
                                        : "whole cut";
    return head + ", " + anchor + ", " + place + ", no words yet";
  }
  std::string out = head + ", ";
  if (note.kind) out += label(*note.kind) + ", ";
  out += place;
  if (note.person) out += ", from " + note.person->name;
  return out + ": " + note.text;
}

std::string FilmWriting::ago(double seconds) const {
  // The fixed clock, when set, replaces the system time for the whole calculation, so sample
  // scenes read the same on each run.
  const double now = notesUI().clock().value_or(
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
  const double elapsed = now - seconds;
  // A time still ahead of the clock gives a negative difference and also reads "just now".
  if (elapsed < 60) return "just now";
  // Tested before the calendar day, so 23:50 seen at 00:10 reads "20 min ago" and not "Yesterday".
  // Fractions are cut off: 3599 seconds give 59 minutes.
  if (elapsed < 3600) return std::to_string(static_cast<int64_t>(elapsed / 60)) + " min ago";
  // Hours are used only within the same local day; 7300 seconds earlier today reads "2 h ago".
  if (sameLocalDay(seconds, now)) return std::to_string(static_cast<int64_t>(elapsed / 3600)) + " h ago";
  if (sameLocalDay(seconds, now - 86400)) return "Yesterday";
  return dayFormatter().format(seconds);
}

std::string FilmWriting::anchorStart(const ReviewComment& note) const {
  // A script line comes before a range or time the note may also hold, and reads "Line" when it
  // has no label.
  if (note.scriptAction) return note.scriptAction->lineLabel.value_or("Line");
  if (note.range) return PlainTime::text(note.range->start.seconds());
  if (note.time) return PlainTime::text(note.time->seconds());
  // An unknown scene falls through to "Whole cut", as in `spokenNote`.
  if (const auto found = film_.queries().scene(note.sceneID)) return "Scene " + std::to_string(found->number);
  return "Whole cut";
}

}  // namespace korvessan
