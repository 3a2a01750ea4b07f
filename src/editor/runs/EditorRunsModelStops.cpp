// Why a stopped run stopped, in the words every view of it shares.

#include "editor/runs/EditorRunsModel.hpp"
#include "editor/runs/EditorStopActions.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// The number follows from the cuts already there: with none this gives "Cut 1", with three "Cut
// 4".
std::string nextCut(const RunsFilm& film) {
  return "Cut " + std::to_string(film.cuts().size() + 1);
}

// Each sentence names what the job still owes, so the caller adds no turnover line. The empty
// return after the switch is reached only by a value outside the listed jobs.
std::string endedEarly(const EditorRun& run, const RunsFilm& film) {
  switch (run.job) {
    case EditorJob::logFootage:
      return "It ended before every take was logged.";
    case EditorJob::assemble:
      return "It ended without delivering the assembly.";
    case EditorJob::turnover:
      return "It ended without delivering " + nextCut(film) + ".";
    case EditorJob::finish:
      return "It ended before finishing was done.";
    case EditorJob::style:
      return "It ended before the style was saved.";
    case EditorJob::technique:
      return "It ended before the technique was saved.";
    case EditorJob::script:
      return "It ended before the picture column was written.";
    case EditorJob::breakdown:
      return "It ended before the breakdown was done.";
  }
  return {};
}

}  // namespace

std::string EditorRunsModel::noteRange(const Turnover& turnover, const RunsFilm& film) {
  std::vector<int64_t> numbers;
  for (const auto& id : turnover.noteIDs) {
    const auto& notes = film.notes();
    const auto note = std::find_if(notes.begin(), notes.end(), [&](const ReviewComment& n) { return n.id == id; });
    // An id that matches no note, or a note without a number, is skipped, so the text can name
    // fewer notes than the turnover holds.
    if (note != notes.end() && note->number) numbers.push_back(*note->number);
  }
  std::sort(numbers.begin(), numbers.end());
  // Also keeps front() and back() below from being called on an empty list.
  if (numbers.empty()) return "your notes";
  if (numbers.size() == 1) return "note " + std::to_string(numbers.front());
  // Stays true only while each sorted number is one above its neighbour. 2, 3, 4 gives "notes
  // 2–4"; 2, 2, 3 fails on the repeat and is listed as "notes 2, 2 and 3".
  bool run = true;
  for (std::size_t i = 1; i < numbers.size(); ++i)
    // Differences of neighbours, so no sum of outside numbers can overflow.
    if (numbers[i] == numbers[i - 1] || numbers[i] - numbers[i - 1] != 1) run = false;
  if (run) return "notes " + std::to_string(numbers.front()) + "–" + std::to_string(numbers.back());
  std::string out = "notes ";
  // Stops before the last number, which the return joins with "and": 1, 3, 6 builds "notes 1, 3"
  // and then adds " and 6".
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) out += (i ? ", " : "") + std::to_string(numbers[i]);
  return out + " and " + std::to_string(numbers.back());
}

std::string EditorRunsModel::stopBody(const EditorRun& run, const RunsFilm& film) const {
  std::optional<std::string> turnoverLine;
  // The line is built only when the open turnover is the one this run was working on; an older run
  // says nothing about a turnover that isn't its own.
  if (const auto open = film.openTurnover(); open && run.turnoverID && *run.turnoverID == open->id) {
    if (open->kind == "assembly")
      turnoverLine = "The assembly isn’t finished; your circles are safe.";
    else
      turnoverLine = nextCut(film) + " isn’t finished; " + noteRange(*open, film) + " " +
                     (open->noteIDs.size() == 1 ? "is" : "are") + " still turned over.";
  }
  const auto withTurnover = [&](std::string text) { return turnoverLine ? text + " " + *turnoverLine : text; };
  const EditorProgram program = EditorStopActions::programOf(run);
  // A run that stopped without a recorded reason reads as one that ended early, the same default
  // the buttons use.
  switch (run.reason.value_or(EditorRunReason::stoppedWithoutFinishing)) {
    case EditorRunReason::notInstalled:
      return "Korvessan couldn’t find " + std::string(program.displayName()) + " on this computer.";
    case EditorRunReason::notSignedIn:
      // EditorStopActions::styled finds the command by the exact words "run <command>,", so keep
      // "run " before it and the comma right after it.
      return withTurnover("Open a terminal, run " + std::string(EditorStopActions::signInCommand(program)) +
                          ", and sign in. Then try again.");
    case EditorRunReason::offline:
      return withTurnover("It will try again when this computer is back online.");
    case EditorRunReason::programQuit:
      return run.detail.value_or("It quit without saying why.");
    case EditorRunReason::stoppedWithoutFinishing:
      return endedEarly(run, film);
    case EditorRunReason::spendCap:
      return run.detail.value_or("Services can’t make anything more this month.");
    case EditorRunReason::pausedByQuit:
    case EditorRunReason::stoppedByYou:
      return {};
    case EditorRunReason::outOfDate: {
      // The update command gets the path of the install found, or none when the program isn't
      // found.
      const auto install = programs_.install(program);
      return withTurnover("It’s older than Korvessan needs. In a terminal, run " +
                          program.updateCommand(install ? std::optional(install->path) : std::nullopt) +
                          ", then try again.");
    }
    case EditorRunReason::stuck:
      return withTurnover("It stopped answering twice" +
                          (run.detail ? ", the last time while “" + *run.detail + "”" : std::string()) +
                          ". Korvessan started it again once, and it got stuck again.");
  }
  return {};
}

}  // namespace korvessan
