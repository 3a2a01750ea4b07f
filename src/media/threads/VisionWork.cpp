/*
 * Keeps one uncapped pool for the process, built on first use.
 */
#include "media/threads/VisionWork.hpp"

namespace korvessan {

OwnThreads& visionThreads() {
  static OwnThreads pool{"korvessan.vision"};
  return pool;
}

}  // namespace korvessan
