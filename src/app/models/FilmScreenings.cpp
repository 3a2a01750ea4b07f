// Screenings and marks: watching the cut straight through, the marks dropped
// on the way (numbered empty drafts by the director), the write-up after, and
// dropping and restoring notes.

#include "app/models/FilmScreenings.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/models/Observed.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/model/PlainTime.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace korvessan {

namespace {

// How long `mark()` leaves a note highlighted before its timer clears it.
constexpr int freshMarkMilliseconds = 1200;

double now() {
  using namespace std::chrono;
  // Wall-clock seconds since the Unix epoch, fraction kept; setting the computer's clock shifts
  // it.
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

FilmScreenings::FilmScreenings(FilmModel& film) : film_(film) {}

template <class T>
void FilmScreenings::assign(T& field, T value, void (FilmScreenings::*signal)()) {
  // A value that counts as the same is still stored, but without a signal. In both cases the field
  // holds the new value before a listener can read it.
  if (observed::same(field, value)) {
    field = std::move(value);
    return;
  }
  field = std::move(value);
  told(signal);
}

void FilmScreenings::told(void (FilmScreenings::*signal)()) {
  Q_EMIT(this->*signal)();
  film_.partChanged();
}

void FilmScreenings::setWatchingCut(bool value) {
  assign(watchingCut_, value, &FilmScreenings::watchingCutChanged);
}
void FilmScreenings::setScreeningStartedAt(std::optional<double> value) {
  assign(screeningStartedAt_, value, &FilmScreenings::screeningStartedAtChanged);
}
void FilmScreenings::setScreeningMarkIDs(std::vector<std::string> value) {
  assign(screeningMarkIDs_, std::move(value), &FilmScreenings::screeningMarkIDsChanged);
}
void FilmScreenings::setFreshMarkID(std::optional<std::string> value) {
  assign(freshMarkID_, std::move(value), &FilmScreenings::freshMarkIDChanged);
}

// Appends directly instead of going through `assign`, so the list isn't copied and compared for
// one more id.
void FilmScreenings::addScreeningMark(const std::string& noteID) {
  screeningMarkIDs_.push_back(noteID);
  told(&FilmScreenings::screeningMarkIDsChanged);
}

void FilmScreenings::watchThrough() {
  // Without a cut to watch, or a cut room to watch it in, nothing changes: the room, the reel and
  // the screening state stay as they were.
  if (!film_.rooms().isShown(Room::cut) || film_.cuts().empty()) return;
  if (film_.room() != Room::cut) film_.rooms().go(Room::cut, false);
  if (film_.changes().reelOpen()) film_.changes().closeReel();
  setWatchingCut(true);
  startScreening();
}

void FilmScreenings::startScreening() {
  setScreeningStartedAt(now());
  // Marks of the last screening stay listed after it ends and go only here.
  setScreeningMarkIDs({});
  std::optional<Sequence> shown = film_.queries().sequence();
  const MediaTime length = shown ? shown->duration() : MediaTime::invalid();
  // Playback carries on from the playhead, and rewinds only without a sequence or within half a
  // second of the end. In a 60 s cut, 59.4 plays on and 59.5 goes back to 0.
  if (!shown || (length.timescale > 0 && film_.playback().position() >= length.seconds() - 0.5))
    film_.playback().seek(0);
  // A preview gets the screening's state but plays nothing.
  if (film_.isPreview()) return;
  if (film_.playback().player()) film_.playback().player()->play();
  film_.playback().setPlaying(true);
}

void FilmScreenings::endScreening(bool writeUp) {
  std::vector<std::string> drafts;
  // Looks up each mark again, because one may have been dropped or written since it was made; only
  // those still drafts count for the write-up.
  for (const auto& id : screeningMarkIDs_) {
    auto marked = film_.queries().note(id);
    if (marked && marked->lifecycle() == NoteState::draft) drafts.push_back(id);
  }
  if (film_.playback().player()) film_.playback().player()->pause();
  film_.playback().setPlaying(false);
  setWatchingCut(false);
  setScreeningStartedAt(std::nullopt);
  // The screening is over by now in either case; what follows only opens the first remaining
  // draft.
  if (!writeUp || drafts.empty()) return;
  film_.writing().setNotesTab(NotesTab::sheet);
  if (auto first = film_.queries().note(drafts.front())) film_.writing().beginWriting(*first);
}

void FilmScreenings::mark() {
  std::optional<Sequence> shown = film_.queries().sequence();
  if (!shown) return;
  const MediaTime length = shown->duration();
  // A cut without a usable length has no frame to mark.
  if (length.timescale <= 0 || !(length.seconds() > 0)) return;
  film_.changes().setLockingScenes(false);
  const double fps =
      shown->frameRate.denominator > 0 ? double(shown->frameRate.numerator) / double(shown->frameRate.denominator) : 0;
  // Never after the last frame.
  double last = fps > 0 && std::isfinite(fps) ? length.seconds() - 1 / fps : length.seconds();
  // At 24 frames a second a 10 s cut has its last frame at 10 - 1/24, about 9.958, so a playhead
  // resting at 10 marks 9.958. Without a usable frame rate the limit is the length itself, and a
  // cut shorter than one frame gives a negative limit, which becomes 0.
  const double at = std::min(film_.playback().position(), std::max(last, 0.0));
  const auto basis = film_.queries().noteBasis();
  if (!film_.runtime() || !basis) return;

  NoteFields fields;
  fields.noteState = NoteState::draft;
  fields.assignNumber = true;
  ReviewComment marked;
  try {
    marked = film_.runtime()->store().notes().addComment("", "Director", basis->sequenceID, basis->revision,
                                                         basis->cutID, std::nullopt, MediaTime::fromSeconds(at),
                                                         std::nullopt, fields, std::nullopt);
  } catch (const std::exception& e) {
    film_.state().setError(std::string(e.what()));
    return;
  }
  // Listed at once, whatever the reload after it meets.
  film_.state().mergeNotes({marked});
  film_.refresh(true);
  // A mark made while watching joins the screening's list, which `endScreening` reads for the
  // write-up. It gets no undo step below; one made outside a screening does.
  if (watchingCut_)
    addScreeningMark(marked.id);
  else
    film_.writing().listNewNotes();
  setFreshMarkID(marked.id);
  if (!watchingCut_)
    film_.registerUndo("Mark", [id = marked.id](FilmModel& model) { model.screenings().dropNote(id); });
  // While the director is watching, or the cut room isn't plainly in view, a toast confirms the
  // mark and leaves the writing for later. Otherwise the note opens for writing at once.
  if (watchingCut_ || film_.playback().playing() || film_.room() != Room::cut || film_.changes().reelOpen()) {
    // If the store gave no number, the count of the screening's marks stands in. The new mark is
    // already in that list, so the third reads "Mark 3".
    const std::string number =
        marked.number ? std::to_string(*marked.number) : std::to_string(screeningMarkIDs_.size());
    Toast toast = Toast::make("Mark " + number + " at " + PlainTime::text(at), "Keep watching. Write it after.");
    toast.glass = watchingCut_;
    film_.layers().setToast(std::move(toast));
  } else {
    // Prefers the note as reloaded, and falls back to the one the store returned when the lookup
    // finds none.
    film_.writing().made(film_.queries().note(marked.id).value_or(marked));
  }
  // A newer mark keeps its own highlight: only this mark's timer clears this mark.
  QPointer<FilmScreenings> self(this);
  // With mark A at 0 s and B at 0.8 s, A's timer fires at 1.2 s, sees B's id and leaves it; B's
  // own clears it at 2.0 s.
  QTimer::singleShot(freshMarkMilliseconds, this, [self, id = marked.id] {
    if (self && self->freshMarkID_ == id) self->setFreshMarkID(std::nullopt);
  });
}

// The undo step goes on the stack only when the store took the change, so an
// undo never reverses something that did not happen.
void FilmScreenings::dropNote(const std::string& id) {
  bool done = true;
  if (film_.runtime()) {
    try {
      film_.runtime()->store().turnovers().dropNote(id);
    } catch (const std::exception& e) {
      film_.state().setError(std::string(e.what()));
      done = false;
    }
    // Reloads after a refusal too, so the list shows what the store holds.
    film_.refresh(true);
  }
  if (done) film_.registerUndo("Drop Note", [id](FilmModel& model) { model.screenings().restoreNote(id); });
}

// Mirrors `dropNote`: each registers the other, so running an undo step registers the step that
// reverses it.
void FilmScreenings::restoreNote(const std::string& id) {
  bool done = true;
  if (film_.runtime()) {
    try {
      film_.runtime()->store().turnovers().restoreNote(id);
    } catch (const std::exception& e) {
      film_.state().setError(std::string(e.what()));
      done = false;
    }
    film_.refresh(true);
  }
  if (done) film_.registerUndo("Restore Note", [id](FilmModel& model) { model.screenings().dropNote(id); });
}

}  // namespace korvessan
