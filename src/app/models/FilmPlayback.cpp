// Playing the displayed cut: preparing it (compiled off the main thread, the
// newest preparation winning), the playhead, seeks with one in flight, play,
// steps, shuttle and the choice of the cut to watch.

#include "app/models/FilmPlayback.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/Observed.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/Relink.hpp"
#include "media/play/CutSource.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace korvessan {

namespace {

// Seconds of a sequence's length; NaN for a length without a timescale.
double lengthOf(const Sequence& sequence) {
  MediaTime length = sequence.duration();
  return length.timescale > 0 ? length.seconds() : std::nan("");
}

double rateOf(const Sequence& sequence) {
  double fps = sequence.frameRate.denominator > 0
                   ? static_cast<double>(sequence.frameRate.numerator) / sequence.frameRate.denominator
                   : 0;
  return std::isfinite(fps) && fps > 0 ? fps : 24;
}

// The film's looks for the cut on screen; looks that can't be read count as
// none, so the cut still plays, ungraded.
std::optional<LookContext> readableLooks(ToolRuntime* runtime) {
  if (!runtime) return std::nullopt;
  return runtime->store().looks().readableLookContext();
}

}  // namespace

FilmPlayback::FilmPlayback(FilmModel& film) : film_(film) {}

FilmPlayback::~FilmPlayback() = default;

void FilmPlayback::open() {
  player_ =
      std::make_unique<FilmPlayer>(QString::fromStdString(AppPreferences::string(AppPreferences::Key::audioOutput)));
  connect(player_.get(), &FilmPlayer::tick, this, [this] { playerTick(); });
  connect(this, &FilmPlayback::playingChanged, this, [this] { holdAwake(); });
  connect(player_.get(), &FilmPlayer::itemEnded, this, [this](quint64 item) { itemEnded(item); });
  // A take found missing or put back changes what the cut can play.
  connect(&film_.layers(), &FilmLayers::missingTakesChanged, this, [this] { preparePlayback(false); });
  connect(player_.get(), &FilmPlayer::failed, this, [this](const QString& message) {
    setPlaying(false);
    // A take that is missing is the banner's to tell, not an alert over it.
    if (film_.layers().missingTakes() == 0) film_.state().setError(message.toStdString());
  });
}

void FilmPlayback::close() {
  playWhenReady_ = false;
  if (preparationStop_) preparationStop_->request_stop();
  preparationStop_.reset();
  preparation_ = 0;
  if (player_) {
    player_->pause();
    player_->replaceItem(nullptr);
  }
  setPlaying(false);
}

void FilmPlayback::release() {
  if (awake_ && film_.platform) film_.platform->keepAwake(false);
}

void FilmPlayback::holdAwake() {
  const bool wanted = playing_ && !film_.isPreview();
  if (wanted == awake_) return;
  awake_ = wanted;
  if (film_.platform) film_.platform->keepAwake(wanted);
}

// --- The displayed cut --------------------------------------------------------------------

void FilmPlayback::loadDisplayed(bool force) {
  if (!film_.runtime()) return;
  auto& store = film_.runtime()->store();
  const auto& project = film_.project();
  int64_t revision = project ? project->editRevision : 0;
  if (auto cut = film_.queries().watchedCut()) {
    try {
      revision = store.directing().playedRevision(*cut);
    } catch (const std::exception&) {
      revision = cut->editRevision;
    }
  }
  // The same revision can still play differently (a look makes no revision):
  // the preparation's own key decides whether it compiles again.
  if (!force && displayed_ && displayed_->editRevision == revision && !takesMoved()) {
    preparePlayback(false);
    return;
  }
  std::optional<Project> shown;
  try {
    shown = store.read(revision);
  } catch (const std::exception&) {
    shown = project;
  }
  setDisplayed(std::move(shown));
  preparePlayback(false);
}

bool FilmPlayback::takesMoved() const {
  const auto& project = film_.project();
  if (!displayed_ || !project) return false;
  std::map<std::string, std::string> paths;
  for (const auto& a : project->assets) paths.emplace(a.id, a.path);
  for (const auto& a : displayed_->assets) {
    auto it = paths.find(a.id);
    if (it != paths.end() && it->second != a.path) return true;
  }
  return false;
}

// --- Observed fields ----------------------------------------------------------------------

template <class T>
void FilmPlayback::assign(T& field, T value, void (FilmPlayback::*signal)()) {
  if (observed::same(field, value)) {
    field = std::move(value);
    return;
  }
  field = std::move(value);
  told(signal);
}

void FilmPlayback::told(void (FilmPlayback::*signal)()) {
  Q_EMIT(this->*signal)();
  film_.partChanged();
}

void FilmPlayback::setWatchedCutID(std::optional<std::string> value) {
  assign(watchedCutID_, std::move(value), &FilmPlayback::watchedCutIDChanged);
}
void FilmPlayback::setDisplayed(std::optional<Project> value) {
  assign(displayed_, std::move(value), &FilmPlayback::displayedChanged);
}
void FilmPlayback::setPosition(double value) {
  assign(position_, value, &FilmPlayback::positionChanged);
}
void FilmPlayback::setPlaying(bool value) {
  assign(playing_, value, &FilmPlayback::playingChanged);
}
void FilmPlayback::setShowsFrames(bool value) {
  assign(showsFrames_, value, &FilmPlayback::showsFramesChanged);
}
void FilmPlayback::setIsPreparing(bool value) {
  assign(isPreparing_, value, &FilmPlayback::isPreparingChanged);
}

// --- Playing --------------------------------------------------------------------------------

double FilmPlayback::sequenceDuration() const {
  std::optional<Sequence> shown = film_.queries().sequence();
  return shown ? lengthOf(*shown) : 0;
}

double FilmPlayback::lastFrameTime() const {
  const auto sequence = film_.queries().sequence();
  if (!sequence) return 0;
  const MediaTime d = sequence->duration();
  if (d.timescale < 1) return 0;
  const double rate = sequenceFrameRate() > 0 ? sequenceFrameRate() : 24;
  return std::max(0.0, d.seconds() - 1.0 / rate);
}

double FilmPlayback::sequenceFrameRate() const {
  std::optional<Sequence> shown = film_.queries().sequence();
  return shown ? rateOf(*shown) : 24;
}

std::optional<std::string> FilmPlayback::takeUnderPlayhead() const {
  std::optional<Sequence> shown = film_.queries().sequence();
  if (!shown) return std::nullopt;
  const int64_t story = shown->storyLayer();
  for (const auto& clip : shown->clips) {
    if (clip.kind != ClipKind::video || clip.layer != story) continue;
    if (clip.start.timescale < 1) continue;
    const MediaTime end = clip.end();
    if (end.timescale < 1) continue;
    if (clip.start.seconds() <= position_ && end.seconds() > position_) return clip.assetID;
  }
  return std::nullopt;
}

// Stable within one run only: the key is never stored.
std::string FilmPlayback::playbackKey(const Project& shown, const Sequence& sequence) const {
  std::string paths;
  for (const auto& asset : shown.assets) paths += asset.path + '\n';
  // The takes left out for being missing: one put back is played again.
  std::set<std::string> used;
  for (const auto& clip : sequence.clips)
    if (clip.assetID) used.insert(*clip.assetID);
  for (const auto& asset : shown.assets)
    if (used.count(asset.id) && !FootageMatch::isReachable(asset)) paths += "missing " + asset.id + '\n';
  // A look change makes no revision: the key follows the look context too.
  const std::optional<LookContext> looks = readableLooks(film_.runtime());
  const uint64_t lookHash = looks ? looks->hash() : 0;
  return std::to_string(shown.editRevision) + ":" + sequence.id + ":" + std::to_string(lookHash) + ":" +
         std::to_string(std::hash<std::string>{}(paths));
}

void FilmPlayback::preparePlayback(bool force) {
  if (film_.isPreview()) return;
  if (!displayed_ || !film_.runtime()) return;
  std::optional<Sequence> shown = film_.queries().sequence();
  if (!shown) return;
  std::string key = playbackKey(*displayed_, *shown);
  if (!force && key == renderKey_) return;
  renderKey_ = key;
  if (preparationStop_) preparationStop_->request_stop();
  preparationStop_.reset();
  preparation_ = 0;
  setIsPreparing(true);
  pendingSeek_ = position_;
  if (shown->clips.empty()) {
    if (player_) {
      player_->pause();
      player_->replaceItem(nullptr);
    }
    compiled_.reset();
    setIsPreparing(false);
    return;
  }

  uint64_t number = ++preparations_;
  preparation_ = number;
  auto stop = std::make_shared<std::stop_source>();
  preparationStop_ = stop;
  ++compileCount_;
  QPointer<FilmPlayback> self(this);
  QThreadPool::globalInstance()->start([self, number, key, stop, film = *displayed_, id = shown->id,
                                        cache = film_.runtime()->cacheDirectory(),
                                        looks = readableLooks(film_.runtime())] {
    std::shared_ptr<const CompiledSequence> result;
    std::optional<std::string> failure;
    try {
      CompileOptions options;
      options.sequenceID = id;
      options.cacheDirectory = cache;
      options.previewMaxDimension = 1920;
      options.scale = 1;
      options.looks = looks;
      options.stop = stop->get_token();
      // One missing take leaves a gap; the rest of the cut still plays.
      options.leavesOutMissing = true;
      result = SequenceRenderer::compile(film, options);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    QMetaObject::invokeMethod(
        self.data(),
        [self, number, key, stop, result, failure] {
          // A cancelled or overtaken preparation changes nothing: a newer one owns the flags.
          if (!self || stop->stop_requested() || self->preparation_ != number) return;
          FilmPlayback& model = *self;
          model.preparation_ = 0;
          model.preparationStop_.reset();
          const bool resume = std::exchange(model.playWhenReady_, false);
          if (!result) {
            // A take that is missing is the banner's to tell, not an alert over it.
            if (model.film_.layers().missingTakes() == 0)
              model.film_.state().setError(failure.value_or("Couldn't prepare the cut for playing."));
            model.setIsPreparing(false);
            return;
          }
          if (model.renderKey_ != key) return;
          double target = model.pendingSeek_.value_or(model.position_);
          if (model.player_) model.player_->pause();
          model.setPlaying(false);
          model.compiled_ = result;
          if (model.player_) model.player_->replaceItem(std::make_shared<play::CutSource>(result));
          model.setIsPreparing(false);
          model.pendingSeek_.reset();
          double end = lengthOf(result->sequence()) - 1 / rateOf(result->sequence());
          if (!std::isfinite(end) || end < 0) end = 0;
          model.seek(std::min(end, target));
          if (resume && model.player_) {
            model.player_->play();
            model.setPlaying(true);
          }
        },
        Qt::QueuedConnection);
  });
}

void FilmPlayback::seek(double seconds) {
  if (!std::isfinite(seconds)) return;
  double duration = sequenceDuration();
  double at = std::isnan(duration) ? seconds : std::min(duration, seconds);
  setPosition(std::max(0.0, at));
  if (!isPreparing_ && !film_.isPreview()) {
    seekTarget_ = position_;
    if (!seeking_) chaseSeek();
  } else {
    pendingSeek_ = position_;
  }
}

void FilmPlayback::chaseSeek() {
  if (!seekTarget_ || !player_) {
    seeking_ = false;
    return;
  }
  double target = *seekTarget_;
  seekTarget_.reset();
  seeking_ = true;
  QPointer<FilmPlayback> self(this);
  player_->seek(target, [self](bool) {
    if (self) self->chaseSeek();
  });
}

void FilmPlayback::togglePlayback() {
  if (film_.isPreview()) {
    playing_ = !playing_;
    Q_EMIT playingChanged();
    return;
  }
  if (!player_) return;
  if (player_->rate() > 0) {
    player_->pause();
    setPlaying(false);
    return;
  }
  // A take put back since the cut was prepared is played from now on: the
  // cut is prepared again and plays once it is.
  const uint64_t before = preparations_;
  preparePlayback(false);
  if (preparations_ != before && preparation_ != 0) {
    playWhenReady_ = true;
    return;
  }
  std::optional<Sequence> shown = film_.queries().sequence();
  bool atEnd = !shown || (shown->duration().timescale > 0 && position_ >= lengthOf(*shown) - 0.03);
  if (atEnd) seek(0);
  if (seekTarget_) {
    // A seek still waiting behind an earlier one would land after the player
    // set off from where it stands: from the end, it would stop at once.
    player_->startAt(*seekTarget_, std::chrono::steady_clock::now(), 1);
    seekTarget_.reset();
  } else {
    player_->play();
  }
  setPlaying(true);
}

void FilmPlayback::step(double frames) {
  if (player_) player_->pause();
  setPlaying(false);
  double fps = sequenceFrameRate();
  seek(position_ + frames / fps);
  if (std::abs(frames) < fps) {
    setShowsFrames(true);
    if (!framesHide_) {
      framesHide_ = std::make_unique<QTimer>();
      framesHide_->setSingleShot(true);
      connect(framesHide_.get(), &QTimer::timeout, this, [this] { setShowsFrames(false); });
    }
    framesHide_->start(4000);
  }
}

void FilmPlayback::shuttle(double rate) {
  if (film_.isPreview() || !player_ || !std::isfinite(rate)) return;
  player_->setRate(rate);
  setPlaying(rate != 0);
}

void FilmPlayback::watch(const std::optional<ReviewCut>& cut) {
  if (player_) player_->pause();
  setPlaying(false);
  std::optional<std::string> chosen = cut ? std::optional(cut->id) : std::nullopt;
  if (!cut && !film_.cuts().empty()) chosen = film_.cuts().back().id;
  std::optional<ReviewCut> watched = film_.queries().watchedCut();
  std::optional<std::string> current = watched ? std::optional(watched->id) : std::nullopt;
  if (chosen != current) {
    film_.changes().setSticky({});
    film_.changes().setShowAllAnswers(false);
    film_.changes().setSelectedAnswerNoteID(std::nullopt);
  }
  bool latest = !cut || (!film_.cuts().empty() && film_.cuts().back().id == cut->id);
  setWatchedCutID(latest ? std::nullopt : std::optional(cut->id));
  loadDisplayed(true);
}

void FilmPlayback::playerTick() {
  if (!player_ || isPreparing_ || seeking_) return;
  double t = player_->currentTime();
  if (!std::isfinite(t)) return;
  setPosition(t);
  setPlaying(player_->rate() > 0);
}

void FilmPlayback::itemEnded(uint64_t item) {
  if (!player_ || !player_->hasItem() || player_->currentItem() != item) return;
  player_->pause();
  setPlaying(false);
  if (film_.screenings().watchingCut()) film_.screenings().endScreening(true);
  // The last change ran to the end of the cut: the reel ends there.
  if (film_.changes().playingChanges()) film_.changes().nextChange();
}

}  // namespace korvessan
