// Tests hear sound with the voice detector and pitch tracker unless they ask
// for the sound model: its answers are a trained network's, and the cases
// written against the detectors' three labels would otherwise change with
// whether a run before had fetched it. The cases of the model itself take
// the variable away, as does a developer's own environment that sets it.
#include <cstdlib>

namespace {

const bool testsHearWithoutTheModel = [] { return ::setenv("KORVESSAN_SOUND_MODEL", "none", 0) == 0; }();

}  // namespace
