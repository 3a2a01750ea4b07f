// The cut room's decisions: its stage, its side, the strip's marks, the
// accept-all question and what leaving resets.

#include "app/rooms/cut/CutRoomRules.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/rooms/cut/CutPrimary.hpp"

#include <QChar>

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan::CutRoomRules {

namespace {

// A timescale of zero or less gives NaN in place of a division; a value of 48048 over 24000 gives
// 2.002 seconds.
double seconds(const MediaTime& t) {
  return t.timescale > 0 ? double(t.value) / double(t.timescale) : std::nan("");
}

}  // namespace

// The cast only reaches the non-const accessor; nothing is written through it here.
Stage stage(const FilmModel& film) {
  auto& changes = const_cast<FilmModel&>(film).changes();
  if (changes.comparingCuts()) return Stage::compareCuts;
  // Comparing a note is not enough for the options stage: its answer on the watched cut must carry
  // options, or the later checks decide.
  if (const auto compared = film.queries().note(film.changes().comparingNoteID())) {
    const auto answer = film.queries().answer(*compared, film.queries().watchedCut());
    if (answer && answer->options && !answer->options->empty()) return Stage::options;
  }
  // The flag can stay set while the lock stage is gone: a new draft note makes canLockScenes
  // false, and the stage falls to graphic or film.
  if (changes.lockingScenes() && CutPrimary::canLockScenes(film)) return Stage::lockScenes;
  if (const auto selected = film.changes().selectedAnswer(); selected && film.graphics().graphicFor(*selected))
    return Stage::graphic;
  return Stage::film;
}

Side side(const FilmModel& film) {
  if (film.writing().showsCuttingPanel() && film.writing().notesTurnover()) return Side::cutting;
  return Side::notes;
}

// These strings are what the view's stage property hands out and what it compares to notice a
// move, so a renamed one must change wherever it is read.
std::string stageName(Stage stage) {
  switch (stage) {
    case Stage::compareCuts:
      return "compareCuts";
    case Stage::options:
      return "options";
    case Stage::lockScenes:
      return "lockScenes";
    case Stage::graphic:
      return "graphic";
    case Stage::film:
      return "film";
  }
  return "film";
}

std::vector<StripMark> stageMarks(const FilmModel& film) {
  std::vector<StripMark> out;
  // Notes answered on the watched cut lose their own mark here, because answerMarks adds one for
  // the answer below. The lifecycle test catches the notes answered elsewhere; a mark whose note
  // can't be found is kept.
  std::set<std::string> answered;
  for (const auto& note : film.queries().answers(film.queries().watchedCut())) answered.insert(note.id);
  for (const auto& mark : film.queries().noteMarks()) {
    if (answered.count(mark.id)) continue;
    const auto note = film.queries().note(mark.id);
    if (note && note->lifecycle() == NoteState::answered) continue;
    out.push_back(mark);
  }
  for (const auto& mark : film.changes().answerMarks()) out.push_back(mark);
  if (film.writing().notesTab() == NotesTab::outside) {
    const auto scenes = film.queries().stripScenes();
    for (const auto& note : film.queries().inbox()) {
      // The place comes from the range's start, else the note's time, else the start of its scene.
      // A note with none of these, or whose scene is not on the strip, gets no mark.
      std::optional<double> time;
      if (note.range)
        time = seconds(note.range->start);
      else if (note.time)
        time = seconds(*note.time);
      else if (note.sceneID) {
        auto scene =
            std::find_if(scenes.begin(), scenes.end(), [&](const StripScene& s) { return s.id == *note.sceneID; });
        if (scene != scenes.end()) time = scene->start;
      }
      if (!time) continue;
      out.push_back(StripMark{note.id, *time, StripMarkKind::outside, false});
    }
  }
  return out;
}

bool composerShown(const FilmModel& film) {
  return !film.writing().notesTurnover() || film.writing().notesUI().cuttingSide() == CuttingSide::notes;
}

std::optional<ReviewComment> selectedOutside(const FilmModel& film) {
  // The selection may outlast the note, so the id is looked up in the inbox again on each call.
  const auto& id = film.writing().notesUI().selectedOutsideID();
  if (!id) return std::nullopt;
  for (const auto& note : film.queries().inbox())
    if (note.id == *id) return note;
  return std::nullopt;
}

bool printable(const QString& text) {
  // Read as whole code points, so a surrogate pair is judged once: an emoji at U+1F600 is refused,
  // while U+00E9 passes and a tab fails as a control character.
  for (char32_t c : text.toUcs4()) {
    // Scalars from U+F700 up, where special keys are coded and every emoji
    // lies, never count as typed text.
    if (c >= 0xF700) return false;
    const auto category = QChar::category(c);
    if (category == QChar::Other_Control || category == QChar::Other_Format) return false;
  }
  return true;
}

AcceptAllAlert acceptAllAlert(const FilmModel& film) {
  AcceptAllAlert alert;
  alert.count = int(film.verdicts().acceptableRemaining().size());
  const std::string n = std::to_string(alert.count);
  alert.title = "Accept " + n + " answers?";
  alert.accept = "Accept " + n;
  const auto watched = film.queries().watchedCut();
  alert.message = "They stay in " + (watched ? watched->name : std::string("this cut")) + ".";
  // With 3 acceptable answers out of 5 to review the extra sentence is added; with 5 out of 5 it
  // is left out.
  if (alert.count < int(film.changes().toReview().size()))
    alert.message += " Answers with two options wait for your pick.";
  return alert;
}

void leave(FilmModel& film) {
  auto& changes = film.changes();
  changes.setSticky({});
  changes.setShowAllAnswers(false);
  // Closed through closeReel, and only when open, so leaving with the reel shut does not run its
  // closing steps.
  if (changes.reelOpen()) film.changes().closeReel();
  film.changes().setComparingNoteID(std::nullopt);
  changes.setComparingCuts(false);
  changes.setLockingScenes(false);
}

}  // namespace korvessan::CutRoomRules
