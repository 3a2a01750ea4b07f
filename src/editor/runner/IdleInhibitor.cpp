#include "editor/runner/IdleInhibitor.hpp"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace korvessan::IdleInhibitor {

// The descriptor logind hands out; closing it ends the inhibitor. Shared with
// the thread that asks for it, so an activity that ends first still closes
// what arrives late.
struct Activity::Lock {
  std::mutex mutex;
  int fd = -1;
  ~Lock() {
    if (fd >= 0) ::close(fd);
  }
};

int take(const std::string& why) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return -1;
  // A bus without logind answers at once; a stuck one must not hold us long.
  sd_bus_set_method_call_timeout(bus, 2'000'000);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int fd = -1;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "Inhibit", &error, &reply, "ssss", "idle", "Korvessan", why.c_str(), "block") >= 0) {
    int given = -1;
    if (sd_bus_message_read(reply, "h", &given) >= 0 && given >= 0) fd = ::fcntl(given, F_DUPFD_CLOEXEC, 3);
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return fd;
}

Activity::Activity(std::string why) : lock_(std::make_shared<Lock>()) {
  std::weak_ptr<Lock> weak = lock_;
  std::thread([weak, why = std::move(why)] {
    int fd = take(why);
    auto lock = weak.lock();
    if (!lock) {
      if (fd >= 0) ::close(fd);
      return;
    }
    std::lock_guard guard(lock->mutex);
    lock->fd = fd;
  }).detach();
}

bool Activity::held() const {
  std::lock_guard guard(lock_->mutex);
  return lock_->fd >= 0;
}

}  // namespace korvessan::IdleInhibitor
