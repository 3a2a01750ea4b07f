#pragma once

// Where the stop slider's stops sit and which stop a pointer position means.
// The knob's radius (8) keeps the first and last knob inside the control.

#include <optional>

namespace korvessan::StopSliderGeometry {

inline constexpr double knobRadius = 8;

// The chosen stop: the first stop equal to the selection, else the first.
int index(int selected, int count);
// At least 1, so one stop never divides by zero.
int segments(int count);
// The track's length: the width less both knob radii, at least 1.
double usable(double width);
// The centre of stop i.
double x(int i, int count, double width);
// The stop nearest a pointer at x, halves away from zero, kept to the stops.
int stopAt(double pointerX, double width, int count);
// The stop to write when stop i is chosen: none while disabled, for a
// position that is no stop, or for the stop already selected.
std::optional<int> choose(int i, int count, int selected, bool enabled);

}  // namespace korvessan::StopSliderGeometry
