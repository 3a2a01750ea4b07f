#pragma once

// What a process's threads free stays in the C library's arenas, counted as
// the process's own, until it is given back: a look's decoders and pools, a
// transcription and the player free hundreds of MB between them and keep it.

#include <chrono>

namespace korvessan::FreedMemory {

// From now on, every `period`, what is free in the arenas goes back to the
// system, on a thread of its own (the walk over the arenas holds no caller).
// Once a process; later calls do nothing.
void giveBackEvery(std::chrono::seconds period);

}  // namespace korvessan::FreedMemory
