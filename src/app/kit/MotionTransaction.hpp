#pragma once

// A change made as one animated change: whatever it sets, the views that
// follow those values move to them with the motion it names ("snap",
// "settle", "glide", "sweep"; the reduced motion while reduce motion
// holds), where a change made any other way shows at once. A view that
// follows a value asks `current()` as the value changes.

#include <functional>
#include <string>

namespace korvessan::MotionTransaction {

// Runs `change` with `motion` as the motion of what it sets; a change made
// inside another takes its own motion and gives the outer one back after.
void animate(const std::string& motion, const std::function<void()>& change);

// The motion of the change being made now; empty outside `animate`.
const std::string& current();

}  // namespace korvessan::MotionTransaction
