// Screenings and marks: watching the cut straight through, the marks dropped
// on the way (numbered empty drafts by the director), the write-up after, and
// dropping and restoring notes.

#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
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

constexpr int freshMarkMilliseconds = 1200;

double now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

void FilmModel::watchThrough() {
  if (!isShown(Room::cut) || cuts_.empty()) return;
  if (room_ != Room::cut) go(Room::cut, false);
  if (changes_->reelOpen()) closeReel();
  setWatchingCut(true);
  startScreening();
}

void FilmModel::startScreening() {
  setScreeningStartedAt(now());
  setScreeningMarkIDs({});
  std::optional<Sequence> shown = sequence();
  const MediaTime length = shown ? shown->duration() : MediaTime::invalid();
  if (!shown || (length.timescale > 0 && playback_->position() >= length.seconds() - 0.5)) playback_->seek(0);
  if (isPreview_) return;
  if (playback_->player()) playback_->player()->play();
  playback_->setPlaying(true);
}

void FilmModel::endScreening(bool writeUp) {
  std::vector<std::string> drafts;
  for (const auto& id : screeningMarkIDs_) {
    auto marked = note(id);
    if (marked && marked->lifecycle() == NoteState::draft) drafts.push_back(id);
  }
  if (playback_->player()) playback_->player()->pause();
  playback_->setPlaying(false);
  setWatchingCut(false);
  setScreeningStartedAt(std::nullopt);
  if (!writeUp || drafts.empty()) return;
  setNotesTab(NotesTab::sheet);
  if (auto first = note(drafts.front())) beginWriting(*first);
}

void FilmModel::mark() {
  std::optional<Sequence> shown = sequence();
  if (!shown) return;
  const MediaTime length = shown->duration();
  if (length.timescale <= 0 || !(length.seconds() > 0)) return;
  changes_->setLockingScenes(false);
  const double fps =
      shown->frameRate.denominator > 0 ? double(shown->frameRate.numerator) / double(shown->frameRate.denominator) : 0;
  // Never after the last frame.
  double last = fps > 0 && std::isfinite(fps) ? length.seconds() - 1 / fps : length.seconds();
  const double at = std::min(playback_->position(), std::max(last, 0.0));
  if (!runtime_ || (!playback_->displayed() && !project_)) return;

  NoteFields fields;
  fields.noteState = NoteState::draft;
  fields.assignNumber = true;
  const int64_t revision = playback_->displayed() ? playback_->displayed()->editRevision : project_->editRevision;
  const std::optional<ReviewCut> cut = watchedCut();
  ReviewComment marked;
  try {
    marked = runtime_->store().notes().addComment("", "Director", shown->id, revision,
                                                  cut ? std::optional(cut->id) : std::nullopt, std::nullopt,
                                                  MediaTime::fromSeconds(at), std::nullopt, fields, std::nullopt);
  } catch (const std::exception& e) {
    setError(std::string(e.what()));
    return;
  }
  refresh(true);
  if (watchingCut_) addScreeningMark(marked.id);
  setFreshMarkID(marked.id);
  if (!watchingCut_) registerUndo("Mark", [id = marked.id](FilmModel& model) { model.dropNote(id); });
  if (watchingCut_ || playback_->playing() || room_ != Room::cut || changes_->reelOpen()) {
    const std::string number =
        marked.number ? std::to_string(*marked.number) : std::to_string(screeningMarkIDs_.size());
    Toast toast = Toast::make("Mark " + number + " at " + PlainTime::text(at), "Keep watching. Write it after.");
    toast.glass = watchingCut_;
    setToast(std::move(toast));
  } else {
    made(note(marked.id).value_or(marked));
  }
  // A newer mark keeps its own highlight: only this mark's timer clears this mark.
  QPointer<FilmModel> self(this);
  QTimer::singleShot(freshMarkMilliseconds, this, [self, id = marked.id] {
    if (self && self->freshMarkID_ == id) self->setFreshMarkID(std::nullopt);
  });
}

// The undo step goes on the stack only when the store took the change, so an
// undo never reverses something that did not happen.
void FilmModel::dropNote(const std::string& id) {
  bool done = true;
  if (runtime_) {
    try {
      runtime_->store().turnovers().dropNote(id);
    } catch (const std::exception& e) {
      setError(std::string(e.what()));
      done = false;
    }
    refresh(true);
  }
  if (done) registerUndo("Drop Note", [id](FilmModel& model) { model.restoreNote(id); });
}

void FilmModel::restoreNote(const std::string& id) {
  bool done = true;
  if (runtime_) {
    try {
      runtime_->store().turnovers().restoreNote(id);
    } catch (const std::exception& e) {
      setError(std::string(e.what()));
      done = false;
    }
    refresh(true);
  }
  if (done) registerUndo("Restore Note", [id](FilmModel& model) { model.dropNote(id); });
}

}  // namespace korvessan
