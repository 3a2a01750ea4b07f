#include "cli/FilmEndings.hpp"

#include "core/store/EndingWatcher.hpp"
#include "core/store/OpenFilms.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/ProcessEnding.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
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
  // Without a thread for the watch (a limit on the user's threads), waits
  // run to their own ends: the server still serves.
  try {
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
  } catch (const std::system_error& e) {
    KorvessanLog::warning(std::string("Couldn’t watch for the end of input: ") + e.what(), "processes");
  }
}

void endClosingFilms(int status) {
  closeEverything();
  ::_exit(status);
}

}  // namespace korvessan::cli
