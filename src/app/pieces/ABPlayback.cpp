/*
 * Plays two revisions of a film against each other: each side is compiled on a pool thread, given
 * to its player on the object's own thread and drawn into its own mailbox. `load` starts the
 * compiles, `loadSide` runs one, and `landSide` puts the result into the player and seeks it to
 * the playhead; the side counts as ready when that seek reports back. From then on the lead side's
 * ticks move the shared position, while play, scrub and relinking act on the sides `active`
 * returns. `tearDown` raises the generation, so a result queued before it is dropped on landing.
 */
#include "app/pieces/ABPlayback.hpp"

#include "core/store/LooksStore.hpp"

#include "app/kit/PlayerSurface.hpp"
#include "app/models/CutProjects.hpp"
#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/player/PairOutput.hpp"
#include "core/KorvessanError.hpp"
#include "media/play/CutSource.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QImage>
#include <QJSEngine>
#include <QThreadPool>

#include <cmath>

namespace korvessan {

namespace {

// A side's `FilmPlayer`, on the pair's clock and sound output.
class FilmSidePlayer : public ABSidePlayer {
public:
  FilmSidePlayer(PairOutput& pair, int side) : player_(pair, side) {}
  FilmPlayer& film() { return player_; }

  bool hasItem() const override { return player_.hasItem(); }
  bool itemReady() const override { return player_.hasItem() && drawn_ == player_.currentItem(); }
  void replaceItem(std::shared_ptr<play::FrameSource> source) override {
    player_.replaceItem(std::move(source));
    // Drops the mark of the previous item; the next finished seek sets it again.
    drawn_ = 0;
  }
  void seek(double seconds, std::function<void()> done) override {
    // The item is noted at the call because it can be replaced before the seek ends. A seek that
    // finished for the old item then leaves the new one unmarked.
    uint64_t item = player_.currentItem();
    player_.seek(seconds, [this, item, done = std::move(done)](bool finished) {
      // Once a seek has drawn a frame of the item, it can start at an instant.
      if (finished && item == player_.currentItem()) drawn_ = item;
      // Runs for an overtaken seek too, so `done` says that the seek is over, not that a frame was
      // drawn.
      if (done) done();
    });
  }
  void play() override { player_.play(); }
  void pause() override { player_.pause(); }
  void startAt(double seconds, Instant at, double rate) override { player_.startAt(seconds, at, rate); }
  double rate() const override { return player_.rate(); }
  double currentTime() const override { return player_.currentTime(); }
  void observe(std::function<void(double)> tick) override {
    // An earlier observer goes first, so at most one callback hears the ticks.
    QObject::disconnect(ticks_);
    ticks_ = QObject::connect(&player_, &FilmPlayer::tick, &player_,
                              [this, tick = std::move(tick)] { tick(player_.currentTime()); });
  }
  void stopObserving() override { QObject::disconnect(ticks_); }

private:
  FilmPlayer player_;
  QMetaObject::Connection ticks_;
  uint64_t drawn_ = 0;
};

// The compiler of the real pair. It is called on a pool thread, so it works from its arguments
// alone and reaches into no model.
std::shared_ptr<play::FrameSource> compileSide(const Project& project, const std::optional<std::string>& sequenceID,
                                               const std::filesystem::path& cache,
                                               const std::optional<LookContext>& looks, std::stop_token stop) {
  CompileOptions options;
  options.sequenceID = sequenceID;
  options.cacheDirectory = cache;
  options.previewMaxDimension = 1280;
  options.scale = 1;
  // Both sides grade with the film's looks as they are now: a look isn't part of a revision.
  options.looks = looks;
  options.stop = std::move(stop);
  return std::make_shared<play::CutSource>(SequenceRenderer::compile(project, options));
}

void postTo(FrameMailbox* box, const play::VideoFrame& frame) {
  if (!frame.rgba || frame.width <= 0 || frame.height <= 0) return;
  // This image only borrows the frame's bytes, with rows packed tightly: a width of 1280 means
  // 5120 bytes a row. The copy posted next owns its pixels and can outlast the frame.
  QImage image(frame.rgba->data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGBA8888);
  box->post(image.copy());
}

}  // namespace

namespace {

// A surface handed to script (`surface(side)`) stays the pair's: left to the
// script's collector, it would be deleted under the players drawing into it.
std::unique_ptr<FrameMailbox> pairSurface() {
  auto box = std::make_unique<FrameMailbox>();
  QJSEngine::setObjectOwnership(box.get(), QJSEngine::CppOwnership);
  return box;
}

}  // namespace

ABPlayback::ABPlayback(QObject* parent) : QObject(parent), output_(std::make_unique<PairOutput>()) {
  for (int side = 0; side < 2; ++side) {
    auto player = std::make_unique<FilmSidePlayer>(*output_, side);
    surfaces_[side] = pairSurface();
    FrameMailbox* box = surfaces_[side].get();
    player->film().setFrameSink([box](const play::VideoFrame& frame) { postTo(box, frame); });
    players_[side] = std::move(player);
  }
  compile_ = compileSide;
}

// Given players come without an `output_`, which is why each use of it here is checked first.
ABPlayback::ABPlayback(std::array<std::unique_ptr<ABSidePlayer>, 2> players, Compile compile, QObject* parent)
    : QObject(parent), players_(std::move(players)), compile_(std::move(compile)) {
  for (auto& surface : surfaces_) surface = pairSurface();
}

ABPlayback::~ABPlayback() {
  // Loads still running end unheard; the players go before the output they feed.
  for (auto& task : tasks_) task->request_stop();
  // Members are destroyed in reverse order of declaration, which would free the surfaces first,
  // while the players' frame sinks still hold bare pointers to them. Resetting the players here
  // turns that order round.
  for (auto& player : players_) player.reset();
}

FilmPlayer* ABPlayback::filmPlayer(int side) const {
  // `output_` exists only when the first constructor made the players, so its presence is what
  // makes the cast below valid.
  if (!output_ || (side != 0 && side != 1)) return nullptr;
  return &static_cast<FilmSidePlayer&>(*players_[static_cast<size_t>(side)]).film();
}

FrameMailbox* ABPlayback::surface(int side) const {
  return side == 0 || side == 1 ? surfaces_[static_cast<size_t>(side)].get() : nullptr;
}

bool ABPlayback::isReady(int side) const {
  return (side == 0 || side == 1) && ready_[static_cast<size_t>(side)];
}
bool ABPlayback::isMissing(int side) const {
  return (side == 0 || side == 1) && missing_[static_cast<size_t>(side)];
}

QVariantList ABPlayback::readyList() const {
  return {ready_[0], ready_[1]};
}
QVariantList ABPlayback::missingList() const {
  return {missing_[0], missing_[1]};
}

// Moves only the number; the players stay where they are, unlike in `scrub`.
void ABPlayback::setPosition(double seconds) {
  if (position_ == seconds) return;
  position_ = seconds;
  Q_EMIT positionChanged();
}

void ABPlayback::setPlaying(bool value) {
  if (playing_ == value) return;
  playing_ = value;
  Q_EMIT playingChanged();
}

void ABPlayback::setAudible(int side) {
  if (side != 0 && side != 1) return;
  if (audible_ != side) {
    audible_ = side;
    Q_EMIT audibleChanged();
  }
  // Runs for an unchanged side as well, so setting the same value again still reaches the output.
  applyAudible();
}

void ABPlayback::setReady(int side) {
  ready_[static_cast<size_t>(side)] = true;
  Q_EMIT readyChanged();
}

void ABPlayback::setMissing(int side) {
  missing_[static_cast<size_t>(side)] = true;
  Q_EMIT missingChanged();
}

// Linked, side 0 leads as soon as it is ready, and side 1 until then. With ready {false, true} the
// lead is 1, and it passes to 0 when that side lands.
int ABPlayback::lead() const {
  if (!synced_) return audible_;
  return ready_[0] ? 0 : 1;
}

// Can be empty: with ready {false, true}, linked gives {1}, but unlinked with side 0 heard gives
// nothing, and `play` then returns without effect.
std::vector<int> ABPlayback::active() const {
  std::vector<int> sides = synced_ ? std::vector<int>{0, 1} : std::vector<int>{audible_};
  std::erase_if(sides, [this](int side) { return !ready_[static_cast<size_t>(side)]; });
  return sides;
}

void ABPlayback::applyAudible() {
  if (output_) output_->setHeard(audible_);
}

int ABPlayback::runningLoads() const {
  return static_cast<int>(loading_[0]) + static_cast<int>(loading_[1]);
}

int ABPlayback::observers() const {
  return static_cast<int>(observed_[0]) + static_cast<int>(observed_[1]);
}

void ABPlayback::load(FilmModel& model, const std::vector<Side>& sides, double start) {
  // Comes before the early return, so the playhead shows the start even when nothing can be
  // loaded. `landSide` later seeks to this value.
  setPosition(start);
  if (model.isPreview() || !model.runtime()) return;
  if (model.playback().player()) model.playback().player()->pause();
  model.playback().setPlaying(false);
  const std::filesystem::path cache = model.runtime()->cacheDirectory();
  // Looks that can't be read leave both sides ungraded rather than unplayable.
  const std::optional<LookContext> looks = model.runtime()->store().looks().readableLookContext();
  for (size_t i = 0; i < std::min<size_t>(sides.size(), 2); ++i) {
    const int side = static_cast<int>(i);
    if (!sides[i].revision) {
      setMissing(side);
      continue;
    }
    std::optional<Project> project = CutProjects::project(model, *sides[i].revision);
    if (!project) {
      setMissing(side);
      continue;
    }
    // The project is read on the calling thread and shared as const, so the worker needs nothing
    // from the model.
    loadSide(side, std::make_shared<const Project>(std::move(*project)), sides[i].sequenceID, cache, looks);
    QPointer<ABPlayback> self(this);
    // Observing begins before the compile has landed; `follow` drops the ticks of the side that
    // isn't the lead.
    players_[i]->observe([self, side](double seconds) {
      if (self) self->follow(side, seconds);
    });
    observed_[i] = true;
  }
  applyAudible();
}

void ABPlayback::loadSide(int side, std::shared_ptr<const Project> project, std::optional<std::string> sequenceID,
                          std::filesystem::path cache, std::optional<LookContext> looks) {
  auto stop = std::make_shared<std::stop_source>();
  tasks_.push_back(stop);
  loading_[static_cast<size_t>(side)] = true;
  // The load carries the number it began with: started at 0, it no longer matches once a tear-down
  // has moved the count to 1.
  const uint64_t generation = generation_;
  QPointer<ABPlayback> self(this);
  Compile compile = compile_;
  QThreadPool::globalInstance()->start([self, side, generation, stop, compile, project, sequenceID, cache, looks] {
    std::shared_ptr<play::FrameSource> source;
    // Why a side failed is dropped: the stage only says the version isn't on disk.
    bool cancelled = false;
    try {
      source = compile(*project, sequenceID, cache, looks, stop->get_token());
    } catch (const KorvessanError& e) {
      // Only a cancel is told apart, and it leaves the side unmarked. The other failures caught
      // here arrive as an empty source and mark the side missing.
      cancelled = e.code() == "cancelled";
    } catch (const std::exception&) {
    }
    // A stopped load posts nothing, so `tearDown` clears the loading flags itself.
    if (stop->stop_requested()) return;
    // Queued on this object, so the players and flags are touched on its thread and not on the
    // worker's.
    QMetaObject::invokeMethod(
        self.data(),
        [self, side, generation, source, cancelled] {
          if (self) self->landSide(side, generation, source, cancelled);
        },
        Qt::QueuedConnection);
  });
}

void ABPlayback::landSide(int side, uint64_t generation, std::shared_ptr<play::FrameSource> source, bool cancelled) {
  // A torn-down load ends silently and marks nothing.
  if (generation != generation_) return;
  loading_[static_cast<size_t>(side)] = false;
  if (!source) {
    if (!cancelled) setMissing(side);
    return;
  }
  ABSidePlayer& player = *players_[static_cast<size_t>(side)];
  player.replaceItem(std::move(source));
  QPointer<ABPlayback> self(this);
  // The playhead as it stands now, not when the load began.
  player.seek(position_, [self, side] {
    if (!self) return;
    // Until this runs the side is left out of `active`, so play and scrub pass it over.
    self->setReady(side);
    self->applyAudible();
  });
}

void ABPlayback::follow(int side, double seconds) {
  // Linked, both players tick but only one may write the shared position. NaN is dropped because
  // it never equals itself and would get past the check in `setPosition` on every tick.
  if (side != lead() || !std::isfinite(seconds)) return;
  setPosition(seconds);
  // A player whose rate has gone to 0 clears the flag at its next tick, without a call to `pause`.
  setPlaying(players_[static_cast<size_t>(side)]->rate() != 0);
}

void ABPlayback::play() {
  std::vector<int> sides = active();
  if (sides.empty()) return;
  const double start = position_;
  // Worked out once before the loop, so both sides get the same instant; the 100 ms leave them
  // time to pre-roll.
  const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  for (int side : sides) {
    ABSidePlayer& player = *players_[static_cast<size_t>(side)];
    // Only a player that has drawn a frame of its item is given the instant; another one is simply
    // told to play.
    if (player.hasItem() && player.itemReady())
      player.startAt(start, at, 1.0);
    else
      player.play();
  }
  if (output_) output_->setPlaying(true);
  setPlaying(true);
}

void ABPlayback::pause() {
  // Pauses both players, not just the active ones, so a side that has dropped out of `active`
  // stops too.
  for (auto& player : players_) player->pause();
  if (output_) output_->setPlaying(false);
  setPlaying(false);
}

void ABPlayback::toggleSync() {
  pause();
  synced_ = !synced_;
  Q_EMIT syncedChanged();
  if (!synced_) return;
  setPosition(position_ >= 0 ? position_ : 0);
  // While unlinked the sides can drift apart. With the playhead at 12 s, each ready side is
  // brought back to 12 before they run together again.
  for (int side : active()) players_[static_cast<size_t>(side)]->seek(position_, {});
}

void ABPlayback::scrub(double seconds) {
  // -3 becomes 0, and so does NaN, for which the comparison is false.
  setPosition(seconds >= 0 ? seconds : 0);
  for (int side : active()) players_[static_cast<size_t>(side)]->seek(position_, {});
}

void ABPlayback::tearDown() {
  for (auto& task : tasks_) task->request_stop();
  tasks_.clear();
  // Asking the loads to stop isn't enough: a worker may already be past its stop check with its
  // landing queued.
  ++generation_;
  loading_ = {false, false};
  pause();
  for (size_t i = 0; i < 2; ++i) {
    players_[i]->stopObserving();
    observed_[i] = false;
  }
  // The items go last, once the players are paused and no observer is left to report on the
  // cleared ones.
  for (auto& player : players_) player->replaceItem(nullptr);
}

}  // namespace korvessan
