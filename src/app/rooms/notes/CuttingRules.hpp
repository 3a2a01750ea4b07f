#pragma once

// The cutting panel's rules: what blocks the editor, the conflict it shows,
// the order of the notes, the status line, the time left, the bookkeeping
// and spoken progress, the conflict card's words and ranges, and the error
// card's lines. Plain values in and out, so each rule is checked alone.

#include "core/directing/EditorQuestion.hpp"
#include "core/directing/Turnover.hpp"
#include "core/model/ReviewComment.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan {

class FilmModel;
struct PreviewDisk;

// Open questions, newest first; equal times keep their order.
std::vector<EditorQuestion> cuttingBlockers(std::vector<EditorQuestion> open);

// The first read-back line with a conflict not dismissed whose note or
// other note is being worked on; none while failed or blocked.
std::optional<ReadBackLine> activeConflict(const Turnover& turnover, bool blocked,
                                           const std::set<std::string>& dismissed);

// Done (in the order seen done, then by number), can't and stopped,
// working, queued; the notes the film no longer has are left out. The rows
// point into `notes`.
std::vector<std::pair<const ReviewComment*, NoteProgress>> cuttingRows(const Turnover& turnover,
                                                                       const std::vector<ReviewComment>& notes,
                                                                       const std::vector<std::string>& doneOrder);

NoteProgress progressOf(const Turnover& turnover, const std::string& noteID);
int doneCount(const Turnover& turnover);

// Elapsed over done times the notes not done; none before the first or
// after the last note is done, without a start, or in the first second.
std::optional<double> remainingSeconds(const Turnover& turnover, std::optional<double> started, double now);
// "less than a minute", else "about N min" (halves away from zero, at least 1).
std::string minutesLeft(double seconds, bool suffix);

struct SublineInputs {
  const Turnover* turnover = nullptr;
  std::vector<EditorQuestion> blockers;
  bool conflict = false;
  std::optional<double> started;
  std::optional<double> remaining;
  // A note's number text by id: "–" when there is none.
  std::function<std::string(const std::string&)> number;
};
std::string cuttingSubline(const SublineInputs& in);

// "Try again" or "Retry" and where it picks up; "You can keep watching …".
std::string cuttingFoot(const Turnover& turnover, bool startsEditor,
                        const std::function<std::string(const std::string&)>& number,
                        const std::optional<std::string>& watchedCut);

// "Cutting Cut N · d of n notes", or "Waiting for you" while an open
// question names no note.
std::string cuttingStatus(const Turnover& turnover, std::size_t keptCuts, const std::vector<EditorQuestion>& open);
bool waitsForDirector(const std::vector<EditorQuestion>& open);
// The bar: the editor's own percent clamped, else done over notes.
double cuttingFraction(const Turnover& turnover);

// The panel's bookkeeping: the start of cutting and the done order.
void trackCutting(FilmModel& film, const Turnover& turnover);
// What changed since the last call, spoken; the first call only records.
void announceProgress(FilmModel& film, const Turnover& turnover);

// A timecode text in seconds: m:s, m:s:f or h:m:s:f, frames at 24.
std::optional<double> timecodeSeconds(std::string_view text);
// Two timecodes parted by an en dash or a hyphen, the first before the second.
std::optional<std::pair<double, double>> parseRange(std::string_view text);

struct ConflictCard {
  std::string title;
  std::string words;
  std::string small;  // empty: none
  std::string help;
  std::string choiceLabel;
  std::string winner, loser;
  // The two halves of the choice: the editor's choice first.
  struct Segment {
    std::string noteID, number, label;
    bool selected = false;
  };
  std::vector<Segment> segments;
};
ConflictCard conflictCard(const FilmModel& model, const Turnover& turnover, const ReadBackLine& line);

// The failure's sentence: the editor's own, else the standard one.
std::string failureMessage(const Turnover& turnover, std::size_t keptCuts,
                           const std::optional<std::string>& watchedCut);
bool aboutSpace(std::string_view message);
// "<name> has 1.2 GB free."; an empty name reads "This disk".
std::string freeSpaceSentence(const std::string& name, double bytes);
std::optional<std::string> freeSpaceLine(const FilmModel& model);
std::string failureReport(const Turnover& turnover, const std::string& message,
                          const std::function<std::string(const std::string&)>& number);

}  // namespace korvessan
