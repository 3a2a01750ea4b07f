#pragma once

// The pool of our own threads for blocking picture analysis (detectors and
// other work that holds a thread for long), apart from the media reads.

#include "media/threads/OwnThreads.hpp"

namespace korvessan {

OwnThreads& visionThreads();

}  // namespace korvessan
