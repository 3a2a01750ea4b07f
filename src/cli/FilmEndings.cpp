#include "cli/FilmEndings.hpp"

#include "core/store/OpenFilms.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ProcessEnding.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace korvessan::cli {

namespace {

int endingPipe[2] = {-1, -1};

// Only what a handler may do: the closing itself runs on a thread of its own.
// The pipe's writing end never blocks: a flood of signals fills it, and one
// byte in it is enough to begin the ending.
void onEndingSignal(int signal) {
  const int saved = errno;
  ProcessEnding::begin();
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] auto n = ::write(endingPipe[1], &byte, 1);
  errno = saved;
}

// What every ending but a crash leaves behind it: no half-written file of the
// work it stops, and every film whole in its project.sqlite.
void closeEverything() {
  OpenFilms::closeAtEnding();
  std::fflush(nullptr);
}

}  // namespace

void closeFilmsOnEndingSignals() {
  if (endingPipe[0] >= 0 || ::pipe2(endingPipe, O_CLOEXEC) != 0) return;
  ::fcntl(endingPipe[1], F_SETFL, ::fcntl(endingPipe[1], F_GETFL) | O_NONBLOCK);
  std::thread([] {
    char byte = 0;
    while (::read(endingPipe[0], &byte, 1) != 1)
      if (errno != EINTR) return;
    closeEverything();
    ProcessEnding::endBySignal(static_cast<unsigned char>(byte));
  }).detach();
  struct sigaction action = {};
  action.sa_handler = onEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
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
