#include "media/render/RenderWorker.hpp"

#include "core/KorvessanError.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/Shortage.hpp"
#include "core/support/ThreadRoom.hpp"
#include "media/render/SharedFrames.hpp"
#include "media/render/WorkerModel.hpp"
#include "media/render/shaders/ShaderEffect.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

namespace korvessan {

namespace fs = std::filesystem;

namespace WorkerWire {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool write(int fd, const JSONValue& header, std::string_view bytes) {
  JSONValue head = header;
  head["bytes"] = bytes.size();
  std::string text = json::dump(head);
  text.push_back('\n');
  // A worker that is gone must not take this process with it: SIGPIPE is
  // blocked on this thread while writing and a pending one consumed.
  sigset_t pipeOnly, old;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  bool ok = true;
  for (std::string_view part : {std::string_view(text), bytes}) {
    size_t done = 0;
    while (ok && done < part.size()) {
      ssize_t n = ::write(fd, part.data() + done, part.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        if (errno == EPIPE) {
          timespec zero{0, 0};
          while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
          }
        }
      } else {
        done += static_cast<size_t>(n);
      }
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

namespace {

// Waits for `fd` to be readable until `deadline`, calling `tick` between
// short waits. False at the deadline.
bool waitReadable(int fd, double deadline, const std::function<void()>& tick) {
  for (;;) {
    double left = deadline - now();
    if (left <= 0) return false;
    int slice = std::isinf(left) ? 100 : static_cast<int>(std::min(100.0, std::ceil(left * 1000)));
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, slice);
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return true;  // the read reports it
    if (tick) tick();
  }
}

}  // namespace

std::optional<Message> readWatched(int fd, std::string& buffer, double deadline, const std::function<void()>& tick,
                                   std::vector<uint8_t>* into) {
  auto fill = [&]() -> bool {
    if (!waitReadable(fd, deadline, tick)) throw KorvessanError("frame_stuck", "The frame didn’t render in time.");
    char chunk[1 << 16];
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
  };
  size_t newline;
  while ((newline = buffer.find('\n')) == std::string::npos)
    if (!fill()) return std::nullopt;
  Message message;
  message.header = json::parse(std::string_view(buffer).substr(0, newline));
  buffer.erase(0, newline + 1);
  size_t bytes = json::asInt(json::member(message.header, "bytes")).value_or(0);
  // The bytes (a whole picture, often) are read straight into their place;
  // room grows as they come, so a wrong count cannot ask for it all at once.
  size_t have = std::min(buffer.size(), bytes);
  auto readInto = [&](auto& out) -> bool {
    using Byte = std::remove_reference_t<decltype(out[0])>;
    out.assign(reinterpret_cast<const Byte*>(buffer.data()), reinterpret_cast<const Byte*>(buffer.data()) + have);
    buffer.erase(0, have);
    while (have < bytes) {
      if (out.size() == have) out.resize(std::min(bytes, have + (size_t{16} << 20)));
      if (!waitReadable(fd, deadline, tick)) throw KorvessanError("frame_stuck", "The frame didn’t render in time.");
      ssize_t n = ::read(fd, out.data() + have, out.size() - have);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return false;
      have += static_cast<size_t>(n);
    }
    return true;
  };
  if (!(into ? readInto(*into) : readInto(message.bytes))) return std::nullopt;
  return message;
}

std::optional<Message> read(int fd, std::string& buffer, double deadline) {
  return readWatched(fd, buffer, deadline, nullptr);
}

}  // namespace WorkerWire

namespace {

std::mutex programLock;
fs::path programOverride;

int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// A worker that ended before it said which renderer it has: killed, or
// short of a thread it couldn't start, as often as broken.
KorvessanError stoppedBeforeHello() {
  return KorvessanError("render_failed", "The renderer stopped before it started.");
}

// A worker the system had no task for: the shortage it is, said as the
// worker's own shortage of threads is.
KorvessanError shortOfTasks() {
  return Shortage::ofThreadsFor("the render worker", std::make_error_code(std::errc::resource_unavailable_try_again));
}

int64_t residentBytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  int64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * ::sysconf(_SC_PAGESIZE);
}

}  // namespace

struct RenderWorker::Child {
  ChildProcess process;
  std::string buffer;
  std::string renderer;
  uint64_t loadedSerial = 0;
  int64_t residentLimit = 0;
  // How many stalled shaders the worker has been told of.
  uint64_t stalledSeen = 0;
  // Pictures come through the worker's shared file while it is open.
  SharedFrameReader shared;
  // How it was started, as a worker lent to another compares it.
  std::string launched;
  // The limits on threads it was started under, which its pools were sized by.
  std::string limits;

  ~Child() {
    if (process.isRunning()) ChildProcesses::stop(process.pid(), StopSteps{{SIGKILL, 2.0}});
    process.wait();
  }
};

fs::path RenderWorker::defaultProgram() {
  {
    std::lock_guard guard(programLock);
    if (!programOverride.empty()) return programOverride;
  }
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return "korvessan";
  if (self.filename() == "korvessan") return self;
  return self.parent_path() / "korvessan";
}

void RenderWorker::setDefaultProgram(const fs::path& program) {
  std::lock_guard guard(programLock);
  programOverride = program;
}

namespace {

// Every worker object of the process, for stopStale; never freed.
struct Workers {
  std::mutex lock;
  std::set<RenderWorker*> all;
};
Workers& workers() {
  static auto* each = new Workers;
  return *each;
}

[[maybe_unused]] const bool givesBack = [] {
  ThreadRoom::addGiver(&RenderWorker::stopStale);
  return true;
}();

}  // namespace

RenderWorker::RenderWorker() : RenderWorker(Options{}) {}
RenderWorker::RenderWorker(Options options) : options_(std::move(options)) {
  std::lock_guard guard(workers().lock);
  workers().all.insert(this);
}
RenderWorker::~RenderWorker() {
  std::lock_guard guard(workers().lock);
  workers().all.erase(this);
}

std::string RenderWorker::renderer() const {
  std::lock_guard guard(lock_);
  return child_ ? child_->renderer : std::string();
}

std::optional<pid_t> RenderWorker::pid() const {
  std::lock_guard guard(lock_);
  if (!child_) return std::nullopt;
  return child_->process.pid();
}

bool RenderWorker::sharesPictures() const {
  std::lock_guard guard(lock_);
  return child_ && child_->shared.isOpen();
}

void RenderWorker::stop() {
  std::lock_guard guard(lock_);
  child_.reset();
}

void RenderWorker::start(double limitSeconds) {
  std::lock_guard guard(lock_);
  startHeld(limitSeconds, nullptr);
}

// A worker whose only job was to say which renderer there is (GPUProbe)
// waits here for the process's first real one: each start loads the tools
// and the renderer again, a tenth of a second of processor time and more.
struct RenderWorker::Lent {
  std::mutex lock;
  std::unique_ptr<Child> child;
};

RenderWorker::Lent& RenderWorker::lent() {
  // Never destroyed: one still here at exit ends on its closed pipe, after
  // the statics its own stopping would use may be gone.
  static Lent* slot = new Lent;
  return *slot;
}

void RenderWorker::lendToNext() {
  std::unique_ptr<Child> child;
  {
    std::lock_guard guard(lock_);
    child = std::move(child_);
  }
  if (!child || !child->process.isRunning()) return;
  std::unique_ptr<Child> earlier;
  Lent& slot = lent();
  std::lock_guard guard(slot.lock);
  earlier = std::move(slot.child);
  slot.child = std::move(child);
}

void RenderWorker::stopStale() {
  const std::string limits = ThreadRoom::limits();
  std::vector<std::unique_ptr<Child>> stale;
  {
    std::lock_guard guard(workers().lock);
    for (RenderWorker* worker : workers().all) {
      // One drawing now is no idle one: it is begun again at its next request.
      std::unique_lock own(worker->lock_, std::try_to_lock);
      if (own && worker->child_ && worker->child_->limits != limits) stale.push_back(std::move(worker->child_));
    }
  }
  {
    Lent& slot = lent();
    std::lock_guard guard(slot.lock);
    if (slot.child && slot.child->limits != limits) stale.push_back(std::move(slot.child));
  }
  // Stopped here, outside every lock.
  stale.clear();
}

void RenderWorker::startHeld(double limitSeconds, const std::function<void()>& tick) {
  // A worker started under other limits on threads than hold now is
  // replaced: its pools (the renderer's above all, which never shrinks) were
  // sized by a room there no longer is.
  const std::string limits = ThreadRoom::limits();
  if (child_ && child_->process.isRunning() && child_->limits == limits) return;
  child_.reset();
  ChildLaunch how;
  how.program = (options_.program.empty() ? defaultProgram() : options_.program).string();
  how.arguments = options_.arguments;
  // Mesa's and the EGL loader's own settings reach the worker; nothing else of ours.
  how.passEnvironment = {"LP_NUM_THREADS",
                         "OPENBLAS_NUM_THREADS",
                         "OMP_NUM_THREADS",
                         "GALLIUM_DRIVER",
                         "LIBGL_ALWAYS_SOFTWARE",
                         "LIBGL_DRIVERS_PATH",
                         "MESA_LOADER_DRIVER_OVERRIDE",
                         "MESA_GL_VERSION_OVERRIDE",
                         "MESA_GLES_VERSION_OVERRIDE",
                         "EGL_PLATFORM",
                         "EGL_LOG_LEVEL",
                         "__EGL_VENDOR_LIBRARY_FILENAMES",
                         "__EGL_VENDOR_LIBRARY_DIRS"};
  how.environment = options_.environment;
  // llvmpipe counts every processor of the machine; it draws on as many
  // threads as this process may run on, unless told otherwise, and on no
  // more than a twelfth of what a limit on the user's threads leaves (it keeps
  // a second thread of its own for each). Under such a limit the BLAS and
  // OpenMP pools the worker's libraries start, one thread a processor
  // otherwise, start none beside the caller's: a thread they can't start
  // ends the worker.
  const auto given = [&](const char* name) { return how.environment.count(name) || std::getenv(name); };
  if (!given("LP_NUM_THREADS"))
    how.environment["LP_NUM_THREADS"] = std::to_string(ThreadRoom::share(size_t(usableCores()), 12));
  if (ThreadRoom::left() || Shortage::addressSpaceLimited())
    for (const char* pool : {"OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS"})
      if (!given(pool)) how.environment[pool] = "1";
  how.input = ChildStream::pipe;
  how.output = ChildStream::pipe;
  how.errors = ChildStream::null;
  std::string launched = how.program + '\0' + (options_.sharedPictures ? "shared" : "piped");
  for (const auto& argument : how.arguments) launched += '\0' + argument;
  for (const auto& [name, value] : how.environment) launched += '\0' + name + '=' + value;
  for (const auto& name : how.passEnvironment)
    if (const char* value = std::getenv(name.c_str())) launched += '\0' + name + ':' + value;
  {
    std::unique_ptr<Child> taken;
    {
      Lent& slot = lent();
      std::lock_guard lentGuard(slot.lock);
      if (slot.child && slot.child->launched == launched) taken = std::move(slot.child);
    }
    if (taken && taken->process.isRunning() && taken->limits == limits) {
      taken->residentLimit = options_.residentLimit.value_or(SharedSettings::renderWorkerMemoryLimit());
      child_ = std::move(taken);
      return;
    }
  }
  // A worker that ends without a word while its control groups refused
  // tasks met their limit, whichever of its threads it was.
  const std::uint64_t refusedBefore = ThreadRoom::groupRefusals();
  std::unique_ptr<Child> child;
  try {
    child.reset(new Child{ChildProcesses::launch(how), {}, {}, 0});
  } catch (const ChildProcesses::LaunchShortage& e) {
    if (e.systemError == ENOMEM) throw Shortage::ofMemory();
    if (e.systemError == EAGAIN) throw shortOfTasks();
    throw;
  }
  child->launched = std::move(launched);
  child->limits = limits;
  // Pictures come back through this pipe: a larger one takes them in fewer
  // reads and wakes. The system's own size stays when it refuses.
  ::fcntl(child->process.output(), F_SETPIPE_SZ, 1 << 20);
  double deadline = WorkerWire::now() + limitSeconds;
  std::optional<WorkerWire::Message> hello;
  try {
    hello = WorkerWire::readWatched(child->process.output(), child->buffer, deadline, tick);
  } catch (...) {
    child.reset();  // killed on the way out
    throw;
  }
  // The worker takes this process's limit on its address space with it; one
  // that can't load its libraries or start its threads within it ends.
  if (!hello) {
    if (Shortage::addressSpaceLimited()) throw Shortage::ofMemory();
    if (ThreadRoom::groupRefusals() != refusedBefore) throw shortOfTasks();
    throw stoppedBeforeHello();
  }
  if (const JSONValue& error = json::member(hello->header, "error"); error.is_object())
    throw KorvessanError(json::asString(json::member(error, "code")).value_or("render_failed"),
                         json::asString(json::member(error, "message")).value_or("The renderer failed."));
  child->renderer = json::asString(json::member(hello->header, "renderer")).value_or("");
  // Pictures come through the worker's shared file once it is found to be
  // the one the worker named; through the pipe otherwise.
  if (options_.sharedPictures)
    if (auto fd = json::asInt(json::member(hello->header, "sharedFd")))
      child->shared.open(child->process.pid(), static_cast<int>(*fd),
                         static_cast<uint64_t>(json::asInt(json::member(hello->header, "sharedInode")).value_or(0)));
  child->residentLimit = options_.residentLimit.value_or(SharedSettings::renderWorkerMemoryLimit());
  child_ = std::move(child);
}

WorkerWire::Message RenderWorker::draw(const CompiledSequence& compiled, const MediaTime& time,
                                       const JSONValue& request, double limitSeconds, const std::stop_token& stop,
                                       std::vector<uint8_t>* into) {
  const int64_t asked = generation_.load();
  auto cancelled = [&] { return generation_.load() != asked || stop.stop_requested(); };
  const KorvessanError cancel("cancelled", "The frame was cancelled.");
  double deadline = WorkerWire::now() + limitSeconds;
  // As at its start: a worker that ends on the frame while its control
  // groups refused tasks met their limit, whichever of its threads it was.
  const std::uint64_t refusedBefore = ThreadRoom::groupRefusals();
  // A worker found dead (killed or crashed since the last request) is
  // replaced once; one that dies on this very request fails it.
  for (int attempt = 0;; ++attempt) {
    if (cancelled()) throw cancel;
    // Held from the worker's start to its answer: a worker begun for this
    // frame is never given back (as one begun under other limits) from
    // under it before it is asked.
    std::lock_guard guard(lock_);
    startHeld(std::max(0.0, deadline - WorkerWire::now()), [&] {
      if (stop.stop_requested()) throw cancel;
    });
    if (cancelled()) throw cancel;
    pid_t pid = child_->process.pid();
    auto watch = [&, pid, limit = child_->residentLimit] {
      if (stop.stop_requested()) throw cancel;
      if (residentBytes(pid) > limit)
        throw KorvessanError("render_failed", "The renderer used more memory than it may and was stopped.");
    };
    try {
      bool sent = true;
      // Shaders that stalled a worker are drawn as failed compiles; one that
      // stalls after the load is told to a worker that holds the model.
      const uint64_t stalledNow = StalledShaders::generation();
      if (child_->loadedSerial != compiled.serial()) {
        auto [header, bytes] = WorkerModel::encode(compiled);
        header["op"] = "load";
        if (auto stalled = StalledShaders::all(); !stalled.empty()) header["failedShaders"] = stalled;
        sent = WorkerWire::write(child_->process.input(), header, bytes);
        if (sent) child_->loadedSerial = compiled.serial();
        if (sent) child_->stalledSeen = stalledNow;
      } else if (child_->stalledSeen != stalledNow) {
        JSONValue header{{"op", "failedShaders"}, {"failedShaders", StalledShaders::all()}};
        sent = WorkerWire::write(child_->process.input(), header);
        if (sent) child_->stalledSeen = stalledNow;
      }
      JSONValue sending = request;
      if (child_->shared.isOpen()) sending["shared"] = true;
      sent = sent && WorkerWire::write(child_->process.input(), sending);
      std::optional<WorkerWire::Message> answer;
      if (sent) answer = WorkerWire::readWatched(child_->process.output(), child_->buffer, deadline, watch, into);
      if (!answer) {
        child_.reset();
        if (attempt == 0) continue;
        // As at its start: under a limit on the address space, a worker that
        // dies twice on one frame ran out of it, which llvmpipe and the
        // decoders meet with an abort rather than an error.
        if (Shortage::addressSpaceLimited()) throw Shortage::ofMemory();
        if (ThreadRoom::groupRefusals() != refusedBefore) throw shortOfTasks();
        throw KorvessanError("render_failed", "The renderer stopped while drawing the frame.");
      }
      if (const JSONValue& error = json::member(answer->header, "error"); error.is_object())
        throw KorvessanError(json::asString(json::member(error, "code")).value_or("render_failed"),
                             json::asString(json::member(error, "message")).value_or("The renderer failed."));
      if (const std::optional<int64_t> bytes = json::asInt(json::member(answer->header, "sharedBytes"));
          bytes && *bytes > 0) {
        const auto size = static_cast<size_t>(*bytes);
        const uint8_t* view = child_->shared.view(size);
        if (!view) {
          // Asked again through the pipe, as every picture from now on.
          child_->shared.close();
          continue;
        }
        if (into)
          into->assign(view, view + size);
        else
          answer->bytes.assign(reinterpret_cast<const char*>(view), size);
      }
      if (cancelled()) throw cancel;
      return std::move(*answer);
    } catch (const KorvessanError& e) {
      // A worker that refused (an answer it gave) stays; one that stalled or
      // grew too large is stopped and replaced next time.
      // A header that can't be read is a pipe out of step: stopped too.
      bool answered = e.code() != "frame_stuck" && e.code() != "render_failed" && e.code() != "invalid_json" &&
                      !stop.stop_requested();
      if (child_ && (!answered || !child_->process.isRunning())) child_.reset();
      // Whatever of the editor's drew on a frame that never came back is
      // never waited on again: later frames draw it as failed at once.
      if (e.code() == "frame_stuck")
        for (const std::string& key : StalledShaders::drawnAt(compiled.videoComposition(), time))
          StalledShaders::remember(key, StalledShaders::frameRefusal(limitSeconds));
      throw;
    } catch (...) {
      // No memory to take the answer whole (or the like): the rest of it is
      // still in the pipe, and the next request would read it as its own.
      child_.reset();
      throw;
    }
  }
}

RenderWorker::Frame RenderWorker::frame(const CompiledSequence& compiled, const MediaTime& time, int64_t maxDimension,
                                        double limitSeconds, std::stop_token stop, int bands) {
  JSONValue request = JSONValue::object();
  request["op"] = "frame";
  toJSON(request["time"], time);
  request["maxDimension"] = maxDimension;
  if (bands == 4) request["bands"] = 4;
  Frame frame;
  const double began = RenderStages::now();
  WorkerWire::Message answer = draw(compiled, time, request, limitSeconds, stop, &frame.picture.pixels);
  frame.stages = RenderStages::fromJSON(json::member(answer.header, "stages"));
  frame.stages.total = RenderStages::now() - began;
  frame.picture.width = static_cast<int>(json::asInt(json::member(answer.header, "width")).value_or(0));
  frame.picture.height = static_cast<int>(json::asInt(json::member(answer.header, "height")).value_or(0));
  frame.picture.bands = static_cast<int>(json::asInt(json::member(answer.header, "bands")).value_or(3));
  fromJSON(JsonIn(json::member(answer.header, "drawn")), frame.drawn);
  return frame;
}

RenderWorker::Planes RenderWorker::planes(const CompiledSequence& compiled, const MediaTime& time, double limitSeconds,
                                          std::stop_token stop) {
  JSONValue request = JSONValue::object();
  request["op"] = "frame";
  toJSON(request["time"], time);
  request["pixels"] = "yuv420p";
  const double began = RenderStages::now();
  WorkerWire::Message answer = draw(compiled, time, request, limitSeconds, stop);
  Planes planes;
  planes.stages = RenderStages::fromJSON(json::member(answer.header, "stages"));
  planes.stages.total = RenderStages::now() - began;
  planes.width = static_cast<int>(json::asInt(json::member(answer.header, "width")).value_or(0));
  planes.height = static_cast<int>(json::asInt(json::member(answer.header, "height")).value_or(0));
  planes.lineSize = static_cast<int>(json::asInt(json::member(answer.header, "lineSize")).value_or(0));
  planes.bytes = std::make_shared<std::string>(std::move(answer.bytes));
  fromJSON(JsonIn(json::member(answer.header, "drawn")), planes.drawn);
  // The encoder reads these rows as they are laid out: a short answer must not reach it.
  bool whole = json::asString(json::member(answer.header, "pixels")) == std::optional<std::string>("yuv420p") &&
               planes.width > 0 && planes.height > 0 && planes.lineSize >= planes.width + planes.width % 2 &&
               planes.lineSize % 2 == 0 &&
               planes.bytes->size() ==
                   static_cast<size_t>(planes.lineSize) * static_cast<size_t>(planes.height + (planes.height + 1) / 2);
  if (!whole) throw KorvessanError("render_failed", "The renderer answered a picture cut short.");
  return planes;
}

RenderWorker::Answer RenderWorker::request(const JSONValue& header, std::string_view bytes, double limitSeconds) {
  const std::uint64_t refusedBefore = ThreadRoom::groupRefusals();
  for (int attempt = 0;; ++attempt) {
    // The limit is the work's own: a renderer slow to start on a busy machine
    // must not make a sound request look like one that never ends.
    // Held from the worker's start to its answer, as a frame's is.
    std::lock_guard guard(lock_);
    startHeld(limitSeconds, nullptr);
    const double deadline = WorkerWire::now() + limitSeconds;
    pid_t pid = child_->process.pid();
    auto watch = [pid, limit = child_->residentLimit] {
      if (residentBytes(pid) > limit)
        throw KorvessanError("render_failed", "The renderer used more memory than it may and was stopped.");
    };
    try {
      std::optional<WorkerWire::Message> answer;
      if (WorkerWire::write(child_->process.input(), header, bytes))
        answer = WorkerWire::readWatched(child_->process.output(), child_->buffer, deadline, watch);
      if (!answer) {
        child_.reset();
        if (attempt == 0) continue;
        if (ThreadRoom::groupRefusals() != refusedBefore) throw shortOfTasks();
        throw KorvessanError("render_failed", "The renderer stopped while it worked.");
      }
      if (const JSONValue& error = json::member(answer->header, "error"); error.is_object())
        throw KorvessanError(json::asString(json::member(error, "code")).value_or("render_failed"),
                             json::asString(json::member(error, "message")).value_or("The renderer failed."));
      return Answer{std::move(answer->header), std::move(answer->bytes)};
    } catch (const KorvessanError& e) {
      bool answered = e.code() != "frame_stuck" && e.code() != "render_failed" && e.code() != "invalid_json";
      if (child_ && (!answered || !child_->process.isRunning())) child_.reset();
      throw;
    } catch (...) {
      child_.reset();  // as above: an answer not taken whole
      throw;
    }
  }
}

namespace GPUProbe {

namespace {

struct Probe {
  std::optional<std::string> renderer;
  std::optional<KorvessanError> error;
};

std::mutex probeLock;
std::map<std::string, Probe> probes;

std::string keyOf(const RenderWorker::Options& options) {
  std::string key = (options.program.empty() ? RenderWorker::defaultProgram() : options.program).string();
  for (const auto& [name, value] : options.environment) key += "\n" + name + "=" + value;
  for (const char* name : {"__EGL_VENDOR_LIBRARY_FILENAMES", "__EGL_VENDOR_LIBRARY_DIRS", "LIBGL_DRIVERS_PATH"})
    if (const char* value = std::getenv(name)) key += std::string("\n") + name + "=" + value;
  return key;
}

// Whether a worker's start failed only for want of room just now (no
// process, thread or memory to be had, or a machine too busy to start it in
// time), which says nothing of the renderer the next start will find.
bool passing(const KorvessanError& e) {
  return ChildProcesses::launchShortage(e) || Shortage::is(e) || e.code() == "frame_stuck" || e == stoppedBeforeHello();
}

// What the first start said of the renderer, kept for the process's life;
// a start that met a passing shortage throws it and keeps nothing, so the
// next one tries again.
const Probe& probe(const RenderWorker::Options& options) {
  std::lock_guard guard(probeLock);
  std::string key = keyOf(options);
  auto found = probes.find(key);
  if (found != probes.end()) return found->second;
  Probe result;
  try {
    RenderWorker worker(options);
    worker.start(60);
    result.renderer = worker.renderer();
    worker.lendToNext();
  } catch (const KorvessanError& e) {
    if (passing(e)) throw;
    result.error = e;
  }
  return probes.emplace(key, result).first->second;
}

}  // namespace

void require(const RenderWorker::Options& options) {
  const Probe& p = probe(options);
  if (p.error) throw *p.error;
}

std::optional<std::string> deviceName(const RenderWorker::Options& options) {
  try {
    return probe(options).renderer;
  } catch (const KorvessanError&) {
    return std::nullopt;  // a passing shortage: asked again next time
  }
}

}  // namespace GPUProbe

}  // namespace korvessan
