#pragma once

// OpenCV's parallel loops on threads of the program's own. OpenCV's own
// pool (TBB's) starts its workers from its workers, where a thread that
// can't start ends the process; these take a share of what a limit on the
// user's threads leaves, a loop whose helper can't start runs on fewer, and
// idle helpers end.

namespace korvessan::OpenCVLoops {

// Puts OpenCV's loops on them; once, before any picture analysis runs.
void install();

}  // namespace korvessan::OpenCVLoops
