#include "cli/FilmEndings.hpp"

#include "core/store/ProjectStore.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace korvessan::cli {

namespace {

int endingPipe[2] = {-1, -1};

// Only what a handler may do: the closing itself runs on a thread of its own.
void onEndingSignal(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] auto n = ::write(endingPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void closeFilmsOnEndingSignals() {
  if (endingPipe[0] >= 0 || ::pipe2(endingPipe, O_CLOEXEC) != 0) return;
  std::thread([] {
    char byte = 0;
    while (::read(endingPipe[0], &byte, 1) != 1)
      if (errno != EINTR) return;
    ProjectStore::closeEveryOpenFilm();
    std::fflush(nullptr);
    // Ended by the signal itself, so the parent sees the ending it asked for.
    const int signal = static_cast<unsigned char>(byte);
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
  }).detach();
  struct sigaction action = {};
  action.sa_handler = onEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void endClosingFilms(int status) {
  ProjectStore::closeEveryOpenFilm();
  std::fflush(nullptr);
  ::_exit(status);
}

}  // namespace korvessan::cli
