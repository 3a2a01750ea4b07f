// GLib's g_thread_new ends the process when the system refuses a thread,
// and pango starts its fontconfig start-up and each new font match on such a
// thread: under a limit on the user's threads, one contact sheet's label
// would end the tool server. Here a font match runs on the calling thread
// instead, when no thread can be had, as pango did before it moved it off
// it: a function that hands its result over under its own lock and is never
// joined; the start-up waits for a thread (below). Every other thread starts, or fails, as GLib's own would,
// each refusal counted (libvips says so only in a process-wide buffer
// another thread may clear). Defined in the executable, these are the ones
// every library finds.

#include "core/support/ThreadRoom.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

extern "C" {

struct _GThread;
struct _GError;
using GThreadFunc = void* (*)(void*);

_GThread* g_thread_self();
_GThread* g_thread_ref(_GThread* thread);
void g_error_free(_GError* error);

__attribute__((visibility("default"))) _GThread* g_thread_try_new(const char* name, GThreadFunc func, void* data,
                                                                  _GError** error) {
  using TryNew = _GThread* (*)(const char*, GThreadFunc, void*, _GError**);
  static const TryNew glibs = reinterpret_cast<TryNew>(::dlsym(RTLD_NEXT, "g_thread_try_new"));
  _GThread* thread = glibs(name, func, data, error);
  if (!thread) korvessan::ThreadRoom::refused();
  return thread;
}

__attribute__((visibility("default"))) _GThread* g_thread_new(const char* name, GThreadFunc func, void* data) {
  _GError* error = nullptr;
  if (_GThread* thread = g_thread_try_new(name, func, data, &error)) return thread;
  if (error) g_error_free(error);
  // Pango's fontconfig start-up is begun under the lock its thread takes to
  // say it is done: run here it would wait on the caller for good. It waits
  // instead for a thread to be had, which the calls' own threads give back as
  // they end.
  if (name && std::strcmp(name, "[pango] FcInit") == 0) {
    for (unsigned pause = 1;; pause = pause < 64 ? pause * 2 : 64) {
      ::usleep(pause * 1000);
      if (_GThread* thread = g_thread_try_new(name, func, data, nullptr)) return thread;
    }
  }
  if (name && std::strncmp(name, "[pango] ", 8) == 0) {
    func(data);
    // The caller lets go of the thread it was given; it is given its own.
    return g_thread_ref(g_thread_self());
  }
  using New = _GThread* (*)(const char*, GThreadFunc, void*);
  static const New glibs = reinterpret_cast<New>(::dlsym(RTLD_NEXT, "g_thread_new"));
  return glibs(name, func, data);
}

}  // extern "C"
