#include "media/graphics/GraphicPage.hpp"

#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/text/Base64.hpp"
#include "media/graphics/DevTools.hpp"
#include "media/graphics/GraphicResources.hpp"
#include "media/graphics/GraphicScheme.hpp"

#include <fmt/format.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace korvessan {

namespace {

const KorvessanError stopped("graphic_timeout", "The graphic's page stopped answering.");
const KorvessanError crashedError("graphic_crashed", "The graphic's page crashed.");
const KorvessanError closedError("graphic_closed", "The graphic's page is closed.");

milliseconds ms(double seconds) {
  return milliseconds(int64_t(std::ceil(std::max(0.0, seconds) * 1000)));
}

// Whether a new user and network namespace can be had here; asked once.
bool namespacesWork() {
  if (!GraphicPage::namespaceAllowed.load()) return false;
  static const bool works = [] {
    try {
      ChildLaunch how;
      how.program = "unshare";
      how.arguments = {"--user", "--net", "--map-current-user", "--", "true"};
      how.output = ChildStream::null;
      how.errors = ChildStream::null;
      auto run = ChildProcesses::run(how);
      bool ok = run.termination == ChildTermination{ChildTermination::Reason::exit, 0};
      if (!ok)
        KorvessanLog::warning("The kernel refused graphics a network namespace; interception alone keeps them offline.",
                              "graphics");
      return ok;
    } catch (const KorvessanError&) {
      KorvessanLog::warning("Graphics can't start a network namespace; interception alone keeps them offline.",
                            "graphics");
      return false;
    }
  }();
  return works;
}

// What the browser's processes (its group) hold together: each one's
// proportional share of resident memory, so the libraries they share count
// once; the resident size where the share cannot be read.
// What a process group holds, whether a renderer still lives in it holding
// anything, and whether any of it is ending: one that died or is being
// taken down reads nothing, or less than it held.
struct GroupMemory {
  uint64_t total = 0;
  bool rendererHolds = false;
  bool ending = false;  // one of its processes is being taken down
};

GroupMemory groupMemory(pid_t group) {
  GroupMemory held;
  uint64_t& total = held.total;
  DIR* proc = ::opendir("/proc");
  if (!proc) return held;
  while (dirent* entry = ::readdir(proc)) {
    const char* name = entry->d_name;
    if (*name < '1' || *name > '9') continue;
    std::string base = std::string("/proc/") + name;
    std::ifstream stat(base + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    std::string state;
    long long parent = 0, pgrp = 0, session = 0, terminal = 0, terminalGroup = 0;
    unsigned long flags = 0;
    fields >> state >> parent >> pgrp >> session >> terminal >> terminalGroup >> flags;
    if (pgrp != group) continue;
    // A process being taken down (the kernel's PF_EXITING) lets go of its
    // memory as it goes: the look no longer tells what the page held.
    const bool ending = state == "Z" || state == "X" || (flags & 0x4) != 0;
    if (ending) held.ending = true;
    uint64_t kb = 0;
    std::ifstream rollup(base + "/smaps_rollup");
    for (std::string l; std::getline(rollup, l);)
      if (l.rfind("Pss:", 0) == 0) {
        kb = std::strtoull(l.c_str() + 4, nullptr, 10);
        break;
      }
    if (kb == 0) {
      std::ifstream statm(base + "/statm");
      uint64_t size = 0, resident = 0;
      if (statm >> size >> resident) kb = resident * uint64_t(::sysconf(_SC_PAGESIZE)) / 1024;
    }
    total += kb * 1024;
    if (kb > 0 && !ending) {
      std::ifstream cmdline(base + "/cmdline");
      const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
      if (args.find("--type=renderer") != std::string::npos) held.rendererHolds = true;
    }
  }
  ::closedir(proc);
  return held;
}

std::string sizeText(uint64_t bytes) {
  double mb = double(bytes) / double(1 << 20);
  if (mb >= 1024) return fmt::format("{:g} GB", std::round(mb / 1024 * 10) / 10);
  return fmt::format("{:.0f} MB", mb);
}

}  // namespace

namespace {
std::mutex stepTimesLock;
GraphicStepTimes stepTimes;
}  // namespace

GraphicStepTimes graphicStepTimes() {
  std::lock_guard g(stepTimesLock);
  return stepTimes;
}

void addGraphicStepTime(double GraphicStepTimes::*step, double seconds) {
  std::lock_guard g(stepTimesLock);
  stepTimes.*step += seconds;
}

// What the browser tells us between calls, written on the pipe's thread.
struct GraphicPage::Events {
  // The browser's error stream, where the script engine says so when it ends
  // a page for want of memory. Read without waiting by whoever needs it now:
  // the engine's words come before the end it reports, so a read after that
  // end has seen them.
  struct Console {
    std::mutex mutex;
    int fd = -1;  // the child's, closed with it
    std::string line;
    bool outOfMemory = false;

    void attach(int errors) {
      std::lock_guard g(mutex);
      fd = errors;
      if (fd < 0) return;
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      // The watch reads it ten times a second: a burst of the browser's logs fits between.
      ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    }
    void detach() {
      std::lock_guard g(mutex);
      fd = -1;
    }
    bool saidOutOfMemory() {
      std::lock_guard g(mutex);
      readLocked();
      return outOfMemory;
    }
    void read() {
      std::lock_guard g(mutex);
      readLocked();
    }

  private:
    bool inConsole = false;  // within a console message of several lines

    static bool startsConsole(std::string_view one) {
      const size_t tag = one.find(']');
      return one.starts_with('[') && tag != std::string_view::npos &&
             one.substr(0, tag).find(":CONSOLE") != std::string_view::npos;
    }
    static bool endsConsole(std::string_view one) {
      return one.find("\", source: ") != std::string_view::npos && one.ends_with(')');
    }
    void readLocked() {
      char chunk[1 << 14];
      while (fd >= 0) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (n == 0) {
          fd = -1;
          break;
        }
        line.append(chunk, size_t(n));
        size_t start = 0;
        for (size_t end; (end = line.find('\n', start)) != std::string::npos; start = end + 1) {
          std::string_view one(line.data() + start, end - start);
          // The page's console is logged here too, in lines of its own: the
          // graphic's words are the editor's, whatever they say.
          if (inConsole || startsConsole(one)) {
            inConsole = !endsConsole(one);
            continue;
          }
          for (std::string_view said :
               {"V8 javascript OOM", "V8 process OOM", "Fatal JavaScript out of memory", "Fatal process out of memory"})
            if (one.find(said) != std::string_view::npos) outOfMemory = true;
        }
        line.erase(0, start);
        // A line without an end is kept only as far as the words looked for.
        if (line.size() > 4096) {
          if (startsConsole(line)) inConsole = true;
          line.erase(0, line.size() - 64);
        }
      }
    }
  };
  std::mutex mutex;
  std::condition_variable changed;
  bool loaded = false;
  bool crashed = false;
  bool overMemory = false;
  uint64_t memoryLimit = 0;
  // The memory watch's looks while a renderer held the page. Its death takes
  // its memory with it before anyone hears of it, so the looks after it are
  // left out: the last one before is what the page held when it ended.
  uint64_t lastMemory = 0;
  uint64_t largestRise = 0;  // between two looks
  Console console;
  int64_t budgetsExpired = 0;
  std::vector<std::string> refused;
  std::string session;
  std::string target;
};

GraphicPage::GraphicPage(const fs::path& folder, int width, int height) : width_(width), height_(height) {
  const auto& web = GraphicResources::web();
  if (!web) throw GraphicResources::unavailable();
  std::error_code ec;
  folder_ = fs::weakly_canonical(folder, ec);
  if (ec) folder_ = folder.lexically_normal();
  scheme_ = std::make_shared<GraphicScheme>(folder_, *web);
  events_ = std::make_shared<Events>();
}

GraphicPage::~GraphicPage() {
  close();
}

const GraphicPage::OfflineRules& GraphicPage::offline() {
  static const OfflineRules rules = [] {
    const std::vector<std::string> patterns{"^https?://", "^wss?://", "^ftp://"};
    OfflineRules r;
    r.identifier = "korvessan-graphics-offline-v1";
    r.text = "[";
    for (size_t i = 0; i < patterns.size(); ++i)
      r.text += (i ? "," : "") + std::string(R"({"trigger":{"url-filter":")") + patterns[i] +
                R"("},"action":{"type":"block"}})";
    r.text += "]";
    // The patterns above, read as the case-blind prefixes they spell.
    r.blocks = [](const std::string& url) {
      if (GraphicScheme::schemeText(url)) return false;
      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
      for (std::string_view prefix : {"http://", "https://", "ws://", "wss://", "ftp://"})
        if (url.size() >= prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), url.begin(), [&](char p, char c) { return p == lower(c); }))
          return true;
      return false;
    };
    return r;
  }();
  return rules;
}

std::optional<fs::path> GraphicPage::browser() {
  if (const char* p = ::getenv("PATH")) {
    std::string path = p;
    for (size_t start = 0; start <= path.size();) {
      size_t end = path.find(':', start);
      if (end == std::string::npos) end = path.size();
      fs::path candidate = fs::path(path.substr(start, end - start)) / "chromium-headless-shell";
      if (!candidate.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
  }
  fs::path packaged = "/usr/lib/chromium/chromium-headless-shell";
  if (::access(packaged.c_str(), X_OK) == 0) return packaged;
  return std::nullopt;
}

pid_t GraphicPage::browserProcess() const {
  return child_ && child_->isRunning() ? child_->pid() : -1;
}

std::string GraphicPage::describe(const JSONValue& details) {
  std::string message;
  if (details.contains("exception") && details["exception"].is_object()) {
    const auto& e = details["exception"];
    if (e.contains("description") && e["description"].is_string()) {
      message = e["description"].get<std::string>();
      // An error's description carries its stack after the first line.
      if (e.value("subtype", std::string()) == "error") message = message.substr(0, message.find('\n'));
    } else if (e.contains("value") && e["value"].is_string()) {
      message = e["value"].get<std::string>();
    } else if (e.contains("value")) {
      message = e["value"].dump();
    }
  }
  if (message.empty()) message = details.value("text", std::string("The graphic's script failed."));
  int64_t line = -1;
  if (details.contains("stackTrace") && details["stackTrace"].contains("callFrames") &&
      details["stackTrace"]["callFrames"].is_array() && !details["stackTrace"]["callFrames"].empty())
    line = details["stackTrace"]["callFrames"][0].value("lineNumber", int64_t(-1));
  else if (details.contains("lineNumber") && details["lineNumber"].is_number_integer())
    line = details["lineNumber"].get<int64_t>();
  if (line + 1 > 0) return "line " + std::to_string(line + 1) + ": " + message;
  return message;
}

void GraphicPage::launch() {
  auto program = browser();
  if (!program)
    throw KorvessanError("graphics_unavailable",
                         "Graphics need the headless browser: sudo apt install chromium-headless-shell.");
  std::string pattern = (KorvessanPaths::temporaryFolder() / "korvessan-graphic-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw KorvessanError("graphics_unavailable", "Couldn't make a folder for the graphics browser.");
  dataFolder_ = pattern;

  int toBrowser[2], fromBrowser[2];
  if (::pipe2(toBrowser, O_CLOEXEC) != 0) throw KorvessanError("graphics_unavailable", "Couldn't reach the browser.");
  if (::pipe2(fromBrowser, O_CLOEXEC) != 0) {
    ::close(toBrowser[0]);
    ::close(toBrowser[1]);
    throw KorvessanError("graphics_unavailable", "Couldn't reach the browser.");
  }
  std::vector<std::string> flags{"--remote-debugging-pipe",
                                 "--user-data-dir=" + dataFolder_.string(),
                                 "--deterministic-mode",
                                 "--hide-scrollbars",
                                 "--mute-audio",
                                 "--no-first-run",
                                 "--font-render-hinting=none"};
  // The request interception covers what the page fetches, not WebRTC's
  // packets, its name lookups or the browser's own traffic. Where the kernel
  // gives no empty network these are all that keep the page offline, so they
  // are always on: WebRTC may only go through a proxy, and the proxy and every
  // name lead nowhere.
  const std::vector<std::string> offlineFlags{"--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
                                              "--webrtc-ip-handling-policy=disable_non_proxied_udp",
                                              "--proxy-server=socks5://127.0.0.1:1",
                                              "--proxy-bypass-list=<-loopback>",
                                              "--host-resolver-rules=MAP * ~NOTFOUND",
                                              "--disable-quic",
                                              "--disable-background-networking",
                                              "--disable-component-update",
                                              "--disable-domain-reliability",
                                              "--disable-sync",
                                              "--no-pings",
                                              "--disable-breakpad",
                                              "--disable-features=MediaRouter,DialMediaRouteProvider,"
                                              "WebRtcHideLocalIpsWithMdns,OptimizationHints,Translate"};
  flags.insert(flags.end(), offlineFlags.begin(), offlineFlags.end());
  if (::geteuid() == 0) flags.push_back("--no-sandbox");
  if (int heap = scriptHeapLimit.load(); heap > 0)
    flags.push_back("--js-flags=--max-old-space-size=" + std::to_string(heap));
  flags.push_back("about:blank");
  ChildLaunch how;
  if (namespacesWork()) {
    how.program = "unshare";
    how.arguments = {"--user", "--net", "--map-current-user", "--", program->string()};
  } else {
    how.program = program->string();
  }
  how.arguments.insert(how.arguments.end(), flags.begin(), flags.end());
  how.passEnvironment = {"FONTCONFIG_FILE", "FONTCONFIG_PATH"};
  how.output = ChildStream::null;
  how.errors = ChildStream::pipe;
  how.descriptors = {toBrowser[0], fromBrowser[1]};
  try {
    child_ = std::make_unique<ChildProcess>(ChildProcesses::launch(how));
  } catch (...) {
    for (int fd : {toBrowser[0], toBrowser[1], fromBrowser[0], fromBrowser[1]}) ::close(fd);
    throw;
  }
  ::close(toBrowser[0]);
  ::close(fromBrowser[1]);
  events_->console.attach(child_->errors());
  watchMemory();

  std::weak_ptr<Events> weakEvents = events_;
  std::weak_ptr<GraphicScheme> weakScheme = scheme_;
  auto selfHolder = std::make_shared<DevToolsPipe*>(nullptr);
  pipe_ = std::make_unique<DevToolsPipe>(
      toBrowser[1], fromBrowser[0],
      [weakEvents, weakScheme, selfHolder](const std::string& method, const JSONValue& params,
                                           const std::string& session) {
        auto events = weakEvents.lock();
        auto scheme = weakScheme.lock();
        DevToolsPipe* pipe = *selfHolder;
        if (!events || !scheme || !pipe) return;
        if (method == "Fetch.requestPaused") {
          std::string id = params.value("requestId", std::string());
          std::string url = params.contains("request") ? params["request"].value("url", std::string()) : "";
          // The page's own origin is answered from its folders; everything else
          // (the internet by the offline rules, and any other scheme) is refused.
          if (auto text = GraphicScheme::schemeText(url); text && !GraphicPage::offline().blocks(url)) {
            auto r = scheme->answer(*text);
            JSONValue headers = JSONValue::array();
            for (const auto& [k, v] : r.headers) headers.push_back({{"name", k}, {"value", v}});
            pipe->send("Fetch.fulfillRequest",
                       {{"requestId", id},
                        {"responseCode", r.status},
                        {"responseHeaders", headers},
                        {"body", text::base64Encoded(std::vector<uint8_t>(r.body.begin(), r.body.end()))}},
                       session);
          } else {
            {
              std::lock_guard g(events->mutex);
              events->refused.push_back(url);
            }
            pipe->send("Fetch.failRequest", {{"requestId", id}, {"errorReason", "BlockedByClient"}}, session);
          }
          return;
        }
        bool crashed = false;
        {
          std::lock_guard g(events->mutex);
          if (method == "Page.loadEventFired") {
            events->loaded = true;
          } else if (method == "Inspector.targetCrashed" ||
                     (method == "Target.targetCrashed" && params.value("targetId", std::string()) == events->target)) {
            crashed = events->crashed = true;
          } else if (method == "Emulation.virtualTimeBudgetExpired") {
            ++events->budgetsExpired;
          }
          events->changed.notify_all();
        }
        // A dead page never answers: the call waiting for it is told of the
        // crash now rather than timing out as a page that stopped answering.
        if (crashed) pipe->close();
      });
  *selfHolder = pipe_.get();
}

// The browser runs under a memory limit of its own: past it the whole group
// is killed, and every call then fails with the limit's sentence.
void GraphicPage::watchMemory() {
  uint64_t limit = memoryLimit.load();
  events_->memoryLimit = limit;
  memoryWatch_ = std::jthread([events = events_, group = child_->pid(), limit](std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any wake;
    while (!stop.stop_requested()) {
      events->console.read();
      const GroupMemory held = groupMemory(group);
      const uint64_t used = held.total;
      const bool over = used > limit;
      {
        std::lock_guard g(events->mutex);
        if (held.rendererHolds && !held.ending) {
          if (events->lastMemory && used > events->lastMemory)
            events->largestRise = std::max(events->largestRise, used - events->lastMemory);
          events->lastMemory = used;
        }
        // Said before the kill: the end it causes is then never taken for a crash.
        if (over) {
          events->overMemory = true;
          events->changed.notify_all();
        }
      }
      if (over) {
        ::kill(-group, SIGKILL);
        return;
      }
      std::unique_lock g(m);
      wake.wait_for(g, stop, milliseconds(100), [] { return false; });
    }
  });
}

uint64_t GraphicPage::memoryUsed() const {
  std::lock_guard g(events_->mutex);
  return events_->lastMemory;
}

// Whether a page that ended died of its memory: the engine said it ran out,
// or the page held, when it ended, within a quarter of its limit (or of its
// largest step of growth) of it, where the kernel's killer or the engine's
// own limits end a renderer before the watch's next look. What it held
// once and let go of says nothing of its end.
bool GraphicPage::endedOfMemory() {
  const bool said = events_->console.saidOutOfMemory();
  std::lock_guard g(events_->mutex);
  const uint64_t limit = events_->memoryLimit;
  if (said || (limit > 0 && events_->lastMemory + std::max(limit / 4, events_->largestRise) >= limit))
    events_->overMemory = true;
  return events_->overMemory;
}

template <class F>
auto GraphicPage::guarded(F&& f) -> decltype(f()) {
  auto overMemory = [&] {
    std::lock_guard g(events_->mutex);
    return events_->overMemory;
  };
  auto memoryError = [&] {
    return KorvessanError("graphic_memory", "The graphic's page used more than " + sizeText(events_->memoryLimit) +
                                                " of memory, so it was stopped; keep fewer or smaller images, "
                                                "canvases and arrays alive at once.");
  };
  if (overMemory()) throw memoryError();
  try {
    return f();
  } catch (const KorvessanError& e) {
    if (overMemory() || (e.code() == "graphic_crashed" && endedOfMemory())) throw memoryError();
    throw;
  }
}

void GraphicPage::needOpen() const {
  if (closed_ || !pipe_) throw closedError;
}

std::string GraphicPage::call(const std::string& body, std::optional<double> limit, const KorvessanError& timeout) {
  needOpen();
  JSONValue answer =
      pipe_->call("Runtime.evaluate",
                  {{"expression", "(async () => { " + body + " })()"}, {"awaitPromise", true}, {"returnByValue", true}},
                  session_, limit ? ms(*limit) : milliseconds(int64_t(24) * 3600 * 1000), timeout);
  if (answer.contains("exceptionDetails")) throw KorvessanError("graphic_threw", describe(answer["exceptionDetails"]));
  const JSONValue& result = answer.contains("result") ? answer["result"] : JSONValue();
  if (!result.is_object() || result.value("type", std::string()) != "string" || !result.contains("value") ||
      !result["value"].is_string())
    throw KorvessanError("graphic_threw", "The graphic's page returned nothing.");
  return result["value"].get<std::string>();
}

GraphicDeclaration GraphicPage::open(const std::map<std::string, std::string>& words, uint32_t seed) {
  return guarded([&]() -> GraphicDeclaration {
    if (closed_) throw closedError;
    if (opened_) throw KorvessanError("graphic_closed", "The graphic's page is already open.");
    opened_ = true;
    std::string runtime = GraphicResources::runtimeSource();
    launch();
    const KorvessanError slow("graphics_unavailable", "The headless browser didn't start within 30 s.");
    pipe_->call("Browser.getVersion", {}, "", seconds(30), slow);
    JSONValue context = pipe_->call("Target.createBrowserContext", {{"disposeOnDetach", true}}, "", seconds(30), slow);
    JSONValue target = pipe_->call("Target.createTarget",
                                   {{"url", "about:blank"},
                                    {"width", width_},
                                    {"height", height_},
                                    {"browserContextId", context.value("browserContextId", std::string())},
                                    {"enableBeginFrameControl", true}},
                                   "", seconds(30), slow);
    {
      std::lock_guard g(events_->mutex);
      events_->target = target.value("targetId", std::string());
    }
    JSONValue attached =
        pipe_->call("Target.attachToTarget", {{"targetId", target.value("targetId", std::string())}, {"flatten", true}},
                    "", seconds(30), slow);
    session_ = attached.value("sessionId", std::string());
    auto setUp = [&](const std::string& method, const JSONValue& params) {
      pipe_->call(method, params, session_, seconds(30), slow);
    };
    setUp("Page.enable", {});
    setUp("Runtime.enable", {});
    setUp("Inspector.enable", {});
    setUp("Emulation.setDeviceMetricsOverride",
          {{"width", width_}, {"height", height_}, {"deviceScaleFactor", 1}, {"mobile", false}});
    setUp("Emulation.setDefaultBackgroundColorOverride", {{"color", {{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}}}});
    // Both scripts are for the page itself, never its frames.
    setUp("Page.addScriptToEvaluateOnNewDocument",
          {{"source", "if (window === window.top) { window.__korvessanSetup = " +
                          GraphicMessages::setup(width_, height_, seed, words) + "; }"}});
    setUp("Page.addScriptToEvaluateOnNewDocument", {{"source", "if (window === window.top) {\n" + runtime + "\n}"}});
    // Every request of the page stops at us; without that the page doesn't open.
    try {
      setUp("Fetch.enable", {{"patterns", JSONValue::array({{{"urlPattern", "*"}}})}});
    } catch (const KorvessanError&) {
      throw KorvessanError("graphics_unavailable", "Couldn't block the network for graphics.");
    }

    const KorvessanError loadLate("graphic_timeout", "The graphic's page didn't load within 10 s.");
    auto deadline = steady_clock::now() + seconds(10);
    JSONValue navigated =
        pipe_->call("Page.navigate", {{"url", std::string(GraphicScheme::origin) + "/graphic/index.html"}}, session_,
                    seconds(10), loadLate);
    auto missingIndex = [&] {
      auto missing = scheme_->missing();
      return std::find(missing.begin(), missing.end(), "index.html") != missing.end();
    };
    if (navigated.contains("errorText") && navigated["errorText"].is_string() &&
        !navigated["errorText"].get<std::string>().empty()) {
      if (missingIndex()) throw KorvessanError("graphic_not_found", "The graphic's folder has no index.html.");
      throw KorvessanError("graphic_load_failed", navigated["errorText"].get<std::string>());
    }
    {
      std::unique_lock g(events_->mutex);
      bool done = events_->changed.wait_until(
          g, deadline, [&] { return events_->loaded || events_->crashed || events_->overMemory; });
      bool crashed = events_->crashed || events_->overMemory;
      g.unlock();
      if (crashed || pipe_->ended()) throw crashedError;
      if (!done) throw loadLate;
    }
    if (missingIndex()) throw KorvessanError("graphic_not_found", "The graphic's folder has no index.html.");
    check();
    std::string declared;
    try {
      declared = call("return JSON.stringify(await window.__korvessan.ready())", 2.0, stopped);
    } catch (const KorvessanError& e) {
      if (e.code() != "graphic_timeout") throw;
      check();
      throw KorvessanError("graphic_not_declared",
                           "index.html never called korvessan.graphic({ duration, words, render }).");
    }
    GraphicDeclaration declaration = GraphicMessages::declaration(declared);
    call("if (document.fonts) await document.fonts.ready; return 'true'", 2.0, stopped);
    // From here the page's clock is ours: timers run only as frames advance it.
    pipe_->call("Emulation.setVirtualTimePolicy", {{"policy", "pause"}}, session_, seconds(2), stopped);
    return declaration;
  });
}

void GraphicPage::setWords(const std::map<std::string, std::string>& words) {
  return guarded([&]() -> void {
    call("window.__korvessan.setWords(" + GraphicMessages::words(words) + "); return 'true'", 2.0, stopped);
  });
}

GraphicReport GraphicPage::reportWithin(double limit, const KorvessanError& timeout) {
  GraphicReport r = GraphicMessages::report(call("return JSON.stringify(window.__korvessan.report())", limit, timeout));
  {
    std::lock_guard g(events_->mutex);
    r.internet.insert(r.internet.end(), events_->refused.begin(), events_->refused.end());
  }
  const auto large = scheme_->tooLarge();
  for (const auto& path : scheme_->missing()) {
    if (std::find(large.begin(), large.end(), path) != large.end())
      r.consoleErrors.push_back("Too large for a graphic (over 64 MB): " + path);
    else
      r.consoleErrors.push_back(path == "lib/gsap.js" ? "GSAP isn't bundled with Korvessan (its license); use anime.js."
                                                      : "Not found: " + path);
  }
  return r;
}

GraphicReport GraphicPage::report() {
  return guarded([&]() -> GraphicReport { return reportWithin(2.0, stopped); });
}

void GraphicPage::checkWithin(std::optional<steady_clock::time_point> deadline, const KorvessanError& late) {
  needOpen();
  {
    std::lock_guard g(events_->mutex);
    if (events_->crashed) throw crashedError;
  }
  if (pipe_->ended()) throw crashedError;
  double limit = 2.0;
  const KorvessanError* timeout = &stopped;
  if (deadline) {
    double left = duration<double>(*deadline - steady_clock::now()).count();
    if (left < limit) {
      limit = std::max(0.0, left);
      timeout = &late;
    }
  }
  GraphicReport r = reportWithin(limit, *timeout);
  if (!r.internet.empty())
    throw KorvessanError("graphic_internet", "Graphics can't use the internet: " + r.internet.front());
  if (!r.errors.empty()) {
    const auto& e = r.errors.front();
    if (e.line >= 1)
      throw KorvessanError("graphic_threw", (e.source.empty() ? "index.html" : e.source) + ":" +
                                                std::to_string(e.line) + ": " + e.message);
    throw KorvessanError("graphic_threw", e.message);
  }
}

void GraphicPage::check() {
  return guarded([&]() -> void { checkWithin(std::nullopt, stopped); });
}

GraphicPage::Frame GraphicPage::frame(double t) {
  return guarded([&]() -> Frame {
    auto start = steady_clock::now();
    needOpen();
    const std::string at = fmt::format("{:.2f}", t);
    const KorvessanError late("graphic_frame_timeout", "The frame at " + at + " s took longer than 2 s to draw.");
    auto deadline = start + seconds(2);
    auto left = [&] { return std::max(0.0, duration<double>(deadline - steady_clock::now()).count()); };
    // Timers and animation of the page move on by the frame's step of its clock.
    double step = std::max(0.0, t - lastTime_) * 1000;
    lastTime_ = t;
    if (step > 0) {
      int64_t expired;
      {
        std::lock_guard g(events_->mutex);
        expired = events_->budgetsExpired;
      }
      pipe_->call("Emulation.setVirtualTimePolicy", {{"policy", "advance"}, {"budget", step}}, session_, ms(left()),
                  late);
      // A page whose clock cannot run out (a fetch still pending) waits no longer than this.
      std::unique_lock g(events_->mutex);
      events_->changed.wait_until(g, std::min(deadline, steady_clock::now() + milliseconds(500)), [&] {
        return events_->budgetsExpired > expired || events_->crashed || events_->overMemory;
      });
    }
    call("return String(await window.__korvessan.frame(" + GraphicMessages::number(t) + "))", left(), late);
    checkWithin(deadline, late);
    addGraphicStepTime(&GraphicStepTimes::draw, duration<double>(steady_clock::now() - start).count());
    GraphicImage image = snapshot(t, at);
    double milliseconds = duration<double, std::milli>(steady_clock::now() - start).count();
    return {std::move(image), milliseconds};
  });
}

GraphicImage GraphicPage::snapshot(double t, const std::string& at) {
  needOpen();
  const KorvessanError late("graphic_snapshot_timeout", "Korvessan couldn’t take the picture of the frame at " + at +
                                                            " s within 10 s; the computer may be busy. Try again.");
  auto begun = steady_clock::now();
  auto deadline = begun + seconds(10);
  double ticks = tickOrigin_ + t * 1000;
  for (;;) {
    // The browser's frame clock only goes forward.
    if (ticks <= lastTicks_) {
      tickOrigin_ += lastTicks_ - ticks + frameInterval_ * 1000;
      ticks = tickOrigin_ + t * 1000;
    }
    lastTicks_ = ticks;
    auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left <= milliseconds(0)) throw late;
    JSONValue r = pipe_->call("HeadlessExperimental.beginFrame",
                              {{"frameTimeTicks", ticks},
                               {"interval", frameInterval_ * 1000},
                               {"noDisplayUpdates", false},
                               {"screenshot", {{"format", "png"}, {"optimizeForSpeed", true}}}},
                              session_, left, late);
    if (r.contains("screenshotData") && r["screenshotData"].is_string()) {
      auto drawn = steady_clock::now();
      addGraphicStepTime(&GraphicStepTimes::screenshot, duration<double>(drawn - begun).count());
      std::string png;
      if (!text::appendBase64Decoded(r["screenshotData"].get<std::string>(), png))
        throw KorvessanError("graphic_snapshot_failed", "Couldn't take the graphic's frame.");
      lastImage_ = GraphicImage::fromPNG(png, width_, height_);
      addGraphicStepTime(&GraphicStepTimes::decode, duration<double>(steady_clock::now() - drawn).count());
      return *lastImage_;
    }
    // Nothing changed since the last picture: it still shows this frame.
    if (lastImage_ && r.contains("hasDamage") && r["hasDamage"].is_boolean() && !r["hasDamage"].get<bool>()) {
      addGraphicStepTime(&GraphicStepTimes::screenshot, duration<double>(steady_clock::now() - begun).count());
      return *lastImage_;
    }
    // A browser still setting up its renderer hands back no picture; a blank
    // or an older one in its place would differ from the frame's own, so the
    // next frame of its clock is asked for until one comes.
    ticks = lastTicks_ + frameInterval_ * 1000;
  }
}

GraphicInspection GraphicPage::inspect() {
  return guarded([&]() -> GraphicInspection {
    return GraphicMessages::inspection(call("return JSON.stringify(window.__korvessan.inspect())", 2.0, stopped));
  });
}

void GraphicPage::close() {
  if (closed_) return;
  closed_ = true;
  if (pipe_) pipe_->close();
  // Stopped before the group is reaped, so it never signals a group id reused.
  if (memoryWatch_.joinable()) {
    memoryWatch_.request_stop();
    memoryWatch_.join();
  }
  events_->console.detach();
  if (child_) {
    // The whole group: the browser's renderers and helpers go with it.
    ChildProcesses::stop(child_->pid(), {{SIGKILL, 10}});
    child_->waitFor(seconds(10));
  }
  pipe_.reset();
  child_.reset();
  if (!dataFolder_.empty()) {
    std::error_code ec;
    fs::remove_all(dataFolder_, ec);
  }
}

}  // namespace korvessan
