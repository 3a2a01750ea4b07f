/*
 * Answers what the take viewer shows and does for one open take, reading the film afresh on each
 * call. The open take id in the film's layers leads: open() and close() write it, and
 * openTakeChanged() follows it, carrying the playhead over to the new take. appear() makes the
 * player and loads the take; disappear() unloads it. In a frozen film ensurePlayer() makes no
 * player, and position and playing come from the room's preview. Playhead changes go out as
 * timeChanged, apart from changed, which stands for the film's data. The functions under Decisions
 * touch neither film nor player.
 */
#include "app/rooms/dailies/DailiesTakeViewerModel.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/DailiesFormat.hpp"
#include "app/models/FilmDirector.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "app/rooms/dailies/DailiesRoomView.hpp"
#include "app/rooms/dailies/DailiesSceneViewModel.hpp"
#include "app/rooms/dailies/DailiesTakePlayer.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/PlainTime.hpp"
#include "core/text/Timecode.hpp"

#include <QQmlEngine>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace korvessan {

namespace {

// The separator waits until there is some text, so empty parts at the front leave no stray one: ""
// and "A" give "A".
std::string join(const std::vector<std::string>& parts, const char* between) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += between;
    out += p;
  }
  return out;
}

// Whole seconds of a start that may be no number (words without a valid time base).
long long wholeSeconds(double start) {
  // Tested before the cast, because casting a NaN or an infinity to an integer is undefined. 61.9
  // gives 61; a negative start gives 0.
  return std::isfinite(start) && start > 0 ? static_cast<long long>(start) : 0;
}

}  // namespace

DailiesTakeViewerModel::DailiesTakeViewerModel(QObject* parent) : QObject(parent) {}

DailiesTakeViewerModel::~DailiesTakeViewerModel() {
  // stop() emits signals that run back into this object, so it is called here while all members
  // still exist.
  if (player_) player_->stop();
}

QObject* DailiesTakeViewerModel::filmObject() const {
  return film_.data();
}

void DailiesTakeViewerModel::setFilmObject(QObject* film) {
  setFilm(qobject_cast<FilmModel*>(film));
}

void DailiesTakeViewerModel::setFilm(FilmModel* film) {
  if (film_ == film) return;
  // Without this a film no longer shown could still change the open take through its layers.
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = film;
  if (film_) {
    links_.push_back(connect(film_, &FilmModel::derivedChanged, this, &DailiesTakeViewerModel::changed));
    links_.push_back(
        connect(&film_->layers(), &FilmLayers::openTakeIDChanged, this, &DailiesTakeViewerModel::openTakeChanged));
    // A take opened before the film was set sends no signal here, so its id is fetched by hand.
    // With no film takeID_ keeps its old value, which does no harm to take(), as it asks for the
    // film first.
    const auto& open = film_->layers().openTakeID();
    takeID_ = open ? *open : std::string();
  }
  Q_EMIT filmChanged();
  Q_EMIT takeChanged();
  Q_EMIT changed();
  Q_EMIT timeChanged();
}

void DailiesTakeViewerModel::setRoom(DailiesRoomView* room) {
  if (room_ == room) return;
  room_ = room;
  if (room_)
    connect(room_, &DailiesRoomView::changed, this, [this] {
      Q_EMIT changed();
      // A frozen film's position lies in the room's preview, so a change of the room can move the
      // playhead too.
      Q_EMIT timeChanged();
    });
  Q_EMIT filmChanged();
  Q_EMIT changed();
  Q_EMIT timeChanged();
}

bool DailiesTakeViewerModel::frozen() const {
  return film_ && film_->isPreview();
}

// Points into the room, and is null without one. It doesn't ask whether the film is frozen;
// position() and playing() do that themselves before using it.
const DailiesPreview* DailiesTakeViewerModel::frozenPreview() const {
  return room_ ? &room_->frozen() : nullptr;
}

// Hands out a copy, so callers may keep it while an act of theirs changes the film. None when the
// film doesn't know the open id.
std::optional<TakeInfo> DailiesTakeViewerModel::take() const {
  if (!film_) return std::nullopt;
  const auto& takes = film_->dailies().takes;
  auto it = takes.find(takeID_);
  if (it == takes.end()) return std::nullopt;
  return it->second;
}

// The pointer leads into the film's project, so use it at once and don't keep it over a change of
// the film.
const MediaAsset* DailiesTakeViewerModel::asset(const std::string& id) const {
  if (!film_ || !film_->project()) return nullptr;
  for (const MediaAsset& a : film_->project()->assets)
    if (a.id == id) return &a;
  return nullptr;
}

// Answers 0 for an unknown asset but NaN for one without a valid time base, so callers must test
// for both. The cast keeps the fraction: 250 over a timescale of 100 is 2.5 seconds.
double DailiesTakeViewerModel::lengthOf(const std::string& id) const {
  const MediaAsset* a = asset(id);
  if (!a) return 0;
  if (a->duration.timescale <= 0) return std::nan("");
  return static_cast<double>(a->duration.value) / a->duration.timescale;
}

// Falls back to 24 for a take without video or with a rate that is zero, negative or no number, so
// callers can divide by it.
double DailiesTakeViewerModel::fps() const {
  const MediaAsset* a = asset(takeID_);
  if (!a || a->video.empty()) return 24;
  double rate = a->video.front().frameRate;
  return std::isfinite(rate) && rate > 0 ? rate : 24;
}

// The preview's time is used only in a frozen film; otherwise the player's, and 0 before there is
// one.
double DailiesTakeViewerModel::position() const {
  if (frozen()) {
    const DailiesPreview* p = frozenPreview();
    return p && p->takePosition ? *p->takePosition : 0;
  }
  return player_ ? player_->position() : 0;
}

bool DailiesTakeViewerModel::playing() const {
  if (frozen()) {
    const DailiesPreview* p = frozenPreview();
    return p && p->takePlaying;
  }
  return player_ && player_->playing();
}

bool DailiesTakeViewerModel::missing() const {
  return !frozen() && player_ && player_->missing();
}

bool DailiesTakeViewerModel::muted() const {
  return player_ && player_->muted();
}

QString DailiesTakeViewerModel::filePath() const {
  const MediaAsset* a = asset(takeID_);
  return a ? q(a->path) : QString();
}

QString DailiesTakeViewerModel::thumbnailPath() const {
  const MediaAsset* a = asset(takeID_);
  return a && a->thumbnailPath ? q(*a->thumbnailPath) : QString();
}

QString DailiesTakeViewerModel::label() const {
  auto t = take();
  return t && film_ ? q(FilmDailies(*film_).dailiesLabel(*t)) : QString();
}

// Puts the setup's description before the file's name. A take with no setup code, or a code its
// scene doesn't list, shows the name alone.
QString DailiesTakeViewerModel::subtitle() const {
  std::vector<std::string> parts;
  auto t = take();
  if (t && t->setupCode && film_)
    if (const DailiesScene* scene = film_->dailies().scene(takeID_))
      for (const DailiesSetup& setup : scene->setups)
        if (setup.code == *t->setupCode) {
          parts.push_back(setup.description);
          break;
        }
  if (const MediaAsset* a = asset(takeID_)) parts.push_back(a->name);
  return q(join(parts, " · "));
}

bool DailiesTakeViewerModel::suggested() const {
  auto t = take();
  return t && t->suggestion.has_value();
}

// With a room the preview chooses the art, even when the film isn't frozen; without one the film's
// dailies do.
QString DailiesTakeViewerModel::art() const {
  if (!film_) return "room";
  const DailiesPreview* p = frozenPreview();
  if (p) return q(footageArtName(p->artFor(*film_, takeID_)));
  return q(footageArtName(FilmDailies(*film_).dailiesArt(takeID_)));
}

QString DailiesTakeViewerModel::timeTag() const {
  return q(PlainTime::text(position()) + " / " + Timecode::duration(length()));
}

QString DailiesTakeViewerModel::pictureLabel() const {
  return "Picture, " + label();
}

bool DailiesTakeViewerModel::hasShots() const {
  if (!film_) return false;
  const MediaAsset* a = asset(takeID_);
  // A take of sound alone has no shots, so the index isn't loaded for it.
  if (!a || a->video.empty()) return false;
  return !film_->index().load(takeID_).shots.empty();
}

// Shots that are there outweigh a failed state, so the failure shows only when there is nothing to
// draw.
bool DailiesTakeViewerModel::failedLook() const {
  return film_ && !hasShots() && film_->index().state(takeID_) == IndexState::failed;
}

// These rows are what the arrow keys walk and what the reel is cut from. A take in a scene gets
// one row per setup; any other gets a single row from the room's current bin.
std::vector<std::vector<TakeInfo>> DailiesTakeViewerModel::rows() const {
  std::vector<std::vector<TakeInfo>> out;
  if (!film_) return out;
  FilmDailies log(*film_);
  auto t = take();
  // Both tests are needed: a take may name a scene the film no longer finds, and then it is
  // treated like one outside any scene.
  if (t && t->sceneID && film_->dailies().scene(takeID_)) {
    for (const DailiesSetupGroup& group : log.dailiesSetups(*t->sceneID))
      if (!group.takes.empty()) out.push_back(group.takes);
    return out;
  }
  std::vector<TakeInfo> row;
  const auto bin = room_ ? room_->bin() : std::nullopt;
  if (bin && *bin == unsortedBin)
    row = log.dailiesUnsorted();
  else if (bin && *bin == unusableBin)
    row = log.dailiesUnusable();
  else if (bin)
    row = log.dailiesTakes(*bin);
  // With an empty bin, or no room at all, the open take stands alone in the row, so the reel still
  // has a card. With no take either, the row stays empty, which step() allows for.
  if (row.empty() && t) row.push_back(*t);
  out.push_back(row);
  return out;
}

QVariantList DailiesTakeViewerModel::reel() const {
  QVariantList out;
  if (!film_) return out;
  FilmDailies log(*film_);
  const DailiesPreview* p = frozenPreview();
  for (const auto& row : rows()) {
    bool here = std::any_of(row.begin(), row.end(), [&](const TakeInfo& t) { return t.assetID == takeID_; });
    // Only the open take's own row becomes the reel, and the loop ends after the first one that
    // holds it.
    if (!here) continue;
    const DailiesPreview none;
    for (const TakeInfo& t : row) {
      std::string name = log.dailiesLabel(t);
      bool open = t.assetID == takeID_;
      // The grid's own card, so the reel draws the take as the grid does.
      QVariantMap m = DailiesTakeCard::card(*film_, t, p ? *p : none);
      // Set after the card is built, so these values win over any the card holds under the same
      // keys.
      m["id"] = q(t.assetID);
      m["label"] = q(name);
      m["open"] = open;
      m["help"] = q(name);
      m["accessible"] = q(name + (t.circled ? ", circled" : "") + (open ? ", open" : ""));
      out.push_back(m);
    }
    break;
  }
  return out;
}

// Fills one of two forms: main and more for a take with a suggestion reason, otherwise caption and
// flags. The view can tell them apart by the keys; with no take there are none.
QVariantMap DailiesTakeViewerModel::summary() const {
  QVariantMap out;
  auto t = take();
  if (!t || !film_) return out;
  if (auto reason = suggestionReason(*t)) {
    out["main"] = q(reason->main);
    out["more"] = reason->more ? q(*reason->more) : QString();
    return out;
  }
  out["caption"] = q(FilmDailies(*film_).dailiesCaption(*t));
  out["flags"] = q(join(t->flags, " · "));
  return out;
}

// One entry for each take in the sync group, the open one included, and an empty list when the
// take isn't synced.
QVariantList DailiesTakeViewerModel::angles() const {
  QVariantList out;
  if (!film_) return out;
  const SyncGroup* group = film_->dailies().syncGroup(takeID_);
  if (!group) return out;
  FilmDailies log(*film_);
  for (const SyncedTake& synced : group->takes) {
    TakeInfo angle = film_->dailies().take(synced.assetID);
    std::string name = log.dailiesLabel(angle);
    bool open = synced.assetID == takeID_;
    bool sound = synced.assetID == group->soundAssetID;
    QVariantMap m;
    m["id"] = q(synced.assetID);
    m["label"] = q(name);
    m["sound"] = sound;
    m["open"] = open;
    m["circled"] = angle.circled;
    m["help"] = q(sound ? name + ": the cut uses this take’s sound"
                        : name + ", " + offsetText(synced.offset) + " from the sound take");
    m["accessible"] =
        q(name + (angle.circled ? ", circled" : "") + (sound ? ", its sound is used" : "") + (open ? ", open" : ""));
    out.push_back(m);
  }
  return out;
}

QVariantList DailiesTakeViewerModel::lines() const {
  QVariantList out;
  if (!film_) return out;
  std::vector<DailiesLine> all = FilmDailies(*film_).dailiesLines(takeID_);
  std::optional<std::pair<std::string, double>> flub;
  // A take yields at most one flub, a text with its time; the text goes on the line that covers
  // that time, and other lines get an empty one.
  if (auto t = take()) flub = FilmDailies::dailiesFlub(*t);
  for (const DailiesLine& line : all) {
    QVariantMap m;
    m["id"] = line.id;
    // A start that is no number becomes 0, so the view gets a usable time.
    m["start"] = std::isfinite(line.start) ? line.start : 0.0;
    m["time"] = q(lineTime(line.start));
    m["text"] = q(line.text);
    m["parenthetical"] = line.parenthetical;
    m["flub"] = flub && flubOn(line, flub->second) ? q(flub->first) : QString();
    m["accessible"] = q(lineLabel(line));
    out.push_back(m);
  }
  return out;
}

int DailiesTakeViewerModel::currentLine() const {
  if (!film_) return -1;
  return currentLineAt(FilmDailies(*film_).dailiesLines(takeID_), position());
}

QString DailiesTakeViewerModel::transcriptCase() const {
  // A frozen film reads as having no transcript work, and the index isn't asked.
  if (!film_ || frozen()) return "none";
  return transcriptCaseOf(film_->index().transcriptStatus(*film_, takeID_));
}

QString DailiesTakeViewerModel::transcriptFailure() const {
  if (!film_ || frozen()) return {};
  TakeTranscriptStatus status = film_->index().transcriptStatus(*film_, takeID_);
  return status.kind == TakeTranscriptStatus::Case::failed ? q(status.message) : QString();
}

bool DailiesTakeViewerModel::canTranscribe() const {
  const MediaAsset* a = asset(takeID_);
  return a && !a->audio.empty() && !frozen();
}

bool DailiesTakeViewerModel::canTranscribeAgain() const {
  // "Again" needs lines from an earlier pass, and is refused while a pass is running.
  if (!film_ || frozen() || FilmDailies(*film_).dailiesLines(takeID_).empty()) return false;
  return film_->index().transcriptStatus(*film_, takeID_).kind != TakeTranscriptStatus::Case::transcribing;
}

bool DailiesTakeViewerModel::circled() const {
  auto t = take();
  return t && t->circled;
}

bool DailiesTakeViewerModel::unusable() const {
  auto t = take();
  return t && t->unusable;
}

// Reading uses the time up: the hit is cleared, so the next appearance of the same take starts at
// 0. A hit for another take is left in place.
double DailiesTakeViewerModel::startTime() {
  if (!film_) return 0;
  const auto& hit = film_->index().openAt();
  if (!hit || hit->assetID != takeID_) return 0;
  // Copied first, because hit refers to the value that the next line clears.
  double at = hit->time;
  film_->index().setOpenAt(std::nullopt);
  return at;
}

// --- Life ---------------------------------------------------------------------------------

void DailiesTakeViewerModel::ensurePlayer() {
  // Runs on every appearance but makes the player once; it is kept after disappear() and loaded
  // again.
  if (player_ || frozen()) return;
  player_ = std::make_unique<DailiesTakePlayer>();
  // The player's position, playing, missing and mute changes all go out as one signal, so bindings
  // on the time also follow these.
  auto time = [this] { Q_EMIT timeChanged(); };
  connect(player_.get(), &DailiesTakePlayer::positionChanged, this, time);
  connect(player_.get(), &DailiesTakePlayer::playingChanged, this, time);
  connect(player_.get(), &DailiesTakePlayer::missingChanged, this, time);
  connect(player_.get(), &DailiesTakePlayer::mutedChanged, this, time);
  Q_EMIT playerChanged();
}

void DailiesTakeViewerModel::loadTake(double at, bool autoplay) {
  // Nothing is loaded in a frozen film that has no player. An id without an asset reaches load()
  // as null, which changes nothing.
  if (!player_) return;
  player_->load(asset(takeID_), at, autoplay);
}

void DailiesTakeViewerModel::appear() {
  shown_ = true;
  Q_EMIT takeFocus();
  // The player must be there before loadTake(), which does nothing without one.
  ensurePlayer();
  double at = startTime();
  // A take opens paused at its start time; only a switch between takes carries playing over.
  loadTake(at, false);
}

void DailiesTakeViewerModel::disappear() {
  shown_ = false;
  if (player_) player_->stop();
}

void DailiesTakeViewerModel::close() {
  if (player_) player_->stop();
  // openTakeChanged() ignores an empty id, so takeID_ keeps the closed take until another is
  // opened.
  if (film_) film_->layers().setOpenTakeID(std::nullopt);
}

void DailiesTakeViewerModel::openTakeChanged() {
  if (!film_) return;
  const auto& open = film_->layers().openTakeID();
  // None closes the viewer: the room takes it away.
  if (!open || *open == takeID_ || !film_->dailies().takes.count(*open)) return;
  std::string from = takeID_;
  // While the viewer is hidden only the id follows; appear() loads the take later.
  if (shown_ && player_) {
    // The position and the playing flag are read before loadTake(), which replaces the item and
    // moves the playhead.
    double at = carriedPosition(from, *open);
    bool wasPlaying = player_->playing();
    takeID_ = *open;
    loadTake(at, wasPlaying);
  } else {
    takeID_ = *open;
  }
  Q_EMIT takeChanged();
  Q_EMIT changed();
  Q_EMIT timeChanged();
}

// --- Acts ---------------------------------------------------------------------------------

void DailiesTakeViewerModel::toggle() {
  if (frozen() || !player_) return;
  player_->toggle();
}

void DailiesTakeViewerModel::seek(double seconds) {
  if (player_) player_->seek(seconds);
}

void DailiesTakeViewerModel::nudge(double seconds) {
  const double d = length();
  const double t = position() + seconds;
  // In a take of 10 seconds, 5 forward from 9 gives 14 and stops at 10, and 5 back from 2 stops at
  // 0. When the length is 0 or no number there is no range to clamp to, so it goes to 0.
  seek(d > 0 && std::isfinite(d) && std::isfinite(t) ? std::clamp(t, 0.0, d) : 0);
}

void DailiesTakeViewerModel::flipMute() {
  if (player_) player_->setMuted(!player_->muted());
}

// Only writes the id; the switch itself happens in openTakeChanged(), as it does when the id is
// changed elsewhere.
void DailiesTakeViewerModel::open(const QString& id) {
  if (film_ && !id.isEmpty() && id.toStdString() != takeID_) film_->layers().setOpenTakeID(id.toStdString());
}

void DailiesTakeViewerModel::flipCircle() {
  auto t = take();
  // A take set aside can't be circled, the same rule by which the take menu disables its Circle
  // item.
  if (!t || !film_ || t->unusable) return;
  film_->director().setCircle(t->assetID, !t->circled);
}

void DailiesTakeViewerModel::flipUnusable() {
  auto t = take();
  if (!t || !film_) return;
  film_->director().setUnusable(t->assetID, !t->unusable);
}

void DailiesTakeViewerModel::retryLook() {
  if (film_) film_->index().retry(takeID_, *film_);
}

void DailiesTakeViewerModel::transcribe() {
  if (film_) film_->index().transcribeAgain(takeID_, *film_);
}

// Answers whether the key was used, so that the caller can pass on the rest. While a text field
// has the focus nothing is taken, or typing a "c" would circle the take.
bool DailiesTakeViewerModel::keys(int key, const QString& text, int modifiers, bool textHasFocus) {
  if (textHasFocus) return false;
  // Shift is let through so capitals work, and the keypad flag because it only tells where the key
  // sits. With any other modifier the key is left for shortcuts.
  if (modifiers & ~int(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
  if (key == Qt::Key_Space) {
    toggle();
    return true;
  }
  if (key == Qt::Key_Escape) {
    close();
    return true;
  }
  // Keys that give no text, such as a lone Shift, or more than one character end here.
  if (text.size() != 1) return false;
  const char c = static_cast<char>(std::tolower(text.at(0).toLatin1()));
  switch (c) {
    case 'c':
      flipCircle();
      return true;
    case 'x':
      flipUnusable();
      return true;
    case 'j':
    case 'k':
    case 'l': {
      // The shuttle acts in a frozen film too, on no player.
      if (player_) player_->setRate(shuttle(c, player_->rate()));
      return true;
    }
    default:
      return false;
  }
}

// An arrow counts as used even at the edge of the rows, where there is nothing to open.
bool DailiesTakeViewerModel::move(int key) {
  Arrow arrow;
  switch (key) {
    case Qt::Key_Up:
      arrow = Arrow::up;
      break;
    case Qt::Key_Down:
      arrow = Arrow::down;
      break;
    case Qt::Key_Left:
      arrow = Arrow::left;
      break;
    case Qt::Key_Right:
      arrow = Arrow::right;
      break;
    default:
      return false;
  }
  if (auto next = step(rows(), takeID_, arrow)) open(q(*next));
  return true;
}

// Gathers all that carried() weighs, so the choice itself needs neither film nor player. Call it
// before the new take is loaded, as it reads the player's present position.
double DailiesTakeViewerModel::carriedPosition(const std::string& from, const std::string& to) const {
  Carry carry;
  carry.position = player_ ? player_->position() : position();
  carry.fromLength = lengthOf(from);
  carry.toLength = lengthOf(to);
  if (film_) {
    carry.synced = film_->dailies().syncedTime(carry.position, from, to);
    FilmDailies log(*film_);
    carry.fromLines = log.dailiesLines(from);
    carry.toLines = log.dailiesLines(to);
  }
  return carried(carry);
}

// --- Decisions -----------------------------------------------------------------------------

std::optional<std::string> DailiesTakeViewerModel::step(const std::vector<std::vector<TakeInfo>>& rows,
                                                        const std::string& takeID, Arrow arrow) {
  // The first place where the take is found decides the neighbours; an id in no row gives none,
  // and so does a step past an edge. There is no wrapping round.
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[r];
    for (size_t i = 0; i < row.size(); ++i) {
      if (row[i].assetID != takeID) continue;
      auto at = [&](size_t other) -> std::optional<std::string> {
        const auto& there = rows[other];
        if (there.empty()) return std::nullopt;
        // Up and down keep the column where they can: from the fifth take, a row of two gives its
        // second.
        return there[std::min(i, there.size() - 1)].assetID;
      };
      switch (arrow) {
        case Arrow::up:
          return r > 0 ? at(r - 1) : std::nullopt;
        case Arrow::down:
          return r + 1 < rows.size() ? at(r + 1) : std::nullopt;
        case Arrow::left:
          return i > 0 ? std::optional(row[i - 1].assetID) : std::nullopt;
        case Arrow::right:
          return i + 1 < row.size() ? std::optional(row[i + 1].assetID) : std::nullopt;
      }
    }
  }
  return std::nullopt;
}

// Pressing l from a stop gives 1, 2, 4 and then stays at 4. Turning round doesn't slow down first:
// j at 4 gives -1 at once, then doubles as far as fastestBackward. k gives 0, which pauses.
double DailiesTakeViewerModel::shuttle(char key, double rate) {
  switch (key) {
    case 'j':
      return rate < 0 ? std::max(rate * 2, fastestBackward) : -1;
    case 'l':
      return rate > 0 ? std::min(rate * 2, 4.0) : 1;
    default:
      return 0;
  }
}

QSizeF DailiesTakeViewerModel::pictureBox(QSizeF area) {
  // The largest 16:9 box that fits after the margins. An area of 1000 by 500 leaves 960 by 492;
  // that width would allow a height of 540, so 492 decides and the box is about 875 wide. An area
  // smaller than the margins gives an empty box, not a negative one.
  double h = std::max(0.0, area.height() - 8);
  double w = std::max(0.0, area.width() - 40);
  double height = std::min(h, w * 9 / 16);
  return {height * 16 / 9, height};
}

std::string DailiesTakeViewerModel::offsetText(double offset) {
  // The sign only picks the last word: 0.04 reads "40 ms late" and -1.5 reads "1.5 s early".
  if (offset == 0) return "in step";
  double m = std::abs(offset);
  // Milliseconds or seconds is chosen before rounding: 0.9996 s reads 1000 ms.
  // fmt, not printf: the locale the application runs under never turns the
  // full stop into a comma.
  const std::string text =
      m * 1000 < 1000 ? fmt::format("{} ms", static_cast<long long>(std::round(m * 1000))) : fmt::format("{:.1f} s", m);
  return text + (offset > 0 ? " late" : " early");
}

// Lets lines match by their words whatever the case and punctuation: "Don't go!" becomes "dont
// go". Digits are dropped as well, so lines that differ only in numbers count as equal.
std::string DailiesTakeViewerModel::normalised(const std::string& text) {
  QString out;
  for (QChar c : QString::fromStdString(text).toLower())
    if (c.isLetter() || c == u' ') out += c;
  return out.toStdString();
}

// Tries three ways in order: the takes' shared sync time, the same line of dialogue, then the same
// share of the length. The first that applies decides, and 0 is left when none does.
double DailiesTakeViewerModel::carried(const Carry& c) {
  const double p = c.position;
  // Stays 0.05 seconds short of the end, so a synced or matched time doesn't open the new take on
  // its very end. A take shorter than that gets 0.
  double limit = c.toLength - 0.05;
  if (limit < 0) limit = 0;
  if (c.synced) {
    double t = *c.synced;
    if (t < 0) t = 0;
    if (t > limit) t = limit;
    return t;
  }
  // Ends as the last line in the list that has started by p, so a pause after a line still belongs
  // to that line. Before the first line there is none, and the share of the length is used.
  const DailiesLine* found = nullptr;
  for (const DailiesLine& line : c.fromLines)
    if (line.start <= p) found = &line;
  if (found) {
    const DailiesLine* match = nullptr;
    const std::string wanted = normalised(found->text);
    for (const DailiesLine& line : c.toLines)
      if (normalised(line.text) == wanted) {
        match = &line;
        break;
      }
    // found points into fromLines, so the difference is its index. When no line has the same
    // words, the line at the same index in the other take stands in, if there is one.
    const auto index = static_cast<size_t>(found - c.fromLines.data());
    if (!match && index < c.toLines.size()) match = &c.toLines[index];
    if (match) {
      // Keeps the distance into the line: at 12 seconds, in a line that starts at 10 here and at 4
      // there, the new take opens at 6.
      double t = p - found->start + match->start;
      if (t > limit) t = limit;
      return t;
    }
  }
  if (c.fromLength > 0) {
    // 5 seconds into 20 becomes 10 in a take of 40.
    double t = p / c.fromLength * c.toLength;
    if (t > c.toLength) t = c.toLength;
    return t;
  }
  return 0;
}

// Relies on the lines being in order of start, as the last one that qualifies wins. Answers -1
// before the first line. The small allowance marks a line as current when a seek to its start
// lands a hair early, as at 3.9995 for 4.
int DailiesTakeViewerModel::currentLineAt(const std::vector<DailiesLine>& lines, double position) {
  int current = -1;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].start <= position + 0.001) current = static_cast<int>(i);
  return current;
}

// Short lines count as at least half a second long: one from 3.0 to 3.2 covers 3.4 but not 3.5.
// The end itself is outside.
bool DailiesTakeViewerModel::flubOn(const DailiesLine& line, double time) {
  return line.start <= time && time < std::max(line.end, line.start + 0.5);
}

// Minutes run on past the hour: 75.8 gives "01:15" and 3700 gives "61:40".
std::string DailiesTakeViewerModel::lineTime(double start) {
  long long s = wholeSeconds(start);
  return fmt::format("{:02}:{:02}", s / 60, s % 60);
}

std::string DailiesTakeViewerModel::lineLabel(const DailiesLine& line) {
  return line.text + ", at " + std::to_string(wholeSeconds(line.start)) + " seconds";
}

QString DailiesTakeViewerModel::transcriptCaseOf(const TakeTranscriptStatus& status) {
  switch (status.kind) {
    case TakeTranscriptStatus::Case::transcribing:
      return "transcribing";
    case TakeTranscriptStatus::Case::waiting:
      return "waiting";
    case TakeTranscriptStatus::Case::failed:
      return "failed";
    // A ready transcript needs no notice, as its lines are shown themselves, so it reads the same
    // as none.
    case TakeTranscriptStatus::Case::ready:
    case TakeTranscriptStatus::Case::none:
      break;
  }
  return "none";
}

double DailiesTakeViewerModel::playheadX(double position, double duration, double width) {
  // Written as a negation so that a NaN duration is caught too, which a test for <= 0 would let
  // through.
  if (!(duration > 0) || !std::isfinite(position)) return 0;
  // At 2.5 of 10 seconds a strip 400 wide puts the playhead at 100; times outside the take stay at
  // the strip's ends.
  return width * std::min(std::max(position, 0.0) / duration, 1.0);
}

// The way back from playheadX(): x 100 on a strip 400 wide is 2.5 of 10 seconds. A drag beyond
// either edge gives 0 or the full duration.
double DailiesTakeViewerModel::stripTime(double x, double width, double duration) {
  if (!(duration > 0) || !std::isfinite(duration)) return 0;
  // A strip not yet laid out has width 0; counting it as 1 avoids dividing by zero.
  double t = duration * (x / std::max(width, 1.0));
  return std::clamp(std::isfinite(t) ? t : 0.0, 0.0, duration);
}

namespace DailiesTakeViews {

void registerTypes() {
  // Remembers the first call, so later ones don't register the types again.
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<DailiesTakeViewerModel>("Korvessan.Dailies", 1, 0, "DailiesTakeViewerModel");
  // Registered so QML can read the player's properties; the model alone creates one, in
  // ensurePlayer().
  qmlRegisterUncreatableType<DailiesTakePlayer>("Korvessan.Dailies", 1, 0, "DailiesTakePlayer",
                                                "The take viewer makes its own player.");
}

}  // namespace DailiesTakeViews

}  // namespace korvessan
