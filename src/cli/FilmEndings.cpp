#include "cli/FilmEndings.hpp"

#include "core/store/EndingWatcher.hpp"
#include "core/store/OpenFilms.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ProcessEnding.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace korvessan::cli {

namespace {

// What every ending but a crash leaves behind it: no half-written file of the
// work it stops, and every film whole in its project.sqlite.
void closeEverything() {
  OpenFilms::closeAtEnding();
  std::fflush(nullptr);
}

}  // namespace

void closeFilmsOnEndingSignals() {
  EndingWatcher::forProcess();
}

void giveUpWaitsWhenInputEnds(int input) {
  std::thread([input] {
    // Watched without reading, which is the server's: a pipe or socket
    // whose writer has gone reports the hang-up while lines may still be
    // unread, and those calls may still write, only never wait for a lock.
    pollfd watched{input, POLLRDHUP, 0};
    for (;;) {
      int n = ::poll(&watched, 1, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || (watched.revents & POLLNVAL)) return;
      if (watched.revents & (POLLHUP | POLLRDHUP | POLLERR)) break;
    }
    ProcessEnding::stopWaiting();
  }).detach();
}

void endClosingFilms(int status) {
  closeEverything();
  ::_exit(status);
}

}  // namespace korvessan::cli
