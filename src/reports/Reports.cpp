/*
 * Runs the process's single report client and cleans personal details out of what it sends.
 * Starting, on a serial queue, builds the client, puts it in a locked slot and hooks the log, so
 * that log lines become breadcrumbs and admitted errors become reports. The other calls borrow the
 * client from the slot and do nothing when none is running. Events pass through scrub() on their
 * way out, while stopping unhooks the log and closes the client on the same queue.
 */
#include "reports/Reports.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <unicode/ustring.h>

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace korvessan::Reports {

namespace {

// Starting and closing run one after another on this queue, in the order asked.
class SerialQueue {
public:
  // The detached thread keeps using `this`, so a queue must not be destroyed.
  SerialQueue() {
    std::thread([this] { run(); }).detach();
  }
  void async(std::function<void()> task) {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
    wake_.notify_one();
  }
  // The task is captured by reference, which holds because the caller waits for it to finish.
  // Calling this from a task already on the queue would wait forever.
  void sync(std::function<void()> task) {
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
      task();
      done.set_value();
    });
    finished.wait();
  }

private:
  void run() {
    std::unique_lock guard(lock_);
    for (;;) {
      wake_.wait(guard, [&] { return !tasks_.empty(); });
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // Unlocked while the task runs, so others can queue more behind it.
      guard.unlock();
      task();
      guard.lock();
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

SerialQueue& queue() {
  // Never destroyed: its thread may outlive static destruction at exit.
  static auto* q = new SerialQueue;
  return *q;
}

std::mutex& clientLock() {
  static std::mutex m;
  return m;
}
// Hands out a reference, so the caller must hold clientLock() while using it.
std::shared_ptr<ReportClient>& clientSlot() {
  static std::shared_ptr<ReportClient> c;
  return c;
}
// The copy keeps the client alive for the caller even if stop() empties the slot meanwhile. A
// client that has closed counts as none.
std::shared_ptr<ReportClient> runningClient() {
  std::lock_guard guard(clientLock());
  auto c = clientSlot();
  return c && c->isRunning() ? c : nullptr;
}

struct UserNames {
  std::string home;
  std::vector<std::string> names;
};

// Gathered once, at first use. The full name is the account's comment field up to its first comma,
// so "First Last,Room 4" gives "First Last". If the lookup fails, the home folder is still known
// and the names stay empty.
const UserNames& userNames() {
  static const UserNames u = [] {
    UserNames out;
    out.home = KorvessanPaths::home().string();
    std::array<char, 16384> buf{};
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found) {
      if (found->pw_name && *found->pw_name) out.names.emplace_back(found->pw_name);
      if (found->pw_gecos) {
        std::string full = found->pw_gecos;
        full = full.substr(0, full.find(','));
        if (!full.empty()) out.names.push_back(full);
      }
    }
    return out;
  }();
  return u;
}

ReportLevel levelFor(KorvessanLog::Level level) {
  switch (level) {
    case KorvessanLog::Level::info:
      return ReportLevel::info;
    case KorvessanLog::Level::warning:
      return ReportLevel::warning;
    case KorvessanLog::Level::error:
      return ReportLevel::error;
  }
  return ReportLevel::info;
}

void scrubStack(std::optional<Stacktrace>& st) {
  if (!st) return;
  for (auto& f : st->frames) {
    if (f.package) f.package = scrubText(*f.package);
    if (f.filename) f.filename = scrubText(*f.filename);
  }
}

// A trial conversion with no output buffer: ICU reports an overflow for well-formed text and a
// different error for a bad sequence. Empty text needs no room and passes as a success.
bool validUTF8(const std::string& bytes) {
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(nullptr, 0, nullptr, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

}  // namespace

std::string scrubText(std::string_view text) {
  static const CrashReporting::Scrubber scrubber(userNames().home, userNames().names);
  return scrubber(text);
}

// Tests come first, so they stay off even in a release build. A source build needs the variable to
// be exactly "1"; "true" doesn't count.
bool allowedHere() {
  if (KorvessanPaths::isTesting()) return false;
  if (release()) return true;
  const char* v = std::getenv("KORVESSAN_REPORTS");
  return v && std::string_view(v) == "1";
}

void startIfAllowed(const std::string& process) {
  if (CrashReporting::sends() && allowedHere()) start(process);
}

bool isRunning() {
  return runningClient() != nullptr;
}

// Waits for the queue, so an earlier stop() has finished closing its client and, on return,
// reports are either running or staying off. A second start keeps the first client and its process
// tag. allowedHere() isn't asked here, just in startIfAllowed().
void start(const std::string& process) {
  queue().sync([&] {
    if (runningClient()) return;
    // The director's word is needed, not only the caller's.
    if (!CrashReporting::sends()) return;
    std::string address = CrashReporting::dsn();
    if (address.empty()) return;

    // Shared because the observer that holds it may be copied, and the copies must use one gate.
    auto gate = std::make_shared<CrashReporting::ErrorGate>(CrashReporting::errorsPerRun);
    ReportOptions options;
    options.dsn = address;
    auto r = release();
    options.release = "korvessan@" + r.value_or("source");
    options.environment = r ? "release" : "source";
    const char* debug = std::getenv("KORVESSAN_REPORTS_DEBUG");
    options.debug = debug && std::string_view(debug) == "1";
    options.beforeBreadcrumb = [](Breadcrumb b) {
      if (b.message) b.message = scrubText(*b.message);
      return b;
    };
    options.beforeSend = [](ReportEvent e) { return scrub(std::move(e)); };
    std::shared_ptr<ReportClient> client;
    try {
      client = std::make_shared<ReportClient>(std::move(options));
    } catch (const KorvessanError&) {
      return;  // an address this client can't read: reports stay off
    }
    client->setTag("process", process);
    {
      std::lock_guard guard(clientLock());
      clientSlot() = client;
    }
    // The observer holds a weak reference, so the log doesn't keep a stopped client alive.
    std::weak_ptr<ReportClient> weak = client;
    KorvessanLog::setObserver(
        [weak, gate](KorvessanLog::Level level, const std::string& category, const std::string& message) {
          auto c = weak.lock();
          if (!c) return;
          // Scrubbed before it is shortened: a cut through a name or path could leave a piece the
          // scrubber doesn't recognise.
          std::string scrubbed = scrubText(message);
          Breadcrumb crumb;
          crumb.timestamp = std::chrono::system_clock::now();
          crumb.level = levelFor(level);
          crumb.category = category;
          crumb.message = CrashReporting::firstCharacters(scrubbed, 400);
          c->addBreadcrumb(std::move(crumb));
          // The breadcrumb is already in, so the report includes its own log line. The level is
          // tested first, so the gate isn't asked about lesser lines.
          if (level == KorvessanLog::Level::error && gate->admits(category, scrubbed)) {
            std::string key = CrashReporting::kind(category, scrubbed);
            c->captureMessage(CrashReporting::firstCharacters(scrubbed, 1000), [&](ReportScope& s) {
              s.level = ReportLevel::error;
              s.tags["category"] = category;
              s.fingerprint = {"log", key};
            });
          }
        });
  });
}

void flush(double seconds) {
  auto c = runningClient();
  // Written as a negation so that NaN is refused along with zero and negatives. The cap below
  // keeps the cast in range: 0.25 gives 250 ms, and anything above an hour 3,600,000 ms.
  if (!c || !(seconds > 0)) return;
  double ms = std::min(seconds, 3600.0) * 1000;
  c->flush(std::chrono::milliseconds(static_cast<std::int64_t>(ms)));
}

// The log is unhooked at once, but closing happens later on the queue. The slot is emptied under
// the lock and close() called outside it, since it can take seconds and would block
// runningClient().
void stop() {
  KorvessanLog::setObserver(nullptr);
  queue().async([] {
    std::shared_ptr<ReportClient> c;
    {
      std::lock_guard guard(clientLock());
      c = std::move(clientSlot());
    }
    if (c) c->close();
  });
}

void send(const std::vector<CrashReporting::CrashFile>& files) {
  auto c = runningClient();
  if (!c) return;
  for (const auto& f : files) {
    std::ifstream in(f.url, std::ios::binary);
    if (!in) continue;
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (!in.good() && !in.eof()) continue;
    // A file that is too large or isn't valid UTF-8 is passed over, and the next one is still
    // tried.
    if (text.size() >= CrashReporting::crashFileLimit || !validUTF8(text)) continue;
    std::string message = f.isKorvessan() ? f.process + " crashed"
                                          : f.process + ", started by " + f.parent.value_or("Korvessan") + ", crashed";
    // Scrubbed here because scrub() leaves attachments as they are.
    std::string attachment = scrubText(text);
    c->captureMessage(message, [&](ReportScope& s) {
      s.level = ReportLevel::fatal;
      s.tags["crashed"] = f.process;
      s.tags["source"] = "linux-report";
      s.fingerprint = {"linux-crash", f.process};
      s.attachments.push_back(Attachment{attachment, f.process + ".ips", "application/json"});
    });
  }
}

void stuck(const std::string& what, std::int64_t minutes, const std::map<std::string, std::string>& tags) {
  auto c = runningClient();
  if (!c) return;
  c->captureMessage(
      what + " has been going for " + std::to_string(minutes) + " min",
      [&](ReportScope& s) {
        s.level = ReportLevel::warning;
        s.tags["kind"] = "stuck";
        // Runs after "kind" is set, so a caller's tag of that name replaces it.
        for (const auto& [k, v] : tags) s.tags[k] = scrubText(v);
        // The minutes are left out, so reports at 90 and 120 min share a fingerprint.
        s.fingerprint = {"stuck", what};
      },
      true);
}

void heartbeat() {
  if (auto c = runningClient()) c->heartbeat();
}

// The host name sits in two places, serverName and the device context, and both are removed. Tag
// keys stay as they are; their values are scrubbed.
ReportEvent scrub(ReportEvent e) {
  e.serverName.reset();
  e.user.reset();
  if (e.message) e.message = scrubText(*e.message);
  for (auto& x : e.exceptions) {
    if (x.value) x.value = scrubText(*x.value);
  }
  for (auto& b : e.breadcrumbs) {
    if (b.message) b.message = scrubText(*b.message);
  }
  for (auto& d : e.debugImages) {
    if (d.codeFile) d.codeFile = scrubText(*d.codeFile);
  }
  for (auto& t : e.threads) scrubStack(t.stacktrace);
  for (auto& x : e.exceptions) scrubStack(x.stacktrace);
  scrubStack(e.stacktrace);
  for (auto& f : e.fingerprint) f = scrubText(f);
  for (auto& [k, v] : e.tags) v = scrubText(v);
  if (e.contexts.is_object()) {
    auto device = e.contexts.find("device");
    if (device != e.contexts.end() && device->is_object()) device->erase("name");
  }
  return e;
}

}  // namespace korvessan::Reports
