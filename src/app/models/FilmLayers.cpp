/*
 * Stores the window's own state and tells whoever watches it. The generated setters go through one
 * comparison, and a real change emits the field's own signal before the film model hears of it.
 * The film model then queues a single `derivedChanged` for however many changes arrive before it
 * runs.
 */
#include "app/models/FilmLayers.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/Observed.hpp"

#include <utility>

namespace korvessan {

template <class T>
void FilmLayers::assign(T& field, T value, void (FilmLayers::*signal)()) {
  // An equal value is still moved in, but silently, so setting a field again from its own signal's
  // handler doesn't loop.
  if (observed::same(field, value)) {
    field = std::move(value);
    return;
  }
  field = std::move(value);
  told(signal);
}

void FilmLayers::told(void (FilmLayers::*signal)()) {
  Q_EMIT(this->*signal)();
  film_.partChanged();
}

// Counts up in place, past the comparison in `assign`, so two turnovers announced together tell
// twice.
void FilmLayers::raiseSweepToken() {
  ++sweepToken_;
  told(&FilmLayers::sweepTokenChanged);
}

// Each observed field's setter: the value is stored, and its signal told
// only when it really changed.
#define KORVESSAN_OBSERVED_SETTER(Name, field)                       \
  void FilmLayers::set##Name(decltype(FilmLayers::field##_) value) { \
    assign(field##_, std::move(value), &FilmLayers::field##Changed); \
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
