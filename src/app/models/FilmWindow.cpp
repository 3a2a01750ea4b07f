/*
 * Stores the window's observed fields and announces each change twice: first through the field's
 * own signal, then through partChanged on the film model. The generated setters go through assign,
 * which compares before it announces, while raiseSweepToken skips the comparison.
 */
#include "app/models/FilmWindow.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/Observed.hpp"

#include <utility>

namespace korvessan {

template <class T>
void FilmWindow::assign(T& field, T value, void (FilmWindow::*signal)()) {
  // An equal value is still stored, but neither signal goes out, so a setter may be called
  // repeatedly without waking listeners.
  if (observed::same(field, value)) {
    field = std::move(value);
    return;
  }
  field = std::move(value);
  told(signal);
}

void FilmWindow::told(void (FilmWindow::*signal)()) {
  Q_EMIT(this->*signal)();
  film_.partChanged();
}

// The increment itself is the message: the count differs from the last one, so told is called
// without comparing.
void FilmWindow::raiseSweepToken() {
  ++sweepToken_;
  told(&FilmWindow::sweepTokenChanged);
}

// Each observed field's setter: the value is stored, and its signal told
// only when it really changed.
#define KORVESSAN_OBSERVED_SETTER(Name, field)                       \
  void FilmWindow::set##Name(decltype(FilmWindow::field##_) value) { \
    assign(field##_, std::move(value), &FilmWindow::field##Changed); \
  }

KORVESSAN_OBSERVED_SETTER(Toast, toast)
KORVESSAN_OBSERVED_SETTER(ShowEditorPopover, showEditorPopover)
KORVESSAN_OBSERVED_SETTER(ShowCommandMenu, showCommandMenu)
KORVESSAN_OBSERVED_SETTER(ShowShortcuts, showShortcuts)
KORVESSAN_OBSERVED_SETTER(SweepToken, sweepToken)
KORVESSAN_OBSERVED_SETTER(Offline, offline)
KORVESSAN_OBSERVED_SETTER(MissingTakes, missingTakes)
KORVESSAN_OBSERVED_SETTER(OnboardingDismissed, onboardingDismissed)
KORVESSAN_OBSERVED_SETTER(PreviewAssemblyReady, previewAssemblyReady)
KORVESSAN_OBSERVED_SETTER(SelectedSceneID, selectedSceneID)
KORVESSAN_OBSERVED_SETTER(OpenTakeID, openTakeID)
KORVESSAN_OBSERVED_SETTER(Learning, learning)
KORVESSAN_OBSERVED_SETTER(StudyingReferences, studyingReferences)
KORVESSAN_OBSERVED_SETTER(ReferenceProblems, referenceProblems)

#undef KORVESSAN_OBSERVED_SETTER

}  // namespace korvessan
