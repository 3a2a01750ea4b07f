// The notes of a turnover, the editor's read-back line for one of them, and
// sending the director's correction of a line back to the editor.

#include "app/models/FilmModel.hpp"
#include "app/models/NoteTexts.hpp"
#include "app/models/NotesUI.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>
#include <limits>

namespace korvessan {

std::vector<ReviewComment> FilmWriting::turnoverNotes(const Turnover& turnover) const {
  std::vector<ReviewComment> out;
  for (const auto& id : turnover.noteIDs) {
    auto found =
        std::find_if(film_.notes().begin(), film_.notes().end(), [&](const ReviewComment& n) { return n.id == id; });
    if (found != film_.notes().end()) out.push_back(*found);
  }
  const auto order = [](const ReviewComment& n) { return n.number.value_or(std::numeric_limits<int64_t>::max()); };
  std::stable_sort(out.begin(), out.end(),
                   [&](const ReviewComment& a, const ReviewComment& b) { return order(a) < order(b); });
  return out;
}

std::optional<ReadBackLine> FilmWriting::readBackLine(const std::string& noteID, const Turnover& turnover) const {
  for (const auto& line : turnover.readBack)
    if (line.noteID == noteID) return line;
  return std::nullopt;
}

void FilmWriting::sendCorrection(const std::string& noteID) {
  NotesUI& state = notesUI();
  const std::string typed = state.correction();
  const std::string words = text::trimmed(typed);
  state.setCorrectingNoteID(std::nullopt);
  state.setCorrection({});
  if (words.empty()) return;

  // The turnover and the note's thread each take the correction on their
  // own: a refusal of one does not keep it from the other. Only when
  // neither took it does it stay typed on its line, unannounced.
  int tried = 0;
  int refused = 0;
  if (ToolRuntime* tools = film_.runtime()) {
    if (const auto turnover = film_.queries().openTurnover()) {
      ++tried;
      try {
        tools->store().turnovers().adjustReadBack(turnover->id, noteID, words);
      } catch (const std::exception& e) {
        film_.state().setError(std::string(e.what()));
        ++refused;
      }
      film_.refresh(true);
    }
    ++tried;
    try {
      tools->store().notes().reply(noteID, words, "Director", std::nullopt, std::nullopt, false);
    } catch (const std::exception& e) {
      film_.state().setError(std::string(e.what()));
      ++refused;
    }
    film_.refresh(true);
  }
  if (tried > 0 && refused == tried) {
    state.setCorrectingNoteID(noteID);
    state.setCorrection(typed);
    return;
  }
  const auto corrected = film_.queries().note(noteID);
  const std::string number = corrected && corrected->number ? std::to_string(*corrected->number) : "–";
  announce(film_, "Line " + number + " sent back to the editor", AnnouncementPriority::medium);
}

void FilmWriting::startCutting() {
  if (const auto correcting = notesUI().correctingNoteID()) {
    sendCorrection(*correcting);
    // A refused correction stays on its line: cutting does not start without it.
    if (notesUI().correctingNoteID()) return;
  }
  if (const auto turnover = film_.queries().openTurnover(); turnover && film_.runtime()) {
    try {
      film_.runtime()->store().turnovers().approveReadBack(turnover->id);
    } catch (const std::exception& e) {
      film_.state().setError(std::string(e.what()));
    }
    film_.refresh(true);
  }
  notesUI().setCuttingSide(CuttingSide::progress);
}

void FilmWriting::editOutsideFirst(const ReviewComment& outside) {
  if (film_.runtime()) {
    try {
      film_.runtime()->store().turnovers().acceptOutside(outside.id, std::nullopt);
    } catch (const std::exception& e) {
      film_.state().setError(std::string(e.what()));
    }
    film_.refresh(true);
  }
  film_.writing().setNotesTab(NotesTab::sheet);
  if (const auto accepted = film_.queries().note(outside.id)) beginWriting(*accepted);
}

}  // namespace korvessan
