#include "tools/runtime/ProjectRouter.hpp"

#include "core/KorvessanError.hpp"
#include "core/db/Database.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/ProcessEnding.hpp"
#include "core/text/Unicode.hpp"
#include "tools/catalog/JobToolSets.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/runtime/ApplicationLauncher.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/ToolPaths.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

#include <chrono>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// No film's: a film's place is an absolute path.
const std::string libraryPlace = "film library";

constexpr const char* projectRequired =
    "Pass projectPath on this call. Use korvessan_projects, korvessan_create_project, or korvessan_open_project first.";

KorvessanError otherFilm(const fs::path& film) {
  std::string name = film.filename().string();
  if (name.empty()) name = film.parent_path().filename().string();
  name = fs::path(name).stem().string();
  return KorvessanError("other_film", fmt::format("This run is for {} only; other films are out of reach.", name));
}

}  // namespace

ProjectRouter::ProjectRouter(std::shared_ptr<ToolRuntime> runtime, std::shared_ptr<ProjectLibrary> library)
    : defaultRuntime_(std::move(runtime)), library_(std::move(library)) {
  // Opening the library and recording the bound film in it wait one limit between them.
  const DatabaseQueue::WaitsUntil oneLimit(openingEnds());
  if (!library_) {
    try {
      library_ = std::make_shared<ProjectLibrary>();
    } catch (const KorvessanError& e) {
      KorvessanLog::warning(e.message(), "tools");
    }
  }
  if (defaultRuntime_) {
    bound_ = true;
    boundPath_ = defaultRuntime_->filmPath();
    boundStoreURL_ = defaultRuntime_->store().url();
    runtimes_[defaultRuntime_->filmPath().string()] = defaultRuntime_;
    noteInLibrary(defaultRuntime_);
  }
}

std::shared_ptr<ProjectLibrary> ProjectRouter::library() {
  {
    std::lock_guard lock(libraryMutex_);
    if (library_) return library_;
  }
  // Opened outside the lock: its waits are this call's alone.
  {
    std::lock_guard lock(libraryMutex_);
    ++libraryOpening_;
  }
  std::shared_ptr<ProjectLibrary> opened;
  try {
    opened = std::make_shared<ProjectLibrary>();
  } catch (...) {
    std::lock_guard lock(libraryMutex_);
    --libraryOpening_;
    throw;
  }
  std::lock_guard lock(libraryMutex_);
  --libraryOpening_;
  if (!library_) library_ = std::move(opened);
  return library_;
}

std::chrono::steady_clock::time_point ProjectRouter::openingEnds() {
  const auto& sent = CallContext::current().sent;
  return sent.value_or(std::chrono::steady_clock::now()) + DatabaseConfiguration().busyTimeout;
}

std::optional<ProjectRouter::Unlisted> ProjectRouter::noteInLibrary(const std::shared_ptr<ToolRuntime>& film,
                                                                    std::optional<KorvessanError>* refused) {
  ProjectStore& store = film->store();
  const std::string key = store.url().string();
  try {
    library()->registerStore(store);
  } catch (const KorvessanError& e) {
    // Another program held it, or the program's ending kept the film from
    // it: listed at the next call that reaches the library, this server's
    // or, kept beside the library, the next one's. One that can't be
    // written or opened never takes it.
    const bool ending =
        e.code() == ProcessEnding::refusedCode || (e.code() == "database_busy" && ProcessEnding::waitsGivenUp());
    const bool held = !ending && e.code() == "database_busy";
    const fs::path libraryAt = libraryFile();
    std::optional<Unlisted> unlisted;
    if (held || ending) {
      unlisted.emplace(Unlisted{ending, true});
      try {
        ProjectLibrary::keepUnlisted(libraryAt, store);
      } catch (const KorvessanError& notKept) {
        unlisted->kept = false;
        KorvessanLog::warning(
            "The film at " + key + " couldn’t be kept beside the film library to be listed later: " + notKept.message(),
            "tools");
      }
    }
    std::lock_guard lock(libraryMutex_);
    if (unlisted) unlisted_[key] = film;
    // A wait its call's cancel gave up says nothing of the library (the
    // call answers its cancel); the ending's says the film isn't listed.
    if (CallContext::current().cancelled()) return ending ? unlisted : std::nullopt;
    const bool own = e.code() == "library_unwritable" || e.code() == "library_unavailable";
    if (refused && !unlisted) *refused = e;
    if (untold_.insert(key).second)
      KorvessanLog::warning(ending
                                ? "Korvessan is closing, so the film at " + key +
                                      " isn’t listed in the film library at " + libraryAt.string() +
                                      (unlisted->kept ? " yet; it is listed the next time the library is opened." : ".")
                            : held ? "Another program held the film library at " + libraryAt.string() +
                                         " past 10 seconds, so the film at " + key +
                                         " isn’t listed in it yet; it is listed at the next call that reaches the "
                                         "library, and the film itself is open."
                            : own ? e.message()
                                  : "The film at " + key + " isn’t listed in the film library: " + e.message(),
                            "tools");
    return unlisted;
  }
  {
    std::lock_guard lock(libraryMutex_);
    unlisted_.erase(key);
    untold_.erase(key);
  }
  listUnlisted();
  return std::nullopt;
}

void ProjectRouter::listUnlisted() {
  std::map<std::string, std::shared_ptr<ToolRuntime>> waiting;
  std::shared_ptr<ProjectLibrary> open;
  {
    std::lock_guard lock(libraryMutex_);
    waiting = unlisted_;
    open = library_;
  }
  // A moment's wait at most: a library still held keeps them for the next call.
  const DatabaseQueue::WaitsUntil aMoment(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
  // Those an earlier server kept beside the library, once it is open.
  if (waiting.empty()) {
    if (open) open->listKept();
    return;
  }
  std::shared_ptr<ProjectLibrary> taking;
  try {
    taking = library();
  } catch (const KorvessanError&) {
    return;
  }
  taking->listKept();
  for (const auto& [key, film] : waiting) {
    // A film gone from its folder (to the trash, say) is listed no more.
    struct stat seen {};
    bool registered = false;
    if (!film->store().isGone() && ::lstat((fs::path(key) / "project.sqlite").c_str(), &seen) == 0) {
      try {
        taking->registerStore(film->store());
        registered = true;
      } catch (const KorvessanError& e) {
        if (e.code() == "database_busy" || e.code() == ProcessEnding::refusedCode) break;
        // Refused for good (a library made read-only since): as it was told.
      }
    }
    std::lock_guard lock(libraryMutex_);
    if (auto it = unlisted_.find(key); it != unlisted_.end() && it->second == film) unlisted_.erase(it);
    if (registered) untold_.erase(key);
  }
}

fs::path ProjectRouter::libraryFile() {
  std::lock_guard lock(libraryMutex_);
  return library_ ? library_->file() : ProjectLibrary::defaultURL();
}

ProjectRouter::~ProjectRouter() = default;

fs::path ProjectRouter::projectURL(const std::string& text) {
  return ToolPaths::resolve(text, "invalid_project_path", "Project paths must be absolute (or start with ~/).");
}

void ProjectRouter::checkJobSet(const std::string& name) {
  // A server started for an editor job answers its agent's direct calls only
  // for that job's tools; everything else is reached from inside a script.
  const CallContext& context = CallContext::current();
  if (!context.job || context.scriptRunning || name == "korvessan_run") return;
  if (ToolCatalog::names(*context.job).count(name)) return;
  throw KorvessanError(
      "outside_job", fmt::format("{} isn’t one of the tools of this {} run. Reach it from a script with korvessan_run.",
                                 name, enumName(*context.job)));
}

ToolResponse ProjectRouter::invoke(const std::string& name, const JSONValue& arguments) {
  try {
    return route(name, arguments);
  } catch (const DatabaseError& e) {
    // Opening a film another program holds waits the store's limit too,
    // unless the call's cancel gave the wait up.
    if (e.isBusy() && CallContext::current().cancelled()) throw CancellationError();
    if (e.isBusy()) throw ToolRuntime::heldByAnother();
    throw;
  }
}

std::optional<CallPlace> ProjectRouter::place(const std::string& name, const JSONValue& arguments) {
  const bool listing = name == "korvessan_projects";
  const bool making = name == "korvessan_create_project";
  const bool opening = name == "korvessan_open_project";
  // The film library's place: a call there needs the library only to list
  // films or to list the film it makes or opens, so at its limit it goes
  // on, its waits over, and answers as it does when the library can't be had.
  const auto atTheLibrary = [&]() -> std::optional<CallPlace> {
    if (libraryState() != PlaceState::open) {
      CheckedCall::check(name, arguments);
      checkJobSet(name);
    }
    return CallPlace{libraryPlace, [this] { return libraryState(); }, ToolRuntime::heldByAnother(),
                     DatabaseConfiguration().busyTimeout, true};
  };
  std::string key;
  try {
    if (listing) return atTheLibrary();
    // Refused at once.
    if (making && bound_) return std::nullopt;
    if (making) return atTheLibrary();
    const auto path = json::asString(json::member(arguments, opening ? "path" : "projectPath"));
    if (bound_) {
      key = boundPath_.string();
    } else {
      if (!path) return std::nullopt;
      key = projectURL(*path).string();
    }
    const PlaceState state = filmState(key);
    // A film open already waits only for the library, where it is listed
    // again (a bound film is not).
    if (opening && !bound_ && state == PlaceState::open) return atTheLibrary();
    // Only a call that would reach the film waits for it: one its checks
    // refuse is answered at once, as it would be.
    if (state != PlaceState::open) {
      CheckedCall::check(name, arguments);
      checkJobSet(name);
      if (bound_ && path && projectURL(*path) != boundPath_) return std::nullopt;
    }
  } catch (...) {
    return std::nullopt;
  }
  return CallPlace{key, [this, key] { return filmState(key); }, ToolRuntime::heldByAnother(),
                   DatabaseConfiguration().busyTimeout};
}

PlaceState ProjectRouter::libraryState() {
  std::shared_ptr<ProjectLibrary> library;
  {
    std::lock_guard lock(libraryMutex_);
    // The first to open it waits for it, the rest for that call.
    if (libraryOpening_ > 0) return PlaceState::waited;
    library = library_;
  }
  if (!library) return PlaceState::unsure;
  switch (library->database().othersLock()) {
    case DatabaseQueue::OthersLock::waitedFor:
      return PlaceState::waited;
    case DatabaseQueue::OthersLock::held:
      return PlaceState::unsure;
    case DatabaseQueue::OthersLock::free:
      break;
  }
  return PlaceState::open;
}

PlaceState ProjectRouter::filmState(const std::string& key) {
  std::shared_ptr<ToolRuntime> film;
  {
    std::lock_guard lock(mutex_);
    if (opening_.count(key)) return PlaceState::waited;
    auto it = runtimes_.find(key);
    // A film not open yet is opened by the first call, the rest waiting for
    // it: calls go on one at a time until it is.
    if (it == runtimes_.end()) return PlaceState::unsure;
    film = it->second;
  }
  switch (film->store().database().othersLock()) {
    case DatabaseQueue::OthersLock::waitedFor:
      return PlaceState::waited;
    case DatabaseQueue::OthersLock::held:
      return PlaceState::unsure;
    case DatabaseQueue::OthersLock::free:
      break;
  }
  return PlaceState::open;
}

ToolResponse ProjectRouter::route(const std::string& name, const JSONValue& arguments) {
  const CheckedCall call = CheckedCall::check(name, arguments);
  checkJobSet(name);
  if (bound_) return invokeBound(call);
  if (name == "korvessan_projects") return projects(nullptr);
  if (name == "korvessan_create_project") return createProject(arguments);
  if (name == "korvessan_open_project") return openProject(arguments);
  auto projectPath = json::asString(json::member(arguments, "projectPath"));
  if (!projectPath) throw KorvessanError("project_required", projectRequired);
  return invokeOn(runtime(projectURL(*projectPath)), call);
}

ToolResponse ProjectRouter::invokeOn(const std::shared_ptr<ToolRuntime>& film, const CheckedCall& call) {
  try {
    return film->invoke(call);
  } catch (const KorvessanError& e) {
    if (e.code() != ProjectStore::goneCode) throw;
    {
      std::lock_guard lock(mutex_);
      if (defaultRuntime_ == film) defaultRuntime_.reset();
      for (auto it = runtimes_.begin(); it != runtimes_.end();)
        it = it->second == film ? runtimes_.erase(it) : std::next(it);
    }
    film->cancelAll();
    throw;
  }
}

std::shared_ptr<ToolRuntime> ProjectRouter::boundRuntime() {
  {
    std::lock_guard lock(mutex_);
    if (defaultRuntime_) return defaultRuntime_;
  }
  // Refused as any film that cannot be opened is, until it can be again.
  const DatabaseQueue::WaitsUntil oneLimit(openingEnds());
  auto film = openOnce(
      boundPath_.string(), [&] { return ToolRuntime::make(std::make_shared<ProjectStore>(boundPath_)); }, true);
  std::lock_guard lock(mutex_);
  if (!defaultRuntime_) defaultRuntime_ = film;
  return film;
}

ToolResponse ProjectRouter::invokeBound(const CheckedCall& call) {
  const std::string& name = call.name();
  const JSONValue& arguments = call.arguments();
  const fs::path& filmPath = boundPath_;
  const auto other = [&] { return otherFilm(boundStoreURL_); };
  if (name == "korvessan_projects") return projects(&filmPath);
  if (name == "korvessan_create_project") throw other();
  if (name == "korvessan_open_project") {
    if (projectURL(json::requiredString(arguments, "path")) != filmPath) throw other();
    static const std::string inspect = "korvessan_inspect";
    static const JSONValue none = JSONValue::object();
    return invokeOn(boundRuntime(), CheckedCall::check(inspect, none));
  }
  if (auto projectPath = json::asString(json::member(arguments, "projectPath")))
    if (projectURL(*projectPath) != filmPath) throw other();
  return invokeOn(boundRuntime(), call);
}

std::shared_ptr<ToolRuntime> ProjectRouter::runtime(const fs::path& url) {
  // The film's open and its place in the library wait one limit between them.
  const DatabaseQueue::WaitsUntil oneLimit(openingEnds());
  bool opened = false;
  auto film = openOnce(
      url.string(),
      [&] {
        opened = true;
        return ToolRuntime::make(std::make_shared<ProjectStore>(url));
      },
      true);
  if (opened) noteInLibrary(film);
  return film;
}

std::shared_ptr<ToolRuntime> ProjectRouter::openOnce(const std::string& key,
                                                     const std::function<std::shared_ptr<ToolRuntime>()>& open,
                                                     bool cachedServes) {
  const auto ends = openingEnds();
  const std::stop_token stop = CallContext::current().stop;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (cachedServes)
      if (auto it = runtimes_.find(key); it != runtimes_.end()) return it->second;
    auto pending = opening_.find(key);
    if (pending == opening_.end()) break;
    // The other call's open serves this one too; one that failed is tried
    // again with what is left of this call's limit, for its own answer.
    const std::shared_ptr<Opening> other = pending->second;
    const DatabaseQueue::Waiting waiting;
    if (opened_.wait_until(lock, stop, ends, [&] { return other->done; })) continue;
    if (stop.stop_requested()) throw CancellationError();
    throw ToolRuntime::heldByAnother();
  }
  auto mine = std::make_shared<Opening>();
  opening_[key] = mine;
  lock.unlock();
  std::shared_ptr<ToolRuntime> made;
  try {
    made = open();
  } catch (...) {
    lock.lock();
    opening_.erase(key);
    mine->done = true;
    opened_.notify_all();
    throw;
  }
  lock.lock();
  runtimes_[key] = made;
  opening_.erase(key);
  mine->done = true;
  opened_.notify_all();
  return made;
}

std::shared_ptr<ToolRuntime> ProjectRouter::cached(const fs::path& film) {
  std::lock_guard lock(mutex_);
  auto it = runtimes_.find(ToolPaths::resolved(film).string());
  return it == runtimes_.end() ? nullptr : it->second;
}

ToolResponse ProjectRouter::projects(const fs::path* only) {
  JSONValue list = JSONValue::array();
  std::vector<ProjectEntry> entries;
  {
    const DatabaseQueue::WaitsUntil oneLimit(openingEnds());
    listUnlisted();
    entries = library()->list();
  }
  for (const auto& entry : entries) {
    if (only && ToolPaths::resolved(fs::path(entry.path)) != *only) continue;
    list.push_back(encode(entry));
  }
  return ToolResponse{JSONValue{{"projects", std::move(list)}}, {}, {}};
}

ToolResponse ProjectRouter::createProject(const JSONValue& arguments) {
  fs::path url = projectURL(json::requiredString(arguments, "path"));
  if (url.extension().string() != ".korvessan")
    throw KorvessanError("invalid_project_path", "Use a .korvessan package path.");
  std::string name = text::trimmed(json::requiredString(arguments, "name"));
  if (name.empty()) throw KorvessanError("invalid_project_name", "Provide a project name.");
  std::shared_ptr<ToolRuntime> made;
  {
    const DatabaseQueue::WaitsUntil oneLimit(openingEnds());
    made = openOnce(
        url.string(), [&] { return ToolRuntime::make(ProjectStore::create(url, name)); }, false);
    // Made, but not listed: the call fails, saying where the film is, and
    // the film stays made and open.
    std::optional<KorvessanError> refused;
    const auto unlisted = noteInLibrary(made, &refused);
    if (refused) {
      // The library's own words; where they don't name the film, where it is.
      if (refused->message().find(made->store().url().string()) != std::string::npos) throw *refused;
      throw KorvessanError(refused->code(), refused->message() + " The film itself is made at " +
                                                made->store().url().string() + ": open it by its path.");
    }
    if (unlisted) {
      const std::string at = made->store().url().string(), library = libraryFile().string();
      if (unlisted->ending)
        throw KorvessanError(ProcessEnding::refusedCode,
                             "Korvessan is closing, so the film made at " + at +
                                 " isn’t listed in the film library at " + library +
                                 (unlisted->kept ? " yet. The film itself is made: open it by its path; it is listed "
                                                   "the next time the film library is opened."
                                                 : ". The film itself is made: open it by its path to list it."));
      throw KorvessanError("database_busy", "Another program held the film library at " + library +
                                                " past 10 seconds, so the film made at " + at +
                                                " isn’t listed in it yet. The film itself is made and open: carry on "
                                                "with it by its path; it is listed at the next call " +
                                                (unlisted->kept ? "" : "to this server ") +
                                                "that reaches the library.");
    }
  }
  return made->invoke("korvessan_inspect", JSONValue::object());
}

ToolResponse ProjectRouter::openProject(const JSONValue& arguments) {
  fs::path url = projectURL(json::requiredString(arguments, "path"));
  std::shared_ptr<ToolRuntime> film;
  {
    const DatabaseQueue::WaitsUntil oneLimit(openingEnds());
    film = runtime(url);
    noteInLibrary(film);
  }
  ToolResponse response = film->invoke("korvessan_inspect", JSONValue::object());
  if (json::asBool(json::member(arguments, "showInApp")) == std::optional<bool>(true)) {
    const bool shown = ApplicationLauncher::open(film->filmPath());
    if (response.value.is_object()) response.value["shownInApp"] = shown;
  }
  return response;
}

void ProjectRouter::cancelAll() {
  // The films another program kept out of the library, while it lets them in.
  listUnlisted();
  std::vector<std::shared_ptr<ToolRuntime>> all;
  {
    std::lock_guard lock(mutex_);
    for (auto& [path, runtime] : runtimes_) all.push_back(runtime);
  }
  for (auto& runtime : all) runtime->cancelAll();
  // Jobs notice at their next check; a few seconds lets them write "cancelled"
  // before the process ends (a job that never checks reads "interrupted" later).
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (auto& runtime : all) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !runtime->waitForJobs(left)) break;
  }
}

}  // namespace korvessan
