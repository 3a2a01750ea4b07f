/*
 * Hands each copy to a pool thread and answers its caller with whichever comes first, the packets
 * or the time limit. start registers the copy and queues it, a watchdog thread sweeps once a
 * second for copies past their deadline, and back takes in a copy when its thread is done. They
 * share one record per reader, which counts the copies still out and remembers whether the reader
 * was given up or stopped. State::lock guards these records, while answers, interrupts and closing
 * run after it is released.
 */
#include "media/read/ReadStall.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/Shortage.hpp"
#include "media/threads/OwnThreads.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>

namespace korvessan::ReadStall {

namespace {

using Clock = std::chrono::steady_clock;

// What is remembered about one reader across its copies. `out` counts copies that have not gone
// through `back`, given up ones included, so it tells whether a thread may still be inside the
// read. `cancel` is a close left for the last of them, and `told` keeps `check` from reporting the
// same stall twice.
struct Reading {
  std::weak_ptr<MediaReader> reader;
  int out = 0;
  bool gaveUp = false;
  bool told = false;
  bool cancel = false;
  bool stopped = false;
  double limit = 0;
};

// One request for up to `most` packets. `answer` is emptied by whoever takes it first under the
// lock, sweep or back, so the caller is answered once; an empty `answer` also marks the copy as
// given up.
struct Copy {
  uint64_t number = 0;
  std::shared_ptr<Reading> reading;
  double limit = 0;
  Clock::time_point deadline;
  size_t most = 1;
  std::function<void(Packets)> answer;
};

struct State {
  std::atomic<double> limit{30.0};
  std::mutex lock;
  std::map<uint64_t, std::shared_ptr<Copy>> waiting;
  // Keyed by address without owning the reader, so an entry can outlive it until pruneDead runs.
  std::map<const MediaReader*, std::shared_ptr<Reading>> readers;
  uint64_t lastCopy = 0;
  bool watchdog = false;
  OwnThreads copies{"korvessan.media-read", maxReadThreads};
};

// Lives for the whole process: pool threads and the watchdog may outlast any caller.
State& state() {
  static State* s = new State();
  return *s;
}

// Lock held.
void pruneDead(State& s) {
  for (auto it = s.readers.begin(); it != s.readers.end();)
    it = it->second->reader.expired() ? s.readers.erase(it) : std::next(it);
}

// Lock held.
std::shared_ptr<Reading> reading(State& s, const std::shared_ptr<MediaReader>& reader) {
  auto it = s.readers.find(reader.get());
  // A new reader can get the address of a destroyed one; comparing the locked pointer keeps it
  // from inheriting the old record's flags.
  if (it != s.readers.end() && it->second->reader.lock() == reader) return it->second;
  if (s.readers.size() >= 256) pruneDead(s);
  auto made = std::make_shared<Reading>();
  made->reader = reader;
  s.readers[reader.get()] = made;
  return made;
}

// Gives up the copies past their deadline. Under the lock it marks their readers and takes their
// answers; `out` is left alone, because the threads may still be inside the read.
void sweep(State& s) {
  Clock::time_point now = Clock::now();
  std::vector<std::pair<std::function<void(Packets)>, double>> answers;
  std::vector<std::shared_ptr<MediaReader>> stuck;
  {
    std::lock_guard guard(s.lock);
    for (auto it = s.waiting.begin(); it != s.waiting.end();) {
      const std::shared_ptr<Copy>& copy = it->second;
      if (copy->deadline > now) {
        ++it;
        continue;
      }
      copy->reading->gaveUp = true;
      copy->reading->limit = copy->limit;
      if (copy->answer) answers.emplace_back(std::exchange(copy->answer, nullptr), copy->limit);
      if (auto reader = copy->reading->reader.lock()) stuck.push_back(reader);
      it = s.waiting.erase(it);
    }
    pruneDead(s);
  }
  // The stuck reads are asked to return; the reader is still closed only by `back`.
  for (const auto& reader : stuck) reader->interrupt();
  if (answers.empty()) return;
  // The log names the shortest limit, so "or more" holds for each copy: with limits of 10 and 30 s
  // it says 10.
  double smallest = answers.front().second;
  for (const auto& a : answers) smallest = std::min(smallest, a.second);
  long seconds = std::lround(smallest);
  if (answers.size() == 1)
    KorvessanLog::error(fmt::format("A read waited {} s or more for a sample; giving up on it", seconds), "media");
  else
    KorvessanLog::error(
        fmt::format("{} reads waited {} s or more for a sample; giving up on them", answers.size(), seconds), "media");
  for (auto& a : answers) a.first({});
}

// Looks once a second, so a copy with a limit of 30 s is given up up to about a second late. The
// thread ends when nothing is waiting.
void watch(State& s) {
  std::thread thread([&s] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      sweep(s);
      // Checking for waiting copies and clearing the flag happen under one lock, so a copy
      // registered by `start` is either seen here or finds the flag cleared and starts a new
      // watchdog.
      std::lock_guard guard(s.lock);
      if (s.waiting.empty()) {
        s.watchdog = false;
        return;
      }
    }
  });
  // Linux takes thread names of at most 15 characters, which this one fills exactly.
  pthread_setname_np(thread.native_handle(), "korvessan.stall");
  thread.detach();
}

// Ends a copy, whether it was read, given up or never got a thread. If sweep has already answered,
// `answer` is empty here and the late packets are dropped.
void back(State& s, const std::shared_ptr<Copy>& copy, Packets packets, const std::shared_ptr<MediaReader>& reader) {
  bool cancelNow = false;
  std::function<void(Packets)> answer;
  {
    std::lock_guard guard(s.lock);
    s.waiting.erase(copy->number);
    answer = std::exchange(copy->answer, nullptr);
    Reading& r = *copy->reading;
    if (--r.out == 0) {
      cancelNow = std::exchange(r.cancel, false);
      auto it = s.readers.find(reader.get());
      // A record with nothing to remember goes once its last copy is back. One given up or stopped
      // stays, so that `start` keeps refusing the reader and `check` can still find the stall.
      if (!r.gaveUp && !r.stopped && it != s.readers.end() && it->second == copy->reading) s.readers.erase(it);
    }
  }
  if (cancelNow) reader->cancelReading();
  if (answer) answer(std::move(packets));
}

void start(State& s, const std::shared_ptr<MediaReader>& reader, size_t most, std::function<void(Packets)> answer) {
  std::shared_ptr<Copy> copy;
  bool watchNow = false;
  {
    std::lock_guard guard(s.lock);
    std::shared_ptr<Reading> r = reading(s, reader);
    if (!r->gaveUp && !r->stopped) {
      ++r->out;
      copy = std::make_shared<Copy>();
      copy->number = ++s.lastCopy;
      copy->reading = r;
      // The limit is fixed when the copy is made, and the deadline covers the wait for a pool
      // thread as well as the reading of the whole batch.
      copy->limit = s.limit.load();
      auto span = std::chrono::duration<double>(copy->limit);
      copy->deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(span);
      copy->most = std::max<size_t>(most, 1);
      copy->answer = std::move(answer);
      s.waiting[copy->number] = copy;
      watchNow = !std::exchange(s.watchdog, true);
    }
  }
  // The reader was given up or stopped. `answer` was not moved from in that case, and it is called
  // here outside the lock.
  if (!copy) {
    answer({});
    return;
  }
  // A copy no thread could be had for is taken back as if it had come back
  // empty: left waiting, the watchdog would later give its reader up as
  // stalled, and its reader's cancel would wait for it for good.
  if (watchNow) {
    try {
      watch(s);
    } catch (const std::system_error& e) {
      {
        std::lock_guard guard(s.lock);
        s.watchdog = false;
      }
      back(s, copy, {}, reader);
      if (Shortage::isNoThread(e)) throw Shortage::ofThreadsFor("reading the footage", e.code());
      throw;
    }
  }
  try {
    s.copies.run([&s, copy, reader] {
      // A copy given up while it waited for a thread makes no read at all.
      bool givenUp = false;
      {
        std::lock_guard guard(s.lock);
        givenUp = !copy->answer;
      }
      Packets packets;
      while (!givenUp && packets.size() < copy->most) {
        PacketPtr packet = reader->copyNext();
        if (!packet) break;
        packets.push_back(std::move(packet));
      }
      back(s, copy, std::move(packets), reader);
    });
  } catch (...) {
    back(s, copy, {}, reader);
    throw;
  }
}

}  // namespace

double limit() {
  return state().limit.load();
}

void setLimit(double seconds) {
  state().limit.store(seconds);
}

Packets nextPackets(const std::shared_ptr<MediaReader>& reader, size_t most) {
  struct Got {
    std::mutex lock;
    std::condition_variable done;
    bool answered = false;
    Packets packets;
  };
  // Shared with the answer, since the answering thread may still be releasing the lock when the
  // waiting caller wakes and returns.
  auto got = std::make_shared<Got>();
  start(state(), reader, most, [got](Packets packets) {
    std::lock_guard guard(got->lock);
    got->packets = std::move(packets);
    got->answered = true;
    got->done.notify_all();
  });
  std::unique_lock guard(got->lock);
  got->done.wait(guard, [&] { return got->answered; });
  return std::move(got->packets);
}

PacketPtr nextWaiting(const std::shared_ptr<MediaReader>& reader) {
  Packets packets = nextPackets(reader, 1);
  return packets.empty() ? nullptr : std::move(packets.front());
}

void check(const std::shared_ptr<MediaReader>& reader, const std::function<std::string()>& what) {
  State& s = state();
  std::optional<double> stalled;
  {
    std::lock_guard guard(s.lock);
    auto it = s.readers.find(reader.get());
    if (it != s.readers.end() && it->second->reader.lock() == reader && it->second->gaveUp && !it->second->told) {
      // Marked before the throw, so a second check of the same reader passes quietly.
      it->second->told = true;
      stalled = it->second->limit;
    }
  }
  if (!stalled) return;
  long seconds = std::lround(*stalled);
  std::string name = what();
  KorvessanLog::error(fmt::format("Reading {} gave no frame or sound for {} s and was stopped", name, seconds),
                      "media");
  throw KorvessanError("media_stalled",
                       fmt::format("Reading {} stopped answering for {} seconds and was stopped. Try again; if it "
                                   "keeps happening, the file or the drive it's on may be the trouble.",
                                   name, seconds));
}

void cancel(const std::shared_ptr<MediaReader>& reader) {
  State& s = state();
  bool deferred = false;
  {
    std::lock_guard guard(s.lock);
    std::shared_ptr<Reading> r = reading(s, reader);
    // Set even when no copy is out, on a record made for the purpose if need be, so later copies
    // of this reader are refused.
    r->stopped = true;
    if (r->out > 0) deferred = r->cancel = true;
  }
  if (deferred) {
    // Closed by the last copy to come back; the interrupt makes that soon.
    reader->interrupt();
    return;
  }
  // Also closes the file of a reader that already came to its end.
  reader->cancelReading();
}

size_t waitingCopies() {
  std::lock_guard guard(state().lock);
  return state().waiting.size();
}

size_t recordedReaders() {
  std::lock_guard guard(state().lock);
  return state().readers.size();
}

}  // namespace korvessan::ReadStall
