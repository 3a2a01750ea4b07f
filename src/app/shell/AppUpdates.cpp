/*
 * Fetches a small JSON feed, compares its version with the running one and tells the user through
 * the platform's alert; it installs nothing. The constructor decides once whether checking is on,
 * and a timer then calls checkIfDue, which leads to checkNow. checkNow fetches and parses on a
 * pool thread and posts the outcome back to the application's thread, where finish reports it.
 * canCheck_ is false from the request until finish, so one check runs at a time.
 */
#include "app/shell/AppUpdates.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/PlatformServices.hpp"
#include "core/KorvessanError.hpp"
#include "core/Version.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <sstream>

#ifndef KORVESSAN_UPDATE_FEED
#define KORVESSAN_UPDATE_FEED ""
#endif

namespace korvessan {

namespace {

constexpr std::size_t feedLimit = 64 * 1024;
constexpr std::string_view lastCheckKey = "lastUpdateCheck";

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Called by curl for each block that arrives. Returning fewer bytes than offered makes curl abort:
// with 65,000 bytes held, a block of 1,000 would pass the 65,536 limit, so fetch throws instead of
// returning a cut-off feed.
size_t collect(char* data, size_t size, size_t count, void* out) {
  auto* body = static_cast<std::string*>(out);
  const size_t n = size * count;
  if (body->size() + n > feedLimit) return 0;  // too large: the transfer fails
  body->append(data, n);
  return n;
}

// The feed's text; throws a plain sentence when it can't be read.
std::string fetch(const std::string& url) {
  CURL* curl = curl_easy_init();
  if (!curl) throw std::runtime_error("The update feed couldn’t be read.");
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
  // A redirect isn't followed, so the address feedAllowed accepted is the one read; a 301 ends as
  // a status error below.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  // Keeps curl from using signals for its timeouts, which matters because this runs on a pool
  // thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const std::string agent = std::string("Korvessan/") + (kVersion[0] ? kVersion : "dev");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK)
    throw std::runtime_error(std::string("The update feed couldn’t be read: ") + curl_easy_strerror(code) + ".");
  if (status != 200) throw std::runtime_error("The update feed answered " + std::to_string(status) + ".");
  return body;
}

// Reads the leading digits of each dotted piece: v1.10.2-beta gives 1, 10, 2, and a piece without
// digits gives 0. Only an empty text or a lone v gives no parts.
std::vector<long> parts(const std::string& version) {
  std::vector<long> out;
  std::string v = version;
  if (!v.empty() && (v[0] == 'v' || v[0] == 'V')) v.erase(0, 1);
  std::stringstream in(v);
  std::string piece;
  while (std::getline(in, piece, '.')) {
    long n = 0;
    std::size_t i = 0;
    // Reading stops once the number reaches 1,000,000,000, so a long run of digits can't overflow
    // a 64-bit long.
    while (i < piece.size() && std::isdigit(static_cast<unsigned char>(piece[i])) && n < 1'000'000'000)
      n = n * 10 + (piece[i++] - '0');
    out.push_back(n);
  }
  return out;
}

}  // namespace

std::string AppUpdates::configuredFeed() {
  if (auto feed = AppPreferences::text("updateFeed")) return *feed;
  return KORVESSAN_UPDATE_FEED;
}

bool AppUpdates::wantsUpdater(const std::string& feed, const std::vector<std::string>& arguments, bool testing) {
  if (feed.empty() || testing) return false;
  for (const auto& a : arguments)
    if (a.starts_with("--snapshot") || a.ends_with("-probe")) return false;
  return true;
}

bool AppUpdates::feedAllowed(const std::string& url) {
  // The scheme alone is 8 characters, so something must follow it.
  if (url.starts_with("https://") && url.size() > 8) return true;
  // The final slash or colon ends the host, so a longer name with the same start doesn't match.
  for (const char* local : {"http://127.0.0.1/", "http://127.0.0.1:"})
    if (url.starts_with(local)) return true;
  return false;
}

AppUpdates::Feed AppUpdates::parseFeed(const std::string& body) {
  auto bad = [] {
    return KorvessanError("invalid_update_feed", "The update feed isn’t a version with its notes and page.");
  };
  // With exceptions off, unreadable JSON gives a discarded value, which is no object and so ends
  // in the same error.
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_object()) throw bad();
  Feed feed;
  for (auto [key, field] : {std::pair{"version", &feed.version}, {"notes", &feed.notes}, {"page", &feed.page}}) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) throw bad();
    *field = it->get<std::string>();
  }
  if (parts(feed.version).empty()) throw bad();
  // Only a web page is offered, never anything to run.
  if (!feed.page.starts_with("https://") && !feed.page.starts_with("http://")) throw bad();
  return feed;
}

// Compares number by number after padding the shorter with zeros: 1.10 is newer than 1.9, while
// 1.2 and 1.2.0 are equal. Suffixes such as -beta don't count.
bool AppUpdates::isNewer(const std::string& offered, const std::string& running) {
  auto a = parts(offered);
  auto b = parts(running);
  const std::size_t n = std::max(a.size(), b.size());
  a.resize(n, 0);
  b.resize(n, 0);
  return a > b;
}

AppUpdates::AppUpdates(std::string feed, const std::vector<std::string>& arguments, bool testing, std::string running,
                       PlatformServices* platform, QObject* parent)
    : QObject(parent), feed_(std::move(feed)), running_(std::move(running)), platform_(platform) {
  // Returning here leaves controller_ false, which makes checkIfDue and checkNow do nothing.
  if (!wantsUpdater(feed_, arguments, testing)) return;
  if (!feedAllowed(feed_)) {
    KorvessanLog::warning("The update feed must be an https address; no updates are checked.", "app");
    return;
  }
  controller_ = true;
  setCanCheck(true);
  // An hourly look at the clock rather than a 24-hour timer: the computer
  // may sleep through a day, and the program may be started many times in one.
  dueCheck_.setInterval(std::chrono::hours(1));
  connect(&dueCheck_, &QTimer::timeout, this, &AppUpdates::checkIfDue);
  dueCheck_.start();
  checkIfDue();
}

AppUpdates::~AppUpdates() {
  *alive_ = false;
}

// Only the first call's arguments and platform count; later calls return the same instance. An
// empty version runs as 0, so an offered 0.1 is already newer.
AppUpdates& AppUpdates::shared(const std::vector<std::string>& arguments, PlatformServices* platform) {
  static AppUpdates* instance = new AppUpdates(configuredFeed(), arguments, KorvessanPaths::isTesting(),
                                               kVersion[0] ? kVersion : "0", platform, QCoreApplication::instance());
  return *instance;
}

bool AppUpdates::automaticallyChecks() {
  return AppPreferences::boolean("checksForUpdates").value_or(true);
}

void AppUpdates::setAutomaticallyChecks(bool on) {
  AppPreferences::set("checksForUpdates", on);
}

std::optional<double> AppUpdates::lastCheck() {
  auto at = AppPreferences::number(lastCheckKey);
  if (!at || !std::isfinite(*at)) return std::nullopt;
  return at;
}

void AppUpdates::checkIfDue() {
  if (!controller_ || !automaticallyChecks()) return;
  const double now = secondsNow();
  // A last check in the future, as after the clock was set back, counts as due; otherwise checks
  // could stop until that time came.
  if (auto last = lastCheck(); last && *last <= now && now - *last < checkEverySeconds) return;
  checkNow(false);
}

void AppUpdates::setCanCheck(bool value) {
  if (canCheck_ == value) return;
  canCheck_ = value;
  Q_EMIT canCheckChanged();
}

void AppUpdates::checkNow(bool manual) {
  if (!controller_ || !canCheck_) return;
  setCanCheck(false);
  // Kept when asked, not when answered: a feed that can't be reached is not
  // asked again at every launch.
  AppPreferences::set(lastCheckKey, secondsNow());
  QPointer<AppUpdates> self(this);
  // Copied here so the worker needn't read this object, which may be destroyed meanwhile; self is
  // followed only on the application's thread.
  const std::string url = feed_;
  QThreadPool::globalInstance()->start([self, url, manual] {
    std::optional<Feed> feed;
    std::string error;
    try {
      feed = parseFeed(fetch(url));
    } catch (const std::exception& e) {
      error = e.what();
    }
    // Queued on the application object, since this one may be gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, feed, error, manual] {
          if (self) self->finish(feed, error, manual);
        },
        Qt::QueuedConnection);
  });
}

void AppUpdates::finish(std::optional<Feed> feed, std::string error, bool manual) {
  setCanCheck(true);
  AlertRequest alert;
  if (!feed) {
    lastOutcome_ = Outcome::failed;
    KorvessanLog::info("Checking for updates failed: " + error, "app");
    alert.message = "Korvessan couldn’t check for updates.";
    alert.informative = error;
  } else if (isNewer(feed->version, running_)) {
    lastOutcome_ = Outcome::newer;
    KorvessanLog::info("Korvessan " + feed->version + " is available", "app");
    alert.message = "Korvessan " + feed->version + " is available.";
    alert.informative = feed->notes + (feed->notes.empty() ? "" : "\n\n") + "Install it with your package manager. " +
                        "What’s new: " + feed->page;
    manual = true;  // a newer version is always told
  } else {
    lastOutcome_ = Outcome::current;
    alert.message = "Korvessan is up to date.";
    alert.informative = "You have version " + running_ + ".";
  }
  alert.buttons = {"OK"};
  // A failure or an up-to-date answer is shown only when the user asked; an automatic check raises
  // no alert for them.
  if (manual && platform_) platform_->alert(alert);
  Q_EMIT checked(int(lastOutcome_));
}

}  // namespace korvessan
