#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/Observed.hpp"
#include "app/models/PlatformServices.hpp"
#include "core/KorvessanError.hpp"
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

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvessan {

namespace {

constexpr int pollMilliseconds = 350;
constexpr size_t eventPage = 500;
constexpr size_t eventsKept = 200;

double seconds(const MediaTime& t) {
  return t.seconds();
}

// The note number as the sheet sorts it: a note without one after all others.
int64_t sortNumber(const ReviewComment& note) {
  return note.number.value_or(std::numeric_limits<int64_t>::max());
}

// The event kinds a poll reloads only part of the film for.
const std::set<std::string, std::less<>>& workingKinds() {
  static const std::set<std::string, std::less<>> kinds = {
      "editor.activity", "editor.run",   "editor.status", "job.updated",   "index.updated", "graphic.updated",
      "graphic.words",   "made.created", "look.updated",  "look.proposed", "look.camera",   "transcript.updated"};
  return kinds;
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
      playback_(std::make_unique<FilmPlayback>(*this)),
      screenings_(std::make_unique<FilmScreenings>(*this)),
      imports_(std::make_unique<FilmImports>(*this)),
      editor_(std::make_unique<FilmEditor>(*this)),
      writing_(std::make_unique<FilmNotes>(*this)),
      history_(std::make_unique<FilmHistory>(*this)),
      verdicts_(std::make_unique<FilmVerdicts>(*this)),
      director_(std::make_unique<FilmDirector>(*this)),
      sync_(std::make_unique<FilmSync>(*this)),
      window_(std::make_unique<FilmWindow>(*this)) {
  if (isPreview) runs_->setPreviewStarts(false);
  watchRuns();
}

FilmModel::FilmModel(QObject* parent)
    : FilmModel(std::make_unique<EditorRunsModel>(applicationEditorPrograms(), applicationEventLoop(), nullptr), true,
                parent) {}

FilmModel::FilmModel(const std::filesystem::path& url, QObject* parent)
    : FilmModel(std::make_unique<EditorRunsModel>(applicationEditorPrograms(), applicationEventLoop(),
                                                  &applicationEditorRunner()),
                false, parent) {
  auto store = std::make_shared<ProjectStore>(url);
  auto runtime = ToolRuntime::make(store);
  // The library learns of the film only once the store and the runtime
  // exist, so a failure above leaves no trace of it.
  ProjectLibrary library;
  library.registerStore(*store);
  runtime_ = std::move(runtime);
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
  refresh(true);
  for (const auto& t : turnovers_)
    if (t.state == TurnoverState::delivered) knownDelivered_.insert(t.id);
  for (const auto& q : questions_) knownQuestions_.insert(q.id);
  setRoom(defaultRoom());
  imports_->copyStallingTakes();
}

FilmModel::~FilmModel() {
  // Steps of a closed film must not run against it later.
  if (undoManager_) undoManager_->removeAll(this);
  playback_->release();
}

Room FilmModel::defaultRoom() const {
  if (cuts_.empty()) {
    if (!script_) return Room::dailies;
    if (!script_->okAt) return Room::script;
    return project_ && !project_->assets.empty() ? Room::dailies : Room::breakdown;
  }
  if (!directing_.pictureLocked) return Room::cut;
  return unreviewedAnswers().empty() ? Room::finish : Room::cut;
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
}

void FilmModel::refresh(bool force) {
  if (!runtime_) return;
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
    const bool partial =
        !force && page.size() < eventPage && cursor_ >= 0 &&
        std::all_of(kinds.begin(), kinds.end(), [](const std::string& k) { return workingKinds().count(k) > 0; });
    if (partial)
      partialReload(kinds);
    else
      fullReload();
    if (!page.empty()) {
      auto events = events_;
      events.insert(events.end(), page.begin(), page.end());
      if (events.size() > eventsKept) events.erase(events.begin(), events.end() - eventsKept);
      setEvents(std::move(events));
    }
    cursor_ = latest;
    if (partial) {
      const bool looked = kinds.count("look.updated") || kinds.count("look.proposed") || kinds.count("look.camera");
      if (looked) playback_->loadDisplayed(false);
      if (kinds.count("index.updated") || kinds.count("job.updated")) index_->refresh(*this);
      runs_->refresh(*this);
      if (looked) looks_->refresh(*this);
      if (kinds.count("graphic.updated") || kinds.count("graphic.words")) graphics_->refresh(*this);
      if (kinds.count("made.created")) made_->refresh(*this);
    } else {
      if (breakdown_ && breakdown_->okAt) {
        std::map<std::string, std::string> filed;
        try {
          filed = store.prep().fileBySlate();
        } catch (const std::exception&) {
        }
        if (!filed.empty()) setDailies(store.dailies().dailies());
      }
      announceDeliveredCuts();
      announceQuestions();
      playback_->loadDisplayed(false);
      index_->refresh(*this);
      runs_->refresh(*this);
      looks_->refresh(*this);
      graphics_->refresh(*this);
      made_->refresh(*this);
    }
    Q_EMIT reloaded(!partial);
  } catch (const std::exception& e) {
    setError(std::string(e.what()));
  }
}

void FilmModel::fullReload() {
  auto& store = runtime_->store();
  setProject(store.read());
  setBrief(store.brief().brief());
  setDailies(store.dailies().dailies());
  setDirecting(store.directing().directingState());
  setNotes(store.notes().notes());
  auto cuts = store.cuts().cuts();
  std::stable_sort(cuts.begin(), cuts.end(),
                   [](const ReviewCut& a, const ReviewCut& b) { return a.createdAt < b.createdAt; });
  setCuts(std::move(cuts));
  setTurnovers(store.turnovers().turnovers());
  setQuestions(store.turnovers().questions());
  setScript(store.prep().script());
  setBreakdown(store.prep().breakdown());
  setEditorStatus(store.directing().editorStatus());
  setTranscripts(store.cuts().transcripts());
  setJobs(store.jobs().jobs());
}

void FilmModel::partialReload(const std::set<std::string, std::less<>>& kinds) {
  auto& store = runtime_->store();
  if (kinds.count("editor.status")) setEditorStatus(store.directing().editorStatus());
  if (kinds.count("transcript.updated")) setTranscripts(store.cuts().transcripts());
  if (kinds.count("job.updated")) setJobs(store.jobs().jobs());
}

// --- Announcements and the displayed cut -------------------------------------------------

void FilmModel::announceDeliveredCuts() {
  for (const auto& turnover : std::vector<Turnover>(turnovers_)) {
    if (turnover.state != TurnoverState::delivered) continue;
    if (!knownDelivered_.insert(turnover.id).second) continue;
    if (!turnover.resultCutID) continue;
    auto cut =
        std::find_if(cuts_.begin(), cuts_.end(), [&](const ReviewCut& c) { return c.id == *turnover.resultCutID; });
    if (cut == cuts_.end()) continue;
    const ReviewCut found = *cut;
    window().raiseSweepToken();
    const std::string film = project_ ? project_->name : "Film";
    QPointer<FilmModel> self(this);
    if (turnover.kind == "assembly") {
      std::string length;
      if (project_) {
        try {
          length = " " + Timecode::duration(seconds(project_->sequence(found.sequenceID).duration())) + ".";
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
      window().setToast(std::move(toast));
      if (onNotify) onNotify("The assembly is ready", film + " · screen it when you’re ready", "notifyCutReady");
    } else {
      int answered = 0;
      for (const auto& n : notes_) {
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
      window().setToast(std::move(toast));
      if (!playback_->watchedCutID()) playback_->loadDisplayed(true);
      if (onNotify)
        onNotify(found.name + " is ready", film + " · " + std::to_string(answered) + " answers to review",
                 "notifyCutReady");
    }
  }
}

void FilmModel::announceQuestions() {
  std::vector<EditorQuestion> fresh;
  for (const auto& q : openQuestions())
    if (!knownQuestions_.count(q.id)) fresh.push_back(q);
  if (cursor_ >= 0 && pollTimer_ && !fresh.empty() && onNotify) {
    for (const auto& q : fresh) {
      if (q.kind == "cant") {
        std::string title = "The editor can't do note ";
        if (!q.noteIDs.empty()) {
          auto n = note(q.noteIDs.front());
          title += n && n->number ? std::to_string(*n->number) : "–";
        }
        onNotify(title, q.text, "notifyCant");
      } else {
        onNotify("The editor has a question", q.text, "notifyQuestion");
      }
    }
  }
  for (const auto& q : questions_) knownQuestions_.insert(q.id);
}

// --- Derived views ------------------------------------------------------------------------

std::optional<ReviewCut> FilmModel::latestCut() const {
  if (cuts_.empty()) return std::nullopt;
  return cuts_.back();
}

std::optional<ReviewCut> FilmModel::watchedCut() const {
  if (const auto& id = playback_->watchedCutID())
    for (const auto& c : cuts_)
      if (c.id == *id) return c;
  return latestCut();
}

std::optional<Sequence> FilmModel::sequence() const {
  const auto& displayed = playback_->displayed();
  const auto& source = displayed ? displayed : project_;
  if (!source) return std::nullopt;
  auto cut = watchedCut();
  try {
    if (cut) return source->sequence(cut->sequenceID);
    return source->sequence();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string FilmModel::filmTitle() const {
  if (!project_) return "Film";
  if (project_->name.rfind("Untitled film", 0) == 0) return "New film";
  return project_->name;
}

bool FilmModel::isUntitled() const {
  if (!project_) return false;
  const std::string& name = project_->name;
  const std::string base = "Untitled film";
  if (name.rfind(base, 0) != 0) return false;
  if (name.size() == base.size()) return true;
  if (name.size() < base.size() + 2 || name[base.size()] != ' ') return false;
  return std::all_of(name.begin() + long(base.size()) + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string FilmModel::cutName(const std::optional<std::string>& id) const {
  if (id)
    for (const auto& c : cuts_)
      if (c.id == *id) return c.name;
  return "Working cut";
}

std::optional<MediaAsset> FilmModel::asset(const std::optional<std::string>& id) const {
  if (!id || !project_) return std::nullopt;
  for (const auto& a : project_->assets)
    if (a.id == *id) return a;
  return std::nullopt;
}

std::optional<DailiesScene> FilmModel::scene(const std::optional<std::string>& id) const {
  if (!id) return std::nullopt;
  for (const auto& s : dailies_.scenes)
    if (s.id == *id) return s;
  return std::nullopt;
}

std::optional<ReviewComment> FilmModel::note(const std::optional<std::string>& id) const {
  if (!id) return std::nullopt;
  for (const auto& n : notes_)
    if (n.id == *id) return n;
  return std::nullopt;
}

std::vector<MediaAsset> FilmModel::footage() const {
  if (!project_) return {};
  if (!runtime_) return project_->assets;
  return project_->footage(runtime_->store().url());
}

std::vector<ReviewComment> FilmModel::sheetNotes() const {
  std::vector<ReviewComment> kept;
  for (const auto& n : notes_) {
    if (n.inInbox()) continue;
    if (n.authorRole == "outside" && n.outsideState == "declined") continue;
    if (n.authorRole == "editor") continue;
    const auto state = n.lifecycle();
    if (state == NoteState::dropped && !writing_->showDropped()) continue;
    if (state == NoteState::accepted) continue;
    kept.push_back(n);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const ReviewComment& a, const ReviewComment& b) {
    if (sortNumber(a) != sortNumber(b)) return sortNumber(a) < sortNumber(b);
    return a.createdAt < b.createdAt;
  });
  return kept;
}

std::vector<ReviewComment> FilmModel::readyNotes() const {
  std::vector<ReviewComment> ready;
  for (const auto& n : sheetNotes()) {
    const auto state = n.lifecycle();
    if ((state == NoteState::written || state == NoteState::reopened) && n.visibleToEditor()) ready.push_back(n);
  }
  return ready;
}

std::vector<ReviewComment> FilmModel::draftNotes() const {
  std::vector<ReviewComment> drafts;
  for (const auto& n : sheetNotes())
    if (n.lifecycle() == NoteState::draft) drafts.push_back(n);
  return drafts;
}

std::vector<ReviewComment> FilmModel::inbox() const {
  std::vector<ReviewComment> waiting;
  for (const auto& n : notes_)
    if (n.inInbox()) waiting.push_back(n);
  std::stable_sort(waiting.begin(), waiting.end(),
                   [](const ReviewComment& a, const ReviewComment& b) { return a.createdAt < b.createdAt; });
  return waiting;
}

std::vector<StripMark> FilmModel::noteMarks() const {
  std::vector<StripMark> marks;
  for (const auto& n : sheetNotes()) {
    std::optional<double> at;
    if (n.range)
      at = seconds(n.range->start);
    else if (n.time)
      at = seconds(*n.time);
    if (!at) continue;
    marks.push_back({n.id, *at, n.authorRole == "outside" ? StripMarkKind::outside : StripMarkKind::director,
                     screenings_->freshMarkID() && *screenings_->freshMarkID() == n.id});
  }
  return marks;
}

std::optional<NoteAnswer> FilmModel::answer(const ReviewComment& note, const std::optional<ReviewCut>& cut) const {
  if (!cut || !note.answers) return std::nullopt;
  for (auto it = note.answers->rbegin(); it != note.answers->rend(); ++it)
    if (it->cutID == cut->id) return *it;
  return std::nullopt;
}

std::vector<ReviewComment> FilmModel::answers(const std::optional<ReviewCut>& cut) const {
  if (!cut) return {};
  std::vector<ReviewComment> answered;
  for (const auto& n : notes_)
    if (n.answers &&
        std::any_of(n.answers->begin(), n.answers->end(), [&](const NoteAnswer& a) { return a.cutID == cut->id; }))
      answered.push_back(n);
  std::stable_sort(answered.begin(), answered.end(),
                   [](const ReviewComment& a, const ReviewComment& b) { return sortNumber(a) < sortNumber(b); });
  return answered;
}

std::vector<ReviewComment> FilmModel::unreviewedAnswers() const {
  auto cut = latestCut();
  std::vector<ReviewComment> waiting;
  for (const auto& n : answers(cut)) {
    auto a = answer(n, cut);
    if (a && a->state == "unreviewed" && n.lifecycle() == NoteState::answered) waiting.push_back(n);
  }
  return waiting;
}

std::vector<EditorQuestion> FilmModel::openQuestions() const {
  std::vector<EditorQuestion> open;
  for (const auto& q : questions_)
    if (!q.answer) open.push_back(q);
  return open;
}

PrepQuestions FilmModel::prepQuestions() const {
  const int inScript = script_ ? int(script_->openQuestions().size()) : 0;
  int inBreakdown = 0;
  if (breakdown_)
    for (const auto& shot : breakdown_->shots)
      if (shot.question && shot.question->isOpen()) ++inBreakdown;
  PrepQuestions result{inScript + inBreakdown, std::nullopt};
  if (inScript > 0)
    result.room = Room::script;
  else if (inBreakdown > 0)
    result.room = Room::breakdown;
  return result;
}

std::optional<Turnover> FilmModel::openTurnover() const {
  for (auto it = turnovers_.rbegin(); it != turnovers_.rend(); ++it)
    if (isOpen(it->state)) return *it;
  return std::nullopt;
}

// --- Preferences --------------------------------------------------------------------------

double FilmModel::handleSeconds() {
  return AppPreferences::number(AppPreferences::Key::handleSeconds).value_or(2.0);
}

std::string FilmModel::defaultLatitude() {
  return AppPreferences::text(AppPreferences::Key::defaultLatitude).value_or("faithful");
}

bool FilmModel::waitForReadBack() {
  return AppPreferences::boolean(AppPreferences::Key::waitForReadBack).value_or(true);
}

// --- Observed fields ----------------------------------------------------------------------

template <class T>
void FilmModel::assign(T& field, T value, void (FilmModel::*signal)()) {
  if (observed::same(field, value)) {
    field = std::move(value);
    return;
  }
  field = std::move(value);
  changed(signal);
}

void FilmModel::changed(void (FilmModel::*signal)()) {
  Q_EMIT(this->*signal)();
  partChanged();
}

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

std::string FilmModel::logName() const {
  return project_ ? project_->name : "Film";
}

void FilmModel::setError(std::optional<std::string> text) {
  const auto old = error_;
  assign(error_, std::move(text), &FilmModel::errorChanged);
  if (!error_) return;
  if (old && observed::same(old, error_)) return;
  if (isPreview_) return;
  KorvessanLog::error("Alert in " + logName() + ": " + *error_, "app");
}

// Each observed field's setter: the value is stored, and its signal told
// only when it really changed.
#define KORVESSAN_OBSERVED_SETTER(Name, field)                      \
  void FilmModel::set##Name(decltype(FilmModel::field##_) value) {  \
    assign(field##_, std::move(value), &FilmModel::field##Changed); \
  }

KORVESSAN_OBSERVED_SETTER(Project, project)
KORVESSAN_OBSERVED_SETTER(Brief, brief)
KORVESSAN_OBSERVED_SETTER(Dailies, dailies)
KORVESSAN_OBSERVED_SETTER(Script, script)
KORVESSAN_OBSERVED_SETTER(Breakdown, breakdown)
KORVESSAN_OBSERVED_SETTER(Notes, notes)
KORVESSAN_OBSERVED_SETTER(Cuts, cuts)
KORVESSAN_OBSERVED_SETTER(Turnovers, turnovers)
KORVESSAN_OBSERVED_SETTER(Questions, questions)
KORVESSAN_OBSERVED_SETTER(Directing, directing)
KORVESSAN_OBSERVED_SETTER(EditorStatus, editorStatus)
KORVESSAN_OBSERVED_SETTER(Transcripts, transcripts)
KORVESSAN_OBSERVED_SETTER(Jobs, jobs)
KORVESSAN_OBSERVED_SETTER(Room, room)
KORVESSAN_OBSERVED_SETTER(Sheet, sheet)

#undef KORVESSAN_OBSERVED_SETTER

void FilmModel::setEvents(std::vector<ProjectEvent> value) {
  events_ = std::move(value);
  changed(&FilmModel::eventsChanged);
}

bool tryStore(FilmModel& model, const std::function<void()>& call) {
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    model.setError(std::string(e.what()));
    return false;
  }
}

}  // namespace korvessan
