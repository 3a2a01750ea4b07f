#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Signalling process groups safely: the registry and the reaper share these.
namespace korvessan {

// One step of a stop: send `signal` to the group, then wait up to `wait`
// seconds for it to vanish.
struct StopStep {
  int signal;
  double wait;
};
using StopSteps = std::vector<StopStep>;

namespace ProcessGroups {

// The group exists (a signal 0 reaches it, or is refused by permission) and
// holds at least one process that is not a zombie.
bool isAlive(int32_t group);

// Whether a group may be signalled at all: never 1 or below, never our own
// group; and when its leader's pidfd is known (-1 otherwise), never once the
// leader has ended and a live process of another life holds its id, since
// then every process of our group is gone and the id names someone else.
bool mayDeliver(int32_t group, int leaderPidfd);

// A pidfd for a process, -1 when it is gone; and a signal sent through one.
int openPidfd(int pid);
bool signalPidfd(int pidfd, int signal);

// Whether the process behind a pidfd still runs (not yet exited).
bool leaderRunning(int pidfd);

// Works through the steps: signal, then poll every 25 ms until the group is
// gone or the step's wait is over.
void stop(int32_t group, const StopSteps& steps, int leaderPidfd);

// Stops every (group, leader pidfd) pair at once and returns when all are done.
void stopAll(const std::vector<std::pair<int32_t, int>>& groups, const StopSteps& steps);

}  // namespace ProcessGroups
}  // namespace korvessan
