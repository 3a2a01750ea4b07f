/*
 * Pushes a buffer to a descriptor through as many partial writes as it takes, with the calling
 * thread's signal mask changed only meanwhile.
 */
#include "editor/streams/PipeWriter.hpp"

#include <pthread.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace korvessan::PipeWriter {

bool writeAll(int fd, std::string_view data) {
  if (fd < 0) return false;
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  sigset_t pending;
  sigpending(&pending);
  bool wasPending = sigismember(&pending, SIGPIPE);
  bool ok = true;
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data.remove_prefix(size_t(n));
  }
  // A signal that was pending beforehand is not ours to consume. Ours must go before the old mask
  // returns, or unblocking would deliver it.
  if (!ok && errno == EPIPE && !wasPending) {
    timespec none{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

}  // namespace korvessan::PipeWriter
