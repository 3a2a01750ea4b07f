/*
 * Keeps the state behind the look sheet: the offered looks, the draft being edited, the frames it
 * is shown on and the pictures drawn from them. Opening the sheet loads the groups, picks a draft
 * and then grabs frames in the background. Edits change the draft and ask for a new drawing, and
 * using it sends the draft to the store or, for a preview film, to memory. Slow work runs on the
 * thread pool and posts its result to the event loop, where a shared counter is lowered before the
 * model is touched.
 */
#include "app/models/LooksModel.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/FilmPlayback.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/LooksWatcher.hpp"
#include "app/models/Observed.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/PlainTime.hpp"
#include "core/store/LooksStore.hpp"
#include "core/support/ErrorSentence.hpp"
#include "media/looks/CameraLog.hpp"
#include "media/looks/LookMaker.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// Runs `work` on the shared pool; `outstanding` counts it until its result
// is back on the main thread.
void background(const std::shared_ptr<std::atomic<int>>& outstanding, QThread::Priority priority,
                std::function<void()> work) {
  // Counted on the calling thread before the job is queued, so waitForDone() can't see zero
  // between the request and the job's start. The job itself must lower the count once, on every
  // way out.
  ++*outstanding;
  QThreadPool::globalInstance()->start(
      [work = std::move(work), priority] {
        // Pool threads are reused and keep the priority of their last job, so each job sets its
        // own.
        QThread::currentThread()->setPriority(priority);
        work();
      },
      priority == QThread::LowPriority ? -1 : 1);
}

template <class F>
void onMain(F&& f) {
  // Posted to the application object and not to a model, so the call still arrives, and the
  // counter still falls, when the model has been destroyed in the meantime. Callers must therefore
  // check their QPointer first.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(f), Qt::QueuedConnection);
}

}  // namespace

LooksModel::LooksModel(QObject* parent) : FilmSubModel(parent) {}

LooksModel::~LooksModel() {
  if (watcher_) watcher_->stop();
}

// Observed fields: an equal value tells nobody.
#define KV_SETTER(Name, field, Type, signal)  \
  void LooksModel::Name(Type value) {         \
    if (observed::same(field, value)) return; \
    field = std::move(value);                 \
    Q_EMIT signal();                          \
  }
KV_SETTER(setLook, look_, FilmLook, lookChanged)
using Proposals = std::map<std::string, std::vector<std::string>>;
using Amounts = std::map<std::string, double>;
KV_SETTER(setProposals, proposals_, Proposals, proposalsChanged)
KV_SETTER(setGroups, groups_, std::vector<LookGroup>, groupsChanged)
KV_SETTER(setSelectedID, selectedID_, std::optional<std::string>, selectedIDChanged)
KV_SETTER(setDraft, draft_, LookSettings, draftChanged)
KV_SETTER(setRemembered, remembered_, Amounts, rememberedChanged)
KV_SETTER(setUseFilmLook, useFilmLook_, bool, useFilmLookChanged)
KV_SETTER(setComparing, comparing_, bool, comparingChanged)
KV_SETTER(setLargeStill, largeStill_, std::optional<std::string>, largeStillChanged)
#undef KV_SETTER

void LooksModel::setApplyTo(std::optional<std::string> value) {
  if (!observed::same(applyTo_, value)) {
    applyTo_ = std::move(value);
    Q_EMIT applyToChanged();
  }
  // Runs even when the target is unchanged: following the film's look is a choice made for one
  // target and has to be made again after this call.
  setUseFilmLook(false);
}

void LooksModel::waitForDone() {
  // Every piece of background work posts its end back here, which wakes the loop.
  while (*outstanding_ > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoreApplication::sendPostedEvents();
}

// 1.
void LooksModel::refresh(FilmModel& film) {
  if (ToolRuntime* runtime = film.runtime()) {
    LooksStore store = runtime->store().looks();
    try {
      setLook(store.filmLook());
    } catch (const std::exception&) {
      setLook(FilmLook{});
    }
    try {
      setProposals(store.lookProposals());
    } catch (const std::exception&) {
      setProposals({});
    }
    const int64_t assets = film.project() ? int64_t(film.project()->assets.size()) : 0;
    // The count is stored before the job starts, so refreshes that come while detection runs don't
    // queue it again. Going from 3 assets to 4 starts one pass, and further refreshes at 4 start
    // none.
    if (assets != detectedFor_) {
      detectedFor_ = assets;
      std::shared_ptr<ToolRuntime> shared = film.sharedRuntime();
      auto outstanding = outstanding_;
      background(outstanding_, QThread::LowPriority, [shared, outstanding] {
        try {
          CameraLog::detectMissing(shared->store());
        } catch (const std::exception&) {
          // Detection is best effort; the next change of assets tries again.
        }
        onMain([outstanding] { --*outstanding; });
      });
    }
  }
  Q_EMIT refreshed();
}

// 2.
void LooksModel::open(FilmModel& film, const std::optional<std::string>& noteID) {
  if (FilmPlayer* player = film.playback().player()) player->pause();
  film.playback().setPlaying(false);
  if (!film.isPreview()) {
    try {
      LookSetting::ensureLooksFolder();
    } catch (const std::exception&) {
      // Listing an absent folder offers nothing; the sheet opens all the same.
    }
  }
  // The groups must be loaded before the note's proposal is looked up below, because entry()
  // searches them. A proposal whose look is no longer offered finds nothing, and the sheet falls
  // back to the look in force.
  reloadGroups(film);
  std::optional<ReviewComment> note = noteID ? film.queries().note(noteID) : std::nullopt;
  setApplyTo(note ? note->sceneID : std::nullopt);
  setUseFilmLook(false);
  setComparing(false);
  setLargeStill(std::nullopt);
  setRemembered({});
  bool proposed = false;
  if (noteID) {
    auto found = proposals_.find(*noteID);
    if (found != proposals_.end() && !found->second.empty())
      if (std::optional<LookEntry> offered = entry(found->second.front())) {
        // select() keeps the filters of the current draft for a look outside the editor's group,
        // and it asks for the drawing itself, which is why the branch below is skipped.
        select(*offered);
        proposed = true;
      }
  }
  if (!proposed) {
    setDraft(applied(applyTo_));
    setSelectedID(tileID(draft_));
    renderDraft(false);
  }
  film.state().setSheet(ActiveSheet::look);
  // Comes after the draft is settled, since the frames' arrival draws whatever draft is then
  // current. For a preview film it returns at once and leaves the frames given through setFrames()
  // in place.
  loadFrames(film);
  startWatching(film);
}

// 3.
void LooksModel::close(FilmModel& film) {
  if (watcher_) {
    watcher_->stop();
    watcher_.reset();
  }
  if (film.sheet() == ActiveSheet::look) film.state().setSheet(std::nullopt);
}

// 4.
void LooksModel::reloadGroups(FilmModel& film) {
  if (film.isPreview()) return;
  std::optional<fs::path> folder;
  if (film.runtime()) folder = film.runtime()->store().url();
  setGroups(LooksLibrary::groups(LookSetting::looksFolder(), folder));
  // When the selected look has gone from the folders, the selection moves to a tile that matches
  // the draft's table, or to none. The draft itself stays as it was.
  if (selectedID_ && !entry(selectedID_)) setSelectedID(tileID(draft_));
  renderTiles(false);
}

void LooksModel::startWatching(FilmModel& film) {
  // An existing watcher is kept, so opening the sheet again without closing it doesn't start a
  // second one. close() drops it, and the next opening builds one with the folders of that moment.
  if (film.isPreview() || watcher_) return;
  std::vector<fs::path> paths{LookSetting::looksFolder()};
  if (film.runtime()) {
    fs::path editor = film.runtime()->store().looks().editorLooksFolder();
    std::error_code ignored;
    fs::create_directories(editor, ignored);
    paths.push_back(editor);
  }
  QPointer<LooksModel> self(this);
  QPointer<FilmModel> owner(&film);
  watcher_ = std::make_unique<LooksWatcher>(paths, [self, owner] {
    // The reload is handed to the main thread, where both pointers and the sheet are checked at
    // the time it runs: a change reported just before the sheet closed then does nothing.
    onMain([self, owner] {
      if (self && owner && owner->sheet() == ActiveSheet::look) self->reloadGroups(*owner);
    });
  });
}

// 5.
void LooksModel::select(const std::optional<LookEntry>& offered) {
  if (offered && offered->problem) return;
  setUseFilmLook(false);
  setSelectedID(offered ? std::optional(offered->path) : std::nullopt);
  // A look of the editor's group is a whole setting and replaces the draft, filters included, so
  // the remembered amounts go too. Any other look changes only the table and its labels and puts
  // the strength back to 1, so a filter set to 0.3 stays at 0.3 while the director tries one look
  // after another.
  if (offered && offered->group == LooksLibrary::editorGroup) {
    setDraft(offered->settings);
    setRemembered({});
  } else {
    LookSettings next = draft_;
    next.lut = offered ? offered->settings.lut : std::nullopt;
    next.strength = 1.0;
    next.name = offered ? offered->name : "None";
    next.by = offered ? offered->settings.by : "you";
    next.note = std::nullopt;
    setDraft(std::move(next));
  }
  renderDraft(false);
}

// 6.
void LooksModel::edited() {
  setUseFilmLook(false);
  renderDraft(false);
}

void LooksModel::setStrength(double x) {
  LookSettings next = draft_;
  next.strength = std::clamp(x, 0.0, 1.0);
  setDraft(std::move(next));
  edited();
}

bool LooksModel::isOn(LookFilter f) const {
  auto found = draft_.filters.find(std::string(LookFilters::stored(f)));
  return found != draft_.filters.end() && found->second > 0;
}

// Looks first at the draft, then at the amount the filter had when it was turned off, then falls
// back to 0.5, so a control for a filter that is off still has a value to show.
double LooksModel::amount(LookFilter f) const {
  const std::string key(LookFilters::stored(f));
  if (auto found = draft_.filters.find(key); found != draft_.filters.end()) return found->second;
  if (auto found = remembered_.find(key); found != remembered_.end()) return found->second;
  return 0.5;
}

void LooksModel::setAmount(LookFilter f, double x) {
  LookSettings next = draft_;
  // The floor is 0.01 because isOn() takes 0 as off: dragging an amount all the way down leaves
  // the filter on, and only setOn() removes it.
  next.filters[std::string(LookFilters::stored(f))] = std::clamp(x, 0.01, 1.0);
  setDraft(std::move(next));
  edited();
}

void LooksModel::setOn(LookFilter f, bool on) {
  const std::string key(LookFilters::stored(f));
  LookSettings next = draft_;
  if (on) {
    auto kept = remembered_.find(key);
    // A filter turned off at 0.7 leaves 0.7 in the remembered amounts and comes back at 0.7; one
    // with nothing remembered starts at 0.5. The letterbox ignores both and comes on at 1.
    next.filters[key] = f == LookFilter::letterbox ? 1.0 : kept != remembered_.end() ? kept->second : 0.5;
  } else {
    auto remembered = remembered_;
    if (auto found = next.filters.find(key); found != next.filters.end())
      remembered[key] = found->second;
    else
      remembered.erase(key);
    setRemembered(std::move(remembered));
    next.filters.erase(key);
  }
  setDraft(std::move(next));
  edited();
}

// With no option stored, the first one offered counts as chosen; a filter without options gives an
// empty string.
std::string LooksModel::option(LookFilter f) const {
  if (auto found = draft_.options.find(std::string(LookFilters::stored(f))); found != draft_.options.end())
    return found->second;
  const auto& options = LookFilters::options(f);
  return options.empty() ? std::string() : options.front();
}

void LooksModel::setOption(LookFilter f, const std::string& value) {
  LookSettings next = draft_;
  next.options[std::string(LookFilters::stored(f))] = value;
  setDraft(std::move(next));
  edited();
}

// 7.
void LooksModel::chooseFilmLook() {
  setDraft(look_.film.value_or(LookSettings::noLook()));
  setSelectedID(tileID(draft_));
  // Draws directly instead of going through edited(), which would clear the flag set on the next
  // line.
  renderDraft(false);
  setUseFilmLook(true);
}

void LooksModel::use(FilmModel& film) {
  std::optional<LookSettings> settings;
  // No settings at all means that the scene gives up its own look and follows the film. An empty
  // draft is different: it is passed on as an explicit "no look", so a scene can stay plain while
  // the film has a look.
  if (!(useFilmLook_ && applyTo_)) settings = draft_.isNone() ? LookSettings::noLook() : draft_;
  setLook(film, settings, applyTo_);
  close(film);
}

// A scene's own look wins, even when it is an explicit "no look"; otherwise the film's look
// applies, and without one the result is no look.
LookSettings LooksModel::applied(const std::optional<std::string>& sceneID) const {
  if (sceneID)
    if (auto found = look_.scenes.find(*sceneID); found != look_.scenes.end()) return found->second;
  return look_.film.value_or(LookSettings::noLook());
}

bool LooksModel::sceneHasOwnLook(const std::optional<std::string>& sceneID) const {
  return sceneID && look_.scenes.count(*sceneID) > 0;
}

// 9.
std::vector<LookEntry> LooksModel::allEntries() const {
  std::vector<LookEntry> all;
  for (const auto& group : groups_) all.insert(all.end(), group.looks.begin(), group.looks.end());
  return all;
}

std::optional<LookEntry> LooksModel::entry(const std::optional<std::string>& path) const {
  if (!path) return std::nullopt;
  for (const auto& group : groups_)
    for (const auto& one : group.looks)
      if (one.path == *path) return one;
  return std::nullopt;
}

std::optional<std::string> LooksModel::tileID(const LookSettings& settings) const {
  if (!settings.lut) return std::nullopt;
  // The exact table path is tried over all the looks first. Only then does a match on file name
  // and look name count, which finds a table that now lies in another folder; the name is needed
  // as well because two folders may hold files of the same name.
  const auto all = allEntries();
  for (const auto& one : all)
    if (one.settings.lut == settings.lut) return one.path;
  const std::string file = fs::path(*settings.lut).filename().string();
  for (const auto& one : all)
    if (one.settings.lut && fs::path(*one.settings.lut).filename().string() == file && one.name == settings.name)
      return one.path;
  return std::nullopt;
}

std::string LooksModel::timeID(double seconds) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  std::string text(buffer, error == std::errc() ? end : buffer);
  // The shortest form of a whole number has no point, so 12 becomes "12.0", while 2.5 stays as it
  // is. Text with an exponent, "inf" or "nan" is caught by the searched letters and gets no
  // suffix.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// 10.
void LooksModel::loadFrames(FilmModel& film) {
  if (film.isPreview() || !film.runtime()) return;
  std::optional<Project> project = film.playback().displayed() ? film.playback().displayed() : film.project();
  if (!project) return;
  std::optional<Sequence> sequence = film.queries().sequence();
  if (!sequence) return;
  const double fps = double(sequence->frameRate.numerator) / std::max<int32_t>(sequence->frameRate.denominator, 1);
  const MediaTime length = sequence->duration();
  double d = length.timescale < 1 ? NAN : double(length.value) / length.timescale;
  if (std::isnan(d)) d = 0;
  // The playhead is held to the start of the last frame, as there is no picture at the very end:
  // for 10 seconds at 25 frames a second, a position of 10 gives 9.96. The inner maximum keeps a
  // cut shorter than one frame at 0.
  const double t = std::min(std::max(d - 1 / fps, 0.0), film.playback().position());
  std::map<std::string, std::string> sceneForAsset;
  for (const auto& [take, info] : film.dailies().takes)
    if (info.sceneID) sceneForAsset[take] = *info.sceneID;
  const std::vector<LookMaker::StillPick> picks = LookMaker::picks(*sequence, sceneForAsset, 5);
  // Results carry this number and are dropped if a later call has raised it, so frames of an
  // earlier cut can't replace newer ones.
  const int64_t mine = ++generation_;
  current_.reset();
  stills_.clear();
  rendered_ = Rendered{};
  plainKey_.reset();
  Q_EMIT currentChanged();
  Q_EMIT stillsChanged();
  Q_EMIT renderedChanged();

  std::optional<LookContext> context = film.runtime()->store().looks().readableLookContext();
  // The cut is compiled with an empty film look because the draft and the tiles are drawn on these
  // frames afterwards; a look already in the picture would be applied twice.
  if (context) context->look = FilmLook{};
  const std::vector<DailiesScene> scenes = film.dailies().scenes;
  std::shared_ptr<ToolRuntime> runtime = film.sharedRuntime();
  QPointer<LooksModel> self(this);
  auto outstanding = outstanding_;
  QPointer<FilmModel> owner(&film);
  // Ends the job: it lowers the count that background() raised, so a caller must return right
  // after it and post nothing more.
  auto fail = [self, owner, outstanding](std::string message) {
    // Logged once; the film's error line says why the sheet shows its placeholders.
    LookPreview::couldntDraw(message);
    onMain([self, owner, outstanding, message] {
      --*outstanding;
      if (owner) owner->state().setError(message);
      if (self) Q_EMIT self->renderedChanged();
    });
  };
  background(outstanding_, QThread::NormalPriority, [=] {
    std::shared_ptr<const CompiledSequence> compiled;
    try {
      CompileOptions options;
      options.sequenceID = sequence->id;
      options.cacheDirectory = runtime->cacheDirectory();
      options.previewMaxDimension = 1440;
      options.looks = context;
      options.scale = 1.0;
      compiled = SequenceRenderer::compile(*project, options);
    } catch (const std::exception& e) {
      fail(sentenceOf(e));
      return;
    }
    const fs::path folder = runtime->cacheDirectory() / "Looks" / "Sheet";
    // Renders one picture of the cut into memory; null when the file can't
    // be read. A worker that can't start fails the picture, as a frame that
    // can't be drawn does.
    auto grab = [&](double time, int64_t maxDimension) -> QImage {
      RenderWorker* worker = LookPreview::worker();
      if (!worker)
        throw KorvessanError("render_unavailable",
                             LookPreview::problem().value_or("The render worker couldn’t start."));
      const fs::path file =
          folder / ("frame-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString() + ".png");
      // Each grab writes a file with a fresh name, so overlapping loads don't overwrite each
      // other, and the file is removed once its pixels are in memory.
      SequenceRenderer::frame(*worker, *compiled, MediaTime::fromSeconds(time), file, maxDimension);
      QImage image = LookPreview::image(file);
      std::error_code ignored;
      fs::remove(file, ignored);
      return image;
    };
    try {
      QImage main = grab(t, 1440);
      // This job reports twice, the main picture first and the stills later, but background()
      // counted it once. The extra count pays for the first report.
      ++*outstanding;
      onMain([self, outstanding, mine, main, index = int64_t(t * fps)] {
        --*outstanding;
        if (!self || mine != self->generation_) return;
        if (main.isNull()) {
          // Nothing to draw the looks on: the sheet says why.
          Q_EMIT self->renderedChanged();
          return;
        }
        self->current_ = Frame{main, index};
        Q_EMIT self->currentChanged();
        self->renderTiles(false);
        self->renderDraft(false);
      });
    } catch (const std::exception& e) {
      fail(sentenceOf(e));
      return;
    }
    std::vector<Still> made;
    try {
      for (const auto& pick : picks) {
        QImage image = grab(pick.time, 320);
        if (image.isNull()) continue;
        Still still;
        // A still goes by its scene's id, or by its time when it belongs to no scene. The same id
        // keys the drawn stills and is what largeStill_ is compared with.
        still.id = pick.sceneID ? *pick.sceneID : timeID(pick.time);
        still.label = PlainTime::text(pick.time);
        if (pick.sceneID)
          for (const auto& scene : scenes)
            if (scene.id == *pick.sceneID) {
              still.label = scene.label();
              break;
            }
        still.frame = Frame{image, int64_t(pick.time * fps)};
        made.push_back(std::move(still));
      }
    } catch (const std::exception& e) {
      fail(sentenceOf(e));
      return;
    }
    onMain([self, outstanding, mine, made] {
      --*outstanding;
      if (!self || mine != self->generation_) return;
      self->stills_ = made;
      Q_EMIT self->stillsChanged();
      // The main picture was drawn without stills, so the draft is drawn again now. If that first
      // drawing is still running, this only marks another one as due.
      self->renderDraft(false);
    });
  });
}

// 11.
void LooksModel::renderDraft(bool sync) {
  if (!current_) return;
  const std::string key = frameKey();
  Frame main = *current_;
  for (const auto& still : stills_)
    if (largeStill_ && still.id == *largeStill_) main = still.frame;
  std::vector<std::pair<std::string, Frame>> stills;
  for (const auto& still : stills_) stills.emplace_back(still.id, still.frame);
  // The plain picture doesn't depend on the draft, so it is asked for only when the main picture
  // has changed or none is held. Moving a slider then costs one drawing of the main picture
  // instead of two.
  const bool plain = !(plainKey_ == key && !rendered_.plain.isNull());
  if (sync) {
    ++draftRenders_;
    apply(LookPreview::draft(main, stills, draft_, plain), key);
    return;
  }
  // At most one background drawing runs at a time. Ten edits during a drawing leave one mark, and
  // when the drawing ends a single new one starts with the draft as it is by then, so the last
  // edit is shown.
  if (rendering_) {
    pendingRender_ = true;
    return;
  }
  rendering_ = true;
  ++draftRenders_;
  QPointer<LooksModel> self(this);
  auto outstanding = outstanding_;
  background(outstanding_, QThread::HighPriority, [self, outstanding, main, stills, look = draft_, plain, key] {
    LookPreview::Draft result = LookPreview::draft(main, stills, look, plain);
    onMain([self, outstanding, result, key] {
      --*outstanding;
      if (!self) return;
      // A render for a main picture no longer shown (a still made large, or
      // drawn at once meanwhile) would put the wrong plain picture under the
      // new key: it is dropped, and the picture now shown is drawn again.
      if (key == self->frameKey())
        self->apply(result, key);
      else
        self->pendingRender_ = true;
      self->rendering_ = false;
      if (self->pendingRender_) {
        self->pendingRender_ = false;
        self->renderDraft(false);
      }
    });
  });
}

void LooksModel::apply(const LookPreview::Draft& result, const std::string& key) {
  rendered_.picture = result.picture;
  rendered_.stills = result.stills;
  // A null plain picture means that it wasn't asked for or couldn't be drawn. The one already held
  // stays with its key, and the key moves only together with a new picture.
  if (!result.plain.isNull()) {
    rendered_.plain = result.plain;
    plainKey_ = key;
  }
  Q_EMIT renderedChanged();
}

// 12.
void LooksModel::renderTiles(bool sync) {
  if (!current_) return;
  std::vector<std::pair<std::string, LookSettings>> list;
  // A look with a problem still gets a tile, drawn as the bare frame, because its own settings may
  // not be drawable.
  for (const auto& one : allEntries()) list.emplace_back(one.path, one.problem ? LookSettings::noLook() : one.settings);
  if (sync) {
    rendered_.tiles = LookPreview::tiles(*current_, list);
    Q_EMIT renderedChanged();
    return;
  }
  QPointer<LooksModel> self(this);
  auto outstanding = outstanding_;
  background(outstanding_, QThread::HighPriority, [self, outstanding, frame = *current_, list] {
    auto tiles = LookPreview::tiles(frame, list);
    onMain([self, outstanding, tiles] {
      --*outstanding;
      if (!self) return;
      self->rendered_.tiles = tiles;
      Q_EMIT self->renderedChanged();
    });
  });
}

void LooksModel::setFrames(Frame current, std::vector<Still> stills) {
  current_ = std::move(current);
  stills_ = std::move(stills);
  // Without a key the next drawing asks for the plain picture again, as the held one belongs to
  // the old frame. Nothing is drawn here; the caller asks for that.
  plainKey_.reset();
  Q_EMIT currentChanged();
  Q_EMIT stillsChanged();
}

// 8. The undo step follows only a look the store took: a refused one leaves
// nothing to take back.
void LooksModel::setLook(FilmModel& film, const std::optional<LookSettings>& settings,
                         const std::optional<std::string>& sceneID) {
  // Read before anything is stored, for the undo step. For a scene, none means that it had no look
  // of its own, and undoing then removes the new one instead of storing "no look".
  std::optional<LookSettings> previous;
  if (sceneID) {
    if (auto found = look_.scenes.find(*sceneID); found != look_.scenes.end()) previous = found->second;
  } else {
    previous = look_.film;
  }
  bool stored = true;
  if (film.isPreview()) {
    FilmLook next = look_;
    if (sceneID) {
      if (settings)
        next.scenes[*sceneID] = *settings;
      else
        next.scenes.erase(*sceneID);
    } else {
      // For the whole film an explicit "no look" is kept as none, since there is nothing above the
      // film to follow. The scene branch keeps it as it is, because there the two differ.
      next.film = settings && !settings->isNone() ? settings : std::nullopt;
    }
    setLook(std::move(next));
  } else if (ToolRuntime* tools = film.runtime()) {
    try {
      tools->store().looks().setLook(settings, sceneID, true);
    } catch (const std::exception& e) {
      stored = false;
      film.state().setError(sentenceOf(e));
    }
    film.refresh(true);
  } else {
    return;
  }
  if (stored)
    film.registerUndo("Change Look",
                      [previous, sceneID](FilmModel& again) { again.looks().setLook(again, previous, sceneID); });
}

}  // namespace korvessan
