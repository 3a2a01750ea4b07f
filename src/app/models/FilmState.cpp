#include "app/models/FilmState.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/Observed.hpp"
#include "core/support/KorvessanLog.hpp"

#include <utility>

namespace korvessan {

template <class T>
void FilmState::assign(T& field, T value, void (FilmState::*signal)()) {
  if (observed::same(field, value)) {
    field = std::move(value);
    return;
  }
  field = std::move(value);
  told(signal);
}

void FilmState::told(void (FilmState::*signal)()) {
  Q_EMIT(this->*signal)();
  film_.partChanged();
}

void FilmState::setError(std::optional<std::string> text) {
  const auto old = error_;
  assign(error_, std::move(text), &FilmState::errorChanged);
  if (!error_) return;
  if (old && observed::same(old, error_)) return;
  if (film_.isPreview()) return;
  KorvessanLog::error("Alert in " + (project_ ? project_->name : std::string("Film")) + ": " + *error_, "app");
}

// Each observed field's setter: the value is stored, and its signal told
// only when it really changed.
#define KORVESSAN_OBSERVED_SETTER(Name, field)                      \
  void FilmState::set##Name(decltype(FilmState::field##_) value) {  \
    assign(field##_, std::move(value), &FilmState::field##Changed); \
  }

KORVESSAN_OBSERVED_SETTER(Project, project)
KORVESSAN_OBSERVED_SETTER(Brief, brief)
KORVESSAN_OBSERVED_SETTER(Dailies, dailies)
KORVESSAN_OBSERVED_SETTER(Script, script)
KORVESSAN_OBSERVED_SETTER(Breakdown, breakdown)
KORVESSAN_OBSERVED_SETTER(Notes, notes)
KORVESSAN_OBSERVED_SETTER(Cuts, cuts)
KORVESSAN_OBSERVED_SETTER(Turnovers, turnovers)
KORVESSAN_OBSERVED_SETTER(Questions, questions)
KORVESSAN_OBSERVED_SETTER(Directing, directing)
KORVESSAN_OBSERVED_SETTER(EditorStatus, editorStatus)
KORVESSAN_OBSERVED_SETTER(Transcripts, transcripts)
KORVESSAN_OBSERVED_SETTER(Jobs, jobs)
KORVESSAN_OBSERVED_SETTER(Room, room)
KORVESSAN_OBSERVED_SETTER(Sheet, sheet)

#undef KORVESSAN_OBSERVED_SETTER

void FilmState::setEvents(std::vector<ProjectEvent> value) {
  events_ = std::move(value);
  told(&FilmState::eventsChanged);
}

}  // namespace korvessan
