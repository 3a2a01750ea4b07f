/*
 * Holds the view state of one watch-through and turns playback, marks and stored preferences into
 * values a view can read. Film signals, setters and key presses end in the changed signal when
 * they alter something shown; the constructor also links that signal to updateStrip, which
 * compares the cached strip lists and announces them only when they differ. Pointer movement and
 * seeking go through wake, which shows the controls and restarts the idle countdown. Neither that
 * countdown nor the toast's expiry is ever stopped: a counter is raised, and the older callback
 * finds its number outdated and returns. Both work only between appear and disappear.
 */
#include "app/rooms/cut/ScreeningStage.hpp"

#include "app/kit/Announcer.hpp"
#include "app/kit/QtText.hpp"
#include "app/kit/SceneStripCore.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/rooms/cut/ScreeningMarks.hpp"
#include "app/rooms/cut/ScreeningRules.hpp"
#include "core/model/PlainTime.hpp"

#include <QAccessible>
#include <QCursor>
#include <QGuiApplication>
#include <QPropertyAnimation>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace korvessan {

namespace {

constexpr const char* screeningFullScreenKey = "screeningFullScreen";
constexpr const char* showTimeKey = "showTimeWhileScreening";
constexpr const char* volumeKey = "screeningVolume";
constexpr const char* mutedKey = "screeningMuted";
constexpr const char* hideAfterKey = "hideControlsAfter";

// A null window counts as not full. The states are a set of flags, so the bit is tested rather
// than the whole value compared.
bool isFull(const QWindow* window) {
  return window && (window->windowStates() & Qt::WindowFullScreen);
}

// Cursor, focus and accessibility calls need a GUI application; with a plain core application, or
// none yet, the cast gives null and the desk functions fall back to doing nothing.
bool gui() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Seconds on a clock that does not jump when the wall time is set. Its zero is arbitrary, so only
// differences between two readings mean anything.
double steadyNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ScreeningDesk ScreeningDesk::system() {
  ScreeningDesk desk;
  desk.screenReader = [] { return gui() && QAccessible::isActive(); };
  // Blank until the next movement over the stage, which shows it again.
  desk.hidePointer = [](bool hidden) {
    if (!gui()) return;
    // Qt keeps override cursors on a stack: each hide pushes one and each show pops one, so calls
    // must come in pairs. pointerHidden_ keeps that pairing for the stage.
    if (hidden)
      QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else
      QGuiApplication::restoreOverrideCursor();
  };
  desk.keyWindow = []() -> QWindow* { return gui() ? QGuiApplication::focusWindow() : nullptr; };
  return desk;
}

ScreeningStage::ScreeningStage(QObject* parent)
    : QObject(parent), clock_(ShellClock::system()), now_(steadyNow), desk_(ScreeningDesk::system()) {
  // Linked before anyone else can connect, so the strip lists are renewed before later listeners
  // hear the same signal.
  connect(this, &ScreeningStage::changed, this, &ScreeningStage::updateStrip);
}

void ScreeningStage::updateStrip() {
  QVariantList scenes = stripScenes(), pins = stripMarks();
  // changed also fires as the position moves, so most of the work must stop here: equal lists keep
  // the strip from rebuilding its tiles during playback.
  if (scenes == shownScenes_ && pins == shownMarks_) return;
  shownScenes_ = std::move(scenes);
  shownMarks_ = std::move(pins);
  Q_EMIT stripChanged();
}

// The override cursor belongs to the whole application, so a stage destroyed while the pointer is
// hidden has to give it back.
ScreeningStage::~ScreeningStage() {
  if (pointerHidden_ && desk_.hidePointer) desk_.hidePointer(false);
}

// The clock runs the delayed callbacks while now is what wake measures its pause with, so both
// should tell the same time. Neither is checked before use: the pointer must not be null nor the
// function empty.
void ScreeningStage::setClock(std::shared_ptr<ShellClock> clock, std::function<double()> now) {
  clock_ = std::move(clock);
  now_ = std::move(now);
}

double ScreeningStage::now() const {
  return now_();
}

QObject* ScreeningStage::filmObject() const {
  return film_.data();
}

// An object of another type casts to null and so clears the film, just as null itself does.
void ScreeningStage::setFilmObject(QObject* film) {
  setFilm(qobject_cast<FilmModel*>(film));
}

void ScreeningStage::setFilm(FilmModel* film) {
  // Setting the same film again must not link its signals a second time.
  if (film_ == film) return;
  for (auto& link : filmLinks_) QObject::disconnect(link);
  filmLinks_.clear();
  film_ = film;
  if (film) {
    filmLinks_.push_back(connect(film, &FilmModel::derivedChanged, this, [this] { tellChromeVisible(); }));
    filmLinks_.push_back(connect(&film->playback(), &FilmPlayback::positionChanged, this, &ScreeningStage::changed));
    // Every change of playing wakes the controls (paused, they show anyway).
    filmLinks_.push_back(connect(&film->playback(), &FilmPlayback::playingChanged, this, [this] {
      // wake comes first because the controls may be visible only on account of the pause, with
      // chromeShown_ still false. Were the visibility told first, the start of playback would
      // report them gone for a moment. When wake returns early, the next call still emits changed.
      wake();
      tellChromeVisible();
    }));
  }
  // The strip is built once with what it shows, not filled in afterwards.
  updateStrip();
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

void ScreeningStage::setStartsQuiet(bool quiet) {
  if (startsQuiet_ == quiet) return;
  startsQuiet_ = quiet;
  // Only the stage's first state follows it.
  if (!appeared_) setChromeShown(!quiet);
  Q_EMIT changed();
}

// --- Preferences --------------------------------------------------------------------

bool ScreeningStage::startsFullScreen() {
  return AppPreferences::flag(screeningFullScreenKey);
}

bool ScreeningStage::showTime() {
  return AppPreferences::boolean(showTimeKey).value_or(true);
}

// Without a stored value the volume is full. Clamping would let NaN through, so a value that is
// not finite also reads as 1; a stored 1.7 gives 1 and -0.2 gives 0.
double ScreeningStage::volume() {
  double v = AppPreferences::number(volumeKey).value_or(1.0);
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0;
}

bool ScreeningStage::muted() {
  return AppPreferences::boolean(mutedKey).value_or(false);
}

double ScreeningStage::hideAfter() {
  return ScreeningRules::hideAfter(AppPreferences::value(hideAfterKey));
}

// --- Derived values -----------------------------------------------------------------

bool ScreeningStage::chromeVisible() const {
  // chromeShown_ is only one reason to be visible. Controls with the flag off still show while the
  // film is paused or absent, or while a screen reader runs, so views should go by this result and
  // not by the flag.
  if (chromeShown_) return true;
  if (!film_ || !film_->playback().playing()) return true;
  return desk_.screenReader && desk_.screenReader();
}

bool ScreeningStage::hintShown() const {
  // screeningsSeen_ is the count before the current screening, so 0 and 1 pass and the hint
  // appears in a film's first two screenings. A preview shows it regardless of the count.
  return film_ && chromeVisible() && film_->playback().playing() && (film_->isPreview() || screeningsSeen_ <= 1);
}

std::vector<ReviewComment> ScreeningStage::marks() const {
  std::vector<ReviewComment> out;
  if (!film_) return out;
  // IDs whose note is gone or dropped are left out, so this list, and markCount with it, can be
  // shorter than the film's own list of mark IDs.
  for (const auto& id : film_->screenings().screeningMarkIDs()) {
    auto note = film_->queries().note(id);
    if (note && note->lifecycle() != NoteState::dropped) out.push_back(std::move(*note));
  }
  return out;
}

std::vector<StripMark> ScreeningStage::markPins() const {
  std::vector<StripMark> out;
  if (!film_) return out;
  for (const auto& note : marks()) {
    auto t = film_->writing().noteTime(note);
    // A mark whose time can't be told gets no pin, though it still counts in markCount.
    if (!t) continue;
    out.push_back({note.id, *t, StripMarkKind::director, film_->screenings().freshMarkID() == note.id});
  }
  return out;
}

// The stage's own toast goes first; a preview without one shows the film's fresh mark instead.
std::optional<std::string> ScreeningStage::visibleToastID() const {
  if (toastMarkID_) return toastMarkID_;
  if (film_ && film_->isPreview()) return film_->screenings().freshMarkID();
  return std::nullopt;
}

bool ScreeningStage::playing() const {
  return film_ && film_->playback().playing();
}

bool ScreeningStage::preparing() const {
  return film_ && film_->playback().isPreparing();
}

double ScreeningStage::position() const {
  return film_ ? film_->playback().position() : 0;
}

double ScreeningStage::total() const {
  if (!film_) return 0;
  auto seq = film_->queries().sequence();
  if (!seq) return 0;
  auto d = seq->duration();
  // A timescale below 1 cannot divide, so the length becomes NaN instead of a made-up number.
  // Callers that calculate with it must check, as pinX does.
  return d.timescale < 1 ? std::numeric_limits<double>::quiet_NaN() : d.seconds();
}

double ScreeningStage::aspect() const {
  auto seq = film_ ? film_->queries().sequence() : std::nullopt;
  // Without a sequence the picture is taken as 16:9. Below, a height of 0 is raised to 1 so that
  // the division stays finite.
  if (!seq) return 1920.0 / 1080.0;
  return double(seq->width) / std::max(1.0, double(seq->height));
}

QString ScreeningStage::still() const {
  if (!film_ || !film_->isPreview()) return {};
  auto scene = film_->queries().stripScene(film_->playback().position());
  return q(footageArtName(scene ? scene->art : FootageArt::dusk));
}

QVariantList ScreeningStage::stripScenes() const {
  QVariantList out;
  if (!film_) return out;
  for (const auto& s : film_->queries().stripScenes()) out.append(SceneStripCore::sceneValue(s));
  return out;
}

QVariantList ScreeningStage::stripMarks() const {
  QVariantList out;
  for (const auto& m : markPins())
    out.append(QVariantMap{{"id", q(m.id)},
                           {"time", m.time},
                           {"kind", "director"},
                           {"fresh", m.fresh},
                           {"help", q(PlainTime::text(m.time))},
                           {"label", q("Director’s mark at " + PlainTime::text(m.time))}});
  return out;
}

QVariantMap ScreeningStage::texts() const {
  using ScreeningRules::spoken;
  QVariantMap t;
  // Position and length are read once, so the texts of one map agree with each other.
  const double at = position();
  const double whole = total();
  const bool plays = playing();
  const int count = markCount();
  std::optional<ReviewCut> cut = film_ ? film_->queries().watchedCut() : std::nullopt;
  const std::string cutName = cut ? cut->name : "the cut";
  t["playHelp"] = plays ? "Pause (Space)" : "Play (Space)";
  t["playLabel"] = q(std::string(plays ? "Pause" : "Play") + ", " + cutName + " at " + spoken(at));
  t["playIcon"] = plays ? "pause.fill" : "play.fill";
  t["position"] = q(PlainTime::text(at));
  t["total"] = q(" / " + Timecode::duration(whole));
  t["runningLabel"] = q(spoken(at) + " of " + spoken(whole));
  std::string stripValue;
  // The value stays empty without a film or when no scene lies at the position.
  if (film_) {
    if (auto scene = film_->queries().stripScene(at))
      stripValue =
          "Scene " + std::to_string(scene->number) + ", " + scene->title + ", " + spoken(at) + " of " + spoken(whole);
  }
  t["stripValue"] = q(stripValue);
  t["markCount"] = q(ScreeningRules::markCount(count));
  t["quietCount"] = QString::number(count);
  t["quietCountLabel"] = QString::number(count) + " marks";
  t["quietTime"] = q(PlainTime::text(at));
  // The volume icon is struck through for a volume of 0 as well as for muting, while the mute
  // button follows the muted flag alone. At volume 0 and not muted, the first shows the slash and
  // the second still offers Mute.
  const bool silent = muted() || volume() == 0;
  t["volumeIcon"] = silent ? "speaker.slash" : "speaker.wave.2";
  t["muteIcon"] = muted() ? "speaker.slash" : "speaker.wave.2";
  t["muteHelp"] = muted() ? "Unmute" : "Mute";
  t["fullScreenIcon"] = fullScreen_ ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right";
  t["fullScreenHelp"] = fullScreen_ ? "Exit Full Screen (F)" : "Full Screen (F)";
  t["fullScreenLabel"] = fullScreen_ ? "Exit full screen" : "Full screen";
  const auto& project = film_ ? film_->project() : std::nullopt;
  t["filmName"] = q(project ? project->name : "Film");
  t["cutName"] = q(cut ? cut->name : "Working cut");
  return t;
}

QVariant ScreeningStage::toast() const {
  auto id = visibleToastID();
  if (!id || !film_) return {};
  auto note = film_->queries().note(*id);
  if (!note) return {};
  const auto& ids = film_->screenings().screeningMarkIDs();
  auto it = std::find(ids.begin(), ids.end(), *id);
  // The number is the ID's place in the film's full list, dropped marks included, so it does not
  // shift when an earlier mark that is still listed gets dropped: the ID at offset 2 reads "Mark
  // 3". An ID missing from the list reads "Mark 1".
  const long n = it == ids.end() ? 1 : long(it - ids.begin()) + 1;
  const double time = film_->writing().noteTime(*note).value_or(0);
  return QVariantMap{
      {"id", q(*id)}, {"title", q("Mark " + std::to_string(n) + " at ")}, {"time", q(PlainTime::text(time))}};
}

// --- Life ---------------------------------------------------------------------------

void ScreeningStage::appear() {
  if (appeared_) return;
  // Set before the rest, because hideWhenIdle and expireToast return at once while it is false.
  appeared_ = true;
  applyVolume();
  countScreening();
  // Taken over silently, so the first later check compares against the real state and does not
  // start a needless fade.
  lastChromeVisible_ = chromeVisible();
  hideWhenIdle();
  expireToast();
  Q_EMIT changed();
}

void ScreeningStage::disappear() {
  if (!appeared_) return;
  appeared_ = false;
  // The window can outlive the screening, so its buttons come back whatever the controls were
  // doing.
  setTrafficLights(true);
  if (pointerHidden_ && desk_.hidePointer) desk_.hidePointer(false);
  pointerHidden_ = false;
  // Full screen is left only if the stage asked for it on its own; a window the viewer alone made
  // full stays so.
  if (enteredFullScreen_ && window_ && isFull(window_)) window_->showNormal();
}

void ScreeningStage::countScreening() {
  if (!film_ || film_->isPreview() || !film_->project()) return;
  const std::string key = "screenings." + film_->project()->id;
  auto stored = AppPreferences::number(key);
  // A stored count that is missing or not finite starts again at 0.
  const auto seen = stored && std::isfinite(*stored) ? std::int64_t(*stored) : 0;
  // The earlier count is kept for the hint and one more is stored: with 1 stored, this screening
  // sees 1 and leaves 2 for the next. The clamp makes the narrowing to int fit.
  screeningsSeen_ = int(std::clamp<std::int64_t>(seen, 0, 1 << 30));
  AppPreferences::set(key, std::int64_t(seen + 1));
}

void ScreeningStage::setWindow(QWindow* window) {
  // The former window's link goes first; on the first call the handle is empty and disconnecting
  // it does nothing.
  QObject::disconnect(windowLink_);
  window_ = window;
  fullScreen_ = isFull(window);
  if (window) {
    // Full screen entered or left by anyone: the dock's button follows.
    windowLink_ = connect(window, &QWindow::windowStateChanged, this, [this, window](Qt::WindowState) {
      if (window_ != window) return;
      fullScreen_ = isFull(window);
      Q_EMIT changed();
    });
  }
  // Asked only after the link above exists, so the change to full screen comes back through it and
  // updates fullScreen_.
  enterFullScreenIfAsked(window);
  setTrafficLights(chromeVisible());
  Q_EMIT changed();
}

void ScreeningStage::enterFullScreenIfAsked(QWindow* window) {
  // Happens at most once per stage, so a viewer who leaves full screen is not sent back. The film
  // must be set before the window is reported, since setWindow is the only caller.
  if (!startsFullScreen() || !film_ || film_->isPreview() || enteredFullScreen_ || !window || isFull(window)) return;
  enteredFullScreen_ = true;
  window->showFullScreen();
}

void ScreeningStage::setTrafficLights(bool visible) {
  if (!window_) return;
  // The window's close, minimise and zoom buttons follow the window's
  // "chromeOpacity"; a window without it has no such buttons to fade.
  if (window_->metaObject()->indexOfProperty("chromeOpacity") < 0) return;
  // No start value is given, so the fade begins at the present opacity and a change of mind midway
  // does not jump. The window owns the animation, which deletes itself when it stops.
  auto* fade = new QPropertyAnimation(window_, "chromeOpacity", window_);
  fade->setDuration(220);
  fade->setEndValue(visible ? 1.0 : 0.0);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- Showing and hiding -------------------------------------------------------------

void ScreeningStage::setChromeShown(bool shown) {
  if (chromeShown_ == shown) return;
  chromeShown_ = shown;
  tellChromeVisible();
}

void ScreeningStage::tellChromeVisible() {
  const bool visible = chromeVisible();
  // The window's buttons fade only when visibility really turns, while changed goes out in any
  // case because callers also rely on it for other values. Before appear the state is noted but
  // the window is left alone.
  if (visible != lastChromeVisible_) {
    lastChromeVisible_ = visible;
    if (appeared_) setTrafficLights(visible);
  }
  Q_EMIT changed();
}

void ScreeningStage::wake() {
  const double t = now();
  // While the controls show, calls within a quarter second of the last accepted one are dropped,
  // so a stream of pointer movements does not queue a callback each. With calls at 10.0, 10.1 and
  // 10.3 the second is dropped and the third restarts the countdown. Hidden controls wake without
  // this wait.
  if (chromeShown_ && t - lastWake_ < 0.25) return;
  lastWake_ = t;
  setChromeShown(true);
  // Raised before the new countdown starts, so it carries the new number and the older ones no
  // longer match.
  ++activity_;
  hideWhenIdle();
}

void ScreeningStage::pointerMoved() {
  // Restored here and not in wake, which may return early and would leave the pointer hidden.
  if (pointerHidden_ && desk_.hidePointer) desk_.hidePointer(false);
  pointerHidden_ = false;
  wake();
}

void ScreeningStage::pointerAt(double x, double y) {
  // The first report has no earlier place to compare with and counts as a movement.
  if (pointerSeen_ && pointerSeen_->first == x && pointerSeen_->second == y) return;
  pointerSeen_.emplace(x, y);
  pointerMoved();
}

void ScreeningStage::hideWhenIdle() {
  if (!appeared_) return;
  const double idle = hideAfter();
  // Written as a negation so that NaN, like 0 or less, means the controls never hide.
  if (!(idle > 0)) return;
  const int run = activity_;
  clock_->after(idle, this, [this, run] {
    // The conditions are checked when the wait ends, not when it begins. A countdown started at
    // activity 4 does nothing once a wake has made it 5. If playing, hovering or the volume
    // popover holds it back, no new wait is begun here; the next wake does that.
    if (run != activity_ || !appeared_) return;
    if (!playing() || dockHovered_ || showsVolume_) return;
    if (desk_.screenReader && desk_.screenReader()) return;
    setChromeShown(false);
    // Hiding twice would push two cursors while a movement pops only one.
    if (desk_.hidePointer && !pointerHidden_) {
      desk_.hidePointer(true);
      pointerHidden_ = true;
    }
  });
}

void ScreeningStage::expireToast() {
  if (!appeared_ || !toastMarkID_) return;
  // Each new toast raises the token first, so it gets its full three seconds and the wait of the
  // one before it lapses.
  waitOutToast(toastToken_, 3);
}

void ScreeningStage::waitOutToast(int token, double seconds) {
  clock_->after(seconds, this, [this, token] {
    // Leaving the stage also ends the quarter-second repeats. A toast can stay up to a quarter
    // second after the pointer has left it.
    if (token != toastToken_ || !appeared_) return;
    // A hovered toast stays; looked at again every quarter second.
    if (toastHovered_) return waitOutToast(token, 0.25);
    toastMarkID_.reset();
    Q_EMIT changed();
  });
}

void ScreeningStage::setToastHovered(bool hovered) {
  if (toastHovered_ == hovered) return;
  toastHovered_ = hovered;
  Q_EMIT changed();
}

void ScreeningStage::setDockHovered(bool hovered) {
  if (dockHovered_ == hovered) return;
  dockHovered_ = hovered;
  Q_EMIT changed();
}

void ScreeningStage::setShowsVolume(bool shown) {
  if (showsVolume_ == shown) return;
  showsVolume_ = shown;
  Q_EMIT changed();
}

// --- Keys and clicks ----------------------------------------------------------------

bool ScreeningStage::handleKey(int key, const QString& text, int modifiers, bool typing) {
  using ScreeningRules::KeyAction;
  ScreeningRules::KeyPress press;
  press.key = key;
  press.text = text.toStdString();
  press.shift = (modifiers & int(Qt::ShiftModifier)) != 0;
  // Meta counts as control too, since Qt on macOS reports Command as Control and the Control key
  // as Meta.
  press.control = (modifiers & (int(Qt::ControlModifier) | int(Qt::MetaModifier))) != 0;
  const auto decision = ScreeningRules::decideKey(press, typing);
  // False lets the key travel on to others; such a key may still wake the controls.
  if (!decision.handled) {
    if (decision.wakes) wake();
    return false;
  }
  // A key the rules claim is used up even when there is no film to act on.
  if (!film_) return true;
  // Without a player the rate counts as 0 for the shuttle rules.
  const float rate = film_->playback().player() ? float(film_->playback().player()->rate()) : 0.0f;
  switch (decision.action) {
    case KeyAction::togglePlayback:
      film_->playback().togglePlayback();
      break;
    case KeyAction::end:
      end();
      break;
    // Seeks and scene jumps wake the controls themselves because they need not change whether the
    // film plays; a change of playing wakes them through the link made in setFilm.
    case KeyAction::seekBack:
      film_->playback().seek(film_->playback().position() - 5);
      wake();
      break;
    case KeyAction::seekForward:
      film_->playback().seek(film_->playback().position() + 5);
      wake();
      break;
    case KeyAction::previousScene:
      jumpScene(-1);
      wake();
      break;
    case KeyAction::nextScene:
      jumpScene(1);
      wake();
      break;
    case KeyAction::mark:
      dropMark();
      break;
    case KeyAction::shuttleBack:
      film_->playback().shuttle(ScreeningRules::shuttleBack(film_->playback().playing(), rate));
      break;
    case KeyAction::stop:
      film_->playback().shuttle(0);
      break;
    case KeyAction::shuttleForward:
      film_->playback().shuttle(ScreeningRules::shuttleForward(film_->playback().playing(), rate));
      break;
    case KeyAction::fullScreen:
      toggleFullScreen();
      break;
    case KeyAction::none:
      break;
  }
  return true;
}

void ScreeningStage::togglePlayback() {
  if (film_) film_->playback().togglePlayback();
}

void ScreeningStage::pictureClicked(int clickCount) {
  // A double click arrives as count 1 and then 2, so playback is toggled twice and ends as it
  // began, with only full screen changed.
  togglePlayback();
  if (clickCount == 2) toggleFullScreen();
}

void ScreeningStage::toggleFullScreen() {
  // Before a window has been reported, the application's key window is used. fullScreen_ is not
  // set here: the reported window's state signal does that.
  QWindow* target = window_ ? window_.data() : (desk_.keyWindow ? desk_.keyWindow() : nullptr);
  if (!target) return;
  if (isFull(target))
    target->showNormal();
  else
    target->showFullScreen();
}

void ScreeningStage::seek(double seconds) {
  if (film_) film_->playback().seek(seconds);
  wake();
}

void ScreeningStage::end() {
  if (film_) film_->screenings().endScreening(true);
}

double ScreeningStage::pinX(double time, double width) const {
  if (!film_) return 0;
  const double whole = total();
  // An unknown length is passed on as 0, so NaN does not enter the calculation.
  return ScreeningRules::stripX(time, film_->queries().stripScenes(), std::isnan(whole) ? 0 : whole, width);
}

// --- Marks --------------------------------------------------------------------------

void ScreeningStage::dropMark() {
  if (!film_) return;
  auto current = marks();
  if (!current.empty()) {
    auto last = film_->writing().noteTime(current.back());
    // The last mark's time and the present position decide whether a press is ignored, shows the
    // last mark's toast again for a fresh three seconds, or goes on to make a new mark.
    switch (ScreeningRules::markChoice(last, film_->playback().position())) {
      case ScreeningRules::MarkChoice::nothing:
        return;
      case ScreeningRules::MarkChoice::showLast:
        toastMarkID_ = current.back().id;
        ++toastToken_;
        expireToast();
        Q_EMIT changed();
        return;
      case ScreeningRules::MarkChoice::drop:
        break;
    }
  }
  // mark returns nothing used here, so a new mark is recognised by the list having grown;
  // otherwise neither toast nor undo step is made.
  const std::size_t before = film_->screenings().screeningMarkIDs().size();
  film_->screenings().mark();
  const auto& ids = film_->screenings().screeningMarkIDs();
  if (ids.size() <= before) return;
  const std::string id = ids.back();
  film_->layers().setToast(std::nullopt);
  toastMarkID_ = id;
  ++toastToken_;
  expireToast();
  // The step captures the ID by value and not the stage, so it can still run after the stage is
  // gone.
  film_->registerUndo("Mark", [id](FilmModel& model) { ScreeningMarks::undo(model, id); });
  Announcer::current().announce("Mark " + std::to_string(film_->screenings().screeningMarkIDs().size()) + " at " +
                                ScreeningRules::spoken(film_->playback().position()));
  Q_EMIT changed();
}

void ScreeningStage::undoMark(const QString& qid) {
  if (!film_) return;
  const std::string id = qid.toStdString();
  UndoManager* undo = film_->undoManager();
  if (undo && undo->canUndo() && undo->undoName() == "Mark")
    undo->undo();
  else
    ScreeningMarks::undo(*film_, id);
  // Another mark's toast stays on screen.
  if (toastMarkID_ == id) {
    toastMarkID_.reset();
    Q_EMIT changed();
  }
}

void ScreeningStage::jumpScene(int by) {
  if (!film_) return;
  if (auto start = ScreeningRules::jumpScene(film_->queries().stripScenes(), film_->playback().position(), by))
    film_->playback().seek(*start);
}

// --- Sound --------------------------------------------------------------------------

void ScreeningStage::applyVolume() {
  // A preview, or a film without a player, keeps its sound as it is; the stored preferences are
  // unaffected.
  if (!film_ || film_->isPreview() || !film_->playback().player()) return;
  film_->playback().player()->setVolume(float(volume()));
  film_->playback().player()->setMuted(muted());
}

void ScreeningStage::toggleMute() {
  AppPreferences::set(mutedKey, !muted());
  applyVolume();
  Q_EMIT changed();
}

void ScreeningStage::setVolumeFromSlider(double value) {
  // Clamping would pass NaN on into the preferences.
  if (!std::isfinite(value)) return;
  AppPreferences::set(volumeKey, std::clamp(value, 0.0, 1.0));
  // Moving the slider always unmutes, even down to 0. Both values are stored before applyVolume,
  // which reads them back from the preferences.
  AppPreferences::set(mutedKey, false);
  applyVolume();
  Q_EMIT changed();
}

}  // namespace korvessan
