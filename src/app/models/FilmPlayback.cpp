// Playing the displayed cut: preparing it (compiled off the main thread, the
// newest preparation winning), the playhead, seeks with one in flight, play,
// steps, shuttle and the choice of the cut to watch.

#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/store/LooksStore.hpp"
#include "media/play/CutSource.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>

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

}  // namespace

double FilmModel::sequenceDuration() const {
  std::optional<Sequence> shown = sequence();
  return shown ? lengthOf(*shown) : 0;
}

double FilmModel::sequenceFrameRate() const {
  std::optional<Sequence> shown = sequence();
  return shown ? rateOf(*shown) : 24;
}

// Stable within one run only: the key is never stored.
std::string FilmModel::playbackKey(const Project& shown, const Sequence& sequence) const {
  std::string paths;
  for (const auto& asset : shown.assets) paths += asset.path + '\n';
  // A look change makes no revision: the key follows the look context too.
  const std::optional<LookContext> looks = runtime_ ? runtime_->store().looks().lookContext() : std::nullopt;
  const uint64_t lookHash = looks ? looks->hash() : 0;
  return std::to_string(shown.editRevision) + ":" + sequence.id + ":" + std::to_string(lookHash) + ":" +
         std::to_string(std::hash<std::string>{}(paths));
}

void FilmModel::preparePlayback(bool force) {
  if (isPreview_) return;
  if (!displayed_ || !runtime_) return;
  std::optional<Sequence> shown = sequence();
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
  QPointer<FilmModel> self(this);
  QThreadPool::globalInstance()->start([self, number, key, stop, film = *displayed_, id = shown->id,
                                        cache = runtime_->cacheDirectory(),
                                        looks = runtime_->store().looks().lookContext()] {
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
      result = SequenceRenderer::compile(film, options);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    QMetaObject::invokeMethod(
        self.data(),
        [self, number, key, stop, result, failure] {
          // A cancelled or overtaken preparation changes nothing: a newer one owns the flags.
          if (!self || stop->stop_requested() || self->preparation_ != number) return;
          FilmModel& model = *self;
          model.preparation_ = 0;
          model.preparationStop_.reset();
          if (!result) {
            model.setError(failure.value_or("Couldn't prepare the cut for playing."));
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
        },
        Qt::QueuedConnection);
  });
}

void FilmModel::seek(double seconds) {
  if (!std::isfinite(seconds)) return;
  double duration = sequenceDuration();
  double at = std::isnan(duration) ? seconds : std::min(duration, seconds);
  setPosition(std::max(0.0, at));
  if (!isPreparing_ && !isPreview_) {
    seekTarget_ = position_;
    if (!seeking_) chaseSeek();
  } else {
    pendingSeek_ = position_;
  }
}

void FilmModel::chaseSeek() {
  if (!seekTarget_ || !player_) {
    seeking_ = false;
    return;
  }
  double target = *seekTarget_;
  seekTarget_.reset();
  seeking_ = true;
  QPointer<FilmModel> self(this);
  player_->seek(target, [self](bool) {
    if (self) self->chaseSeek();
  });
}

void FilmModel::togglePlayback() {
  if (isPreview_) {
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
  std::optional<Sequence> shown = sequence();
  bool atEnd = !shown || (shown->duration().timescale > 0 && position_ >= lengthOf(*shown) - 0.03);
  if (atEnd) seek(0);
  player_->play();
  setPlaying(true);
}

void FilmModel::step(double frames) {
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

void FilmModel::shuttle(double rate) {
  if (isPreview_ || !player_ || !std::isfinite(rate)) return;
  player_->setRate(rate);
  setPlaying(rate != 0);
}

void FilmModel::watch(const std::optional<ReviewCut>& cut) {
  if (player_) player_->pause();
  setPlaying(false);
  std::optional<std::string> chosen = cut ? std::optional(cut->id) : std::nullopt;
  if (!cut && !cuts_.empty()) chosen = cuts_.back().id;
  std::optional<ReviewCut> watched = watchedCut();
  std::optional<std::string> current = watched ? std::optional(watched->id) : std::nullopt;
  if (chosen != current) {
    changes_->setSticky({});
    changes_->setShowAllAnswers(false);
    setSelectedAnswerNoteID(std::nullopt);
  }
  bool latest = !cut || (!cuts_.empty() && cuts_.back().id == cut->id);
  setWatchedCutID(latest ? std::nullopt : std::optional(cut->id));
  loadDisplayed(true);
}

void FilmModel::playerTick() {
  if (!player_ || isPreparing_ || seeking_) return;
  double t = player_->currentTime();
  if (!std::isfinite(t)) return;
  setPosition(t);
  setPlaying(player_->rate() > 0);
}

void FilmModel::itemEnded(uint64_t item) {
  if (!player_ || !player_->hasItem() || player_->currentItem() != item) return;
  player_->pause();
  setPlaying(false);
  if (watchingCut_) endScreening(true);
  // The last change ran to the end of the cut: the reel ends there.
  if (playingChanges_) nextChange();
}

}  // namespace korvessan
