/*
 * Keeps one Python child per repository and exchanges JSON lines with it. A request takes the
 * turn, drops the idle stop, launches the child if none runs, writes one line with a fresh id and
 * reads lines until the reply with that id comes; then the idle stop is armed again. The turn
 * lasts for a whole start or request, while lock_ covers just the access to the fields, so stop
 * and isRunning need not wait for a reply. Time limits work by signalling the child: its output
 * then ends and the blocked read returns.
 */
#include "media/index/LocalVisionHelper.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/footage/ErrorTail.hpp"
#include "media/footage/LineReader.hpp"
#include "media/footage/ProcessorBlas.hpp"
#include "media/index/VisionHelper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace korvessan {

namespace fs = std::filesystem;

namespace detail {

// Runs `fire` once after `seconds` on `clock`, on a thread of its own,
// unless cancelled first. CLOCK_MONOTONIC stands still while the machine
// sleeps; CLOCK_BOOTTIME runs on.
class ClockTimer {
public:
  // The one-shot form wraps its action in one that answers false, which ends the thread's loop
  // after the first run.
  ClockTimer(clockid_t clock, double seconds, std::function<void()> fire)
      : ClockTimer(clock, seconds, false, [fire = std::move(fire)] {
          fire();
          return false;
        }) {}
  // With `repeating`, `fire` is asked again each `seconds` for as long as it
  // answers true.
  ClockTimer(clockid_t clock, double seconds, bool repeating, std::function<bool()> fire)
      : state_(std::make_shared<State>()) {
    // The timer descriptor tells the thread that time is up, the event descriptor that it was
    // cancelled, so one poll can wait for both.
    state_->timer = ::timerfd_create(clock, TFD_CLOEXEC);
    state_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    itimerspec when{};
    double whole = std::floor(std::max(seconds, 0.0));
    when.it_value.tv_sec = time_t(whole);
    // The fraction becomes nanoseconds: 2.5 seconds gives tv_sec 2 and tv_nsec 500000000. Negative
    // times count as zero.
    when.it_value.tv_nsec = long((std::max(seconds, 0.0) - whole) * 1e9);
    // A zero time would disarm the timer: fire at once instead.
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
    if (repeating) when.it_interval = when.it_value;
    ::timerfd_settime(state_->timer, 0, &when, nullptr);
    // The thread is detached and shares the state, so the descriptors stay open until both the
    // thread and the timer object have let go of them. It also means that an action can cancel or
    // destroy its own timer without waiting for itself.
    std::thread([state = state_, fire = std::move(fire)] {
      for (;;) {
        pollfd fds[2] = {{state->timer, POLLIN, 0}, {state->wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
          if (errno == EINTR) continue;
          return;
        }
        if (state->cancelled || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        uint64_t expirations = 0;
        // Reading clears the expiry; without it a repeating timer would find the descriptor still
        // readable and fire again at once. Periods that pass while the action runs are merged into
        // one expiry.
        [[maybe_unused]] ssize_t n = ::read(state->timer, &expirations, sizeof expirations);
        if (state->cancelled || !fire()) return;
      }
    }).detach();
  }
  // A timer held in a local variable is thus also cancelled when an exception leaves its scope.
  ~ClockTimer() { cancel(); }
  ClockTimer(const ClockTimer&) = delete;
  ClockTimer& operator=(const ClockTimer&) = delete;

  // Wakes the thread but doesn't wait for it: an action that has already begun runs to its end.
  // Later calls do nothing, since the first exchange has set the flag.
  void cancel() {
    if (state_->cancelled.exchange(true)) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(state_->wake, &one, sizeof one);
  }

private:
  struct State {
    int timer = -1;
    int wake = -1;
    std::atomic<bool> cancelled{false};
    ~State() {
      if (timer >= 0) ::close(timer);
      if (wake >= 0) ::close(wake);
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace detail

namespace {

using detail::ClockTimer;

KorvessanError cancelled() {
  return KorvessanError("cancelled", "Looking at the footage was cancelled.");
}

KorvessanError failed(const std::string& message) {
  return KorvessanError("vision_helper_failed", message);
}

// The processor time `pid` has used, all its threads together, in seconds;
// none once it has ended.
std::optional<double> processorSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The program's name stands in parentheses and may itself hold spaces or parentheses, so the
  // fields are counted from the last closing one.
  const size_t after = line.rfind(')');
  if (after == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(after + 2));
  std::string skipped;
  // After the name comes field 3. Skipping fields 3 to 13, eleven in all, leaves user and system
  // time, fields 14 and 15, next in line. They count clock ticks: 150 and 50 at 100 ticks a second
  // make 2.0 seconds.
  for (int i = 3; i < 14; ++i) fields >> skipped;  // state through cmajflt
  unsigned long long user = 0, system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

double bootSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Writes all of `bytes`; a child that has gone gives EPIPE, never a SIGPIPE
// that would end this process. The errno of a failure, else 0.
int writeAll(int fd, std::string_view bytes) {
  sigset_t pipeOnly, saved;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  // The signal is blocked for this thread alone, so the rest of the process keeps its own handling
  // of it.
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &saved);
  int error = 0;
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A write may be interrupted or take just part of the bytes; the loop goes on from where it
    // got to.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    written += size_t(n);
  }
  if (error == EPIPE) {
    timespec none{0, 0};
    // The failed write left a SIGPIPE pending. It is taken here with a zero wait, because
    // restoring the old mask first would deliver it.
    while (sigtimedwait(&pipeOnly, nullptr, &none) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return error;
}

// Gives none for text that isn't JSON and for JSON that isn't an object, such as 42 or a list, so
// that callers can pass over stray output without handling exceptions.
std::optional<JSONValue> object(const std::string& line) {
  try {
    JSONValue v = json::parse(line);
    if (v.is_object()) return v;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

struct Registry {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<LocalVisionHelper>> helpers;
};

Registry& registry() {
  static Registry* r = new Registry;  // lives for the whole process, children and all
  return *r;
}

}  // namespace

// Holds the child for one start or request; overlapping ones queue here.
class LocalVisionHelper::Turn {
public:
  Turn(LocalVisionHelper& helper, std::stop_token stop) : helper_(helper) {
    std::unique_lock guard(helper_.lock_);
    // The wait answers false only if a stop is requested while another holder still has the turn.
    // The constructor then throws before setting inTurn_, and as no destructor runs, that holder's
    // turn is left alone. With the child free, the turn is taken even if a stop has been
    // requested.
    if (!helper_.turns_.wait(guard, stop, [&] { return !helper_.inTurn_; })) throw cancelled();
    helper_.inTurn_ = true;
  }
  ~Turn() {
    {
      std::lock_guard guard(helper_.lock_);
      helper_.inTurn_ = false;
    }
    helper_.turns_.notify_all();
  }

private:
  LocalVisionHelper& helper_;
};

std::shared_ptr<LocalVisionHelper> LocalVisionHelper::shared(const std::string& repo) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  // Looking up a new repository inserts an empty pointer, filled under the same lock, so that two
  // first callers get the same helper.
  auto& helper = r.helpers[repo];
  if (!helper) helper = std::make_shared<LocalVisionHelper>(repo);
  return helper;
}

LocalVisionHelper::LocalVisionHelper(std::string repo, std::optional<fs::path> python, std::optional<fs::path> script)
    : repo_(std::move(repo)), python_(std::move(python)), script_(std::move(script)), lastUse_(bootSeconds()) {}

LocalVisionHelper::~LocalVisionHelper() {
  // A unique_lock is needed, as stopLocked releases and retakes it.
  std::unique_lock guard(lock_);
  if (idle_) idle_->cancel();
  stopLocked(guard);
}

// A child that is already running keeps the paths and environment it was launched with; new ones
// count from the next launch. The environment is replaced as a whole, not merged. The timeout is
// read afresh by each request.
void LocalVisionHelper::configure(std::optional<fs::path> python, std::optional<fs::path> script,
                                  std::optional<double> idleSeconds, std::map<std::string, std::string> environment,
                                  std::optional<double> timeout) {
  std::lock_guard guard(lock_);
  python_ = std::move(python);
  script_ = std::move(script);
  environment_ = std::move(environment);
  if (idleSeconds) idleSeconds_ = *idleSeconds;
  if (timeout) timeoutSeconds_ = *timeout;
}

bool LocalVisionHelper::isRunning() const {
  std::lock_guard guard(lock_);
  return process_ && process_->isRunning();
}

// The interpreter's -B keeps it from writing bytecode files, and -u leaves its output unbuffered,
// so that a reply line isn't held back.
std::vector<std::string> LocalVisionHelper::arguments(const fs::path& script, const std::string& repo) {
  return {"-B", "-u", script.string(), "--model", repo, "--max-tokens", "160"};
}

// For callers without a turn. send already holds one and calls startHeld directly; calling this
// from there would wait for itself forever.
void LocalVisionHelper::start(std::stop_token stop) {
  Turn turn(*this, stop);
  startHeld(stop);
}

// Needs the turn, but not lock_, which it takes in short stretches, so that the long wait for the
// model leaves the fields reachable. Returns at once when a running child is in place.
void LocalVisionHelper::startHeld(std::stop_token stop) {
  std::optional<fs::path> python, script;
  std::map<std::string, std::string> extra;
  {
    std::lock_guard guard(lock_);
    if (process_ && process_->isRunning() && reader_) return;
    python = python_;
    script = script_;
    extra = environment_;
  }
  if (!python) python = VisionHelper::python();
  if (!python) throw KorvessanError("mlx_vlm_missing", std::string(VisionHelper::notInstalled));
  if (!script) script = VisionHelper::script();
  if (!script)
    throw KorvessanError("vision_helper_missing", "Korvessan's vision helper (describe.py) is missing from the app.");

  std::map<std::string, std::string> own = {
      {"PYTHONUNBUFFERED", "1"}, {"HF_HUB_DISABLE_PROGRESS_BARS", "1"}, {"TOKENIZERS_PARALLELISM", "false"}};
  // Configured variables come last and so win over the three defaults above.
  for (auto& [k, v] : extra) own[k] = v;
  ProcessorBlas::preferSystemLibrary(own);
  ChildLaunch how;
  how.program = python->string();
  how.arguments = arguments(*script, repo_);
  how.environment = VisionHelper::interpreterEnvironment(own);
  how.exactEnvironment = true;
  how.input = ChildStream::pipe;
  how.output = ChildStream::pipe;
  how.errors = ChildStream::pipe;

  auto tail = std::make_shared<ErrorTail>();
  {
    std::lock_guard guard(lock_);
    errors_ = tail;
  }
  auto child = std::make_shared<ChildProcess>(ChildProcesses::launch(how));
  // An empty chunk marks the end of standard error, which the failure paths wait for before they
  // read the last message.
  auto errorPipe = std::make_shared<PipeThread>(child->errors(), [tail](std::string_view bytes) {
    if (bytes.empty())
      tail->end();
    else
      tail->append(bytes);
  });
  auto reader = std::make_shared<LineReader>(child->output());
  // Our own copy of the input's end, so that closing it is ours to decide.
  std::shared_ptr<int> input(new int(::fcntl(child->input(), F_DUPFD_CLOEXEC, 0)), [](int* fd) {
    if (*fd >= 0) ::close(*fd);
    delete fd;
  });
  // With this end closed, the copy above is the one left here. The child sees its input end once
  // input_ and the copies of that pointer are gone.
  child->closeInput();
  {
    std::lock_guard guard(lock_);
    process_ = child;
    input_ = input;
    reader_ = reader;
    errorPipe_ = errorPipe;
  }

  // Marking the tail as stopped before the signal lets the failure message below tell a load that
  // ran out of time from a child that ended by itself.
  ClockTimer load(CLOCK_MONOTONIC, 600, [tail, child] {
    tail->setStopped();
    child->signal(SIGTERM);
  });
  std::optional<std::string> line;
  {
    std::stop_callback onStop(stop, [child] { child->signal(SIGTERM); });
    line = reader->next();
  }
  // Checked before the line is looked at, so a stop wins even over a ready line that came in
  // meanwhile.
  if (stop.stop_requested()) {
    load.cancel();
    throw cancelled();
  }
  std::optional<JSONValue> first = line ? object(*line) : std::nullopt;
  if (first && json::member(*first, "ready").is_boolean() && json::member(*first, "ready").get<bool>()) {
    load.cancel();
    return;
  }
  // Stopped first, so that its last words on standard error have all come in.
  this->stop();
  load.cancel();
  std::string reason;
  // The child's own error line is the best reason. Failing that, the last words on standard error
  // are used, and failing those, one of the fixed sentences.
  if (first && json::member(*first, "error").is_string()) {
    reason = json::member(*first, "error").get<std::string>();
  } else {
    tail->waitEnded(std::chrono::seconds(2));
    reason = tail->last();
  }
  if (reason.empty())
    reason = tail->stopped() ? "It didn’t finish loading in 10 minutes." : "It stopped before it was ready.";
  ChildProcesses::failed("The vision helper (mlx-vlm, " + repo_ + ")", child.get(), reason);
  throw failed("mlx-vlm couldn’t load " + repo_ + ". " + reason);
}

// Ends a request. busy_ and lastUse_ are set first, as idleFired judges by them, and lock_ is
// released before scheduleStop, which takes the same non-recursive lock.
void LocalVisionHelper::closeRequest() {
  {
    std::lock_guard guard(lock_);
    busy_ = false;
    lastUse_ = bootSeconds();
  }
  scheduleStop();
}

JSONValue LocalVisionHelper::send(JSONValue request, std::stop_token stop) {
  Turn turn(*this, stop);
  {
    std::lock_guard guard(lock_);
    if (idle_) idle_->cancel();
    idle_.reset();
  }
  startHeld(stop);

  std::shared_ptr<int> input;
  std::shared_ptr<LineReader> reader;
  std::shared_ptr<ChildProcess> child;
  std::shared_ptr<ErrorTail> tail;
  int64_t id = 0;
  double timeout = 0;
  {
    std::lock_guard guard(lock_);
    if (!input_ || !reader_ || !process_) throw failed("The vision helper isn't running.");
    busy_ = true;
    // The number keeps growing across restarts of the child, so no two requests of this helper
    // share one.
    id = ++nextID_;
    input = input_;
    reader = reader_;
    child = process_;
    tail = errors_;
    timeout = timeoutSeconds_;
  }
  request["id"] = id;
  std::string line = json::dump(request) + "\n";
  if (int error = writeAll(*input, line)) {
    closeRequest();
    throw KorvessanError("write_failed",
                         std::string("Couldn’t write to the vision helper: ") + std::strerror(error) + ".");
  }
  // Drops this request's copy, so that a stop during the wait really closes the child's input.
  input.reset();

  // The limit follows the work: a helper still drawing on the processor
  // when it comes (a busy machine gives it a share of a core) is given
  // another, up to four more; one that used next to none meanwhile is
  // waiting on nothing and is stopped.
  auto last = std::make_shared<std::optional<double>>(processorSeconds(child->pid()));
  auto turns = std::make_shared<int>(0);
  ClockTimer limit(CLOCK_BOOTTIME, timeout, true, [child, last, turns, timeout] {
    const std::optional<double> now = processorSeconds(child->pid());
    // Compares with the reading of the previous period. With a timeout of 180 seconds, at least
    // 1.8 seconds of processor time count as work; the floor of 0.05 matters for timeouts below 5
    // seconds. The fifth expiry stops the child regardless, so 180 seconds can stretch to 900. A
    // missing reading counts as not working.
    const bool working = now && *last && *now - **last >= std::max(0.05, timeout * 0.01);
    *last = now;
    if (working && ++*turns <= 4) return true;
    child->signal(SIGTERM);
    return false;
  });
  for (;;) {
    std::optional<std::string> got = reader->next();
    if (stop.stop_requested()) {
      limit.cancel();
      // The child is left running with its model loaded. A reply that still comes is passed over
      // by the next request because of its id.
      closeRequest();
      throw cancelled();
    }
    if (!got) {
      // The output has ended; what it said last on standard error may still be on its way.
      if (tail) tail->waitEnded(std::chrono::seconds(2));
      std::string reason = tail ? tail->last() : "";
      if (reason.empty()) reason = "It stopped answering.";
      ChildProcesses::failed("The vision helper (mlx-vlm)", child.get(), reason);
      // The parameter named stop hides the method, hence the explicit this.
      this->stop();
      limit.cancel();
      closeRequest();
      throw failed("The vision helper stopped. " + reason);
    }
    std::optional<JSONValue> reply = object(*got);
    if (!reply) continue;
    std::optional<int64_t> replyID = json::asInt(json::member(*reply, "id"));
    // Lines that aren't objects, have no id or carry another id are skipped. If request 4 was
    // cancelled, request 5 may first read the reply to 4 and must not take it for its own.
    if (!replyID || *replyID != id) continue;
    limit.cancel();
    closeRequest();
    if (const JSONValue& error = json::member(*reply, "error"); error.is_string())
      throw failed(error.get<std::string>());
    return *reply;
  }
}

std::string LocalVisionHelper::ask(const std::vector<fs::path>& images, const std::string& prompt, int64_t maxTokens,
                                   std::stop_token stop) {
  JSONValue paths = JSONValue::array();
  for (const fs::path& image : images) paths.push_back(image.string());
  JSONValue reply =
      send(JSONValue{{"images", std::move(paths)}, {"max_tokens", maxTokens}, {"prompt", prompt}}, std::move(stop));
  const JSONValue& text = json::member(reply, "text");
  return text.is_string() ? text.get<std::string>() : std::string();
}

std::vector<std::string> LocalVisionHelper::askBatch(const std::vector<std::pair<fs::path, std::string>>& pairs,
                                                     int64_t maxTokens, std::stop_token stop) {
  JSONValue batch = JSONValue::array();
  for (const auto& [image, prompt] : pairs)
    batch.push_back(JSONValue{{"images", JSONValue::array({image.string()})}, {"prompt", prompt}});
  JSONValue reply = send(JSONValue{{"batch", std::move(batch)}, {"max_tokens", maxTokens}}, std::move(stop));
  const JSONValue& texts = json::member(reply, "texts");
  // Texts are matched to pairs by position alone, so a different count would attach answers to the
  // wrong images. A text that isn't a string becomes an empty one below, which keeps the
  // positions.
  if (!texts.is_array() || texts.size() != pairs.size())
    throw failed("The vision helper answered a batch with the wrong number of lines.");
  std::vector<std::string> out;
  for (const JSONValue& text : texts) out.push_back(text.is_string() ? text.get<std::string>() : std::string());
  return out;
}

void LocalVisionHelper::scheduleStop() {
  std::lock_guard guard(lock_);
  if (idle_) idle_->cancel();
  // Cancelling can't call back a timer whose action has begun. The number can: if timer 1 is
  // already waiting for the lock when timer 2 is armed, idleFired gets 1, finds 2 and returns.
  uint64_t generation = ++idleGeneration_;
  std::weak_ptr<LocalVisionHelper> weak = weak_from_this();
  idle_ = std::make_shared<ClockTimer>(CLOCK_BOOTTIME, idleSeconds_, [weak, generation] {
    if (auto self = weak.lock()) self->idleFired(generation);
  });
}

void LocalVisionHelper::idleFired(uint64_t generation) {
  std::unique_lock guard(lock_);
  if (generation != idleGeneration_) return;
  // A later request re-arms it; a busy one is never cut short.
  if (busy_ || bootSeconds() - lastUse_ < idleSeconds_ - 0.5) return;
  stopLocked(guard);
}

void LocalVisionHelper::stop() {
  std::unique_lock guard(lock_);
  stopLocked(guard);
}

// Enter with the lock held; it is held again on return but was released in between, so fields read
// earlier may have changed. The members are emptied first, so others see no child at once, and a
// second stop finds nothing to do.
void LocalVisionHelper::stopLocked(std::unique_lock<std::mutex>& guard) {
  std::shared_ptr<int> input = std::move(input_);
  std::shared_ptr<ChildProcess> process = std::move(process_);
  std::shared_ptr<LineReader> reader = std::move(reader_);
  input_.reset();
  process_.reset();
  reader_.reset();
  if (input) writeAll(*input, quitLine);
  if (process && process->isRunning()) process->signal(SIGTERM);
  // The reader's thread is joined outside the lock.
  guard.unlock();
  // The input goes first, so that its end can reach the child before the reader is let go.
  input.reset();
  reader.reset();
  guard.lock();
}

}  // namespace korvessan
