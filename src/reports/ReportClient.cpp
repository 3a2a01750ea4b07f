/*
 * Turns messages into event envelopes and uploads them over libcurl without holding up the caller.
 * A capture copies the client's tags and breadcrumbs, fills in an event, passes it through the
 * send hook and puts the serialised bytes in the outbox, from which a sender thread posts one
 * envelope at a time. A second, optional thread watches the heartbeats and captures a message
 * itself when they stop. One mutex guards the state these threads share with callers, and both
 * sleep on the same condition variable. Closing drains, then stops, then joins.
 */
#include "reports/ReportClient.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/Version.hpp"
#include "core/support/KorvessanLog.hpp"

#include <curl/curl.h>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace korvessan {

namespace {

constexpr std::string_view kClientName = "korvessan.reports";

std::string hexAddress(std::uintptr_t v) {
  return fmt::format("0x{:x}", v);
}

// A name that isn't mangled C++, such as main, makes __cxa_demangle fail and is returned as it
// stands. The result is copied before its malloc buffer is freed; freeing null after a failure
// does nothing.
std::optional<std::string> demangled(const char* name) {
  if (!name) return std::nullopt;
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = (status == 0 && d) ? d : name;
  std::free(d);
  return out;
}

// backtrace lists the innermost call first, so the loop runs backwards to give oldest-first order.
// `skip` counts the innermost entries to leave out, starting with this function's own: with 5
// frames and a skip of 1, indexes 4 down to 1 are kept. A stack deeper than 128 loses its
// outermost callers.
Stacktrace currentStack(int skip) {
  void* frames[128];
  int count = backtrace(frames, 128);
  Stacktrace st;
  for (int i = count - 1; i >= skip; --i) {
    StackFrame f;
    auto addr = reinterpret_cast<std::uintptr_t>(frames[i]);
    f.instructionAddr = hexAddress(addr);
    Dl_info info{};
    if (dladdr(frames[i], &info)) {
      if (info.dli_fname) f.package = info.dli_fname;
      f.function = demangled(info.dli_sname);
    }
    st.frames.push_back(std::move(f));
  }
  return st;
}

std::vector<DebugImage> loadedImages() {
  std::vector<DebugImage> images;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* out = static_cast<std::vector<DebugImage>*>(data);
        DebugImage img;
        // The main program is listed with an empty name, so its image has an address and no file.
        if (info->dlpi_name && *info->dlpi_name) img.codeFile = info->dlpi_name;
        img.imageAddr = hexAddress(static_cast<std::uintptr_t>(info->dlpi_addr));
        out->push_back(std::move(img));
        // Zero tells dl_iterate_phdr to go on to the next module; another value would end the
        // walk.
        return 0;
      },
      &images);
  return images;
}

std::string hostName() {
  char buf[256] = {};
  // The last byte is held back and stays zero, so a name cut to fit is still terminated.
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

JSONValue stackJSON(const Stacktrace& st) {
  JSONValue frames = JSONValue::array();
  for (const auto& f : st.frames) {
    JSONValue j = JSONValue::object();
    if (f.function) j["function"] = *f.function;
    if (f.package) j["package"] = *f.package;
    if (f.filename) j["filename"] = *f.filename;
    if (f.instructionAddr) j["instruction_addr"] = *f.instructionAddr;
    frames.push_back(std::move(j));
  }
  return {{"frames", frames}};
}

std::string stamp(std::chrono::system_clock::time_point t) {
  return KorvessanLog::stamp(t);
}

size_t collectBody(char*, size_t size, size_t n, void*) {
  // libcurl takes any other count as a write error, so the reply is dropped by claiming it in
  // full.
  return size * n;
}

// Lets close() cut a slow upload short instead of waiting for its time-out.
int keepGoing(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero return makes libcurl abort the transfer.
  return static_cast<std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}

void ensureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string_view reportLevelName(ReportLevel level) {
  switch (level) {
    case ReportLevel::debug:
      return "debug";
    case ReportLevel::info:
      return "info";
    case ReportLevel::warning:
      return "warning";
    case ReportLevel::error:
      return "error";
    case ReportLevel::fatal:
      return "fatal";
  }
  return "error";
}

// Absent and empty parts are left out rather than written as null or empty lists. Attachments
// aren't in this payload; envelope() adds them as items of their own.
JSONValue eventJSON(const ReportEvent& e) {
  JSONValue j = JSONValue::object();
  j["event_id"] = e.eventID;
  j["timestamp"] = stamp(e.timestamp);
  j["platform"] = "native";
  j["level"] = reportLevelName(e.level);
  j["release"] = e.release;
  j["environment"] = e.environment;
  j["sdk"] = {{"name", kClientName}, {"version", kVersion}};
  if (e.serverName) j["server_name"] = *e.serverName;
  if (e.user) j["user"] = *e.user;
  if (e.message) j["message"] = {{"formatted", *e.message}};
  if (!e.exceptions.empty()) {
    JSONValue values = JSONValue::array();
    for (const auto& x : e.exceptions) {
      JSONValue v = {{"type", x.type}};
      if (x.value) v["value"] = *x.value;
      if (x.stacktrace) v["stacktrace"] = stackJSON(*x.stacktrace);
      values.push_back(std::move(v));
    }
    j["exception"] = {{"values", values}};
  }
  if (!e.breadcrumbs.empty()) {
    JSONValue values = JSONValue::array();
    for (const auto& b : e.breadcrumbs) {
      JSONValue v = {{"timestamp", stamp(b.timestamp)}, {"level", reportLevelName(b.level)}, {"category", b.category}};
      if (b.message) v["message"] = *b.message;
      values.push_back(std::move(v));
    }
    j["breadcrumbs"] = {{"values", values}};
  }
  if (!e.debugImages.empty()) {
    JSONValue images = JSONValue::array();
    for (const auto& d : e.debugImages) {
      JSONValue v = {{"type", "elf"}, {"image_addr", d.imageAddr}};
      if (d.codeFile) v["code_file"] = *d.codeFile;
      images.push_back(std::move(v));
    }
    j["debug_meta"] = {{"images", images}};
  }
  if (!e.threads.empty()) {
    JSONValue values = JSONValue::array();
    for (const auto& t : e.threads) {
      JSONValue v = {{"id", t.id}, {"current", t.current}, {"crashed", t.crashed}};
      if (t.stacktrace) v["stacktrace"] = stackJSON(*t.stacktrace);
      values.push_back(std::move(v));
    }
    j["threads"] = {{"values", values}};
  }
  if (e.stacktrace) j["stacktrace"] = stackJSON(*e.stacktrace);
  if (!e.fingerprint.empty()) j["fingerprint"] = e.fingerprint;
  if (!e.tags.empty()) j["tags"] = e.tags;
  if (e.contexts.is_object() && !e.contexts.empty()) j["contexts"] = e.contexts;
  return j;
}

// An envelope header comes first, then for each item a header and its bytes, each part ended by a
// newline: an event with one attachment makes five parts. The lengths count bytes, so the payload
// is dumped before its header is written, and a reader can step over newlines inside an
// attachment.
std::string envelope(const ReportEvent& e, std::string_view dsn) {
  std::string payload = json::dump(eventJSON(e));
  JSONValue header = {{"event_id", e.eventID},
                      {"dsn", std::string(dsn)},
                      {"sent_at", stamp(std::chrono::system_clock::now())},
                      {"sdk", {{"name", kClientName}, {"version", kVersion}}}};
  std::string out = json::dump(header) + "\n";
  out += json::dump(JSONValue{{"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}});
  out += "\n" + payload + "\n";
  for (const auto& a : e.attachments) {
    out += json::dump(JSONValue{{"type", "attachment"},
                                {"length", a.bytes.size()},
                                {"filename", a.filename},
                                {"content_type", a.contentType},
                                {"attachment_type", "event.attachment"}});
    out += "\n" + a.bytes + "\n";
  }
  return out;
}

// Cuts the address up by position, then checks the characters of each piece. For the path
// "base/42/" the trailing slash goes, the project is "42" and the prefix "base/", so the upload
// path becomes "base/api/42/envelope/".
std::optional<ReportAddress> ReportAddress::parse(std::string_view dsn) {
  size_t schemeEnd = dsn.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  std::string_view scheme = dsn.substr(0, schemeEnd);
  if (scheme != "https" && scheme != "http") return std::nullopt;
  std::string_view rest = dsn.substr(schemeEnd + 3);
  size_t at = rest.find('@');
  size_t firstSlash = rest.find('/');
  // An @ after the first slash belongs to the path, which leaves no key.
  if (at == std::string_view::npos || firstSlash == std::string_view::npos || at > firstSlash) return std::nullopt;
  std::string_view key = rest.substr(0, at);
  key = key.substr(0, key.find(':'));
  std::string_view host = rest.substr(at + 1, firstSlash - at - 1);
  std::string_view path = rest.substr(firstSlash + 1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  size_t lastSlash = path.rfind('/');
  std::string_view project = lastSlash == std::string_view::npos ? path : path.substr(lastSlash + 1);
  std::string_view prefix = lastSlash == std::string_view::npos ? std::string_view() : path.substr(0, lastSlash + 1);
  auto plain = [](std::string_view s, std::string_view extra) {
    for (char c : s) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                extra.find(c) != std::string_view::npos;
      if (!ok) return false;
    }
    return !s.empty();
  };
  // An empty string fails `plain`, so a missing key, host or project is refused; the prefix alone
  // may be empty. The key later goes into a request header, where a line break would split it.
  if (!plain(key, "") || !plain(host, ".-:[]") || !plain(project, "") || !(prefix.empty() || plain(prefix, "/-_."))) {
    return std::nullopt;
  }
  // Reports hold personal details: plain HTTP only to this computer itself.
  std::string_view hostOnly =
      host.substr(0, host.rfind(':') == std::string_view::npos || host.back() == ']' ? host.size() : host.rfind(':'));
  // The port was cut at the last colon unless the host ends in a bracket, where the colons are
  // part of an IPv6 address: "[::1]:9000" and "[::1]" both compare as "[::1]".
  if (scheme == "http" && hostOnly != "127.0.0.1" && hostOnly != "localhost" && hostOnly != "[::1]") {
    return std::nullopt;
  }
  ReportAddress a;
  a.publicKey = std::string(key);
  a.envelopeURL = fmt::format("{}://{}/{}api/{}/envelope/", scheme, host, prefix, project);
  return a;
}

// The address is parsed first, so a bad one throws before any thread exists. Once the threads run,
// options_ and address_ no longer change, which is why they are read without the lock.
ReportClient::ReportClient(ReportOptions options) : options_(std::move(options)) {
  auto address = ReportAddress::parse(options_.dsn);
  if (!address) throw KorvessanError("invalid_report_address", "The crash-report address can’t be read.");
  address_ = std::move(*address);
  ensureCurl();
  sender_ = std::thread([this] { sendLoop(); });
  if (options_.enableHangReports) watcher_ = std::thread([this] { watchLoop(); });
}

ReportClient::~ReportClient() {
  close();
}

bool ReportClient::isRunning() const {
  std::lock_guard guard(lock_);
  return running_;
}

void ReportClient::setTag(const std::string& key, const std::string& value) {
  std::lock_guard guard(lock_);
  tags_[key] = value;
}

void ReportClient::addBreadcrumb(Breadcrumb crumb) {
  // The hook runs before the lock is taken, so a slow one doesn't hold up other threads and one
  // that calls setTag() doesn't deadlock.
  if (options_.beforeBreadcrumb) crumb = options_.beforeBreadcrumb(std::move(crumb));
  std::lock_guard guard(lock_);
  if (!running_ || options_.maxBreadcrumbs == 0) return;
  breadcrumbs_.push_back(std::move(crumb));
  while (breadcrumbs_.size() > options_.maxBreadcrumbs) breadcrumbs_.pop_front();
}

void ReportClient::captureMessage(const std::string& message, const std::function<void(ReportScope&)>& configure,
                                  bool allThreads) {
  ReportScope scope;
  if (configure) configure(scope);
  ReportEvent e;
  {
    // Tags and breadcrumbs are copied together under the lock; slower work such as walking the
    // stack runs without it.
    std::lock_guard guard(lock_);
    if (!running_) return;
    e.tags = tags_;
    e.breadcrumbs.assign(breadcrumbs_.begin(), breadcrumbs_.end());
  }
  std::string id = newID("e");
  for (char c : id.substr(2)) {
    if (c != '-') e.eventID += c;
  }
  e.timestamp = std::chrono::system_clock::now();
  e.level = scope.level;
  e.release = options_.release;
  e.environment = options_.environment;
  e.message = message;
  e.serverName = hostName();
  // Comes after the client's tags, so a scope tag replaces one of the same name for this event
  // alone.
  for (auto& [k, v] : scope.tags) e.tags[k] = v;
  e.fingerprint = std::move(scope.fingerprint);
  e.attachments = std::move(scope.attachments);
  utsname u{};
  if (uname(&u) == 0) {
    e.contexts["os"] = {{"name", u.sysname}, {"version", u.release}};
    e.contexts["device"] = {{"name", e.serverName.value_or("")}, {"arch", u.machine}};
  }
  // `allThreads` brings the stack in even when attachStacktrace is off. The module list goes with
  // it, because raw addresses mean little without the load addresses.
  if (options_.attachStacktrace || allThreads) {
    ThreadInfo t;
    t.id = static_cast<std::int64_t>(syscall(SYS_gettid));
    t.current = true;
    t.stacktrace = currentStack(1);
    e.threads.push_back(std::move(t));
    e.debugImages = loadedImages();
  }
  enqueue(std::move(e));
}

// The hook and the serialising run unlocked, so a large attachment doesn't block heartbeats.
// close() may have run meanwhile, hence the second look at running_: an envelope added after it
// would stay in the outbox unsent.
void ReportClient::enqueue(ReportEvent e) {
  if (options_.beforeSend) e = options_.beforeSend(std::move(e));
  std::string body = envelope(e, options_.dsn);
  std::lock_guard guard(lock_);
  if (!running_) return;
  outbox_.push_back(std::move(body));
  // Both threads wait on wake_; waking just one could pick the watcher and leave the sender
  // asleep.
  wake_.notify_all();
}

// The sender takes an envelope out before posting it, so an empty outbox isn't enough and
// inFlight_ covers the one under way. True means the queue has drained; a failed upload counts
// too, as it isn't put back.
bool ReportClient::flush(std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  return drained_.wait_for(guard, timeout, [&] { return outbox_.empty() && !inFlight_; });
}

// The order matters. The wait comes first, while the sender still works; then stopping_ makes
// keepGoing abort an upload under way, running_ ends both loops, and clearing the outbox drops
// what didn't go in time.
void ReportClient::close() {
  if (!isRunning()) return;
  flush(std::chrono::seconds(2));
  stopping_ = true;
  {
    std::lock_guard guard(lock_);
    running_ = false;
    outbox_.clear();
  }
  wake_.notify_all();
  // A thread can't join itself, as would happen if the send hook, run on the watcher for a hang
  // report, called close().
  if (sender_.joinable() && sender_.get_id() != std::this_thread::get_id()) sender_.join();
  if (watcher_.joinable() && watcher_.get_id() != std::this_thread::get_id()) watcher_.join();
}

// The first beat arms the watcher, which ignores an empty lastBeat_. Later ones also allow the
// next hang to be reported.
void ReportClient::heartbeat() {
  std::lock_guard guard(lock_);
  lastBeat_ = std::chrono::steady_clock::now();
  hangReported_ = false;
}

void ReportClient::watchLoop() {
  std::unique_lock guard(lock_);
  // A quarter of the time-out, but at least 10 ms: 5000 ms gives a check about every 1250 ms, so a
  // hang is noticed up to that much late.
  auto step = std::max(options_.hangTimeout / 4, std::chrono::milliseconds(10));
  while (running_) {
    // New envelopes and close() wake this too; an early wake-up does no harm, as the conditions
    // are tested afresh.
    wake_.wait_for(guard, step);
    if (!running_ || !lastBeat_ || hangReported_) continue;
    auto silent = std::chrono::steady_clock::now() - *lastBeat_;
    if (silent <= options_.hangTimeout) continue;
    // Set before unlocking, so a beat that arrives during the capture can clear it without being
    // overwritten. The unlock is needed because captureMessage() takes the same non-recursive
    // mutex.
    hangReported_ = true;
    guard.unlock();
    std::string text = fmt::format("App hanging for at least {} ms.", options_.hangTimeout.count());
    captureMessage(
        text,
        [](ReportScope& s) {
          s.level = ReportLevel::error;
          s.fingerprint = {"hang"};
          s.tags["kind"] = "hang";
        },
        false);
    guard.lock();
  }
}

void ReportClient::sendLoop() {
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/x-sentry-envelope");
  std::string auth = fmt::format("X-Sentry-Auth: Sentry sentry_version=7, sentry_client={}/{}, sentry_key={}",
                                 kClientName, kVersion, address_.publicKey);
  headers = curl_slist_append(headers, auth.c_str());
  std::unique_lock guard(lock_);
  while (true) {
    wake_.wait(guard, [&] { return !running_ || !outbox_.empty(); });
    if (!running_) break;
    std::string body = std::move(outbox_.front());
    outbox_.pop_front();
    inFlight_ = true;
    guard.unlock();
    long status = 0;
    // Stands when no handle could be made: the envelope is then dropped and the debug line shows
    // this code.
    CURLcode rc = CURLE_FAILED_INIT;
    if (curl) {
      // Clears the options but keeps open connections, so the next envelope can reuse one.
      curl_easy_reset(curl);
      curl_easy_setopt(curl, CURLOPT_URL, address_.envelopeURL.c_str());
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
      // libcurl doesn't copy the body, so `body` must live until the transfer ends. The explicit
      // size lets it contain zero bytes.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
      // Without this libcurl doesn't call the progress function, and close() couldn't interrupt an
      // upload.
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, keepGoing);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stopping_);
      rc = curl_easy_perform(curl);
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    }
    if (options_.debug) {
      std::fprintf(stderr, "[reports] envelope of %zu bytes: %s, HTTP %ld\n", body.size(), curl_easy_strerror(rc),
                   status);
    }
    guard.lock();
    inFlight_ = false;
    if (outbox_.empty()) drained_.notify_all();
  }
  guard.unlock();
  curl_slist_free_all(headers);
  if (curl) curl_easy_cleanup(curl);
  // Wakes a flush() still waiting after close() emptied the outbox, when no further upload would
  // signal it.
  drained_.notify_all();
}

}  // namespace korvessan
