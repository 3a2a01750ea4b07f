#pragma once

// The process's ending, once it has begun (an ending signal, the tool
// server's input gone, the application's last step): from then on a
// database write that has not begun yet is refused, and a wait for another
// process's lock on a database gives up, so that ending takes seconds
// however many calls are queued. Flags only, so a signal handler may raise
// them.

namespace korvessan::ProcessEnding {

// The code of what the ending refuses.
inline constexpr const char* refusedCode = "program_ending";

// The ending has begun: writes not begun yet are refused and waits give up.
void begin() noexcept;
bool begun() noexcept;

// Only waits give up: a write that finds another process holding the film's
// lock fails at once, one that can write still does. For the tool server
// whose input has ended, whose last calls may still finish and answer.
void stopWaiting() noexcept;
bool waitsGivenUp() noexcept;

// Ends the process by `signal` itself, once its ending is done, so the
// parent sees the ending it asked for.
[[noreturn]] void endBySignal(int signal) noexcept;

}  // namespace korvessan::ProcessEnding
