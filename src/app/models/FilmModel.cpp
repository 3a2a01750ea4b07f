#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/PlatformServices.hpp"
#include "core/KorvessanError.hpp"
#include "core/db/Database.hpp"
#include "core/model/PlainTime.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

namespace korvessan {

namespace {

constexpr int pollMilliseconds = 350;
constexpr size_t eventPage = 500;
constexpr size_t eventsKept = 200;

double seconds(const MediaTime& t) {
  return t.seconds();
}

// The event kinds a poll reloads only part of the film for.
const std::set<std::string, std::less<>>& workingKinds() {
  static const std::set<std::string, std::less<>> kinds = {
      "editor.activity", "editor.run",   "editor.status", "job.updated",   "index.updated", "graphic.updated",
      "graphic.words",   "made.created", "look.updated",  "look.proposed", "look.camera",   "transcript.updated"};
  return kinds;
}

// The event kinds of a note written or changed: a poll that brings only
// these (and working kinds) reads the notes changed since, not the film.
bool isNoteKind(std::string_view kind) {
  return kind == "feedback.created" || kind == "feedback.updated";
}

}  // namespace

// --- Making and ending ------------------------------------------------------------------

FilmModel::FilmModel(std::unique_ptr<EditorRunsModel> runs, bool isPreview, QObject* parent)
    : QObject(parent),
      isPreview_(isPreview),
      runs_(std::move(runs)),
      index_(new FootageIndexModel(this)),
      looks_(new LooksModel(this)),
      graphics_(new GraphicsModel(this)),
      made_(new MadeModel(this)),
      changes_(new FilmChanges(*this)),
      state_(std::make_unique<FilmState>(*this)),
      rooms_(std::make_unique<FilmRooms>(*this)),
      playback_(std::make_unique<FilmPlayback>(*this)),
      screenings_(std::make_unique<FilmScreenings>(*this)),
      imports_(std::make_unique<FilmImports>(*this)),
      editor_(std::make_unique<FilmEditor>(*this)),
      writing_(std::make_unique<FilmWriting>(*this)),
      history_(std::make_unique<FilmHistory>(*this)),
      verdicts_(std::make_unique<FilmVerdicts>(*this)),
      director_(std::make_unique<FilmDirector>(*this)),
      sync_(std::make_unique<FilmSync>(*this)),
      layers_(std::make_unique<FilmLayers>(*this)),
      delivery_(std::make_unique<Delivery>(*this)),
      prep_(std::make_unique<FilmPrep>(*this)),
      styles_(std::make_unique<FilmStyles>(*this)) {
  if (isPreview) runs_->setPreviewStarts(false);
  runsLink_ = std::make_unique<FilmRunsLink>(*this);
}

FilmModel::FilmModel(QObject* parent)
    : FilmModel(std::make_unique<EditorRunsModel>(applicationEditorPrograms(), applicationEventLoop(), nullptr), true,
                parent) {}

namespace {
// The film's database is no longer where it was asked for: moved to the
// trash, renamed or deleted, perhaps while its open waited on another program.
bool goneFromItsFolder(const std::filesystem::path& url) {
  struct stat seen {};
  return ::lstat((url / "project.sqlite").c_str(), &seen) != 0 && errno == ENOENT;
}

// What the store says of a folder without a film.
KorvessanError notInItsFolder(const std::filesystem::path& url) {
  return KorvessanError("project_not_found", "No Korvessan project at " + url.string() + ".");
}
}  // namespace

FilmModel::Opened FilmModel::openFiles(const std::filesystem::path& url) {
  // The film's open and its place in the library wait one limit between
  // them, whichever other program holds either.
  const DatabaseQueue::WaitsUntil oneLimit(std::chrono::steady_clock::now() + DatabaseConfiguration().busyTimeout);
  std::shared_ptr<ProjectStore> store;
  std::shared_ptr<ToolRuntime> runtime;
  try {
    store = std::make_shared<ProjectStore>(url);
    runtime = ToolRuntime::make(store);
  } catch (...) {
    // Whatever the wait ended on, SQLite's words or the store's of a change
    // not saved, a film gone from its folder is told as one.
    if (goneFromItsFolder(url)) throw notInItsFolder(url);
    throw;
  }
  // Gone once the store had its files open, it would show from where it went
  // and refuse every change: it is told as gone, and the library keeps no trace.
  if (goneFromItsFolder(url)) throw notInItsFolder(url);
  // The library learns of the film only once the store and the runtime
  // exist, so a failure above leaves no trace of it. It is the list of
  // films, not the film: one that can't take it keeps no film from opening.
  try {
    ProjectLibrary library;
    library.registerStore(*store);
  } catch (const KorvessanError& e) {
    KorvessanLog::warning(e.message(), "app");
  }
  return Opened{std::move(runtime)};
}

FilmModel::FilmModel(const std::filesystem::path& url, QObject* parent) : FilmModel(openFiles(url), parent) {}

FilmModel::FilmModel(Opened opened, QObject* parent)
    : FilmModel(std::make_unique<EditorRunsModel>(applicationEditorPrograms(), applicationEventLoop(),
                                                  &applicationEditorRunner()),
                false, parent) {
  runtime_ = std::move(opened.runtime);
  playback_->open();
  std::weak_ptr<ToolRuntime> weak = runtime_;
  QThreadPool::globalInstance()->start([weak] {
    if (auto r = weak.lock()) {
      try {
        r->checkWordEdges(std::nullopt);
      } catch (const std::exception& e) {
        KorvessanLog::warning(std::string("The word-edge check failed: ") + e.what(), "app");
      }
    }
  });
  opening_ = true;
  refresh(true);
  opening_ = false;
  for (const auto& t : turnovers())
    if (t.state == TurnoverState::delivered) knownDelivered_.insert(t.id);
  for (const auto& q : questions()) knownQuestions_.insert(q.id);
  state_->setRoom(rooms_->defaultRoom());
  imports_->copyStallingTakes();
  connect(state_.get(), &FilmState::errorChanged, this, &FilmModel::openAgainOnceTold);
}

FilmModel::~FilmModel() {
  // Steps of a closed film must not run against it later.
  if (undoManager_) undoManager_->removeAll(this);
  playback_->release();
}

void FilmModel::close() {
  // A chosen option goes into the cut before the store closes.
  verdicts_->runPendingOption();
  pollTimer_.reset();
  playback_->close();
  if (!runtime_) return;
  std::weak_ptr<ToolRuntime> weak = runtime_;
  QThreadPool::globalInstance()->start([weak] {
    if (auto r = weak.lock()) r->cancelAll();
  });
}

// --- Opening again after the film's files changed ------------------------------------------

void FilmModel::openAgainOnceTold() {
  if (!error() || !runtime_ || !runtime_->store().isGone() || openingAgain_) return;
  // Later in this turn: the call that failed may still hold the old runtime.
  openingAgain_ = true;
  QMetaObject::invokeMethod(this, &FilmModel::openAgain, Qt::QueuedConnection);
}

void FilmModel::openAgain() {
  openingAgain_ = false;
  if (!runtime_ || !runtime_->store().isGone() || reopening_) return;
  // Off the window's thread: the open may wait on another program that holds the film.
  reopening_ = true;
  QPointer<FilmModel> self(this);
  QThreadPool::globalInstance()->start([self, url = runtime_->store().url()] {
    std::shared_ptr<ToolRuntime> fresh;
    std::string failure;
    try {
      fresh = ToolRuntime::make(std::make_shared<ProjectStore>(url));
    } catch (const std::exception& e) {
      failure = e.what();
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, fresh = std::move(fresh), failure]() mutable {
          if (!self) {
            if (fresh) QThreadPool::globalInstance()->start([fresh = std::move(fresh)] { fresh->cancelAll(); });
            return;
          }
          self->reopening_ = false;
          self->openedAgain(std::move(fresh), failure);
        },
        Qt::QueuedConnection);
  });
}

void FilmModel::openedAgain(std::shared_ptr<ToolRuntime> fresh, const std::string& failure) {
  if (!fresh) {
    // Gone for good (deleted, moved, damaged): every change is refused as before.
    KorvessanLog::warning("The film couldn’t be opened again: " + failure, "app");
    return;
  }
  if (!runtime_ || !runtime_->store().isGone()) return;
  KorvessanLog::warning("The film’s files changed under it; it was opened again.", "app");
  std::shared_ptr<ToolRuntime> old = std::exchange(runtime_, std::move(fresh));
  // Its jobs can't reach the film any more; they end off the main thread.
  QThreadPool::globalInstance()->start([old = std::move(old)] { old->cancelAll(); });
  refresh(true);
}

// --- Undo -------------------------------------------------------------------------------

void FilmModel::setUndoManager(UndoManager* manager) {
  if (undoManager_ == manager) return;
  if (undoManager_) undoManager_->removeAll(this);
  undoManager_ = manager;
}

void FilmModel::registerUndo(const std::string& name, std::function<void(FilmModel&)> handler) {
  if (!undoManager_ || !handler) return;
  QPointer<FilmModel> self(this);
  // A step made while undoing or redoing keeps the name of the step that ran,
  // so the menu offers to redo "Circle Take" rather than "Uncircle Take".
  const bool running = undoManager_->isUndoing() || undoManager_->isRedoing();
  undoManager_->registerUndo(
      this,
      [self, handler = std::move(handler)] {
        if (self) handler(*self);
      },
      running ? std::string() : name);
}

// --- Polling and refresh ------------------------------------------------------------------

void FilmModel::startPolling() {
  if (pollTimer_ || isPreview_) return;
  pollTimer_ = std::make_unique<QTimer>();
  pollTimer_->setSingleShot(true);
  pollTimer_->setTimerType(Qt::PreciseTimer);
  connect(pollTimer_.get(), &QTimer::timeout, this, [this] {
    refresh(false);
    if (pollTimer_) pollTimer_->start(pollMilliseconds);
  });
  pollTimer_->start(0);
  // The first load ran before polling, when the passes hold back, and a
  // poll with no new events reloads nothing: the passes start here.
  index_->refresh(*this);
}

void FilmModel::refresh(bool force) {
  // A store closed by a harm is opened again once a refused change has told
  // the director; until then the poll says nothing, as nothing was lost.
  if (!runtime_ || runtime_->store().isGone()) return;
  auto& store = runtime_->store();
  try {
    const int64_t latest = store.eventCursor();
    if (!force && latest == cursor_) return;
    auto page = store.events(std::max<int64_t>(cursor_, 0));
    // An event committed after the cursor was read waits for the next poll,
    // so it is never listed twice.
    std::erase_if(page, [latest](const ProjectEvent& e) { return e.id > latest; });
    std::set<std::string, std::less<>> kinds;
    for (const auto& e : page) kinds.insert(e.kind);
    const bool partial = !force && page.size() < eventPage && cursor_ >= 0 &&
                         std::all_of(kinds.begin(), kinds.end(),
                                     [](const std::string& k) { return workingKinds().count(k) > 0 || isNoteKind(k); });
    if (partial) {
      partialReload(kinds);
      if (std::any_of(kinds.begin(), kinds.end(), [](const std::string& k) { return isNoteKind(k); }))
        reloadNotesSince(cursor_);
    } else {
      fullReload();
    }
    if (!page.empty()) {
      auto kept = events();
      kept.insert(kept.end(), page.begin(), page.end());
      if (kept.size() > eventsKept) kept.erase(kept.begin(), kept.end() - eventsKept);
      state_->setEvents(std::move(kept));
    }
    cursor_ = latest;
    if (partial) {
      const bool looked = kinds.count("look.updated") || kinds.count("look.proposed") || kinds.count("look.camera");
      if (looked) playback_->loadDisplayed(false);
      if (kinds.count("index.updated") || kinds.count("job.updated")) index_->refresh(*this);
      runs_->refresh(*runsLink_);
      if (looked) looks_->refresh(*this);
      if (kinds.count("graphic.updated") || kinds.count("graphic.words")) graphics_->refresh(*this);
      if (kinds.count("made.created")) made_->refresh(*this);
    } else {
      if (breakdown() && breakdown()->okAt) {
        std::map<std::string, std::string> filed;
        try {
          filed = store.prep().fileBySlate();
        } catch (const std::exception&) {
        }
        if (!filed.empty()) state_->setDailies(store.dailies().dailies());
      }
      announceDeliveredCuts();
      announceQuestions();
      playback_->loadDisplayed(false);
      index_->refresh(*this);
      runs_->refresh(*runsLink_);
      looks_->refresh(*this);
      graphics_->refresh(*this);
      made_->refresh(*this);
    }
    Q_EMIT reloaded(!partial);
  } catch (const KorvessanError& e) {
    if (e.code() == ProjectStore::goneCode && store.isGone()) return;
    state_->setError(e.message());
  } catch (const std::exception& e) {
    state_->setError(std::string(e.what()));
  }
}

void FilmModel::fullReload() {
  auto& store = runtime_->store();
  state_->setProject(store.read());
  state_->setBrief(store.brief().brief());
  state_->setDailies(store.dailies().dailies());
  state_->setDirecting(store.directing().directingState());
  state_->setNotes(store.notes().notes());
  auto cuts = store.cuts().cuts();
  std::stable_sort(cuts.begin(), cuts.end(),
                   [](const ReviewCut& a, const ReviewCut& b) { return a.createdAt < b.createdAt; });
  state_->setCuts(std::move(cuts));
  state_->setTurnovers(store.turnovers().turnovers());
  state_->setQuestions(store.turnovers().questions());
  state_->setScript(store.prep().script());
  state_->setBreakdown(store.prep().breakdown());
  state_->setEditorStatus(store.directing().editorStatus());
  state_->setTranscripts(store.cuts().transcripts());
  state_->setJobs(store.jobs().jobs());
}

void FilmModel::reloadNotesSince(int64_t since) {
  auto& store = runtime_->store();
  auto changed = store.notes().comments(since);
  // More than a page changed: the whole list, as a full reload reads it.
  if (changed.size() >= eventPage) {
    state_->setNotes(store.notes().notes());
    return;
  }
  state_->mergeNotes(std::move(changed));
}

void FilmModel::partialReload(const std::set<std::string, std::less<>>& kinds) {
  auto& store = runtime_->store();
  if (kinds.count("editor.status")) state_->setEditorStatus(store.directing().editorStatus());
  if (kinds.count("transcript.updated")) state_->setTranscripts(store.cuts().transcripts());
  if (kinds.count("job.updated")) state_->setJobs(store.jobs().jobs());
}

// --- Announcements and the displayed cut -------------------------------------------------

void FilmModel::announceDeliveredCuts() {
  for (const auto& turnover : std::vector<Turnover>(turnovers())) {
    if (turnover.state != TurnoverState::delivered) continue;
    if (!knownDelivered_.insert(turnover.id).second) continue;
    if (!turnover.resultCutID) continue;
    auto cut =
        std::find_if(cuts().begin(), cuts().end(), [&](const ReviewCut& c) { return c.id == *turnover.resultCutID; });
    if (cut == cuts().end()) continue;
    const ReviewCut found = *cut;
    // Opening a film again tells only of a cut still waiting for the
    // director: none once picture is locked, nor a cut of notes whose
    // answers have all been looked at.
    if (opening_) {
      if (directing().pictureLockedCutID) continue;
      if (turnover.kind != "assembly" && std::none_of(notes().begin(), notes().end(), [&](const ReviewComment& n) {
            auto latest = n.latestAnswer();
            return latest && latest->cutID == found.id && latest->state == "unreviewed";
          }))
        continue;
    }
    layers().raiseSweepToken();
    const std::string film = project() ? project()->name : "Film";
    QPointer<FilmModel> self(this);
    if (turnover.kind == "assembly") {
      std::string length;
      if (project()) {
        try {
          length = " " + Timecode::duration(seconds(project()->sequence(found.sequenceID).duration())) + ".";
        } catch (const std::exception&) {
        }
      }
      auto toast = Toast::make("The assembly is ready." + length,
                               "Nobody else sees it until you’ve screened it. Watch it once all the way through.");
      toast.editor = true;
      if (!screenings_->watchingCut()) {
        toast.actionTitle = "Watch it";
        toast.run = [self] {
          if (self) self->screenings().watchThrough();
        };
      }
      layers().setToast(std::move(toast));
      if (onNotify) onNotify("The assembly is ready", film + " · screen it when you’re ready", "notifyCutReady");
    } else {
      int answered = 0;
      for (const auto& n : notes()) {
        auto latest = n.latestAnswer();
        if (latest && latest->cutID == found.id) ++answered;
      }
      auto toast = Toast::make(found.name + " is ready", std::to_string(answered) + " answers · " +
                                                             Timecode::duration(changes().changesDuration(found)) +
                                                             " of changes to watch");
      toast.editor = true;
      toast.actionTitle = "Play changes";
      toast.run = [self] {
        if (self) self->changes().openChangesReel(std::nullopt);
      };
      toast.secondTitle = "Watch through";
      toast.secondRun = [self] {
        if (self) self->screenings().watchThrough();
      };
      layers().setToast(std::move(toast));
      if (!playback_->watchedCutID()) playback_->loadDisplayed(true);
      if (onNotify)
        onNotify(found.name + " is ready", film + " · " + std::to_string(answered) + " answers to review",
                 "notifyCutReady");
    }
  }
}

void FilmModel::announceQuestions() {
  std::vector<EditorQuestion> fresh;
  for (const auto& q : queries_.openQuestions())
    if (!knownQuestions_.count(q.id)) fresh.push_back(q);
  if (cursor_ >= 0 && pollTimer_ && !fresh.empty() && onNotify) {
    for (const auto& q : fresh) {
      if (q.kind == "cant") {
        std::string title = "The editor can't do note ";
        if (!q.noteIDs.empty()) {
          auto n = queries_.note(q.noteIDs.front());
          title += n && n->number ? std::to_string(*n->number) : "–";
        }
        onNotify(title, q.text, "notifyCant");
      } else {
        onNotify("The editor has a question", q.text, "notifyQuestion");
      }
    }
  }
  for (const auto& q : questions()) knownQuestions_.insert(q.id);
}

// --- Preferences --------------------------------------------------------------------------

double FilmModel::handleSeconds() {
  return AppPreferences::real(AppPreferences::Key::handleSeconds);
}

std::string FilmModel::defaultLatitude() {
  return AppPreferences::string(AppPreferences::Key::defaultLatitude);
}

bool FilmModel::waitForReadBack() {
  return AppPreferences::flag(AppPreferences::Key::waitForReadBack);
}

// --- Observed fields ----------------------------------------------------------------------

void FilmModel::partChanged() {
  if (derivedPending_) return;
  derivedPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        derivedPending_ = false;
        Q_EMIT derivedChanged();
      },
      Qt::QueuedConnection);
}

bool tryStore(FilmModel& model, const std::function<void()>& call) {
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    model.state().setError(plainFailure(e));
    return false;
  }
}

std::string plainFailure(const std::exception& e) {
  const auto* database = dynamic_cast<const DatabaseError*>(&e);
  if (!database) return e.what();
  switch (database->primaryCode()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "Another program is writing to the film. Try again in a moment.";
    case SQLITE_FULL:
      return "The disk is full, so the change wasn\u2019t saved. Make some room and try again.";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return "The film\u2019s folder can\u2019t be written to, so the change wasn\u2019t saved.";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return "The film\u2019s database is damaged, so the change wasn\u2019t saved.";
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
      return "The film couldn\u2019t be written to the disk, so the change wasn\u2019t saved.";
    default:
      return "The film\u2019s database refused the change, so it wasn\u2019t saved.";
  }
}

}  // namespace korvessan
